/*
 * Turns a failed request into one Arabic sentence for the player. The failure kind and the
 * server's code are tried in a fixed order, and every path ends in a text, so the result is never
 * empty.
 */
#include "shell/GameApp.h"

#include <QHash>

QString GameApp::Describe(ApiFailure failure, const QString &code)
{
    // Comes before the code lookup, so a code passed along with Offline plays no part.
    if (failure == ApiFailure::Offline)
        return QStringLiteral("تعذّر الاتّصال بالخادم. تحقّق من الشبكة وحاول ثانيةً.");
    // Built on the first call that gets this far and shared by later ones; the lookup is
    // case-sensitive.
    static const QHash<QString, QString> byCode = {
        { QStringLiteral("banned"), QStringLiteral("حسابك موقوف حتى يُرفع الحظر.") },
        { QStringLiteral("account_blocked"), QStringLiteral("هذا الحساب لا يستطيع الدخول.") },
        { QStringLiteral("bad_credentials"), QStringLiteral("الاسم أو كلمة المرور غير صحيحة.") },
        { QStringLiteral("too_many_requests"), QStringLiteral("محاولات كثيرة. انتظر دقيقة وحاول ثانيةً.") },
        { QStringLiteral("name_too_short"), QStringLiteral("الاسم قصير جدًّا.") },
        { QStringLiteral("name_invalid"), QStringLiteral("الاسم يحوي حروفًا غير مسموحة.") },
        { QStringLiteral("name_reserved"), QStringLiteral("هذا الاسم محجوز، فاختر غيره.") },
        { QStringLiteral("name_taken"), QStringLiteral("هذا الاسم مستخدم، فاختر غيره.") },
        { QStringLiteral("password_weak"),
            QStringLiteral("كلمة المرور ضعيفة: 8 أحرف على الأقلّ، منها حرف إنجليزيّ.") },
        { QStringLiteral("email_invalid"), QStringLiteral("البريد الإلكترونيّ غير صحيح.") },
        { QStringLiteral("email_taken"), QStringLiteral("هذا البريد مسجَّل من قبل.") },
        { QStringLiteral("tribe_invalid"), QStringLiteral("اختر قبيلتك.") },
        { QStringLiteral("quarter_invalid"), QStringLiteral("اختر موقع البداية.") },
        { QStringLiteral("registration_closed"), QStringLiteral("التسجيل مغلق حاليًّا في هذا الخادم.") },
        { QStringLiteral("server_full"), QStringLiteral("الخادم ممتلئ، ولا يمكن التسجيل الآن.") },
    };
    // The code outranks the kind: SignedOut with "banned" tells of the ban, while SignedOut with
    // an unlisted or empty code falls through to the ended session.
    if (auto it = byCode.constFind(code); it != byCode.cend())
        return *it;
    if (failure == ApiFailure::SignedOut)
        return QStringLiteral("انتهت الجلسة. ادخل من جديد.");
    return QStringLiteral("حدث خطأ في الخادم. حاول بعد قليل.");
}
