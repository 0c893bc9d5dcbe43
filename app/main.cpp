/*
 * Starts the client: sets up the Qt application, sizes and shows the window, then enables the game
 * and runs the event loop until quit, when the game is disabled. The application object has to
 * come first, as widgets can't exist without it.
 */
#include "shell/GameApp.h"
#include "ui/RootWindow.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavrolin"));
    QApplication::setApplicationVersion(QStringLiteral(KAVROLIN_VERSION));
    QApplication::setLayoutDirection(Qt::RightToLeft);

    RootWindow root;
    root.setWindowTitle(QStringLiteral("كافرولين"));
    // Phone-shaped (9:16) at up to 88 % of the available height; any shape after a resize.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        const int height = qMax(320, int(room.height() * 0.88));
        // Integer division rounds down: 1040 available pixels give height 915 and width 514, and
        // the resize then works the height back from the width, 913.
        const int width = qMin(room.width(), height * 9 / 16);
        root.resize(width, width * 16 / 9);
    } else {
        root.resize(540, 960);
    }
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
