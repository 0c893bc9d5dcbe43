#include "ClientMain.h"

#include "Clock.h"
#include "shell/GameApp.h"
#include "ui/RootWindow.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <cstdio>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

#ifndef NDEBUG
// Debug builds with -places=FILE write, twice a second, where each shown named button and text
// field is on the screen ("name x y width height" a line), so a test outside the process can press it.
TimerHandle WritePlaces(RootWindow &root)
{
    const QString prefix = QStringLiteral("-places=");
    QString path;
    for (const QString &arg : QApplication::arguments())
        if (arg.startsWith(prefix))
            path = arg.mid(prefix.size());
    if (path.isEmpty())
        return {};
    return Clock::Current().Every(500, &root, [&root, path] {
        QByteArray lines;
        for (const QWidget *w : root.findChildren<QWidget *>()) {
            if (w->objectName().isEmpty() || !w->isVisible()
                || !(qobject_cast<const QAbstractButton *>(w) || qobject_cast<const TextField *>(w)))
                continue;
            const QRect at(w->mapToGlobal(QPoint(0, 0)), w->size());
            lines += QStringLiteral("%1 %2 %3 %4 %5\n")
                         .arg(w->objectName())
                         .arg(at.x())
                         .arg(at.y())
                         .arg(at.width())
                         .arg(at.height())
                         .toUtf8();
        }
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(lines);
            file.commit();
        }
    });
}
#endif

} // namespace

int ClientMain(int argc, char **argv, const std::function<void(GameApp &, RootWindow &)> &extend)
{
#ifdef __GLIBC__
    // Pictures and canvases are large blocks made and let go as the view changes: each is its
    // own mapping, given back when freed. Left to itself the allocator raises this bound to the
    // largest block freed so far and keeps the next ones in its heap, which grows and stays.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavrolin"));
    QApplication::setApplicationVersion(QStringLiteral(KAVROLIN_VERSION));
    QApplication::setLayoutDirection(Qt::RightToLeft);

    // The entry views need a part of the theme; the game's areas come when it is entered.
    RootWindow root(nullptr, RootWindow::GameAreas::WhenEntered);
    root.setWindowTitle(QStringLiteral("كافرولين"));
    // Phone-shaped (9:16) at up to 88 % of the available height; any shape after a resize.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        const int height = qMax(320, int(room.height() * 0.88));
        const int width = qMin(room.width(), height * 9 / 16);
        root.resize(width, width * 16 / 9);
    } else {
        root.resize(540, 960);
    }

    GameApp game(UiDocument { &root, UiDocument::PanelFromAsset() });
    // Measuring start-up: say when the login view has been painted (the steady clock's
    // nanoseconds), then quit.
    if (QApplication::arguments().contains(QStringLiteral("-quit-when-shown")))
        QObject::connect(&game, &GameApp::LoginShown, &app, [] {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            std::printf("shown-at-ns %lld\n", static_cast<long long>(ns.count()));
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, &QApplication::quit);
        });
    QObject::connect(&app, &QApplication::aboutToQuit, &game, [&game] { game.Disable(); });
    if (extend)
        extend(game, root);
    // Shown once the first view is built at the window's scale: the theme is applied and every
    // widget polished once, not again after the view arrives.
    game.Enable();
    root.show();
#ifndef NDEBUG
    const TimerHandle places = WritePlaces(root);
#endif
    const int code = app.exec();
    // Disable at quit leaves the client's teardown, and the cancelled work's last steps, to later
    // turns of the loop (three at most): give them, so nothing is left half gone.
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return code;
}
