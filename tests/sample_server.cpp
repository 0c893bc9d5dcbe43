// The sample world on loopback, for trying the client without a game server.
#include "FakeGameServer.h"
#include "SampleWorld.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Runs until the event loop ends and returns its exit code, or returns 1 at once if the port
// cannot be opened.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({ "port", "Port on 127.0.0.1 to listen on.", "port", "8765" });
    args.addOption({ "data", "Folder with the sample world's JSON files.", "dir" });
    args.process(app);

    // Declared before the world that is built on it, so it is also destroyed after it.
    FakeGameServer server;
    SampleWorld world(server, args.value("data"));
    if (!server.Listen(quint16(args.value("port").toUInt()))) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << args.value("port") << "\n";
        return 1;
    }
    // Sends the word "village" whenever LiveConnected fires. The captured server is a local of
    // main, which stays alive while app.exec() runs.
    QObject::connect(&server, &FakeGameServer::LiveConnected, &server, [&] { server.SendWord("village"); });
    QTextStream(stdout) << "sample world at " << server.BaseUrl() << " (player \"" << SampleWorld::DemoName
                        << "\", password \"" << SampleWorld::DemoPassword << "\")\n";
    return app.exec();
}
