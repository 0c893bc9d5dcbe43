/*
 * Puts modal messages and toasts over a root widget and drives the temporary states of form
 * controls. Show builds a veil holding one box and adds it to the root; Close and IsOpen find that
 * veil again by its object name, so no pointer to the open dialog is kept anywhere. A dialog
 * button closes the dialog first and then runs its callback. Form state lives on the widgets
 * themselves, as classes, dynamic properties and a label named after its field, so it goes away
 * with them. Delayed steps run through ElementTimer with guarded pointers.
 */
#include "kit/Dialogs.h"

#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/TextField.h"

#include "Clock.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <QPushButton>

#include <cmath>

namespace {
// Dynamic property names: the first holds a busy button's original caption, the second marks a
// field whose edits already clear its error.
constexpr const char *OwnWordsProp = "kvOwnWords";
constexpr const char *ErrorWatchProp = "kvErrorWatch";

// Covers the root and takes every press; closes on a press beside the box or Escape
// when the dialog may be dismissed.
class DialogVeil final : public Box {
public:
    DialogVeil(QWidget *root, bool dismissable)
        : Box(Kind::Column)
        , _root(root)
        , _dismissable(dismissable)
    {
        // Key presses reach a widget only through focus, so a veil that Escape may close has to
        // accept it.
        setFocusPolicy(dismissable ? Qt::StrongFocus : Qt::NoFocus);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // Accepting even when the dialog may not be dismissed keeps the press from travelling on
        // to the root beneath.
        e->accept();
        if (_dismissable && _root)
            Dialogs::Close(_root);
    }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (e->key() == Qt::Key_Escape) {
            e->accept();
            if (_dismissable && _root)
                Dialogs::Close(_root);
            return;
        }
        Box::keyPressEvent(e);
    }

private:
    QPointer<QWidget> _root;
    bool _dismissable;
};

// The dialog's box: a press inside it goes no further (Qt would hand it to the veil).
class DialogBox final : public Box {
public:
    DialogBox()
        : Box(Kind::Column)
    {
        // The attribute also covers mouse events without an override here, such as moves.
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
};

// The words "Wait" with n = 5 give "Wait  (5)", with two spaces before the bracket.
QString CountCaption(const QString &words, qint64 n)
{
    return words + QStringLiteral("  (") + QString::number(n) + QStringLiteral(")");
}

// Closing comes before the callback so that the callback may call Show itself; in the other order,
// Close would remove the new dialog. The callback still runs if the root has gone, and an empty
// one is skipped.
Button *DialogButton(QWidget *root, const QString &name, const QString &classes, const QString &caption,
    std::function<void()> then)
{
    auto *b = new Button(caption);
    b->setObjectName(name);
    Classes::Set(b, classes);
    QPointer<QWidget> rootGuard(root);
    QObject::connect(b, &QPushButton::clicked, b, [rootGuard, then] {
        if (rootGuard)
            Dialogs::Close(rootGuard);
        if (then)
            then();
    });
    return b;
}
} // namespace

void Dialogs::Show(QWidget *root, const DialogSpec &spec)
{
    if (!root)
        return;
    // Keeps at most one veil under the root, which the lookup by name in Close and IsOpen relies
    // on.
    Close(root);

    auto *veil = new DialogVeil(root, spec.Dismissable);
    veil->setObjectName(VeilName);
    Classes::Set(veil, VeilName);
    veil->layout()->setAlignment(Qt::AlignCenter);

    auto *box = new DialogBox;
    box->setObjectName(QStringLiteral("dialog"));
    Classes::Set(box, QStringLiteral("dialog dialog-") + DialogSpec::KindName(spec.Kind));

    auto *emblem = Box::Column();
    Classes::Set(emblem, QStringLiteral("dialog-emblem"));
    Element::IgnorePointer(emblem);
    emblem->layout()->setAlignment(Qt::AlignCenter);
    auto *glyph = new Image;
    Classes::Set(glyph, QStringLiteral("dialog-glyph"));
    Element::IgnorePointer(glyph);
    Element::Add(emblem, glyph);
    Element::Add(box, emblem);

    auto *title = new Label(spec.Title);
    title->setObjectName(QStringLiteral("dialog-title"));
    Classes::Set(title, QStringLiteral("dialog-title"));
    title->setWordWrap(true);
    Element::Add(box, title);

    auto *rule = Box::Column();
    Classes::Set(rule, QStringLiteral("dialog-rule"));
    Element::Add(box, rule);

    auto *body = new Label(spec.Body);
    body->setObjectName(QStringLiteral("dialog-body"));
    Classes::Set(body, QStringLiteral("dialog-body"));
    body->setWordWrap(true);
    Element::Add(box, body);

    auto *buttons = Box::Row();
    Classes::Set(buttons, QStringLiteral("dialog-buttons"));
    auto *primary = DialogButton(root, QStringLiteral("dialog-primary"),
        QStringLiteral("dialog-button dialog-button-main"), spec.Primary, spec.OnPrimary);
    Element::Add(buttons, primary);
    if (spec.Secondary)
        Element::Add(buttons,
            DialogButton(root, QStringLiteral("dialog-secondary"), QStringLiteral("dialog-button"),
                *spec.Secondary, spec.OnSecondary));
    Element::Add(box, buttons);
    Element::Add(veil, box);

    // Started before the veil joins the root, so the main button is already disabled when the
    // dialog appears.
    if (spec.CountdownSeconds > 0)
        Countdown(primary, spec.Primary, spec.CountdownSeconds);

    Placement::Fill(veil);
    Element::Add(root, veil);

    const bool focus = spec.Dismissable;
    QPointer<DialogVeil> guard(veil);
    // The veil enters the tree without "shown" and gets it 16 ms later, giving the styles a
    // separate state to change from. Focus is set in the same step, once the widgets are in place.
    ElementTimer::After(veil, 16, [guard, focus] {
        if (!guard)
            return;
        Classes::Add(guard, QStringLiteral("shown"));
        // Return presses the main button; Escape reaches the veil through it.
        if (auto *main = Element::Q<QPushButton>(guard, QStringLiteral("dialog-primary"))) {
            main->setFocusPolicy(Qt::StrongFocus);
            main->setAutoDefault(true);
            main->setDefault(true);
            main->setFocus(Qt::OtherFocusReason);
        } else if (focus) {
            guard->setFocus(Qt::OtherFocusReason);
        }
    });
}

