/*
 * Small stateless helpers for widget trees that are already built: filling a message label, moving
 * a show/hide button into a password field, and restarting a shine effect. Widgets are looked up
 * by object name or class, so the tree must be complete before the call. Handlers that run later
 * hold QPointer guards, because a screen can be destroyed while a timer is still pending.
 */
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
    // Reparenting places the button in the line edit's own coordinates; setParent hides a widget,
    // hence the show() below.
    button->setParent(input);
    // Taking no focus, the button leaves the caret in the field when it is clicked.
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
    // Keeps typed text from running under the button: a 40-pixel hint with Scale::Px(8) at 8
    // reserves 48.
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
        // Holds the state after the click: a masked field gives false, so the text is revealed,
        // the caption offers hiding and "shown" is set.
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
                // The class must be absent for a moment before it returns; adding it while still
                // present would change nothing.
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
