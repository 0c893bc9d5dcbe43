#include "shell/GameApp.h"
#include "ui/RootWindow.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavrolin"));
    QApplication::setApplicationVersion(QStringLiteral(KAVROLIN_VERSION));
    QApplication::setLayoutDirection(Qt::RightToLeft);

    RootWindow root;
    root.setWindowTitle(QStringLiteral("كافرولين"));
    root.resize(420, 860); // phone-shaped; the window can be resized
    root.show();

    GameApp game(UiDocument { &root, UiDocument::PanelFromAsset() });
    // Measuring start-up: quit once the login view has been painted.
    if (QApplication::arguments().contains(QStringLiteral("-quit-when-shown")))
        QObject::connect(
            &game, &GameApp::LoginShown, &app, [] { QTimer::singleShot(0, qApp, &QApplication::quit); });
    QObject::connect(&app, &QApplication::aboutToQuit, &game, [&game] { game.Disable(); });
    game.Enable();
    return app.exec();
}
