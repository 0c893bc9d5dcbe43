#pragma once

#include "ApiResult.h"

#include <QString>

class QLabel;
class QWidget;

// The application's helpers that every screen calls, reachable without the application object
// (GameApp inherits them, so GameApp::Say and the others read as before).
class AppKit {
public:
    // Sets the label's text and hides it while the text is empty.
    static void Say(QLabel *label, const QString &text);
    // Wires the show-password button "password-show" of the field "password" under root.
    static void PasswordToggle(QWidget *root);
    // Replays the sweep of every "primary-shine" element of the tree every 4200 ms.
    static void Shine(QWidget *tree);
};
