/*
 * These tests load the map stage, drive it through its public calls and compare the state it
 * reports with numbers worked out by hand. Most cases take a fresh stage from Shipped(), set the
 * radius before the zoom, fill tiles with Show or marches with Marches, and then read slots,
 * trails, heads, pulses or the camera back. The pure functions for looks, colours, clipping and
 * head motion are also called directly. Cases with marches depend on a virtual clock, which has to
 * stand at the right time before Marches is called. The last cases paint the stage through a
 * StageCanvas onto black and judge the pixels.
 */
#include "Screenshot.h"
#include "VirtualClock.h"
#include "scene/StageCanvas.h"
#include "scene/Texture.h"
#include "world/MapStage.h"

#include <QDir>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

// Lets a Vec3 travel in a QVariant, which is how Qt Test carries the values of addColumn, newRow
// and QFETCH.
Q_DECLARE_METATYPE(Vec3)

namespace {

// The tolerance is absolute, not relative, so it suits the small scene units used here. Pixel
// counts pass a wider one. A NaN on either side compares false, so a broken calculation fails the
// check.
bool Near(double a, double b, double eps = 1e-9)
{
    return std::abs(a - b) <= eps;
}

// Every call loads a new stage, so no test sees tiles, zoom or marches left by another. It starts
// at radius 3 and zoom 3, which many expected values below rely on.
std::unique_ptr<MapStage> Shipped()
{
    auto stage = MapStage::Load();
    stage->SetActive(true);
    return stage;
}

int ActiveTiles(const MapStage &stage)
{
    int n = 0;
    for (int i = 0; i < stage.SlotCount(); ++i)
        n += stage.Slot(i)->ActiveSelf() ? 1 : 0;
    return n;
}

// A window of every kind of cell around the centre, and marches of every kind.
void FillWindow(MapStage &stage)
{
    const char *relations[] = { "own", "pact", "war", "ally", "other" };
    for (int dx = -10; dx <= 10; ++dx)
        for (int dy = -10; dy <= 10; ++dy) {
            // Spreads the kinds in a fixed pattern, so each run paints the same map. h runs from 0
            // to 10: 0 and 1 give an oasis, 2 and 3 a village, 4 and 5 a valley and the rest land.
            // For (1, 0) it is 7, so land.
            const int h = std::abs(dx * 7 + dy * 13) % 11;
            if (h < 2)
                stage.Show(dx, dy, QStringLiteral("oasis"), h * 3 + 1, 0, false, QString(), QString(), 0);
            else if (h < 4)
                stage.Show(dx, dy, QStringLiteral("village"), 0, h - 1 + (dx & 1), false,
                    QString::fromLatin1(relations[std::abs(dx + dy) % 5]), QString(), 1 + std::abs(dy) % 5);
            else if (h < 6)
                stage.Show(dx, dy, QStringLiteral("valley"), 1 + std::abs(dx) % 12, 0, false, QString(),
                    QString(), 0);
            else
                stage.Show(dx, dy, QStringLiteral("land"), 0, 0, false, QString(), QString(), 0);
        }
    // Runs after the loop because it replaces the village already shown at (4, 4). With the plan
    // flag and tribe 5 this cell asks for the look o99, which the loop never produces.
    stage.Show(4, 4, QStringLiteral("village"), 0, 3, true, QStringLiteral("other"), QString(), 5);
}

// All values come from i, so the list is the same each time. The remainders keep both ends within
// 9 cells of the centre. The kind "x" stands for an unknown one, and from i = 16 on the time left
// exceeds the total, 142 against 136 at first.
std::vector<MapMarch> TwentyMarches()
{
    const char *kinds[]
        = { "attack", "raid", "spy", "reinforce", "return", "merchant", "attack", "raid", "x" };
    std::vector<MapMarch> list;
    for (int i = 0; i < 20; ++i)
        list.emplace_back(QString::fromLatin1(kinds[i % 9]), i % 2 == 0, i % 5 != 4,
            std::pair { (i * 3) % 17 - 8, (i * 5) % 13 - 6 },
            std::pair { (i * 7) % 19 - 9, (i * 11) % 15 - 7 }, 30.0 + i * 7, 120.0 + i, i % 3 == 0, i % 6);
    return list;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data, so the two
// names have to be changed together.
class TestMapStage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sizeAndZoom_data()
    {
        // Steps are separated by spaces and run from left to right: s and a number calls Size, z
        // and a number calls Zoom. An empty string leaves the stage as loaded.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("radius");
        QTest::addColumn<double>("zoom");
        QTest::newRow("start") << "" << 3 << 3.0;
        QTest::newRow("size 0") << "s0" << 1 << 1.0;
        QTest::newRow("size -3") << "s-3" << 1 << 1.0;
        // Size limits the radius to 1 to 10. Growing the radius leaves a zoom of 3 alone, since it
        // already lies between 2 and the new radius.
        QTest::newRow("size 15") << "s15" << 10 << 3.0;
        // The radius-1 quirk: Size keeps the zoom at most the radius, below the floor of 2.
        QTest::newRow("size 1 with zoom 3") << "s1" << 1 << 1.0;
        // Zoom applies its floor of 2 last, so the floor wins even where the radius is only 1.
        // Size treats the same conflict the other way round, as the row above shows.
        QTest::newRow("size 1 then zoom 5") << "s1 z5" << 1 << 2.0;
        QTest::newRow("zoom 1.5") << "z1.5" << 3 << 2.0;
        QTest::newRow("radius 10, zoom 12") << "s10 z12" << 10 << 10.0;
        QTest::newRow("zoom below 2 lifts on Size") << "s1 s5" << 5 << 2.0;
        QTest::newRow("zoom nan keeps") << "znan" << 3 << 3.0;
    }
    void sizeAndZoom()
    {
        QFETCH(QString, steps);
        QFETCH(int, radius);
        QFETCH(double, zoom);
        auto stage = Shipped();
        for (const QString &s : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (s.startsWith(QLatin1Char('s')))
                stage->Size(s.mid(1).toInt());
            else
                stage->Zoom(s.mid(1) == QLatin1String("nan") ? std::nan("") : s.mid(1).toDouble());
        }
        QCOMPARE(stage->Radius(), radius);
        QCOMPARE(stage->ZoomLevel(), zoom);
        // The active tiles form a full square around the centre: radius 3 gives 7 * 7 = 49 and
        // radius 10 gives 21 * 21 = 441.
        QCOMPARE(ActiveTiles(*stage), (2 * radius + 1) * (2 * radius + 1));
        // Reach runs from the centre to the outer edge of the last zoomed cell, hence the added
        // half cell. At zoom 3 it is 3.5 * 2.2 = 7.7.
        QVERIFY(Near(stage->Reach(), (zoom + 0.5) * 2.2));
    }

    // A look name is a letter and digits. Oases give o and valleys t, each followed by the image;
    // villages give d, the size and the place of the relation in own, pact, war, ally, other,
    // counted from 0. So size 2 at war is d22. An empty name means that nothing is drawn.
    void lookNames_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("image");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("plan");
        QTest::addColumn<QString>("relation");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<int>("tribe");
        QTest::addColumn<QString>("look");
        QTest::newRow("wonder plan, tribe 5") << "village" << 0 << 2 << true << "war"
                                              << "" << 5 << "o99";
        QTest::newRow("artefact, tribe 5") << "village" << 0 << 2 << false << "war"
                                           << "artefact" << 5 << "o99";
        // The special look o99 needs tribe 5 as well as the plan flag or the artefact mark. With
        // tribe 4 the village falls back to its size and relation.
        QTest::newRow("wonder plan, tribe 4") << "village" << 0 << 2 << true << "war"
                                              << "" << 4 << "d22";
        QTest::newRow("size 7 counts as 3") << "village" << 0 << 7 << false << "own"
                                            << "" << 1 << "d30";
        QTest::newRow("size -1 counts as 0") << "village" << 0 << -1 << false << "ally"
                                             << "" << 1 << "d03";
        QTest::newRow("unknown relation is 4") << "village" << 0 << 1 << false << "friend"
                                               << "" << 1 << "d14";
        QTest::newRow("pact") << "village" << 0 << 1 << false << "pact"
                              << "" << 1 << "d11";
        QTest::newRow("oasis") << "oasis" << 7 << 0 << false << ""
                               << "" << 0 << "o7";
        QTest::newRow("valley") << "valley" << 3 << 0 << false << ""
                                << "" << 0 << "t3";
        QTest::newRow("land stays empty") << "land" << 3 << 0 << false << ""
                                          << "" << 0 << "";
        QTest::newRow("unknown kind") << "castle" << 3 << 0 << false << ""
                                      << "" << 0 << "";
    }
    void lookNames()
    {
        QFETCH(QString, kind);
        QFETCH(int, image);
        QFETCH(int, size);
        QFETCH(bool, plan);
        QFETCH(QString, relation);
        QFETCH(QString, mark);
        QFETCH(int, tribe);
        QFETCH(QString, look);
        QCOMPARE(MapStage::LookName(kind, image, size, plan, relation, mark, tribe), look);
        // The shipped scene has every look the names ask for.
        auto stage = Shipped();
        stage->Show(2, -1, kind, image, size, plan, relation, mark, tribe);
        const SceneNode *tile = stage->Slot(MapStage::IndexOf(2, -1));
        QCOMPARE(tile->ChildCount(), look.isEmpty() ? 0 : 1);
        if (!look.isEmpty())
            QCOMPARE(tile->ChildAt(0)->name, look);
    }

