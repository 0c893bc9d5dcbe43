// The fields stage: tiers by level, kinds, bursts, field layouts, the centre anchor, level
// pictures and the cloud drift; the shipped scene.
#include "TestAssets.h"
#include "VirtualClock.h"
#include "scene/Texture.h"
#include "village/VillageStage.h"

#include <QJsonArray>
#include <QTest>

namespace {

QJsonArray Arr(std::initializer_list<double> v)
{
    QJsonArray a;
    for (double x : v)
        a.append(x);
    return a;
}

// Every tier in the synthetic scene gets one such node, laid flat by the 90 degree turn about x.
// Its name matters: the shipped scene is searched for the same Kind/Tier/Picture path below.
QJsonObject Picture(const QString &picture)
{
    return { { "name", "Picture" }, { "rotation", Arr({ 90, 0, 0 }) }, { "scale", Arr({ 4, 4, 1 }) },
        { "quad", QJsonObject { { "picture", picture } } } };
}

// Three fields with every kind and tier, a ground, a centre piece, clouds and a burst; layouts
// 1, 2 and 99 (pictures of the shipped layouts), levels 1 to 3 pictured.
QJsonObject Scene(bool withLays = true, bool withClouds = true)
{
    QJsonArray fields, paths;
    // Field i sits at x = 5i, giving 0, 5 and 10, so a position alone tells which field a burst
    // went to. Nodes are named from 1 while the stage's methods count fields from 0.
    for (int i = 0; i < 3; ++i) {
        QJsonArray kinds;
        for (int k = 1; k <= 4; ++k) {
            QJsonArray tiers;
            for (int t = 1; t <= 3; ++t)
                tiers.append(QJsonObject { { "name", QStringLiteral("Tier%1").arg(t) },
                    { "children", QJsonArray { Picture(QStringLiteral("k%1t%2").arg(k).arg(t)) } } });
            kinds.append(QJsonObject { { "name", QStringLiteral("Kind%1").arg(k) }, { "children", tiers } });
        }
        fields.append(QJsonObject { { "name", QString::number(i + 1) },
            { "position", Arr({ i * 5.0, 0, 0 }) }, { "children", kinds } });
        paths.append(QStringLiteral("slots/%1").arg(i + 1));
    }
    QJsonArray children { QJsonObject { { "name", "ground" }, { "quad", QJsonObject { { "picture", "" } } } },
        QJsonObject { { "name", "slots" }, { "children", fields } },
        QJsonObject { { "name", "village" }, { "children", QJsonArray { Picture("village") } } },
        QJsonObject { { "name", "burst" }, { "effect", QJsonObject { { "duration", 1.0 } } } } };
    if (withClouds)
        children.append(QJsonObject { { "name", "clouds" }, { "quad", QJsonObject { { "picture", "" } } } });
    QJsonObject values { { "slots", paths }, { "classicGround", "ground" }, { "centrePiece", "village" },
        { "burst", "burst" }, { "layIds", QJsonArray { 1, 2, 99 } }, { "wind", Arr({ 0.3, 0.7 }) },
        { "levelBadges",
            QJsonArray { "Classic/fields/level-1", "Classic/fields/level-2", "Classic/fields/level-3" } } };
    // Without this entry layIds stays in the values, which gives a stage that knows its layouts
    // but has no picture for them.
    if (withLays)
        values.insert(
            "lays", QJsonArray { "Classic/fields/lay-1", "Classic/fields/lay-2", "Classic/fields/lay-99" });
    if (withClouds)
        values.insert("clouds", "clouds");
    return { { "root", QJsonObject { { "name", "fields" }, { "children", children } } },
        { "values", values } };
}

// Builds the stage from JSON in memory. Tests that compare picture paths create a TestAssets
// first; the others do without one.
std::unique_ptr<VillageStage> Stage(bool withLays = true, bool withClouds = true)
{
    return std::make_unique<VillageStage>(SceneData::FromJson(Scene(withLays, withClouds)));
}

// Reads the node's own flag, not its parents', so a tier under a hidden kind can still count as
// on. A node that is not found counts as off. The index must be a real field, since the slot is
// used unchecked.
bool On(const VillageStage &s, int index, const QString &path)
{
    const SceneNode *n = s.Slot(index)->Find(path);
    return n && n->ActiveSelf();
}

// Which kinds of a field are shown ("" none, else their digits).
QString KindsShown(const VillageStage &s, int index)
{
    // Collecting digits rather than stopping at the first hit lets a comparison with "3" also fail
    // when a second kind is left on, as that would read "13".
    QString out;
    for (int k = 1; k <= 4; ++k)
        if (On(s, index, QStringLiteral("Kind%1").arg(k)))
            out += QString::number(k);
    return out;
}

QString GroundPicture(const VillageStage &s)
{
    const auto t = s.classicGround->renderer()->EffectiveTexture();
    return t ? t->Path() : QString();
}

bool Bursting(const VillageStage &s)
{
    return s.BurstNode()->effect()->Playing();
}

} // namespace

