/*
 * Turns failed calls into Arabic sentences for the player. Describe covers connection, sign-in and
 * registration failures, and Provider puts the codes of linked accounts in front of it. Reason
 * explains why a game order was refused. WarReason and WorkReason take a whole outcome and choose
 * between these: connection failures go to Describe, the rest to Reason, with Describe again as
 * the last resort when the text would be empty.
 */
#include "kit/FailureText.h"

#include "ProviderRecords.h"
#include "kit/UiKit.h"

#include <QHash>

// The order decides the answer. Offline wins over any code; a known code wins over SignedOut, so a
// signed-out result with "banned" tells of the ban and not of an ended session. An unknown or
// empty code falls through to the session text or the general server error.
QString FailureText::Describe(ApiFailure failure, const QString &code)
{
    if (failure == ApiFailure::Offline)
        return QStringLiteral("تعذّر الاتّصال بالخادم. تحقّق من الشبكة وحاول ثانيةً.");
    // Built once, on the first call that gets past the offline check, and shared by later calls.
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
    if (auto it = byCode.constFind(code); it != byCode.cend())
        return *it;
    if (failure == ApiFailure::SignedOut)
        return QStringLiteral("انتهت الجلسة. ادخل من جديد.");
    return QStringLiteral("حدث خطأ في الخادم. حاول بعد قليل.");
}

// These codes are tested before the kind of failure, so a matching one gives its own text even for
// an offline result. Everything else is left to Describe.
QString FailureText::Provider(ApiFailure failure, const QString &code)
{
    if (code == SocialErrorCodes::IdentityTaken)
        return QStringLiteral("هذا الحساب مربوط بلاعب آخر.");
    if (code == SocialErrorCodes::ProviderLinked)
        return QStringLiteral("لحسابك حساب آخر من المزوّد نفسه، فافكّه أوّلًا.");
    if (code == SocialErrorCodes::TicketGone)
        return QStringLiteral("انتهت مهلة التسجيل. ابدأ الدخول من جديد.");
    if (code == SocialErrorCodes::NotConfigured)
        return QStringLiteral("هذه الطريقة غير متاحة بعد.");
    if (code == SocialErrorCodes::Failed)
        return QStringLiteral("لم يكتمل الدخول عند المزوّد، أو أُلغي.");
    if (code == SocialErrorCodes::NotLinked)
        return QStringLiteral("هذا ليس الحساب المربوط بلاعبك.");
    if (code == SocialErrorCodes::Expired)
        return QStringLiteral("انتهت مهلة الدخول. حاول مرّة أخرى.");
    if (code == SocialErrorCodes::LastMethod)
        return QStringLiteral("لا تفكّ آخر طريقة دخول: عيّن كلمة مرور أوّلًا.");
    return Describe(failure, code);
}

// No code gives the general refusal, while an empty code gives an empty string that the caller
// must handle. The readyIn value matters only for "not_enough_resources".
QString FailureText::Reason(const std::optional<QString> &code, qint64 readyIn)
{
    if (!code)
        return QStringLiteral("تعذّر الأمر الآن.");
    if (code->isEmpty())
        return QString();
    if (*code == QLatin1String("not_enough_resources")) {
        // The sign picks the sentence: 90 says the resources suffice after Duration(90), -1 says
        // current production will never be enough, and 0 says only that they are short.
        if (readyIn > 0)
            return QStringLiteral("تكفي الموارد بعد ") + UiKit::Duration(readyIn);
        if (readyIn < 0)
            return QStringLiteral("لن تكفي الموارد بالإنتاج الحاليّ.");
        return QStringLiteral("الموارد لا تكفي.");
    }
    // "banned" is worded here and in Describe's table alike; a change to one needs the same change
    // in the other.
    static const QHash<QString, QString> texts = {
        { QStringLiteral("workers_busy"), QStringLiteral("العمّال مشغولون ببناء آخر.") },
        { QStringLiteral("max_level"), QStringLiteral("بلغ أعلى مستوى.") },
        { QStringLiteral("store_too_small"),
            QStringLiteral("المخزن أصغر من التكلفة: رقِّ المخزن أو مخزن الحبوب.") },
        { QStringLiteral("no_free_crop"),
            QStringLiteral("القمح الحرّ لا يكفي: رقِّ حقل قمح أو المطحنة أو المخبز أوّلًا.") },
        { QStringLiteral("needs_building_level"), QStringLiteral("ارفع مستوى المبنى أوّلًا.") },
        { QStringLiteral("cannot_build"), QStringLiteral("لا يمكن بناء هذا هنا الآن.") },
        { QStringLiteral("busy"), QStringLiteral("أمر من هذا النوع جارٍ، انتظر حتى ينتهي.") },
        { QStringLiteral("conflict"), QStringLiteral("تغيّرت القرية للتوّ، حاول ثانيةً.") },
        { QStringLiteral("not_enough_gold"), QStringLiteral("الذهب لا يكفي.") },
        { QStringLiteral("nothing_to_finish"), QStringLiteral("لا شيء يُستكمل الآن.") },
        { QStringLiteral("special_village"), QStringLiteral("لا ترقية بالذهب في قرية المعجزة.") },
        { QStringLiteral("needs_gold_club"), QStringLiteral("البنّاء الماهر لأعضاء نادي الذهب.") },
        { QStringLiteral("needs_plans"), QStringLiteral("تلزم مخطّطات البناء لرفع المعجزة.") },
        { QStringLiteral("over_limit"), QStringLiteral("لا مكان لأكثر من ذلك.") },
        { QStringLiteral("banned"), QStringLiteral("حسابك موقوف حتى يُرفع الحظر.") },
        { QStringLiteral("game_stopped"), QStringLiteral("اللعبة متوقّفة مؤقّتًا.") },
        { QStringLiteral("not_started"), QStringLiteral("لم يبدأ الخادم بعد.") },
        { QStringLiteral("game_over"), QStringLiteral("انتهت الجولة.") },
    };
    // An unlisted code gets the same sentence as no code, so a new code stays readable until it
    // has an entry.
    return texts.value(*code, QStringLiteral("تعذّر الأمر الآن."));
}

namespace {

// For these two kinds the cause is the connection or the session, so the callers below skip the
// order-related texts.
bool Connection(const ApiOutcome &r)
{
    return r.Failure() == ApiFailure::Offline || r.Failure() == ApiFailure::SignedOut;
}

// A failure never toasts a blank: with nothing else to say it gets the general text.
QString OrGeneral(const QString &text, const ApiOutcome &r)
{
    // Reason returns an empty string for an empty code, and that is the case replaced here.
    return text.isEmpty() ? FailureText::Describe(r.Failure(), r.Code()) : text;
}

} // namespace

QString FailureText::WarReason(const ApiOutcome &result)
{
    if (Connection(result))
        return Describe(result.Failure(), result.Code());
    // The outcome's own message is preferred as it stands, except with "not_found". That code has
    // no entry in Reason's table, so it ends in the general refusal.
    if (!result.Message().isEmpty() && result.Code() != QLatin1String("not_found"))
        return result.Message();
    // No waiting time is known here; passing 0 makes "not_enough_resources" say only that the
    // resources are short.
    return OrGeneral(Reason(result.Code(), 0), result);
}

// Unlike WarReason, this ignores any message in the outcome and words the refusal from its code
// alone.
QString FailureText::WorkReason(const ApiOutcome &result)
{
    if (Connection(result))
        return Describe(result.Failure(), result.Code());
    return OrGeneral(Reason(result.Code(), 0), result);
}