    void showKeysAndOrder()
    {
        auto stage = Shipped();
        // A window is 21 by 21 cells whatever the radius. dx is the slow index, so one step in dx
        // moves 21 slots and the centre lies at 10 * 21 + 10 = 220.
        QCOMPARE(stage->SlotCount(), 441);
        QCOMPARE(MapStage::IndexOf(0, 0), 220);
        QCOMPARE(MapStage::IndexOf(-10, -10), 0);
        QCOMPARE(MapStage::IndexOf(1, 0), 241);
        QCOMPARE(stage->Slot(241)->LocalPosition(), (Vec3 { 2.2, 0, 0 }));
        stage->Show(3, -2, QStringLiteral("oasis"), 4, 0, false, QString(), QString(), 0);
        SceneNode *tile = stage->Slot(MapStage::IndexOf(3, -2));
        // The serial tells a kept renderer from a fresh copy. The child count alone could not, as
        // it is 1 in both cases.
        const auto serial = tile->Renderers().front()->Serial();
        QCOMPARE(tile->Renderers().front()->sortingOrder, 1000 + 4 * (3 + 2));
        // The key joins all seven arguments with colons and keeps empty ones, so a change in any
        // single value changes it. Here relation and mark are empty, which leaves three colons in
        // a row.
        QCOMPARE(stage->Key(MapStage::IndexOf(3, -2)), QStringLiteral("oasis:4:0:False:::0"));
        // The same values twice copy the look once.
        stage->Show(3, -2, QStringLiteral("oasis"), 4, 0, false, QString(), QString(), 0);
        QCOMPARE(tile->ChildCount(), 1);
        QCOMPARE(tile->Renderers().front()->Serial(), serial);
        // A changed key clears the tile and copies the new look.
        stage->Show(3, -2, QStringLiteral("village"), 0, 1, true, QStringLiteral("war"), QString(), 2);
        QCOMPARE(tile->ChildCount(), 1);
        QCOMPARE(tile->ChildAt(0)->name, QStringLiteral("d12"));
        QCOMPARE(stage->Key(MapStage::IndexOf(3, -2)), QStringLiteral("village:0:1:True:war::2"));
        // A look the scene lacks leaves the tile empty; offsets beyond 10 are ignored.
        stage->Show(3, -2, QStringLiteral("oasis"), 77, 0, false, QString(), QString(), 0);
        QCOMPARE(tile->ChildCount(), 0);
        stage->Show(11, 0, QStringLiteral("oasis"), 4, 0, false, QString(), QString(), 0);
        // The limit has to be tested on the offsets, not on the index: (0, -11) would work out as
        // slot 209, which is in range but belongs to (-1, 10).
        stage->Show(0, -11, QStringLiteral("oasis"), 4, 0, false, QString(), QString(), 0);
        QCOMPARE(stage->Key(MapStage::IndexOf(0, 0)), QString());
        // A stage without scene data takes every call.
        MapStage bare(nullptr);
        QCOMPARE(bare.SlotCount(), 0);
        bare.Show(0, 0, QStringLiteral("oasis"), 4, 0, false, QString(), QString(), 0);
        bare.Marches(TwentyMarches());
        bare.FrameStep(3);
        int dx = 0, dy = 0;
        // Either answer passes for a stage without data. What may not happen is a crash or a hit
        // on a cell other than the centre, where this ray points.
        QVERIFY(!bare.CellAt({ { 0, 10, 0 }, { 0, -1, 0 } }, dx, dy) || (dx == 0 && dy == 0));
    }