class TestVillageStage : public QObject {
    Q_OBJECT

private slots:
    void tiersByLevel_data();
    void tiersByLevel();
    void burstsOnlyWhenAKnownLevelRises();
    void kindsFollowTheLayout();
    void layouts();
    void aMissingLayoutPictureLeavesTheGround();
    void anchorsAndLevelPictures();
    void cloudsDriftWithinATile();
    void shippedScene();
    void brokenSceneData();
};

void TestVillageStage::tiersByLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("tier");
    // The rows sit on both sides of each threshold: 4 and 5 for the second tier, 9 and 10 for the
    // third.
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("4") << 4 << 1;
    QTest::newRow("5") << 5 << 2;
    QTest::newRow("9") << 9 << 2;
    QTest::newRow("10") << 10 << 3;
    QTest::newRow("21") << 21 << 3;
    // The -1 is this test's own marker for never calling Show. A field with a kind but no level
    // gets the highest tier, not the lowest.
    QTest::newRow("none stored") << -1 << 3;
}

void TestVillageStage::tiersByLevel()
{
    QFETCH(int, level);
    QFETCH(int, tier);
    auto s = Stage();
    if (level >= 0)
        s->Show(1, level);
    else
        s->Kind(1, 2); // a kind without a level
    QCOMPARE(s->TierOf(1), tier);
    // Every kind, shown or not, carries only that tier.
    for (int k = 1; k <= 4; ++k)
        for (int t = 1; t <= 3; ++t)
            QCOMPARE(On(*s, 1, QStringLiteral("Kind%1/Tier%2").arg(k).arg(t)), t == tier);
}

void TestVillageStage::burstsOnlyWhenAKnownLevelRises()
{
    VirtualClock clock;
    auto s = Stage();
    auto read = [&](QList<int> levels) {
        // 5000 outlasts the burst's duration of 1.0, so a burst still playing after the loop was
        // started by this read and not by an earlier one.
        clock.Advance(5000); // the last burst is over
        for (int i = 0; i < levels.size(); ++i)
            s->Show(i, levels[i]);
        return Bursting(*s);
    };
    // No field has a level yet, so going from nothing to 3, 7 and 1 is not a rise. The same levels
    // again are not one either.
    QVERIFY(!read({ 3, 7, 1 })); // the first draw
    QVERIFY(!read({ 3, 7, 1 }));
    // Only the first field changes, from 3 to 4, and the burst must stand 0.4 above that field.
    QVERIFY(read({ 4, 7, 1 }));
    const Vec3 at = s->BurstNode()->WorldPosition();
    QVERIFY((at - (s->Slot(0)->WorldPosition() + Vec3 { 0, 0.4, 0 })).Length() < 1e-9);
    QVERIFY(!read({ 2, 6, 1 })); // a fall
    // Another village whose third field is higher than the one last shown.
    QVERIFY(read({ 2, 6, 5 }));
    // The third field went from 1 to 5 and the others stayed, so the same burst node has moved to
    // x = 10. The tolerance allows for rounding in the world position.
    QVERIFY((s->BurstNode()->WorldPosition() - (s->Slot(2)->WorldPosition() + Vec3 { 0, 0.4, 0 })).Length()
        < 1e-9);
    // Out of range: nothing.
    s->Show(3, 9);
    s->Show(-1, 9);
    // The level 9 was not stored for index 3, and asking for a field that does not exist answers
    // -1.
    QCOMPARE(s->LevelOf(3), -1);
}