void Dialogs::Close(QWidget *root)
{
    if (auto *veil = Element::Q(root, VeilName))
        Element::Remove(veil);
}

bool Dialogs::IsOpen(QWidget *root)
{
    return Element::Q(root, VeilName) != nullptr;
}

void Dialogs::Countdown(QAbstractButton *button, const QString &words, int seconds)
{
    if (!button)
        return;
    // A fixed end time, not a counter lowered on each tick, so late ticks cannot lengthen the
    // wait.
    const qint64 endMs = Time().RealtimeMs() + qint64(seconds) * 1000;
    button->setEnabled(false);
    Button::SetCaptionOf(button, CountCaption(words, seconds));
    QPointer<QAbstractButton> guard(button);
    ElementTimer::Every(button, 250, [guard, words, endMs] {
        if (!guard)
            return false;
        // Rounding up keeps the caption from reaching 0 early: with 5 seconds set, 1250 ms in
        // leaves 3750 ms, which shows 4. At 5000 ms n is 0, the plain words return and the button
        // is enabled.
        const qint64 n = qint64(std::ceil(double(endMs - Time().RealtimeMs()) / 1000.0));
        if (n > 0) {
            Button::SetCaptionOf(guard, CountCaption(words, n));
            return true;
        }
        Button::SetCaptionOf(guard, words);
        guard->setEnabled(true);
        // Returning false ends the repetition; true asks for another tick.
        return false;
    });
}

void Dialogs::Toast(QWidget *root, const QString &text, bool good)
{
    if (!root)
        return;
    // A new toast replaces the old one at once. The old toast's timers are bound to the old
    // widget, so they cannot hide or remove the new one.
    if (auto *old = Element::Q(root, ToastName))
        Element::Remove(old);
    auto *toast = new Label(text);
    toast->setObjectName(ToastName);
    toast->setWordWrap(true);
    toast->setAlignment(Qt::AlignCenter);
    // The toast lies over the screen, so it must let presses through to what is below.
    Element::IgnorePointer(toast);
    Classes::Set(
        toast, good ? QStringLiteral("dialog-toast dialog-toast-good") : QStringLiteral("dialog-toast"));
    Edges e;
    // 10 percent on each side leaves the toast 80 percent of the root's width.
    e.left = e.right = Length::Pct(10);
    e.bottom = Length::Pct(12);
    Placement::Set(toast, e);
    Element::Add(root, toast);
    QPointer<Label> guard(toast);
    // Timeline of one toast: "shown" at 16 ms, taken off at 2800 ms, and removal at 3200 ms, which
    // leaves 400 ms for it to disappear.
    ElementTimer::After(toast, 16, [guard] { Classes::Add(guard, QStringLiteral("shown")); });
    ElementTimer::After(toast, 2800, [guard] { Classes::Remove(guard, QStringLiteral("shown")); });
    ElementTimer::After(toast, 3200, [guard] { Element::Remove(guard); });
}