    void colours()
    {
        // The flag picks between two shades of the same kind. An attack is orange with it and red
        // without it.
        QCOMPARE(MapStage::Colour(QStringLiteral("attack"), true), (Colour { 0.93, 0.42, 0.2, 1 }));
        QCOMPARE(MapStage::Colour(QStringLiteral("attack"), false), (Colour { 0.82, 0.13, 0.11, 1 }));
        QCOMPARE(MapStage::Colour(QStringLiteral("raid"), false), (Colour { 0.88, 0.38, 0.1, 1 }));
        // A spy has one colour, whatever the flag says.
        QCOMPARE(
            MapStage::Colour(QStringLiteral("spy"), false), MapStage::Colour(QStringLiteral("spy"), true));
        QCOMPARE(MapStage::Colour(QStringLiteral("merchant"), true), (Colour { 1, 0.86, 0.2, 1 }));
        QCOMPARE(MapStage::Colour(QStringLiteral("wander"), true), (Colour { 1, 1, 1, 1 }));
    }

    // Clip cuts the segment from a to b to the square where x and z lie within 10 of the centre.
    // t0 and t1 are fractions of the whole segment. In "crosses" x runs 40 units from -20, enters
    // at -10 after 10 of them and leaves at 10 after 30, hence 0.25 and 0.75.
    void clip_data()
    {
        QTest::addColumn<Vec3>("a");
        QTest::addColumn<Vec3>("b");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<double>("t0");
        QTest::addColumn<double>("t1");
        QTest::newRow("inside") << Vec3 { -1, 0, 0 } << Vec3 { 1, 0, 2 } << true << 0.0 << 1.0;
        QTest::newRow("starts outside") << Vec3 { -20, 0, 0 } << Vec3 { 0, 0, 0 } << true << 0.5 << 1.0;
        QTest::newRow("ends outside") << Vec3 { 0, 0, 0 } << Vec3 { 0, 0, 40 } << true << 0.0 << 0.25;
        QTest::newRow("crosses") << Vec3 { -20, 0, 5 } << Vec3 { 20, 0, 5 } << true << 0.25 << 0.75;
        // The boxes around the segment and the square overlap in z, but x starts at 12 and only
        // grows, so no part is kept.
        QTest::newRow("wholly outside") << Vec3 { 12, 0, -30 } << Vec3 { 30, 0, 30 } << false << 0.0 << 0.0;
        QTest::newRow("parallel outside") << Vec3 { 11, 0, -5 } << Vec3 { 11, 0, 5 } << false << 0.0 << 0.0;
        // A segment without length moves along neither axis, so there is no crossing to divide
        // for. Only its position decides, and the whole range is kept.
        QTest::newRow("a point inside") << Vec3 { 1, 0, 1 } << Vec3 { 1, 0, 1 } << true << 0.0 << 1.0;
    }
    void clip()
    {
        QFETCH(Vec3, a);
        QFETCH(Vec3, b);
        QFETCH(bool, kept);
        QFETCH(double, t0);
        QFETCH(double, t1);
        // Starting at -1 makes the check fail if Clip reports a kept segment without writing both
        // fractions.
        double g0 = -1, g1 = -1;
        QCOMPARE(MapMath::Clip(a, b, 10, g0, g1), kept);
        // Fractions are compared only for a kept segment. The zeros in the other rows are fillers.
        if (kept)
            QVERIFY2(Near(g0, t0) && Near(g1, t1), qPrintable(QStringLiteral("%1 %2").arg(g0).arg(g1)));
    }

