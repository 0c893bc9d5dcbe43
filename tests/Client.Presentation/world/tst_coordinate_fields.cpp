/*
 * Opens each form in a fresh sample world and compares where its two coordinate fields land on the
 * screen. A data row carries a function that opens one form and the prefix of its field names; the
 * test runs the function, waits for the Y field and measures both fields. The screens must be
 * registered with the host before a row opens one, which World's constructor sees to.
 */
#include "ScreenRig.h"
#include "TestAsync.h"
#include "market/MarketScreen.h"
#include "ui/TextField.h"
#include "world/MapViewsScreen.h"
#include "world/WarScreen.h"

#include <QtTest>

#include <functional>

// Every form that asks for a map cell against the sample world: its X and Y fields stand in one
// order, X first from the right, as the rest of the right-to-left view reads.
class CoordinateFieldsTest : public QObject {
    Q_OBJECT

    struct World : SampleWorldRig {
        WarScreen war { &host };
        MarketScreen market { &host };
        std::unique_ptr<MapViewsScreen> views = std::make_unique<MapViewsScreen>(&host);
        World()
        {
            SignInDemo(QStringLiteral("t-coords"));
            host.Serve(war, { "rally", "send", "farms", "simulator", "back" });
            host.Serve(market, { "market" });
            host.Serve(views, { "cell", "cropfinder" });
        }
    };
    using Opener = std::function<void(World &)>;

private slots:
    void x_stands_right_of_y_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("send form") << Opener([](World &w) {
            w.host.OpenWork(QStringLiteral("rally"), 39, QStringLiteral("نقطة التجمّع"));
            w.host.OpenWar(QStringLiteral("send"));
        }) << QStringLiteral("send");
        QTest::newRow("farm lists") << Opener([](World &w) {
            w.host.OpenWork(QStringLiteral("rally"), 39, QStringLiteral("نقطة التجمّع"));
            w.host.OpenWar(QStringLiteral("farms"));
        }) << QStringLiteral("farm");
        // This form is opened on its screen directly, while the other rows go through the host.
        QTest::newRow("crop finder") << Opener([](World &w) { w.views->OpenCrops(); })
                                     << QStringLiteral("crop");
        QTest::newRow("market send") << Opener([](World &w) {
            w.host.OpenMarket(QStringLiteral("market"), 23);
        }) << QStringLiteral("market");
    }
    void x_stands_right_of_y()
    {
        QFETCH(Opener, open);
        QFETCH(QString, prefix);
        World w;
        open(w);
        // The fields are looked up only after this wait, since a form that is still being built
        // would give null for both.
        QVERIFY(w.WaitFor(prefix + QStringLiteral("-y")));
        auto *x = w.W<TextField>(prefix + QStringLiteral("-x"));
        auto *y = w.W<TextField>(prefix + QStringLiteral("-y"));
        QVERIFY(x && y);
        QTRY_VERIFY(x->isVisible() && y->isVisible());
        // Positions relative to the root can be compared even if the two fields have different
        // parents.
        const QRect xAt(x->mapTo(w.host.Root(), QPoint()), x->size());
        const QRect yAt(y->mapTo(w.host.Root(), QPoint()), y->size());
        // QRect::right() is the last column inside, so a Y field at 100 with a width of 80 ends at
        // 179 and X may start at 180.
        QVERIFY2(yAt.right() < xAt.left(),
            qPrintable(QStringLiteral("x at %1, y at %2").arg(xAt.x()).arg(yAt.x())));
        QCOMPARE(xAt.top(), yAt.top());
        // What is typed in them reads left to right.
        for (TextField *field : { x, y })
            QCOMPARE(field->Editor()->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }
};

QTEST_MAIN(CoordinateFieldsTest)
#include "tst_coordinate_fields.moc"
