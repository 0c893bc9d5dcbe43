#pragma once

#include <QString>
#include <functional>
#include <optional>

// The look of a dialog; the box carries the class "dialog-" + the lower-case name.
enum class DialogKind { Info = 0, Warning = 1, Error = 2, Offline = 3, Wait = 4, Update = 5 };

// One modal message.
struct DialogSpec {
    DialogKind Kind = DialogKind::Info;
    QString Title;
    QString Body;
    QString Primary = QStringLiteral("حسنًا");
    std::function<void()> OnPrimary; // runs after the main button closed the dialog
    std::optional<QString> Secondary; // none: a single button
    std::function<void()> OnSecondary; // runs after the second button closed the dialog
    int CountdownSeconds = 0; // above 0: the main button counts down, disabled
    bool Dismissable = true; // a tap beside the box or Escape closes it

    // "info", "warning", "error", "offline", "wait" or "update".
    static QString KindName(DialogKind kind);
};

class Label;
class QAbstractButton;
class QWidget;
class TextField;

// The modal dialog over the UI root and the small helpers of forms: a button's busy
// state and countdown, the error line under a text field with a shake, and a toast.
class Dialogs {
public:
    static inline const QString VeilName = QStringLiteral("dialog-veil");
    static inline const QString ToastName = QStringLiteral("dialog-toast");

    // Closes any open dialog, then builds and shows this one.
    static void Show(QWidget *root, const DialogSpec &spec);
    static void Close(QWidget *root);
    static bool IsOpen(QWidget *root);

    // Disables the button and counts down on its caption: words + "  (" + n + ")".
    static void Countdown(QAbstractButton *button, const QString &words, int seconds);
    static void Toast(QWidget *root, const QString &text, bool good);

    static void FieldError(TextField *field, const QString &text);
    // Finds or makes the label named after the field + "-error", just after the field.
    static Label *ErrorLine(TextField *field);
    static void ClearFieldError(TextField *field);
    static void ClearFieldErrors(QWidget *scope);
    static void Shake(QWidget *element);

    // Enters or leaves the busy state; the caption from before is remembered on the
    // button itself, so it vanishes with it.
    static void Busy(QAbstractButton *button, bool busy, const QString &working);
};