    void along()
    {
        // 0.35 above the board at both ends; the middle arcs up to 22 % of the length, at most 5.5.
        QVERIFY(Near(MapMath::Along({ 0, 0, 0 }, { 10, 0, 0 }, 0, 10).y, 0.35));
        QVERIFY(Near(MapMath::Along({ 0, 0, 0 }, { 10, 0, 0 }, 1, 10).y, 0.35));
        const Vec3 mid = MapMath::Along({ 0, 0, 0 }, { 10, 0, 0 }, 0.5, 10);
        QVERIFY(Near(mid.x, 5) && Near(mid.y, 0.35 + 2.2));
        // 22 % of 100 would be 22, so here the cap of 5.5 decides the height.
        QVERIFY(Near(MapMath::Along({ 0, 0, 0 }, { 100, 0, 0 }, 0.5, 100).y, 0.35 + 5.5));
    }

    // h is the place within the drawn part, not within the whole route. After 30 s the march has
    // done 20 + 30 of its 100 s, so it is at 0.5 of the route, and (0.5 - 0.25) / (0.75 - 0.25)
    // gives h = 0.5. Outside the drawn part h stops at 0 or 1 and the head is hidden.
    void headAlongAClippedRoute_data()
    {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<bool>("active");
        QTest::addColumn<double>("h");
        // The route's drawn part runs from 0.25 to 0.75 of it; 100 s in all, 80 s left at drawing.
        QTest::newRow("before T0") << 0.0 << false << 0.0;
        // Both ends of the drawn part count as visible, so the head shows exactly at 0.25 and,
        // below, exactly at 0.75.
        QTest::newRow("at T0") << 5.0 << true << 0.0;
        QTest::newRow("middle") << 30.0 << true << 0.5;
        QTest::newRow("at T1") << 55.0 << true << 1.0;
        QTest::newRow("after T1") << 60.0 << false << 1.0;
        QTest::newRow("due") << 80.0 << false << 1.0;
    }
    void headAlongAClippedRoute()
    {
        QFETCH(double, elapsed);
        QFETCH(bool, active);
        QFETCH(double, h);
        // In order: the ends of the drawn part, its length, the seconds left and in all, the time
        // of drawing, and the two fractions at which the drawn part begins and ends.
        MapMath::HeadTimes m { { 0, 0, 0 }, { 10, 0, 0 }, 10, 80, 100, 1000, 0.25, 0.75 };
        const auto s = MapMath::Head(m, 1000 + elapsed, 3);
        QCOMPARE(s.active, active);
        const Vec3 on = MapMath::Along(m.from, m.to, h, m.length);
        // The position is checked for hidden heads too, so it has to stay on the nearer end of the
        // trail. The bob in height and the pulse in size below follow the absolute time, not the
        // time since drawing.
        QVERIFY2(
            Near(s.position.x, on.x) && Near(s.position.y, on.y + 0.06 * std::sin(2.5 * (1000 + elapsed))),
            qPrintable(QString::number(s.position.x)));
        QVERIFY(Near(s.scale, 1 + 0.05 * std::sin(3 * (1000 + elapsed))));
        // A head whose drawn part is empty never shows.
        m.t1 = m.t0;
        QVERIFY(!MapMath::Head(m, 1000 + elapsed, 3).active);
    }

