// Found by the start-up benchmark: making a QUiLoader loads every installed designer plugin,
// and the Qt Quick one cost a large part of the time to the login view.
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

    void layoutsLoadWithoutDesignerPlugins()
    {
        Assets::SetRoot(QStringLiteral(KV_ASSETS));
        const QStringList paths = QCoreApplication::libraryPaths();
        QVERIFY(!Mapped("libQt6Quick"));

        std::unique_ptr<QWidget> view(Loader::Load(QStringLiteral("Kavrolin/LoginView")));
        QCOMPARE(view->objectName(), QStringLiteral("LoginView"));
        QVERIFY(Element::Q<QAbstractButton>(view.get(), QStringLiteral("submit")));

        QVERIFY2(!Mapped("libQt6Quick"), "a designer plugin pulled in Qt Quick");
        QCOMPARE(QCoreApplication::libraryPaths(), paths); // restored for image and style plugins
    }
};

QTEST_MAIN(TestLoaderPlugins)
#include "tst_loader_plugins.moc"
