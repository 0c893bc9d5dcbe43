// The client as the player gets it (the same start, the same Release parts) with a driver for
// the village benchmark: it signs in through the login view's own fields and button, and
// moves between the fields, the centre and the map by the navigation's buttons, as told on
// its standard input. It answers on its standard output, one line each:
//   "kv-bench login WxH"      the login view has painted (the window's size)
//   "kv-bench signing-in"     the fields are filled and the button pressed
//   "kv-bench at VIEW"        after "view fields|centre|map": the view's button was pressed
//   "kv-bench village yes|no" after "ready": whether the village view is up
// "quit" ends it.

#include "ClientMain.h"

#include "shell/GameApp.h"
#include "ui/RootWindow.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSocketNotifier>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void Say(const std::string &line)
{
    std::printf("kv-bench %s\n", line.c_str());
    std::fflush(stdout);
}

class Driver : public QObject {
public:
    Driver(GameApp &game, RootWindow &root)
        : QObject(&root)
        , _root(&root)
        , _input(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&game, &GameApp::LoginShown, this, [this] {
            Say("login " + std::to_string(_root->width()) + "x" + std::to_string(_root->height()));
            SignIn();
        });
        connect(&_input, &QSocketNotifier::activated, this, [this] { Read(); });
    }

private:
    template <class T = QWidget> T *Find(const char *name) const
    {
        return _root ? _root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    void Press(const char *name) const
    {
        if (auto *button = Find<QAbstractButton>(name))
            button->click();
    }
    void SignIn()
    {
        auto *name = Find<TextField>("name");
        auto *password = Find<TextField>("password");
        if (!name || !password)
            return Say("no-login-fields");
        name->SetValue(QString::fromUtf8(qgetenv("KV_BENCH_NAME")));
        password->SetValue(QString::fromUtf8(qgetenv("KV_BENCH_PASSWORD")));
        Press("submit");
        Say("signing-in");
    }
    bool InCentre() const
    {
        // The switch's caption names the other stage.
        const auto *label = Find<QLabel>("nav-village2-label");
        return label && label->text() == QStringLiteral("الحقول");
    }
    void Go(const std::string &view)
    {
        if (view == "map") {
            Press("nav-map");
            _inMap = true;
        } else {
            const bool centre = view == "centre";
            // From the map the switch goes to the centre first.
            if (_inMap) {
                Press("nav-village2");
                _inMap = false;
            }
            if (InCentre() != centre)
                Press("nav-village2");
        }
        Say("at " + view);
    }
    void Read()
    {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            _input.setEnabled(false);
            return;
        }
        _pending.append(buffer, size_t(n));
        for (size_t end; (end = _pending.find('\n')) != std::string::npos;) {
            const std::string line = _pending.substr(0, end);
            _pending.erase(0, end + 1);
            if (line.rfind("view ", 0) == 0) {
                Go(line.substr(5));
            } else if (line == "ready") {
                const QWidget *map = Find("nav-map");
                Say(std::string("village ") + (map && map->isVisible() ? "yes" : "no"));
            } else if (line == "quit") {
                QApplication::quit();
            }
        }
    }
    QPointer<RootWindow> _root;
    QSocketNotifier _input;
    std::string _pending;
    bool _inMap = false;
};

} // namespace

int main(int argc, char **argv)
{
    return ClientMain(argc, argv, [](GameApp &game, RootWindow &root) { new Driver(game, root); });
}