    void marchesDrawTrailsHeadsMedallionsAndPulses()
    {
        // Marches takes no time argument. The stage reads the clock itself, so the clock is set to
        // 10 s first, and that value comes back as Started below.
        VirtualClock clock;
        clock.Advance(10000);
        auto stage = Shipped();
        // Only the radius changes, so the zoom stays 3, the level at which trail widths have a
        // factor of 1.
        stage->Size(5);
        std::vector<MapMarch> list;
        list.emplace_back(
            QStringLiteral("attack"), true, true, std::pair { 0, 0 }, std::pair { 3, 2 }, 60, 120, false, 1);
        list.emplace_back(
            QStringLiteral("raid"), false, false, std::pair { 4, 4 }, std::pair { 0, 0 }, 60, 120, false, 0);
        list.emplace_back(
            QStringLiteral("reinforce"), false, true, std::pair { -2, 0 }, std::pair { 0, 0 }, 5, 0, true, 0);
        list.emplace_back(
            QStringLiteral("merchant"), true, true, std::pair { 0, 0 }, std::pair { 1, 1 }, 5, 10, false, 0);
        // Wholly outside the square of half-width (5 + 2) * 2.2: only its pulse.
        list.emplace_back(QStringLiteral("attack"), true, true, std::pair { 9, -10 }, std::pair { 10, 10 }, 5,
            10, false, 0);
        stage->Marches(list);
        // The three are the attack, the reinforcement and the merchant, in list order. The raid,
        // whose third argument is false, gets no trail, and the last march lies outside. Indices 1
        // and 2 below therefore mean the reinforcement and the merchant.
        QCOMPARE(int(stage->DrawnMarches().size()), 3);
        QCOMPARE(int(stage->Pulses().size()), 3);
        // The step of 0.37 sets the pulses apart, so they do not grow and fade in unison.
        for (int i = 0; i < 3; ++i)
            QVERIFY(Near(stage->Pulses()[size_t(i)].phase, i * 0.37));
        QCOMPARE(stage->Pulses()[1].node->LocalPosition(), (Vec3 { 0, 0.05, 0 }));

        // This refers into the stage's own list, so it is valid only until the next call of
        // Marches.
        const MapStage::Drawn &attack = stage->DrawnMarches()[0];
        QCOMPARE(int(attack.Line->Positions().size()), 24);
        QCOMPARE(attack.Line->sortingOrder, 2990);
        QVERIFY(Near(attack.Line->WidthAt(0), 0.12) && Near(attack.Line->WidthAt(1), 0.2));
        QVERIFY(Near(attack.Line->ColourAt(0.6).a, 0.75) && Near(attack.Line->ColourAt(0).a, 0.08));
        // The trail's far end is mixed 35 % of the way towards a gold of red 1 and green 0.84.
        // Green goes from 0.42 to 0.567.
        const Colour end = attack.Line->ColourAt(1);
        QVERIFY(Near(end.r, 0.93 + (1 - 0.93) * 0.35) && Near(end.g, 0.42 + (0.84 - 0.42) * 0.35));
        // The texture repeats once for each 1.32 units of flat length, and at least once on short
        // trails. From (0, 0) to (3, 2) is 6.6 by 4.4 units, about 7.93 long, so it repeats about
        // 6 times.
        QVERIFY(Near(attack.Line->EffectiveST().x, std::max(1.0, std::hypot(6.6, 4.4) / 1.32)));
        QCOMPARE(attack.Line->Node()->name, QStringLiteral("Trail attack"));
        QVERIFY(Near(attack.Started, 10) && Near(attack.Total, 120));
        // Total 0 is animated as 1 s.
        QVERIFY(Near(stage->DrawnMarches()[1].Total, 1));
        QVERIFY(Near(stage->DrawnMarches()[1].Line->WidthAt(1), 0.28));
        QVERIFY(Near(stage->DrawnMarches()[1].Line->ColourAt(1).a, 0.6));

        // Heads: tinted at alpha 0.5, renderers 1.7 times larger, drawn at 3000; medallions at 3001.
        SceneNode *head = attack.Head;
        QVERIFY(head);
        const SceneNode *medallion = head->Child(QStringLiteral("Medallion"));
        QVERIFY(medallion);
        QCOMPARE(medallion->renderer()->EffectiveTexture()->Path(), QStringLiteral("Classic/march-tribe-1"));
        QCOMPARE(medallion->LocalScale(), (Vec3 { 0.62, 0.62, 0.62 }));
        QCOMPARE(medallion->renderer()->sortingOrder, 3001);
        QCOMPARE(medallion->LocalPosition(), (Vec3 { 0, 0.08, 0 }));
        const Renderer *body = head->Child(QStringLiteral("Body"))->renderer();
        QCOMPARE(body->sortingOrder, 3000);
        QVERIFY(Near(body->Node()->LocalScale().x, 0.5 * 1.7));
        QVERIFY(Near(body->EffectiveColour().a, 0.5) && Near(body->EffectiveColour().r, 0.93));
        const SceneNode *shield = stage->DrawnMarches()[1].Head->Child(QStringLiteral("Medallion"));
        QCOMPARE(shield->renderer()->EffectiveTexture()->Path(), QStringLiteral("Kavrolin/Icons/shield"));
        QCOMPARE(shield->LocalScale().x, 0.74);
        QVERIFY(Near(shield->renderer()->EffectiveColour().a, 0.7));
        // A merchant has no icon: no medallion.
        QVERIFY(!stage->DrawnMarches()[2].Head->Child(QStringLiteral("Medallion")));

        // Animation: the trail scrolls, the head moves, the pulse grows and fades.
        stage->Zoom(5);
        // Zoom was raised to 5 after the marches were drawn. The new level reaches the trails,
        // heads and pulses in the next FrameStep, without a new Marches call.
        clock.Advance(1100); // now = 11.1 s, 1.1 s after drawing
        const double now = clock.MonotonicSeconds();
        stage->FrameStep(now);
        QVERIFY(Near(attack.Line->widthMultiplier, 5.0 / 3));
        QVERIFY(Near(attack.Line->EffectiveST().z, -1.6 * now));
        // Repeats the calculation with the march's own numbers: 60 s left of 120 s, drawn at 10 s.
        // It shows that FrameStep passes the stored route and the current zoom on unchanged.
        const auto want = MapMath::Head(
            { attack.From, attack.To, attack.Length, 60, 120, 10, attack.T0, attack.T1 }, now, 5);
        QVERIFY(Near((head->LocalPosition() - want.position).Length(), 0));
        QVERIFY(head->ActiveSelf());
        const MapStage::Ring &ring = stage->Pulses()[1];
        // One pulse lasts 2.2 s and r is its progress from 0 to 1. At 11.1 s that is 5.045 + 0.37,
        // so r is about 0.415 and the opacity about 0.42. The size grows from 0.6 to 2.1 times a
        // base that follows the square root of the zoom.
        const double r = std::fmod(now / 2.2 + 0.37, 1.0);
        QVERIFY(Near(ring.node->LocalScale().x, std::sqrt(5.0 / 3) * (0.6 + 1.5 * r)));
        QVERIFY(Near(ring.renderers.front()->EffectiveColour().a, std::pow(1 - r, 1.6)));
        // The reinforcement with 5 s left is due later: hidden.
        clock.Advance(5000);
        stage->FrameStep(clock.MonotonicSeconds());
        QVERIFY(!stage->DrawnMarches()[1].Head->ActiveSelf());

        // A new list replaces everything and releases the old trails' own materials.
        std::weak_ptr<Material> old = attack.Line->sharedMaterial;
        QVERIFY(attack.Line->HasOwnMaterial());
        // From here on the reference attack points to a removed entry and must not be used.
        stage->Marches({});
        QVERIFY(old.expired());
        QVERIFY(stage->DrawnMarches().empty() && stage->Pulses().empty());
        QCOMPARE(stage->Moves()->ChildCount(), 0);
        QVERIFY(!stage->Animating());
    }

