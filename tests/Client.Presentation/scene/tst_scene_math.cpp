/*
 * Checks the scene's plain arithmetic: rotations, the orthographic camera's projection and its
 * inverse, rounding, and the StageMath rules that limit, hit-test and frame a view. Where a slot
 * has a partner ending in _data, Qt Test runs it once per row, and QFETCH reads the columns by
 * name. Expected values are worked out by hand or as short formulas and compared through Near. The
 * later tests chain the pieces: a framing function sets up an OrthoCamera, then Project shows
 * where a world point lands.
 */
#include "scene/math/SceneMath.h"
#include "scene/math/StageMath.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

// The tolerance is absolute, so large values need a wider eps. A NaN on either side fails, because
// every comparison with NaN is false.
bool Near(double a, double b, double eps = 1e-9)
{
    return std::abs(a - b) <= eps;
}

bool Near(const Vec3 &a, const Vec3 &b, double eps = 1e-9)
{
    return Near(a.x, b.x, eps) && Near(a.y, b.y, eps) && Near(a.z, b.z, eps);
}

// QByteArray::number keeps six significant digits here, so a tiny mismatch can print the same as
// the expected value.
QByteArray Text(const Vec3 &v)
{
    return QByteArray("(") + QByteArray::number(v.x) + ", " + QByteArray::number(v.y) + ", "
        + QByteArray::number(v.z) + ")";
}

} // namespace

// Lets Vec3 travel through the QVariant-style columns used by addColumn and QFETCH.
Q_DECLARE_METATYPE(Vec3)

