// The map's gesture machine on a fake host: event scripts and what they lead to.
#include "world/MapGestures.h"

#include <QtTest>

namespace {

// A board of 100 screen pixels per cell, flat under the screen; x below 0 misses the plane.
struct FakeHost : MapGestureHost {
    bool window = true;
    double zoom = 4;
    Vec3 slide;
    QStringList log;
    int placed = 0;
    int menusClosed = 0;

    bool HasWindow() const override { return window; }
    bool Ground(Vec2 p, Vec3 &point) override
    {
        if (p.x < 0)
            return false;
        // A press at x 500 and a lift at 660 lie 1.6 steps apart on the ground, whatever the zoom,
        // so the scripts can be read in hundredths of a cell.
        point = Vec3 { p.x / 100.0 * MapGestures::Step, 0, p.y / 100.0 * MapGestures::Step };
        return true;
    }
    double Zoom() const override { return zoom; }
    // The limits 2 and 10 are applied here, so the zoom tests see clamped levels and not the raw
    // product.
    void SetZoom(double level) override { zoom = std::clamp(level, 2.0, 10.0); }
    void SetSlide(const Vec3 &s) override { slide = s; }
    void Place() override { ++placed; }
    void Fetch(long long dx, long long dy) override { log << QStringLiteral("fetch %1 %2").arg(dx).arg(dy); }
    void Tap(Vec2 p) override { log << QStringLiteral("tap %1 %2").arg(p.x).arg(p.y); }
    void CloseMenu() override { ++menusClosed; }
};

// One step of a script: "d id x y" (down), "m id x y" (move), "u id x y" (up), "c id" (cancel).
void Play(MapGestures &g, const QStringList &script)
{
    for (const QString &step : script) {
        const QStringList p = step.split(QLatin1Char(' '));
        const int id = p.value(1).toInt();
        // A cancel step has no coordinates: value() gives an empty string, the point becomes 0, 0,
        // and it is not used.
        const Vec2 at { p.value(2).toDouble(), p.value(3).toDouble() };
        if (p[0] == QLatin1String("d"))
            g.Down(id, at);
        else if (p[0] == QLatin1String("m"))
            g.Move(id, at);
        else if (p[0] == QLatin1String("u"))
            g.Up(id, at);
        else if (p[0] == QLatin1String("c"))
            g.Cancel(id);
    }
}

} // namespace

