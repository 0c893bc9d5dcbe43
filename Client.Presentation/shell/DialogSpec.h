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