    void groundAndCells_data()
    {
        QTest::addColumn<Vec3>("origin");
        QTest::addColumn<Vec3>("direction");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::newRow("straight down at the centre")
            << Vec3 { 0, 50, 0 } << Vec3 { 0, -1, 0 } << true << 0 << 0;
        // 1.1 is half of a 2.2 cell. The tie goes to the even number 0 on both axes, where
        // std::round would give 1 and -1.
        QTest::newRow("0.5 cell rounds to 0")
            << Vec3 { 1.1, 50, -1.1 } << Vec3 { 0, -1, 0 } << true << 0 << 0;
        // 2.5 cells: halves go to the even neighbour (an exact half needs a multiple of 1.1).
        QTest::newRow("2.5 cells round to 2")
            << Vec3 { 5 * 1.1, 50, -5 * 1.1 } << Vec3 { 0, -1, 0 } << true << 2 << -2;
        // The ray falls 10 units and moves 2.2 in x and 4.4 in z on the way, so it meets the
        // ground at cell (1, 2).
        QTest::newRow("slanted") << Vec3 { 0, 10, 0 } << Vec3 { 0.22, -1, 0.44 } << true << 1 << 2;
        // The cell is still written although the answer is false: 8.8 / 2.2 = 4, one past the
        // radius of 3. Callers have to look at the result, not at the offsets.
        QTest::newRow("beyond the radius, given out")
            << Vec3 { 8.8, 50, 0 } << Vec3 { 0, -1, 0 } << false << 4 << 0;
        QTest::newRow("parallel") << Vec3 { 0, 50, 0 } << Vec3 { 1, 0, 0 } << false << 0 << 0;
        QTest::newRow("pointing away") << Vec3 { 0, 50, 0 } << Vec3 { 0, 1, 0 } << false << 0 << 0;
    }
    void groundAndCells()
    {
        QFETCH(Vec3, origin);
        QFETCH(Vec3, direction);
        QFETCH(bool, picked);
        QFETCH(int, dx);
        QFETCH(int, dy);
        auto stage = Shipped();
        // Starting at 9 proves that both offsets are written on every path. A ray that misses the
        // ground gives 0 and 0.
        int gx = 9, gy = 9;
        QCOMPARE(stage->CellAt({ origin, direction }, gx, gy), picked);
        QCOMPARE(gx, dx);
        QCOMPARE(gy, dy);
    }

    void slidBoardMovesTheCells()
    {
        auto stage = Shipped();
        // The height of 7 is dropped, so the board stays on its plane. It moves one cell in +x and
        // one in -z, which brings cell (-1, 1) under the ray at the centre.
        stage->Slide({ 2.2, 7, -2.2 });
        QCOMPARE(stage->board->LocalPosition(), (Vec3 { 2.2, 0, -2.2 }));
        int dx = 0, dy = 0;
        QVERIFY(stage->CellAt({ { 0, 50, 0 }, { 0, -1, 0 } }, dx, dy));
        QCOMPARE(dx, -1);
        QCOMPARE(dy, 1);
    }