void TestVillageStage::kindsFollowTheLayout()
{
    auto s = Stage();
    s->Lay(1);
    s->Kind(0, 3);
    s->Kind(1, 4);
    QCOMPARE(KindsShown(*s, 0), QStringLiteral("3"));
    QCOMPARE(KindsShown(*s, 1), QStringLiteral("4"));
    // Kind 0 means no kind: the model shown before is switched off and none takes its place.
    s->Kind(0, 0);
    QCOMPARE(KindsShown(*s, 0), QString());
    s->Kind(0, 7); // no model for that kind
    QCOMPARE(KindsShown(*s, 0), QString());
    s->Kind(0, 1);
    // An index past the last field is dropped: its kind reads back as 0, and the first field keeps
    // the kind just given.
    s->Kind(9, 1);
    QCOMPARE(s->KindOf(9), 0);
    QCOMPARE(KindsShown(*s, 0), QStringLiteral("1"));
}

void TestVillageStage::layouts()
{
    TestAssets assets;
    auto s = Stage();
    const SceneNode *piece = s->centrePiece;
    QVERIFY(piece);
    // Kinds may be given before any layout; they are stored and must be visible once one is shown.
    s->Kind(0, 2);
    s->Kind(2, 1);
    // No layout yet: an unlisted id takes the first picture.
    s->Lay(7);
    // The id asked for is what is remembered, even though the picture is that of layout 1.
    QCOMPARE(s->LayShown(), 7);
    QCOMPARE(GroundPicture(*s), QStringLiteral("Classic/fields/lay-1"));
    QVERIFY(piece->ActiveSelf());
    QCOMPARE(KindsShown(*s, 0), QStringLiteral("2"));

    // 99 is the third of layIds, so the third picture is used. The wild layout also hides the
    // centre piece and the kinds of all fields.
    s->Lay(VillageStage::WildLay);
    QCOMPARE(GroundPicture(*s), QStringLiteral("Classic/fields/lay-99"));
    QVERIFY(!piece->ActiveSelf());
    QCOMPARE(KindsShown(*s, 0), QString());
    QCOMPARE(KindsShown(*s, 2), QString());
    s->Kind(1, 3); // a kind stored on the wild layout stays hidden
    QCOMPARE(KindsShown(*s, 1), QString());

    // An unlisted id while a layout is shown changes nothing.
    s->Lay(5);
    QCOMPARE(s->LayShown(), VillageStage::WildLay);
    QVERIFY(!piece->ActiveSelf());

    // Leaving the wild layout brings back the stored kinds, including the 3 that was given to the
    // second field while everything was hidden.
    s->Lay(2);
    QCOMPARE(GroundPicture(*s), QStringLiteral("Classic/fields/lay-2"));
    QVERIFY(piece->ActiveSelf());
    QCOMPARE(KindsShown(*s, 0), QStringLiteral("2"));
    QCOMPARE(KindsShown(*s, 1), QStringLiteral("3"));
    QCOMPARE(KindsShown(*s, 2), QStringLiteral("1"));

    // Without a ground nothing changes.
    s->classicGround = nullptr;
    s->Lay(99);
    // The ground is needed for the whole change: without it even the remembered id stays at 2.
    QCOMPARE(s->LayShown(), 2);
}

