// The floor for start-up and memory: a bare Qt window showing one label. With
// -quit-when-shown it quits once the label has painted, as the client does with its login view.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace {

class QuitAfterPaint : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_armed) {
            _armed = true;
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
    QuitAfterPaint quit;
    if (app.arguments().contains(QStringLiteral("-quit-when-shown")))
        label.installEventFilter(&quit);
    label.show();
    return app.exec();
}