class MapGesturesTest : public QObject {
    Q_OBJECT

private slots:
    void scripts_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("log");
        // The slide left when the script ends, in ground units: whole cells times 2.2, or 0.
        QTest::addColumn<double>("slideX");
        QTest::addColumn<double>("slideZ");
        // The tap is reported where the finger lifts, at 513, not where it went down.
        QTest::newRow("13 px is a tap") << QStringList { "d 1 500 500", "m 1 513 500", "u 1 513 500" }
                                        << QStringList { "tap 513 500" } << 0.0 << 0.0;
        // One pixel more makes it a drag; 0.14 cells rounds to 0, so there is neither a tap nor a
        // fetch.
        QTest::newRow("14 px drags, springs back")
            << QStringList { "d 1 500 500", "m 1 514 500", "u 1 514 500" } << QStringList {} << 0.0 << 0.0;
        // After the lift the board stays shifted by two whole cells, 4.4 units, though only 1.6
        // were dragged.
        QTest::newRow("1.6 cells snaps to 2") << QStringList { "d 1 500 500", "m 1 660 500", "u 1 660 500" }
                                              << QStringList { "fetch 2 0" } << 2 * 2.2 << 0.0;
        QTest::newRow("0.4 cells returns")
            << QStringList { "d 1 500 500", "m 1 540 500", "u 1 540 500" } << QStringList {} << 0.0 << 0.0;
        QTest::newRow("-1.2 cells in z") << QStringList { "d 1 500 500", "m 1 500 380", "u 1 500 380" }
                                         << QStringList { "fetch 0 -1" } << 0.0 << -2.2;
        // The axes round separately: 2.6 becomes 3 and -0.6 becomes -1.
        QTest::newRow("2.6 and -0.6 cells") << QStringList { "d 1 500 500", "m 1 760 440", "u 1 760 440" }
                                            << QStringList { "fetch 3 -1" } << 3 * 2.2 << -2.2;
        // Below x 0 Ground fails, so there is no point to slide to, and a lift this far from the
        // press is not a tap either.
        QTest::newRow("a miss moves nothing")
            << QStringList { "d 1 500 500", "m 1 -300 500", "u 1 -300 500" } << QStringList {} << 0.0 << 0.0;
        // A cancel in a running drag ends it like a lift: the 200 pixels still count as two cells
        // and are fetched.
        QTest::newRow("cancel during a drag of two cells")
            << QStringList { "d 1 500 500", "m 1 700 500", "c 1" } << QStringList { "fetch 2 0" } << 2 * 2.2
            << 0.0;
        QTest::newRow("cancel after a press")
            << QStringList { "d 1 500 500", "c 1" } << QStringList {} << 0.0 << 0.0;
        // The two cells already dragged are given up when finger 2 goes down, and neither lift
        // brings them back as a fetch.
        QTest::newRow("a second finger drops the drag")
            << QStringList { "d 1 500 500", "m 1 700 500", "d 2 800 800", "u 1 700 500", "u 2 800 800" }
            << QStringList {} << 0.0 << 0.0;
        QTest::newRow("a finger left after a pinch neither drags nor taps")
            << QStringList { "d 1 500 500", "d 2 600 500", "u 2 600 500", "m 1 900 500", "u 1 900 500" }
            << QStringList {} << 0.0 << 0.0;
        QTest::newRow("pressed again after a pinch taps") << QStringList { "d 1 500 500", "d 2 600 500",
            "u 2 600 500", "u 1 500 500", "d 1 300 300", "u 1 300 300" }
                                                          << QStringList { "tap 300 300" } << 0.0 << 0.0;
    }
    void scripts()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, log);
        QFETCH(double, slideX);
        QFETCH(double, slideZ);
        FakeHost host;
        MapGestures g(host);
        Play(g, script);
        QCOMPARE(host.log, log);
        QVERIFY2(qAbs(host.slide.x - slideX) < 1e-9, qPrintable(QString::number(host.slide.x)));
        QVERIFY2(qAbs(host.slide.z - slideZ) < 1e-9, qPrintable(QString::number(host.slide.z)));
        QVERIFY(!g.Pressed());
        QVERIFY(!g.Dragging());
        QCOMPARE(g.Fingers(), 0);
        // Each press closes the menu, a second finger's too, so the count equals the number of d
        // steps.
        QCOMPARE(host.menusClosed, int(script.filter(QRegularExpression(QStringLiteral("^d "))).size()));
    }

    void halves_round_to_even()
    {
        // Ties go to the even neighbour: 1.5 and 2.5 both give 2.
        QCOMPARE(RoundHalfEven(1.5), 2LL);
        QCOMPARE(RoundHalfEven(0.5), 0LL);
        QCOMPARE(RoundHalfEven(2.5), 2LL);
        QCOMPARE(RoundHalfEven(-0.5), 0LL);
        QCOMPARE(RoundHalfEven(-1.5), -2LL);
    }

    void drag_slides_in_the_move_that_starts_it()
    {
        FakeHost host;
        MapGestures g(host);
        g.Down(1, { 500, 500 });
        g.Move(1, { 520, 500 });
        QVERIFY(g.Dragging());
        // The slide is measured from the press point, so all 20 pixels count, 0.2 cells, and not
        // just those past the tap limit.
        QVERIFY(qAbs(host.slide.x - 0.2 * 2.2) < 1e-9);
        QCOMPARE(host.placed, 1);
    }

    void pinch_zooms_by_the_spread_ratio()
    {
        FakeHost host;
        MapGestures g(host);
        g.Down(7, { 400, 500 });
        g.Down(9, { 500, 500 });
        QVERIFY(g.Pinching());
        QCOMPARE(g.Spread(), 100.0);
        g.Move(9, { 600, 500 });
        QCOMPARE(host.zoom, 2.0); // 100 × 4 / 200
        g.Move(9, { 450, 500 });
        // The spread is now 50, and 100 × 4 / 50 gives 8: fingers closing in raise the level,
        // which is farther out.
        QCOMPARE(host.zoom, 8.0);
        // The fingers stay in the order they went down: a third does not change the spread.
        g.Down(3, { 0, 0 });
        QCOMPARE(g.Spread(), 50.0);
        g.Up(3, { 0, 0 });
        // Lifting one of the first two fingers ends the pinch; the last one then lifts without a
        // tap.
        g.Up(7, { 400, 500 });
        QVERIFY(!g.Pinching());
        g.Up(9, { 450, 500 });
        QCOMPARE(host.log, QStringList());
    }

    void pinch_from_a_spread_of_one_pixel_does_not_zoom()
    {
        FakeHost host;
        MapGestures g(host);
        g.Down(1, { 500, 500 });
        g.Down(2, { 501, 500 });
        // If the ratio were applied, 1 × 4 / 200 would clamp to 2, so a level still at 4 shows
        // that this pinch does not zoom.
        g.Move(2, { 700, 500 });
        QCOMPARE(host.zoom, 4.0);
    }

    void touches_before_the_first_window_are_ignored()
    {
        FakeHost host;
        host.window = false;
        MapGestures g(host);
        Play(g, { "d 1 500 500", "m 1 800 500", "u 1 800 500" });
        QCOMPARE(g.Fingers(), 0);
        QCOMPARE(host.log, QStringList());
        // Without a window this does nothing, where it would otherwise reach 8; the press above
        // still closed the menu.
        g.ZoomBy(2);
        QCOMPARE(host.zoom, 4.0);
        QCOMPARE(host.menusClosed, 1);
    }

    void wheel_and_buttons()
    {
        FakeHost host;
        MapGestures g(host);
        g.Wheel(-120);
        // A negative delta multiplies the level by 1.15 and a positive one by about 1 / 1.15, so a
        // step each way nearly cancels out.
        QCOMPARE(host.zoom, 4 * 1.15);
        host.zoom = 4;
        g.Wheel(120);
        QCOMPARE(host.zoom, 4 * 0.8695652);
        host.zoom = 4;
        // A zero delta takes the same way as a positive one.
        g.Wheel(0);
        QCOMPARE(host.zoom, 4 * 0.8695652);
        host.zoom = 3;
        g.ZoomBy(MapGestures::ButtonIn);
        QVERIFY(qAbs(host.zoom - 2.2222222) < 1e-6);
        // A second step would give about 1.65, so the lower limit of 2 shows.
        g.ZoomBy(MapGestures::ButtonIn);
        QCOMPARE(host.zoom, 2.0);
        host.zoom = 10;
        g.ZoomBy(MapGestures::ButtonOut);
        QCOMPARE(host.zoom, 10.0);
    }
};

QTEST_MAIN(MapGesturesTest)
#include "tst_map_gestures.moc"
