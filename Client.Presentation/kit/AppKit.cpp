#include "kit/AppKit.h"

#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Placement.h"
#include "ui/Scale.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

namespace {

const QString ShowCaption = QStringLiteral("إظهار");
const QString HideCaption = QStringLiteral("إخفاء");

} // namespace

QString AppKit::Describe(ApiFailure failure, const QString &code)
{
    if (failure == ApiFailure::Offline)
        return QStringLiteral("تعذّر الاتّصال بالخادم. تحقّق من الشبكة وحاول ثانيةً.");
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

void AppKit::Say(QLabel *label, const QString &text)
{
    if (!label)
        return;
    label->setText(text);
    Element::SetDisplayed(label, !text.isEmpty());
}

void AppKit::PasswordToggle(QWidget *root)
{
    auto *button = qobject_cast<QAbstractButton *>(Element::Q(root, QStringLiteral("password-show")));
    auto *field = Element::Q<TextField>(root, QStringLiteral("password"));
    if (!button || !field)
        return;
    auto *input = qobject_cast<QLineEdit *>(field->Editor());
    if (!input)
        return;
    // Inside the field's box, at the end where the text does not start.
    if (auto *from = button->parentWidget(); from && from->layout())
        from->layout()->removeWidget(button);
    button->setParent(input);
    button->setFocusPolicy(Qt::NoFocus);
    Edges edges;
    edges.top = Length::Px(0);
    edges.bottom = Length::Px(0);
    if (input->layoutDirection() == Qt::RightToLeft)
        edges.left = Length::Px(4);
    else
        edges.right = Length::Px(4);
    Placement::Set(button, edges);
    button->show();
    const int room = button->sizeHint().width() + Scale::Px(8);
    if (input->layoutDirection() == Qt::RightToLeft)
        input->setTextMargins(room, 0, 0, 0);
    else
        input->setTextMargins(0, 0, room, 0);

    QPointer<TextField> target(field);
    QPointer<QAbstractButton> self(button);
    QObject::connect(button, &QAbstractButton::clicked, button, [target, self] {
        if (!target || !self)
            return;
        const bool masked = !target->Password();
        target->SetPassword(masked);
        Button::SetCaptionOf(self, masked ? ShowCaption : HideCaption);
        Classes::Enable(self, QStringLiteral("shown"), !masked);
    });
}

void AppKit::Shine(QWidget *tree)
{
    for (QWidget *el : Element::QAllClass(tree, QStringLiteral("primary-shine"))) {
        QPointer<QWidget> guard(el);
        ElementTimer::Every(
            el, 4200,
            [guard] {
                if (!guard)
                    return false;
                Classes::Remove(guard, QStringLiteral("sweep"));
                ElementTimer::After(guard, 60, [guard] {
                    if (guard)
                        Classes::Add(guard, QStringLiteral("sweep"));
                });
                return true;
            },
            900);
    }
}