    void framing_data()
    {
        QTest::addColumn<ViewRect>("free");
        QTest::addColumn<double>("zoom");
        QTest::newRow("off centre") << ViewRect { 0.3, 0.1, 0.5, 0.6 } << 4.0;
        QTest::newRow("whole screen") << ViewRect { 0, 0, 1, 1 } << 10.0;
        // The width of 0.1 counts as 0.2, so a cell is 1080 * 0.2 / 7, about 30.9 pixels wide,
        // instead of half that.
        QTest::newRow("narrow: the 0.2 floor") << ViewRect { 0.45, 0.2, 0.1, 0.5 } << 3.0;
    }
    void framing()
    {
        QFETCH(ViewRect, free);
        QFETCH(double, zoom);
        auto stage = Shipped();
        // The radius has to grow first. At the starting radius of 3 the zooms of 4 and 10 would be
        // cut to 3.
        stage->Size(10);
        stage->Zoom(zoom);
        const QSizeF screen(1080, 1920);
        stage->Frame(screen.width() / screen.height(), free);
        const OrthoCamera &cam = stage->View();
        const Vec3 centre = cam.Project(stage->Slot(220)->WorldPosition());
        QVERIFY(Near(centre.x, free.x + free.width / 2) && Near(centre.y, free.y + free.height / 2));
        const Vec3 east = cam.Project(stage->Slot(MapStage::IndexOf(1, 0))->WorldPosition());
        const double cellPx = (east.x - centre.x) * screen.width();
        // The free width holds 2 * zoom + 1 cells. In the first row that is 1080 * 0.5 / 9 = 60
        // pixels for each.
        QVERIFY2(Near(cellPx, screen.width() * std::max(free.width, 0.2) / (2 * zoom + 1), 1e-6),
            qPrintable(QString::number(cellPx)));
        // +dy points up on screen at the default pitch.
        const Vec3 north = cam.Project(stage->Slot(MapStage::IndexOf(0, 1))->WorldPosition());
        QVERIFY(north.y > centre.y && Near(north.x, centre.x));
        // The mend: an aspect that is no positive finite number leaves the camera as it was.
        const OrthoCamera before = cam;
        stage->Frame(0, free);
        stage->Frame(std::nan(""), free);
        stage->Frame(-2, free);
        stage->Frame(std::numeric_limits<double>::infinity(), free);
        QVERIFY(stage->View() == before);
    }

