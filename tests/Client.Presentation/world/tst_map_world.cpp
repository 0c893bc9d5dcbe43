/*
 * Runs the same screens against a live sample server instead of prepared replies. World signs in
 * and registers the screens with the host; a test then opens a view and waits for a widget by
 * name, because answers arrive in their own time. Cells are addressed by ids worked out from their
 * coordinates.
 */
#include "ScreenRig.h"
#include "TestAsync.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "world/MapViewsScreen.h"
#include "world/WarScreen.h"

#include <QLabel>
#include <QtTest>

// The cell card and the crop finder over HTTP against the sample world on loopback.
class MapWorldTest : public QObject {
    Q_OBJECT

    struct World : SampleWorldRig {
        MapViewsScreen views { &host };
        WarScreen war { &host };
        World()
        {
            SignInDemo(QStringLiteral("t-map"));
            host.Serve(views, { "cell", "cropfinder" });
            host.Serve(war, { "farms" });
        }
        // Packs coordinates into the id: both are shifted by 400 so that negatives fit, and x
        // takes the thousands. (16, -3) gives 416 * 1000 + 397 = 416397. Ids stay distinct as long
        // as y + 400 lies between 0 and 999.
        static qint64 Cell(qint64 x, qint64 y) { return (x + 400) * 1000 + (y + 400); }
    };

private slots:
    void cell_cards_of_the_sample_world()
    {
        World w;
        w.views.OpenCell(World::Cell(16, -3));
        QVERIFY(w.WaitFor(QStringLiteral("cell-options")));
        QVERIFY(w.W(QStringLiteral("cell-holder")));
        QVERIFY(w.W(QStringLiteral("cell-reports")));
        QVERIFY(w.W(QStringLiteral("cell-farm-count")));
        QVERIFY(w.W(QStringLiteral("cell-raid")));

        // The own oasis links its village; a free oasis shows its animals.
        w.views.OpenCell(World::Cell(11, -8));
        QVERIFY(w.WaitFor(QStringLiteral("cell-troops")));
        QVERIFY(!w.W(QStringLiteral("cell-holder")));

        // The farm entry from the card lands in the farm list.
        w.views.OpenCell(World::Cell(16, -3));
        QVERIFY(w.WaitFor(QStringLiteral("cell-farm")));
        qobject_cast<QAbstractButton *>(w.W(QStringLiteral("cell-farm-save")))->click();
        // The save answers later, and last() needs a list that is not empty, so the toast is
        // awaited first.
        w.Until([&] { return !w.host.Toasts.isEmpty(); });
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("حُفظ عدد القوات."));
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }

    void crop_finder_lists_valleys()
    {
        World w;
        w.views.OpenCrops();
        QVERIFY(w.WaitFor(QStringLiteral("crop-search")));
        qobject_cast<QAbstractButton *>(w.W(QStringLiteral("crop-search")))->click();
        // Waiting for one known hit, 404399, shows that the list has arrived. Only then does the
        // missing (17, -12) below mean that it was not listed, rather than not yet loaded.
        QVERIFY(w.WaitFor(QStringLiteral("crop-") + QString::number(World::Cell(4, -1))));
        QVERIFY(w.W(QStringLiteral("crop-") + QString::number(World::Cell(20, -14))));
        QVERIFY(!w.W(QStringLiteral("crop-") + QString::number(World::Cell(17, -12))));
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }
};

QTEST_MAIN(MapWorldTest)
#include "tst_map_world.moc"
