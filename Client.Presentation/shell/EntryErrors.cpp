/*
 * Decides where a failed call is shown. Present gets the wording, asks OnField for a matching text
 * field and, when there is none, shows what Dialog builds. Codes are compared as exact,
 * case-sensitive strings, and one that nothing matches still ends in a general error dialog.
 */
#include "EntryErrors.h"

#include "kit/AppKit.h"
#include "kit/Dialogs.h"
#include "kit/FailureText.h"
#include "ui/Classes.h"

void EntryErrors::Present(QWidget *root, ApiFailure failure, const QString &code, int retryAfterSeconds,
    const EntryFields &fields, std::function<void()> retry)
{
    const QString words = FailureText::Describe(failure, code);
    // Being offline is no fault of the input, so it goes to a dialog whatever the code says.
    if (failure != ApiFailure::Offline) {
        // A field the form lacks, or one already destroyed, comes back null and the error falls
        // through to the dialog. When a field is found, retry is dropped.
        if (TextField *field = OnField(code, fields)) {
            Dialogs::FieldError(field, words);
            // The message stands under the password, but the name is marked too, since the code
            // does not tell which of the two was wrong.
            if (code == QLatin1String("bad_credentials") && fields.Name)
                Classes::Add(fields.Name, QStringLiteral("field-invalid"));
            return;
        }
    }
    Dialogs::Show(root, Dialog(failure, code, retryAfterSeconds, words, std::move(retry)));
}

TextField *EntryErrors::OnField(const QString &code, const EntryFields &fields)
{
    if (code == QLatin1String("name_too_short") || code == QLatin1String("name_reserved")
        || code == QLatin1String("name_taken") || code == QLatin1String("name_invalid"))
        return fields.Name;
    if (code == QLatin1String("bad_credentials") || code == QLatin1String("password_weak"))
        return fields.Password;
    if (code == QLatin1String("email_invalid") || code == QLatin1String("email_taken"))
        return fields.Email;
    return nullptr;
}

DialogSpec EntryErrors::Dialog(ApiFailure failure, const QString &code, int retryAfterSeconds,
    const QString &words, std::function<void()> retry)
{
    DialogSpec d;
    d.Body = words;
    // Without a retry callback the spec keeps its default single button. The second button gets a
    // caption but no callback, so it only closes the dialog.
    auto retryButtons = [&](const QString &later) {
        if (retry) {
            d.Primary = QStringLiteral("أعد المحاولة");
            d.OnPrimary = retry;
            d.Secondary = later;
        }
    };
    // Order matters: offline beats every code, and the listed codes beat SignedOut, so a
    // signed-out failure with the code "banned" shows the suspended account title.
    if (failure == ApiFailure::Offline) {
        d.Kind = DialogKind::Offline;
        d.Title = QStringLiteral("لا اتّصال بالخادم");
        retryButtons(QStringLiteral("لاحقًا"));
    } else if (code == QLatin1String("banned") || code == QLatin1String("account_blocked")) {
        d.Kind = DialogKind::Error;
        d.Title = QStringLiteral("الحساب موقوف");
    } else if (code == QLatin1String("too_many_requests")) {
        d.Kind = DialogKind::Wait;
        d.Title = QStringLiteral("تمهّل أيّها القائد");
        d.Body = QStringLiteral("محاولات كثيرة في وقت قصير. حمايةً لحسابك، انتظر قليلًا ثمّ حاول ثانيةً.");
        d.Primary = QStringLiteral("حاول ثانيةً");
        // A missing or negative wait becomes 60 seconds; 45 stays 45. Any value above 0 keeps the
        // main button disabled while it counts.
        d.CountdownSeconds = retryAfterSeconds > 0 ? retryAfterSeconds : 60;
    } else if (code == QLatin1String("tribe_invalid") || code == QLatin1String("quarter_invalid")) {
        d.Kind = DialogKind::Info;
        d.Title = QStringLiteral("خطوة ناقصة");
    } else if (code == QLatin1String("registration_closed")) {
        d.Kind = DialogKind::Warning;
        d.Title = QStringLiteral("التسجيل مغلق");
        // The sentence is appended to the described words, so its leading space is needed.
        d.Body = words + QStringLiteral(" يمكنك الدخول بحسابك إن كان لك حساب.");
    } else if (code == QLatin1String("server_full")) {
        d.Kind = DialogKind::Warning;
        d.Title = QStringLiteral("العالم ممتلئ");
    } else if (failure == ApiFailure::SignedOut) {
        d.Kind = DialogKind::Info;
        d.Title = QStringLiteral("انتهت الجلسة");
    } else {
        // Catches all remaining failures; only the title tells a server fault from the rest, and
        // both offer a retry if one was given.
        d.Kind = DialogKind::Error;
        d.Title
            = failure == ApiFailure::Server ? QStringLiteral("عطل في الخادم") : QStringLiteral("تعذّر الطلب");
        retryButtons(QStringLiteral("إلغاء"));
    }
    d.Dismissable = true;
    return d;
}