Label *Dialogs::ErrorLine(TextField *field)
{
    if (!field)
        return nullptr;
    // A field named "email" gets the line "email-error". ClearFieldError builds the same name, so
    // the two must change together.
    const QString name = field->objectName() + QStringLiteral("-error");
    QWidget *parent = field->parentWidget();
    if (parent) {
        // Looks at direct children only, so a line of the same name in another part of the form is
        // not reused.
        for (auto *obj : parent->children())
            if (auto *l = qobject_cast<Label *>(obj); l && l->objectName() == name)
                return l;
    }
    auto *line = new Label;
    line->setObjectName(name);
    Classes::Set(line, QStringLiteral("field-error"));
    line->setWordWrap(true);
    Element::IgnorePointer(line);
    if (parent) {
        const int at = Element::IndexOf(field);
        // A field at index 2 gets its line at index 3; a field with no index passes -1 on.
        Element::Insert(parent, at < 0 ? -1 : at + 1, line);
    } else {
        // Nowhere to show it: keep it with the field, out of sight.
        line->setParent(field);
        line->hide();
    }
    return line;
}

void Dialogs::FieldError(TextField *field, const QString &text)
{
    if (!field)
        return;
    Label *line = ErrorLine(field);
    line->setText(text);
    // A line kept inside a field without a parent has to stay hidden, or it would be drawn over
    // the field.
    if (line->parentWidget() != field)
        Element::SetDisplayed(line, true);
    Classes::Add(field, QStringLiteral("field-invalid"));
    Shake(field);
    // The flag limits the field to one connection however often it fails; otherwise each error
    // would add another handler. The next change of value then clears the error.
    if (!field->property(ErrorWatchProp).toBool()) {
        field->setProperty(ErrorWatchProp, true);
        QPointer<TextField> guard(field);
        QObject::connect(field, &TextField::ValueChanged, field, [guard] { ClearFieldError(guard); });
    }
}

void Dialogs::ClearFieldError(TextField *field)
{
    if (!field)
        return;
    Classes::Remove(field, QStringLiteral("field-invalid"));
    QWidget *parent = field->parentWidget();
    if (!parent)
        return;
    const QString name = field->objectName() + QStringLiteral("-error");
    // Hides an existing line without creating one; the label stays for ErrorLine to find at the
    // next error.
    for (auto *obj : parent->children())
        if (auto *l = qobject_cast<Label *>(obj); l && l->objectName() == name)
            Element::SetDisplayed(l, false);
}

void Dialogs::ClearFieldErrors(QWidget *scope)
{
    if (!scope)
        return;
    // findChildren returns descendants only, so a scope that is itself a text field needs its own
    // call.
    if (auto *f = qobject_cast<TextField *>(scope))
        ClearFieldError(f);
    for (auto *f : scope->findChildren<TextField *>())
        ClearFieldError(f);
}

void Dialogs::Shake(QWidget *element)
{
    if (!element)
        return;
    // Horizontal offsets applied 55 ms apart: 18 at 0 ms, -14 at 55, 10 at 110, -6 at 165 and 0 at
    // 220. The last must be 0, or the element would stay shifted.
    static const int Steps[] = { 18, -14, 10, -6, 0 };
    QPointer<QWidget> guard(element);
    for (int i = 0; i < 5; ++i) {
        const int x = Steps[i];
        ElementTimer::After(element, i * 55, [guard, x] { Element::SetTranslate(guard, x, 0); });
    }
}

void Dialogs::Busy(QAbstractButton *button, bool busy, const QString &working)
{
    if (!button)
        return;
    const QString busyClass = QStringLiteral("busy");
    if (busy) {
        // Only the first entry saves the caption. If "Save" turns into "Saving" and Busy is
        // entered again, saving once more would store "Saving" as the button's own words.
        if (!Classes::Has(button, busyClass)) {
            button->setProperty(OwnWordsProp, Button::CaptionOf(button));
            Classes::Add(button, busyClass);
        }
        if (!working.isEmpty())
            Button::SetCaptionOf(button, working);
        button->setEnabled(false);
        return;
    }
    if (Classes::Has(button, busyClass)) {
        const QVariant own = button->property(OwnWordsProp);
        if (own.isValid()) {
            Button::SetCaptionOf(button, own.toString());
            // Setting an invalid QVariant removes the dynamic property, so the next busy period
            // saves a fresh caption.
            button->setProperty(OwnWordsProp, QVariant());
        }
        Classes::Remove(button, busyClass);
    }
    // Runs even if the button was not busy, and enables it whatever its state was before Busy.
    button->setEnabled(true);
}

QString DialogSpec::KindName(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Info:
        return QStringLiteral("info");
    case DialogKind::Warning:
        return QStringLiteral("warning");
    case DialogKind::Error:
        return QStringLiteral("error");
    case DialogKind::Offline:
        return QStringLiteral("offline");
    case DialogKind::Wait:
        return QStringLiteral("wait");
    case DialogKind::Update:
        return QStringLiteral("update");
    }
    // Reached only by a value outside the enumerators. With no default case above, compilers can
    // warn when a new kind is left out.
    return QStringLiteral("info");
}
