#pragma once

#include <QApplication>
#include <QByteArray>

namespace kvbench {

// The application a widget benchmark runs in: offscreen unless a platform is named, and right
// to left as the game.
class App {
public:
    App(int &argc, char **argv)
        : _app((Offscreen(), argc), argv)
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
    }

private:
    static int Offscreen()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return 0;
    }
    QApplication _app;
};

} // namespace kvbench