class TestSceneMath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eulerAxes_data()
    {
        QTest::addColumn<double>("pitch");
        QTest::addColumn<double>("yaw");
        QTest::addColumn<double>("roll");
        QTest::addColumn<Vec3>("forward");
        QTest::addColumn<Vec3>("up");
        QTest::addColumn<Vec3>("right");
        QTest::newRow("identity") << 0.0 << 0.0 << 0.0 << Vec3 { 0, 0, 1 } << Vec3 { 0, 1, 0 }
                                  << Vec3 { 1, 0, 0 };
        // Straight down, with +z as the screen's up.
        QTest::newRow("pitch 90") << 90.0 << 0.0 << 0.0 << Vec3 { 0, -1, 0 } << Vec3 { 0, 0, 1 }
                                  << Vec3 { 1, 0, 0 };
        // Angles are in degrees, with x right, y up and z forward at rest. A yaw of 90 carries
        // forward from +z to +x and right from +x to -z.
        QTest::newRow("yaw 90 turns right")
            << 0.0 << 90.0 << 0.0 << Vec3 { 1, 0, 0 } << Vec3 { 0, 1, 0 } << Vec3 { 0, 0, -1 };
        // Yaw is applied after pitch: looking down, the screen's up turns to +x.
        QTest::newRow("pitch 90 yaw 90")
            << 90.0 << 90.0 << 0.0 << Vec3 { 0, -1, 0 } << Vec3 { 1, 0, 0 } << Vec3 { 0, 0, -1 };
        // Roll is applied first, about the forward axis.
        QTest::newRow("roll 90") << 0.0 << 0.0 << 90.0 << Vec3 { 0, 0, 1 } << Vec3 { -1, 0, 0 }
                                 << Vec3 { 0, 1, 0 };
    }
    void eulerAxes()
    {
        QFETCH(double, pitch);
        QFETCH(double, yaw);
        QFETCH(double, roll);
        QFETCH(Vec3, forward);
        QFETCH(Vec3, up);
        QFETCH(Vec3, right);
        const Quat q = Quat::Euler(pitch, yaw, roll);
        // All three axes are compared because one alone can miss a turn: roll 90 leaves forward
        // untouched.
        QVERIFY2(Near(q.Forward(), forward), Text(q.Forward()));
        QVERIFY2(Near(q.Up(), up), Text(q.Up()));
        QVERIFY2(Near(q.Right(), right), Text(q.Right()));
    }

    void cameraProjectsAndCastsBack()
    {
        OrthoCamera cam;
        // Size is half the view's height, so the view is 8 units high and, at aspect 0.5, 4 wide.
        cam.size = 4;
        cam.aspect = 0.5;
        cam.rotation = Quat::Euler(90, 0, 0);
        cam.position = { 1, 50, 2 };
        // The camera's aim is the viewport's middle; half the height is size units up (+z).
        QVERIFY(Near(cam.Project({ 1, 0, 2 }), { 0.5, 0.5, 50 }));
        QVERIFY(Near(cam.Project({ 1, 0, 6 }), { 0.5, 1, 50 }));
        // Two units right of the aim is half the width: 0.5 + 2 / 4 = 1. The third component is
        // the depth along the view, 50 down to y = 0.
        QVERIFY(Near(cam.Project({ 3, 0, 2 }), { 1, 0.5, 50 }));
        const Ray ray = cam.ViewportRay({ 0.25, 0.75 });
        QVERIFY(Near(ray.direction, { 0, -1, 0 }));
        const Vec3 back = cam.Project(ray.origin);
        // Depth is left out, as only the viewport position has to survive the round trip.
        QVERIFY(Near(back.x, 0.25) && Near(back.y, 0.75));
    }

    void roundingHalvesToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<long long>("rounded");
        // The ll suffix matters: a row's value must have exactly its column's type, which Qt Test
        // checks at run time.
        QTest::newRow("0.5") << 0.5 << 0ll;
        QTest::newRow("1.5") << 1.5 << 2ll;
        QTest::newRow("2.5") << 2.5 << 2ll;
        QTest::newRow("-0.5") << -0.5 << 0ll;
        QTest::newRow("-1.5") << -1.5 << -2ll;
        QTest::newRow("2.6") << 2.6 << 3ll;
        QTest::newRow("nan") << std::nan("") << 0ll;
    }
    void roundingHalvesToEven()
    {
        QFETCH(double, value);
        QFETCH(long long, rounded);
        QCOMPARE(RoundHalfEven(value), rounded);
    }

    void panLimit_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<Vec3>("look");
        QTest::addColumn<Vec3>("held");
        QTest::newRow("zoom 1 keeps the rest position") << 1.0 << Vec3 { 3, 0, 4 } << Vec3 {};
        // The limit is reach * (1 - 1 / zoom), here 5 * 0.5 = 2.5. The look has length 5, so it is
        // halved and keeps its direction.
        QTest::newRow("zoom 2, reach 5: 2.5 units") << 2.0 << Vec3 { 3, 0, 4 } << Vec3 { 1.5, 0, 2 };
        QTest::newRow("zoom 2, within the limit") << 2.0 << Vec3 { 1, 0, 1 } << Vec3 { 1, 0, 1 };
        QTest::newRow("zoom 4: 3.75 units") << 4.0 << Vec3 { 0, 0, -10 } << Vec3 { 0, 0, -3.75 };
    }
    void panLimit()
    {
        QFETCH(double, zoom);
        QFETCH(Vec3, look);
        QFETCH(Vec3, held);
        QVERIFY2(Near(StageMath::Hold(look, 5, zoom), held), Text(StageMath::Hold(look, 5, zoom)));
    }

    void nearerClamps_data()
    {
        QTest::addColumn<double>("near");
        QTest::addColumn<double>("limit");
        QTest::addColumn<double>("zoom");
        QTest::newRow("0.5 painted") << 0.5 << 2.6 << 1.0;
        QTest::newRow("0.5 base") << 0.5 << 4.0 << 1.0;
        QTest::newRow("9 painted") << 9.0 << 2.6 << 2.6;
        QTest::newRow("9 base") << 9.0 << 4.0 << 4.0;
        QTest::newRow("between") << 1.7 << 2.6 << 1.7;
        // A NaN zoom falls back to 1, the lower bound, rather than spreading into the camera.
        QTest::newRow("nan") << std::nan("") << 2.6 << 1.0;
    }
    void nearerClamps()
    {
        QFETCH(double, near);
        QFETCH(double, limit);
        QFETCH(double, zoom);
        QCOMPARE(StageMath::Nearer(near, limit), zoom);
    }

    void floorHit_data()
    {
        QTest::addColumn<Vec3>("origin");
        QTest::addColumn<Vec3>("direction");
        QTest::addColumn<bool>("hit");
        QTest::addColumn<Vec3>("point");
        QTest::newRow("down") << Vec3 { 1, 10, 2 } << Vec3 { 0, -1, 0 } << true << Vec3 { 1, 0.5, 2 };
        // The floor is at 0.5, so the ray drops 4 units and moves 4 along x.
        QTest::newRow("slanted") << Vec3 { 0, 4.5, 0 } << Vec3 { 1, -1, 0 } << true << Vec3 { 4, 0.5, 0 };
        QTest::newRow("horizontal") << Vec3 { 1, 10, 2 } << Vec3 { 1, 0, 0 } << false << Vec3 {};
        QTest::newRow("pointing away") << Vec3 { 1, 10, 2 } << Vec3 { 0, 1, 0 } << false << Vec3 {};
        // Only a truly level ray may count as parallel; a coarser cut-off would turn this distant
        // hit into a miss.
        QTest::newRow("tiny but not zero")
            << Vec3 { 0, 1, 0 } << Vec3 { 1, -double(std::numeric_limits<float>::min()), 0 } << true
            << Vec3 { 0.5 / double(std::numeric_limits<float>::min()), 0.5, 0 };
    }
    void floorHit()
    {
        QFETCH(Vec3, origin);
        QFETCH(Vec3, direction);
        QFETCH(bool, hit);
        QFETCH(Vec3, point);
        // Starts with a value no row expects, so a miss must actively reset the point to zero.
        Vec3 got { 9, 9, 9 };
        QCOMPARE(StageMath::Floor({ origin, direction }, 0.5, got), hit);
        // The tolerance grows with the distance, since the tiny slope gives an x near 4e37, where
        // an absolute 1e-6 is far below double precision.
        QVERIFY2(Near(got, point, 1e-6 * std::max(1.0, point.Length())), Text(got));
    }

    void slotTopAndOrder()
    {
        QVERIFY(Near(StageMath::SlotTop({ 1, 2, 3 }, 1.2, 0.5), { 1, 3.2, 2.5 }));
        // Order is 1000 minus 20 per unit, rounded half to even: 2 gives 1000 - 40 = 960, and -3.1
        // gives 1000 + 62.
        QCOMPARE(StageMath::Order(0), 1000);
        QCOMPARE(StageMath::Order(-0.025), 1000); // 0.5 halves to 0
        QCOMPARE(StageMath::Order(-0.075), 1002); // 1.5 halves to 2
        QCOMPARE(StageMath::Order(2), 960);
        QCOMPARE(StageMath::Order(-3.1), 1062);
    }

    void paintedFraming()
    {
        OrthoCamera cam;
        StageMath::PaintedFrame f;
        f.view = { 30, 20 };
        f.stage = { 5, 0, -2 };
        f.middle = { 1, 0, 1 };
        // This look is used as given even at zoom 1, where Hold would return zero, so limiting the
        // look is up to the caller.
        f.look = { 2, 0, -1 };
        const ViewRect free { 0.1, 0.2, 0.5, 0.6 };
        StageMath::FramePainted(cam, 0.5, free, f);
        // Height needs 20 / 1.2, about 16.7, and width needs 30 / 0.5 = 60; the larger wins so
        // that both fit.
        QVERIFY(Near(cam.size, std::max(20 / (2 * 0.6), 30 / (2 * 0.5 * 0.5))));
        // The painted middle plus the look lands at the free rectangle's centre.
        const Vec3 v = cam.Project(f.stage + f.middle + f.look);
        // The free rectangle's centre is 0.1 + 0.5 / 2 = 0.35 across and 0.2 + 0.6 / 2 = 0.5 up.
        QVERIFY2(Near(v.x, 0.35) && Near(v.y, 0.5), Text(v));
        QVERIFY(Near(v.z, 120));
        // Zoom divides the size.
        f.zoom = 2;
        StageMath::FramePainted(cam, 0.5, free, f);
        QVERIFY(Near(cam.size, 30.0));
        // A free height of 0.1 counts as 0.2.
        OrthoCamera thin;
        StageMath::FramePainted(thin, 2, { 0, 0, 1, 0.1 }, {});
        QVERIFY(Near(thin.size, 20 / (2 * 0.2)));
    }

    void viewportPointSurvivesRayFloorAndProjection()
    {
        OrthoCamera cam;
        // The frame is filled by position, so reordering PaintedFrame's members would change this
        // test.
        StageMath::FramePainted(
            cam, 1080.0 / 1920, { 0, 0.06, 1, 0.74 }, { 90, { 24, 30 }, {}, {}, { 1, 0, 2 }, 1.5 });
        // Points off the centre expose a swapped axis or a wrong scale, which the middle alone
        // would hide.
        for (const Vec2 p : { Vec2 { 0.5, 0.5 }, Vec2 { 0.1, 0.9 }, Vec2 { 0.83, 0.2 } }) {
            Vec3 hit;
            QVERIFY(StageMath::Floor(cam.ViewportRay(p), 0, hit));
            QVERIFY(Near(hit.y, 0));
            const Vec3 back = cam.Project(hit);
            QVERIFY(Near(back.x, p.x) && Near(back.y, p.y));
        }
    }

    void mapFraming()
    {
        OrthoCamera cam;
        StageMath::MapFrame f;
        f.zoom = 10;
        StageMath::FrameMap(cam, 0.5, { 0.2, 0.1, 0.6, 0.8 }, f);
        // This comes to 46.2 / 0.6 = 77: the view is then 154 high and 77 wide, and its free 0.6
        // holds 46.2 units.
        QVERIFY(Near(cam.size, 21 * 2.2 / (2 * 0.5 * 0.6)));
        const Vec3 v = cam.Project({});
        QVERIFY(Near(v.x, 0.5) && Near(v.y, 0.5) && Near(v.z, 150));
        // An aspect that is not a positive finite number leaves the camera as it was.
        const OrthoCamera before = cam;
        // NaN and infinity are tried separately because NaN slips past a test for <= 0 and
        // infinity past a test for > 0.
        for (double bad : { 0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity() }) {
            StageMath::FrameMap(cam, bad, { 0, 0, 1, 1 }, f);
            QVERIFY(cam == before);
        }
    }
};

// No application object is created, so tests added here can't rely on widgets or an event loop.
QTEST_APPLESS_MAIN(TestSceneMath)
#include "tst_scene_math.moc"
