// Found by the start-up benchmark: Qt's form loader pulls in its designer plugins (Qt Quick
// among them) and the OpenGL widget libraries, a large part of the time to the login view.
// The layout reader is the project's own and loads none of them.
#include "ui/Assets.h"
#include "ui/Element.h"
#include "ui/Loader.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QtTest>

#include <memory>

class TestLoaderPlugins : public QObject {
    Q_OBJECT

    static bool Mapped(const QByteArray &library)
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
    }

private slots:
    void cleanup() { Assets::SetRoot({}); }

    void layoutsLoadWithoutTheFormLoader()
    {
        Assets::SetRoot(QStringLiteral(KV_ASSETS));
        const QStringList paths = QCoreApplication::libraryPaths();

        std::unique_ptr<QWidget> view(Loader::Load(QStringLiteral("Kavrolin/LoginView")));
        QCOMPARE(view->objectName(), QStringLiteral("LoginView"));
        QVERIFY(Element::Q<QAbstractButton>(view.get(), QStringLiteral("submit")));

        for (const char *library : { "libQt6UiTools", "libQt6OpenGLWidgets", "libQt6Quick" })
            QVERIFY2(!Mapped(library), library);
        QCOMPARE(QCoreApplication::libraryPaths(), paths);
    }
};

QTEST_MAIN(TestLoaderPlugins)
#include "tst_loader_plugins.moc"
