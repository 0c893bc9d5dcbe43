// The floor for start-up and memory: a bare Qt window showing one label, at the size the client
// opens its window at on the same screen (9:16 at 88 % of the available height). With
// -quit-when-shown it quits once the label has painted, as the client does with its login view.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

// The moment the first view painted, on the steady clock, for the start-up benchmark.
void ShownAt()
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    std::printf("shown-at-ns %lld\n", static_cast<long long>(ns.count()));
    std::fflush(stdout);
}

class QuitAfterPaint : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_armed) {
            _armed = true;
            ShownAt();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool _armed = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("كافرولين"));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const int height = qMax(320, int(screen->availableGeometry().height() * 0.88));
        const int width = qMin(screen->availableGeometry().width(), height * 9 / 16);
        label.resize(width, width * 16 / 9);
    }
    QuitAfterPaint quit;
    if (app.arguments().contains(QStringLiteral("-quit-when-shown")))
        label.installEventFilter(&quit);
    label.show();
    return app.exec();
}