void TestVillageStage::aMissingLayoutPictureLeavesTheGround()
{
    auto s = Stage(false);
    const auto before = s->classicGround->renderer()->EffectiveTexture();
    s->Kind(0, 1);
    s->Lay(1);
    // The layout still counts as shown without its picture; only the ground keeps the texture it
    // had.
    QCOMPARE(s->LayShown(), 1);
    QCOMPARE(s->classicGround->renderer()->EffectiveTexture(), before);
    s->Lay(99);
    QCOMPARE(s->classicGround->renderer()->EffectiveTexture(), before);
    // Hiding the kinds on the wild layout does not depend on finding a picture for it.
    QCOMPARE(KindsShown(*s, 0), QString());
}

void TestVillageStage::anchorsAndLevelPictures()
{
    TestAssets assets;
    auto s = Stage();
    s->Object().SetLocalPosition({ 2, 1, 3 });
    // The default offset is (0, 0.35, -2.4), so a stage at (2, 1, 3) gives (2, 1.35, 0.6).
    QVERIFY((s->CentreTop() - Vec3 { 2, 1.35, 0.6 }).Length() < 1e-12);
    s->centreSign = { 1, 2, 3 };
    QCOMPARE(s->CentreTop(), (Vec3 { 3, 3, 6 }));
    // Levels count from 1 and three are pictured, so 0, -2 and 4 lie outside and give null instead
    // of the nearest picture.
    QVERIFY(!s->ClassicBadge(0));
    QVERIFY(!s->ClassicBadge(-2));
    QVERIFY(!s->ClassicBadge(4));
    QVERIFY(s->ClassicBadge(3));
    QCOMPARE(s->ClassicBadge(1)->Path(), QStringLiteral("Classic/fields/level-1"));
    QCOMPARE(s->ClassicPixel(), 0.095);
}

void TestVillageStage::cloudsDriftWithinATile()
{
    auto s = Stage();
    QVERIFY(s->Animating());
    Renderer *clouds = s->clouds->renderer();
    double now = 10;
    // The first frame has no earlier time to measure from, so it only sets the starting point and
    // the drift stays at zero.
    s->FrameStep(now);
    QCOMPARE(s->Drifted(), (Vec2 { 0, 0 }));
    // The wind moves the offset by wind x seconds, wrapped into [0, 1).
    for (int i = 0; i < 400; ++i) {
        now += 0.016;
        s->FrameStep(now);
        QVERIFY(s->Drifted().x >= 0 && s->Drifted().x < 1);
        QVERIFY(s->Drifted().y >= 0 && s->Drifted().y < 1);
    }
    // 400 frames of 0.016 make 6.4 seconds: 0.3 x 6.4 = 1.92 wraps to 0.92, and 0.7 x 6.4 = 4.48
    // wraps to 0.48.
    QVERIFY(std::abs(s->Drifted().x - std::fmod(0.3 * 6.4, 1.0)) < 1e-6);
    QVERIFY(std::abs(s->Drifted().y - std::fmod(0.7 * 6.4, 1.0)) < 1e-6);
    const Vec4 st = *clouds->Block().baseMapST;
    QCOMPARE(st.x, 2.0);
    QCOMPARE(st.y, 2.0);
    // The renderer holds the offset last handed to it, which may trail the true drift by less than
    // one CloudStep.
    QVERIFY(std::abs(st.z - s->Drifted().x) < VillageStage::CloudStep);
    // A pause is not a jump.
    s->FrameStep(now + 60);
    // The gap of 60 seconds counts as 0.1 only, so x stands at 0.3 x 6.5 = 1.95, wrapped to 0.95.
    QVERIFY(std::abs(s->Drifted().x - std::fmod(0.3 * 6.5, 1.0)) < 1e-6);
    // A drift too small to show is not handed on (no repaint), a larger one is.
    s->wind = { 0.001, 0 };
    const Vec4 held = *clouds->Block().baseMapST;
    s->FrameStep(now + 60.1);
    QCOMPARE(*clouds->Block().baseMapST, held);
    // Each frame adds 0.001 x 0.1 = 0.0001, about 0.0025 by the last. The small steps must add up
    // until they are worth handing on, or a light wind would never move the clouds.
    for (int i = 2; i <= 25; ++i)
        s->FrameStep(now + 60 + 0.1 * i);
    QVERIFY(!(*clouds->Block().baseMapST == held));
    // Without clouds nothing drifts and nothing animates.
    auto bare = Stage(true, false);
    QVERIFY(!bare->Animating());
    bare->FrameStep(1);
    bare->FrameStep(2);
    QCOMPARE(bare->Drifted(), (Vec2 { 0, 0 }));
}