    // Far out on a small phone, where a cell is some 25 pixels wide, each look name draws a
    // picture of its own: any two looks differ in at least a twentieth of the cell's pixels (a
    // valley's plot).
    void everyLookKeyDrawsApart()
    {
        const QSize size(540, 960);
        // The root comes before the canvas so that it is destroyed after it. A QWidget deletes the
        // children it still has, and this child lives on the stack.
        QWidget root;
        StageCanvas canvas(&root);
        auto stage = Shipped();
        canvas.AddStage(stage.get());
        stage->Size(10);
        stage->Zoom(10);
        stage->Frame(double(size.width()) / size.height(), { 0, 0, 1, 1 });
        // Each name on a tile of its own, every other tile empty ground.
        const std::vector<QString> names = stage->classicNames;
        QVERIFY(names.size() >= 47);
        std::vector<std::pair<int, int>> at;
        for (size_t k = 0; k < names.size(); ++k) {
            const QString &name = names[k];
            // Places the names two cells apart, ten to a row, so none touches another. Starting at
            // -9 leaves every tile a left neighbour inside the window, which cellAt measures
            // against. With fewer than 100 names the cell (9, 10) stays free as plain ground.
            const int dx = -9 + 2 * int(k % 10), dy = -8 + 2 * int(k / 10);
            at.emplace_back(dx, dy);
            const int number = name.mid(1).toInt();
            // Tested before the other names in o, because this look is reached through a village
            // with the plan flag and tribe 5, not through an oasis image.
            if (name == QLatin1String("o99"))
                stage->Show(dx, dy, QStringLiteral("village"), 0, 0, true, QString(), QString(), 5);
            else if (name.startsWith(QLatin1Char('o')))
                stage->Show(dx, dy, QStringLiteral("oasis"), number, 0, false, QString(), QString(), 0);
            else if (name.startsWith(QLatin1Char('t')))
                stage->Show(dx, dy, QStringLiteral("valley"), number, 0, false, QString(), QString(), 0);
            else
                stage->Show(dx, dy, QStringLiteral("village"), 0, number / 10, false,
                    MapStage::Relations.value(number % 10), QString(), 1);
            // Checks that the arguments chosen above really lead back to this name. For d14 the
            // number 14 splits into size 1 and relation 4. Without this, a tile might show another
            // look than the one named in a failure.
            QCOMPARE(
                MapStage::LookName(name.startsWith(QLatin1Char('t')) ? QStringLiteral("valley")
                        : name.startsWith(QLatin1Char('d')) || name == QLatin1String("o99")
                        ? QStringLiteral("village")
                        : QStringLiteral("oasis"),
                    number, number / 10, name == QLatin1String("o99"), MapStage::Relations.value(number % 10),
                    QString(), name == QLatin1String("o99") ? 5 : 1),
                name);
        }
        const QImage image = Screenshot::PaintCanvas(canvas, size, Qt::black);
        const OrthoCamera &cam = stage->View();
        // Cuts the picture of one cell out of the painting. The distance to the left neighbour
        // gives its width, about 25.7 pixels here, cut to 25 and less 2 to keep off the borders.
        // The projected y grows upwards and image rows grow downwards, hence 1 - c.y.
        const auto cellAt = [&](int dx, int dy) {
            const Vec3 c = cam.Project(stage->Slot(MapStage::IndexOf(dx, dy))->WorldPosition());
            const Vec3 e = cam.Project(stage->Slot(MapStage::IndexOf(dx - 1, dy))->WorldPosition());
            const int side = int(std::abs(e.x - c.x) * size.width()) - 2;
            const QPoint centre(int(c.x * size.width()), int((1 - c.y) * size.height()));
            return image.copy(QRect(centre - QPoint(side / 2, side / 2), QSize(side, side)));
        };
        std::vector<QImage> cells;
        for (auto [dx, dy] : at)
            cells.push_back(cellAt(dx, dy));
        const QImage ground = cellAt(9, 10);
        // Gives the share of pixels in which some colour channel differs by more than 40 of 255,
        // so slight shading does not count. It reads b at the coordinates of a, so both crops need
        // the same size.
        const auto apart = [](const QImage &a, const QImage &b) {
            int differ = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                    if (std::max({ std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                            std::abs(p.blue() - q.blue()) })
                        > 40)
                        ++differ;
                }
            return double(differ) / (a.width() * a.height());
        };
        // Guards the comparison itself: in a crop of very few pixels a twentieth would mean next
        // to nothing. Here the side is 23 pixels, so two looks must differ in at least 27 of 529.
        QVERIFY(ground.width() >= 20);
        // Each look must also stand out from empty ground, or a tile that failed to draw could
        // pass as a look of its own. Starting j at i + 1 compares each pair once.
        for (size_t i = 0; i < cells.size(); ++i) {
            QVERIFY2(apart(cells[i], ground) >= 0.05, qPrintable(names[i]));
            for (size_t j = i + 1; j < cells.size(); ++j)
                QVERIFY2(apart(cells[i], cells[j]) >= 0.05,
                    qPrintable(names[i] + QStringLiteral(" and ") + names[j] + QStringLiteral(": ")
                        + QString::number(apart(cells[i], cells[j]))));
        }
    }

    // The land goes on past the window's own cells: no edge of the board shows at any zoom.
    void boardFillsTheView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("zoom");
        // Two tall screens and one wide one, each at the nearest, a middle and the farthest zoom,
        // since the shape of the screen decides which edge of the board would show first.
        for (QSize size : { QSize(1080, 1920), QSize(540, 960), QSize(1280, 800) })
            for (double zoom : { 2.0, 6.0, 10.0 })
                QTest::addRow("%dx%d zoom %g", size.width(), size.height(), zoom) << size << zoom;
    }
    void boardFillsTheView()
    {
        QFETCH(QSize, size);
        QFETCH(double, zoom);
        QWidget root;
        StageCanvas canvas(&root);
        auto stage = Shipped();
        canvas.AddStage(stage.get());
        stage->Size(10);
        stage->Zoom(zoom);
        // The free part of a map view: from under the bar to halfway into the navigation.
        stage->Frame(double(size.width()) / size.height(), { 0, 0.04, 1, 0.74 });
        // A drag slides the board by up to a few cells before the next window comes.
        stage->Slide({ 3 * MapStage::Step, 0, -3 * MapStage::Step });
        const QImage image = Screenshot::PaintCanvas(canvas, size, Qt::black);
        // Samples the corners, the middles of the sides and the centre. The canvas is painted on
        // black, so a black pixel means that the board does not reach that point.
        for (int y : { 0, size.height() / 2, size.height() - 1 })
            for (int x : { 0, size.width() / 2, size.width() - 1 })
                QVERIFY2(image.pixelColor(x, y) != QColor(Qt::black),
                    qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1080x1920") << QSize(1080, 1920);
        QTest::newRow("540x960") << QSize(540, 960);
        QTest::newRow("1280x800") << QSize(1280, 800);
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        VirtualClock clock;
        // The clock has to be in place before Marches, which takes its start time from it. The 9 s
        // added later move the heads along. The shortest march has 30 s left, so none is due in
        // the picture.
        clock.Advance(20000);
        QWidget root;
        StageCanvas canvas(&root);
        auto stage = Shipped();
        canvas.AddStage(stage.get());
        stage->Size(10);
        stage->Zoom(10);
        FillWindow(*stage);
        stage->Marches(TwentyMarches());
        clock.Advance(9000);
        stage->FrameStep(clock.MonotonicSeconds());
        stage->Frame(double(size.width()) / size.height(), { 0, 0.06, 1, 0.74 });
        const QImage image = Screenshot::PaintCanvas(canvas, size, Qt::black);
        QVERIFY(Screenshot::SaveImage(image, QStringLiteral("map-stage")));
        // The board covers the middle of the free rectangle.
        QVERIFY(image.pixelColor(size.width() / 2, size.height() / 2) != QColor(Qt::black));
    }
};

// Widgets need a QApplication, which this macro sets up when Qt Widgets is linked. The moc output
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMapStage)
#include "tst_map_stage.moc"
