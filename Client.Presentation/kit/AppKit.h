#pragma once

#include "ApiResult.h"

#include <QString>

class QLabel;
class QWidget;

// The application's helpers that every screen calls, reachable without the application object
// (GameApp inherits them, so GameApp::Describe and the others read as before).
class AppKit {
public:
    // The Arabic text of a failed server call, by its failure and the server's code.
    static QString Describe(ApiFailure failure, const QString &code);
    // Sets the label's text and hides it while the text is empty.
    static void Say(QLabel *label, const QString &text);
    // Wires the show-password button "password-show" of the field "password" under root.
    static void PasswordToggle(QWidget *root);
    // Replays the sweep of every "primary-shine" element of the tree every 4200 ms.
    static void Shine(QWidget *tree);
};