void TestVillageStage::shippedScene()
{
    TestAssets assets;
    auto s = VillageStage::Load();
    QCOMPARE(s->SlotCount(), 18);
    QVERIFY(s->classicGround && s->centrePiece && s->clouds && s->BurstNode() && s->work);
    // The two lists run in parallel, an id and its picture sharing an index, so they must be
    // equally long.
    QCOMPARE(s->lays.size(), s->layIds.size());
    QVERIFY(std::find(s->layIds.begin(), s->layIds.end(), VillageStage::WildLay) != s->layIds.end());
    for (const auto &t : s->lays)
        QVERIFY(t);
    QVERIFY(s->levelBadges.size() >= 20);
    for (int level = 1; level <= 20; ++level)
        QVERIFY2(s->ClassicBadge(level), qPrintable(QString::number(level)));
    for (int i = 0; i < s->SlotCount(); ++i)
        for (int k = 1; k <= 4; ++k)
            for (int t = 1; t <= 3; ++t) {
                const SceneNode *look
                    = s->Slot(i)->Find(QStringLiteral("Kind%1/Tier%2/Picture").arg(k).arg(t));
                QVERIFY(look && look->renderer() && look->renderer()->EffectiveTexture());
            }
    // Every field stands apart from the others and from the village in the middle.
    for (int i = 0; i < s->SlotCount(); ++i) {
        const Vec3 a = s->Slot(i)->WorldPosition();
        // The distance from the origin is taken on the ground plane, leaving height out.
        QVERIFY(std::hypot(a.x, a.z) > 5.5);
        for (int j = i + 1; j < s->SlotCount(); ++j)
            QVERIFY((a - s->Slot(j)->WorldPosition()).Length() > 5.5);
    }
    s->Lay(1);
    // Level 12 is past the threshold of 10, hence the third tier of the fourth kind.
    s->Show(0, 12);
    s->Kind(0, 4);
    QVERIFY(On(*s, 0, QStringLiteral("Kind4/Tier3")));
    QVERIFY((s->CentreTop() - Vec3 { 0, 0.35, -2.4 }).Length() < 1e-12);
}

void TestVillageStage::brokenSceneData()
{
    TestAssets assets;
    assets.Write(QStringLiteral("Classic/stages/broken.json"), "{ not json");
    auto s = VillageStage::Load(QStringLiteral("Classic/stages/broken"));
    QCOMPARE(s->SlotCount(), 0);
    // With no fields, ground or clouds each of these calls must pass without effect, as no caller
    // here checks whether the scene was read.
    s->Show(0, 3);
    s->Kind(0, 1);
    s->Lay(99);
    s->FrameStep(1);
    s->FrameStep(2);
    QVERIFY(!s->ClassicBadge(1));
    // A file that is not there gives the same empty stage as one that cannot be parsed.
    auto missing = VillageStage::Load(QStringLiteral("Classic/stages/none"));
    QCOMPARE(missing->SlotCount(), 0);
}

QTEST_MAIN(TestVillageStage)
#include "tst_village_stage.moc"
