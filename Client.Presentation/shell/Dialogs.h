#pragma once

#include "DialogSpec.h"

#include <QString>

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
