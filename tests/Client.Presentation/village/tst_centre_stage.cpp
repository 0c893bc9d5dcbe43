/*
 * Checks a CentreStage against a small village centre built in memory as JSON. The scene helpers
 * name each picture after its look, and the reading helpers turn the stage back into names,
 * colours and texture paths, so tests compare plain values instead of scene nodes. Tests that need
 * a known scene take a new stage from Stage(), while the loading tests go through
 * CentreStage::Load and asset files. Slots count from 19 and indices from 0, so slot 25 is index
 * 6. Tests that time a burst or a looping effect create a VirtualClock before their stage and
 * advance it by hand.
 */
#include "TestAssets.h"
#include "VirtualClock.h"
#include "scene/Texture.h"
#include "ui/Assets.h"
#include "village/CentreStage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>

namespace {

// One pair in a list (a braced list of one array would copy it instead).
QJsonArray OnePair(double a, double b);

// The numbers are appended one at a time, so the result is a flat array whatever their count.
// Positions, rotations, scales and the inner pair of OnePair are made this way.
QJsonArray Arr(std::initializer_list<double> v)
{
    QJsonArray a;
    for (double x : v)
        a.append(x);
    return a;
}

QJsonArray OnePair(double a, double b)
{
    // Appending keeps the nesting: (10, 20) becomes [[10, 20]], a list with one entry. Such a list
    // is read by slot index, so index 0 gets the pair and every later slot falls back to its
    // default, which anchors checks with index 5.
    QJsonArray list;
    list.append(Arr({ a, b }));
    return list;
}

// Makes one template. The Picture is turned 90 degrees about x and scaled 4 by 5, so its height of
// 5 runs along z in the scene; anchors works out the crown from that. With flag set, a second quad
// called Flag carries the same picture, which gives sortingByRank two renderers in one look to
// tell apart.
QJsonObject Look(const QString &name, const QString &picture, bool flag = false)
{
    QJsonObject pic { { "name", "Picture" }, { "rotation", Arr({ 90, 0, 0 }) }, { "scale", Arr({ 4, 5, 1 }) },
        { "quad", QJsonObject { { "picture", picture } } } };
    QJsonArray children { pic };
    if (flag)
        children.append(
            QJsonObject { { "name", "Flag" }, { "quad", QJsonObject { { "picture", picture } } } });
    return { { "name", name }, { "children", children } };
}

// A centre of 22 slots on a line of depths, with three wonder looks and a raising look for item 10
// only; pictures are named after their look so tests can read which look stands.
QJsonObject Scene(bool withWork = true)
{
    QJsonArray slotList, slotPaths, buildings, raising, order;
    // Index i stands at (i, 0, -i / 2): slot 19 is at the origin and slot 40, index 21, at (21, 0,
    // -10.5). The ranks repeat 0, 1, 2, so from index 3 on a slot's rank differs from its index
    // and a test can tell which of the two was used.
    for (int i = 0; i < 22; ++i) {
        slotList.append(QJsonObject {
            { "name", QString::number(19 + i) }, { "position", Arr({ i * 1.0, 0, i * -0.5 }) } });
        slotPaths.append(QStringLiteral("slots/%1").arg(19 + i));
        order.append(i % 3);
    }
    QJsonArray templates { Look("site", "site"), Look("rally-0", "rally-0", true), Look("rally-1", "rally-1"),
        Look("rally-2", "rally-2"), Look("wonder-0", "wonder-0"), Look("wonder-1", "wonder-1"),
        Look("wonder-2", "wonder-2"), Look("raising-10", "raising-10") };
    // An item id is the position in both buildings and raising, so id 0 needs an entry too; its
    // null keeps b1 at position 1 and b45 at position 45. Only id 10 has a raising look, which is
    // why item 12 shows its finished picture b12 even while it is queued.
    for (int id = 0; id <= 45; ++id) {
        if (id == 0) {
            buildings.append(QJsonValue::Null);
        } else {
            templates.append(Look(QStringLiteral("b%1").arg(id), QStringLiteral("b%1").arg(id)));
            buildings.append(QStringLiteral("b%1").arg(id));
        }
        raising.append(id == 10 ? QJsonValue("raising-10") : QJsonValue::Null);
    }
    templates.append(QJsonObject { { "name", "work" }, { "effect", QJsonObject { { "loop", true } } } });
    QJsonArray grounds, ids;
    // grounds and groundIds run in step: an id's position in one list is its texture's position in
    // the other. Id 5 is absent, and wallGroundFollowsTribeAndQueue uses it as the unknown ground.
    for (int g : { 0, 1, 11, 12, 16, 17, 18, 19 }) {
        grounds.append(QStringLiteral("Classic/centre/ground-%1").arg(g));
        ids.append(g);
    }
    // The node names matter here, since the values below refer to nodes by path: "slots/19" is the
    // child 19 of the child slots. The burst lasts 1 second and does not loop, so advancing the
    // clock past that ends it.
    QJsonObject root { { "name", "centre" },
        { "children",
            QJsonArray { QJsonObject { { "name", "ground" }, { "quad", QJsonObject { { "picture", "" } } } },
                QJsonObject { { "name", "slots" }, { "children", slotList } },
                QJsonObject { { "name", "burst" }, { "effect", QJsonObject { { "duration", 1.0 } } } } } } };
    // The pair lists for tap areas hold one entry each, and the wonder's rank of 20 lies outside
    // the 0 to 2 used by the slots, so a wonder's draw order cannot be mistaken for that of its
    // slot.
    QJsonObject values { { "slots", slotPaths }, { "buildings", buildings }, { "raising", raising },
        { "site", "site" }, { "rally", QJsonArray { "rally-0", "rally-1", "rally-2" } },
        { "wonder", QJsonArray { "wonder-0", "wonder-1", "wonder-2" } }, { "classicOrder", order },
        { "classicWonderOrder", 20 }, { "classicGround", "ground" }, { "grounds", grounds },
        { "groundIds", ids }, { "burst", "burst" }, { "classicHitFromLevel", OnePair(10, 20) },
        { "classicHitSize", OnePair(80, 90) } };
    // The work template stays in the scene either way. Leaving out the value that names it is what
    // gives a stage without a working effect.
    if (withWork)
        values.insert("work", "work");
    return { { "root", root }, { "templates", templates }, { "values", values } };
}

// Every call parses the scene anew, so slots, highlight and zoom changed by one test cannot reach
// another.
std::unique_ptr<CentreStage> Stage(bool withWork = true)
{
    return std::make_unique<CentreStage>(SceneData::FromJson(Scene(withWork)));
}

// The picture's name of what stands on the slot index ("" when empty).
QString Standing(const CentreStage &stage, int index)
{
    // A slot out of range and an empty slot give the same empty string, so a caller that must tell
    // them apart checks Slot itself, as show does.
    const SceneNode *slot = stage.Slot(index);
    if (!slot || slot->ChildCount() == 0)
        return {};
    return slot->ChildAt(0)->name;
}

bool Bursting(const CentreStage &stage)
{
    return stage.BurstNode()->effect()->Playing();
}

// The index must name a real slot, because the result of Slot is used without a check. A colour of
// -1 in every part matches no expected tint, so a look without a Picture fails the comparison
// instead of passing as white.
Colour PictureColour(const CentreStage &stage, int index)
{
    for (const Renderer *r : stage.Slot(index)->Renderers())
        if (r->Node()->name == QLatin1String("Picture"))
            return r->EffectiveColour();
    return { -1, -1, -1, -1 };
}

QString GroundPicture(const CentreStage &stage)
{
    // The path of the texture in effect tells which ground is shown. A renderer without a texture
    // gives an empty string, but classicGround itself must be set.
    const auto t = stage.classicGround->renderer()->EffectiveTexture();
    return t ? t->Path() : QString();
}

// A stage that keeps the default zoom limit.
class PlainStage : public StageView {
public:
    // The base gets a null pointer and the stage has no slots. That is enough for
    // zoomLimitsAndPanning, which asks this class for zoom values alone.
    PlainStage()
        : StageView(nullptr)
    {
    }
    int SlotCount() const override { return 0; }
    SceneNode *Slot(int) const override { return nullptr; }
    void Frame(double, const ViewRect &) override { }
};

} // namespace

class TestCentreStage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this table with show by the _data suffix. The columns standing, burst and
    // rebuilt describe the effect of the last call in a row; earlier calls just bring the slot
    // into the state it starts from.
    void show_data()
    {
        QTest::addColumn<int>("tribe");
        // Calls "slot item level queued" separated by ";"; the last one is judged.
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("standing");
        QTest::addColumn<bool>("burst");
        QTest::addColumn<bool>("rebuilt");

        QTest::newRow("rally built") << 0 << "39 16 3 0"
                                     << "rally:0"
                                     << "rally-0" << false << true;
        QTest::newRow("rally raising") << 0 << "39 16 0 1"
                                       << "rally:1"
                                       << "rally-1" << false << true;
        // Item 0 on slot 39 still gives a rally look, so the slot decides here and not the item. A
        // finished level gives look 0, a queued build look 1, and neither of them look 2.
        QTest::newRow("rally empty") << 0 << "39 0 0 0"
                                     << "rally:2"
                                     << "rally-2" << false << true;
        QTest::newRow("rally level 0, nothing queued") << 0 << "39 16 0 0"
                                                       << "rally:2"
                                                       << "rally-2" << false << true;
        // Item 40 chooses among the three wonder looks by level. Level 19 gives the first, 45 the
        // last, and 100 stays on the last instead of running past the list.
        QTest::newRow("wonder 19") << 0 << "30 40 19 0"
                                   << "wonder:0"
                                   << "wonder-0" << false << true;
        QTest::newRow("wonder 45") << 0 << "30 40 45 0"
                                   << "wonder:2"
                                   << "wonder-2" << false << true;
        QTest::newRow("wonder 100") << 0 << "30 40 100 0"
                                    << "wonder:2"
                                    << "wonder-2" << false << true;
        // The wall slot takes no model; its key carries the ground id instead. A bare wall gives
        // ground 0, while a queued or built one gives the tribe's ground: 1 for tribe 3 and 11 for
        // tribe 1. With no renderers before or after the call, rebuilt stays false.
        QTest::newRow("wall bare") << 3 << "40 31 0 0"
                                   << "wall:0"
                                   << "" << false << false;
        QTest::newRow("wall queued, tribe 3") << 3 << "40 31 0 1"
                                              << "wall:1"
                                              << "" << false << false;
        QTest::newRow("wall built, tribe 1") << 1 << "40 31 4 0"
                                             << "wall:11"
                                             << "" << false << false;
        QTest::newRow("raising look") << 0 << "25 10 0 1"
                                      << "10b"
                                      << "raising-10" << false << true;
        // The first call leaves the key at 10b. The second lifts the level from 0 to 1, so the key
        // becomes 10, the raising look gives way to b10 and the burst plays.
        QTest::newRow("raising, then finished with a burst") << 0 << "25 10 0 1; 25 10 1 0"
                                                             << "10"
                                                             << "b10" << true << true;
        QTest::newRow("no raising look: the building") << 0 << "25 12 0 1"
                                                       << "12"
                                                       << "b12" << false << true;
        QTest::newRow("first show never bursts") << 0 << "25 12 7 0"
                                                 << "12"
                                                 << "b12" << false << true;
        // The key has no level in it, so going from 7 to 8 keeps the same copies in the slot. The
        // burst follows from the level alone, which is why burst is true while rebuilt is false.
        QTest::newRow("level up bursts, same look") << 0 << "25 12 7 0; 25 12 8 0"
                                                    << "12"
                                                    << "b12" << true << false;
        QTest::newRow("same values twice") << 0 << "25 12 7 0; 25 12 7 0"
                                           << "12"
                                           << "b12" << false << false;
        QTest::newRow("level drop never bursts") << 0 << "25 12 7 0; 25 12 6 0"
                                                 << "12"
                                                 << "b12" << false << false;
        QTest::newRow("demolished to the site") << 0 << "25 12 1 0; 25 0 0 0"
                                                << "site"
                                                << "site" << false << true;
        QTest::newRow("a site starting a build") << 0 << "25 0 0 0; 25 10 0 1"
                                                 << "10b"
                                                 << "raising-10" << false << true;
        QTest::newRow("a new building's first level bursts") << 0 << "25 0 0 0; 25 10 0 1; 25 10 1 0"
                                                             << "10"
                                                             << "b10" << true << true;
        // An id without a look falls back to the site's picture, yet the key keeps the id as it
        // was given, so -3 and 999 remain distinct from a plain site.
        QTest::newRow("negative item id: the site") << 0 << "25 -3 1 0"
                                                    << "-3"
                                                    << "site" << false << true;
        QTest::newRow("unlisted item id: the site") << 0 << "25 999 1 0"
                                                    << "999"
                                                    << "site" << false << true;
        // Slots 18 and 41 become indices -1 and 22, one step outside each end. Shown answers with
        // an empty key for them and no burst starts.
        QTest::newRow("slot below the first ignored") << 0 << "18 12 1 0"
                                                      << ""
                                                      << "" << false << false;
        QTest::newRow("slot past the last ignored") << 0 << "41 12 1 0"
                                                    << ""
                                                    << "" << false << false;
    }
    void show()
    {
        QFETCH(int, tribe);
        QFETCH(QString, calls);
        QFETCH(QString, key);
        QFETCH(QString, standing);
        QFETCH(bool, burst);
        QFETCH(bool, rebuilt);
        VirtualClock clock;
        auto stage = Stage();
        stage->Tribe(tribe);
        const QStringList list = calls.split(QLatin1Char(';'));
        int index = -1;
        unsigned long long before = 0;
        for (int i = 0; i < list.size(); ++i) {
            const QStringList v = list[i].simplified().split(QLatin1Char(' '));
            const int slot = v[0].toInt();
            index = slot - CentreStage::FirstSlot;
            // The state before the judged call is taken here, after all earlier ones. Advancing
            // 5000 ms outlasts the 1 second burst, so a burst seen at the end belongs to the last
            // call. Serial 0 stands for a slot without renderers, which makes a first show count
            // as rebuilt.
            if (i == list.size() - 1) {
                clock.Advance(5000); // earlier bursts are over
                QVERIFY(!Bursting(*stage));
                const SceneNode *s = stage->Slot(index);
                before = s && !s->Renderers().empty() ? s->Renderers().front()->Serial() : 0;
            }
            stage->Show(slot, v[1].toInt(), v[2].toInt(), v[3].toInt());
        }
        QCOMPARE(stage->Shown(index), key);
        // Rows with a slot out of range have nothing to look into, so the key and the burst are
        // all that is checked for them.
        if (stage->Slot(index)) {
            QCOMPARE(Standing(*stage, index), standing);
            const SceneNode *s = stage->Slot(index);
            // Copies get new renderers: a new serial means a rebuilt slot.
            const unsigned long long after = s->Renderers().empty() ? 0 : s->Renderers().front()->Serial();
            QCOMPARE(after != before, rebuilt);
            QVERIFY(s->ChildCount() <= 1);
        }
        QCOMPARE(Bursting(*stage), burst);
        if (burst) { // over the slot, 0.4 up
            const Vec3 at = stage->BurstNode()->WorldPosition();
            const Vec3 want = stage->Slot(index)->WorldPosition() + Vec3 { 0, 0.4, 0 };
            QVERIFY((at - want).Length() < 1e-9);
        }
    }

    void wallGroundFollowsTribeAndQueue()
    {
        // Tribe 2 maps to ground 12. A queued wall shows it, and a wall with neither level nor
        // queue goes back to ground 0.
        auto stage = Stage();
        stage->Tribe(2);
        stage->Show(40, 31, 0, 1);
        QCOMPARE(GroundPicture(*stage), QStringLiteral("Classic/centre/ground-12"));
        QCOMPARE(stage->Slot(21)->ChildCount(), 0); // never a model
        stage->Show(40, 31, 0, 0);
        QCOMPARE(GroundPicture(*stage), QStringLiteral("Classic/centre/ground-0"));
        // An unknown ground id leaves the ground as it was.
        stage->Show(40, 31, 2, 0);
        // The call before this put ground 12 back, so an ignored id can be told from a reset to
        // ground 0.
        stage->SetGround(5);
        QCOMPARE(GroundPicture(*stage), QStringLiteral("Classic/centre/ground-12"));
        // Without a ground renderer nothing changes and nothing breaks.
        stage->classicGround = nullptr;
        stage->SetGround(0);
    }

    void sortingByRank()
    {
        auto stage = Stage();
        stage->Show(39, 16, 1, 0); // index 20: rank 20 % 3 = 2
        // A look's renderers start at 1000 + 10 * rank and count up within the look: rank 2 gives
        // 1020 for the Picture and 1021 for the Flag above it.
        for (const Renderer *r : stage->Slot(20)->Renderers())
            QCOMPARE(r->sortingOrder, r->Node()->name == QLatin1String("Picture") ? 1020 : 1021);
        // Slot 20 is index 1, whose own rank 1 would give 1010. Item 40 uses classicWonderOrder,
        // 20, and so lands on 1200 wherever it stands.
        stage->Show(20, 40, 60, 0); // the wonder draws at its own rank
        for (const Renderer *r : stage->Slot(1)->Renderers())
            QCOMPARE(r->sortingOrder, 1200);
    }

    void tribeGround_data()
    {
        QTest::addColumn<int>("tribe");
        QTest::addColumn<int>("ground");
        // Each pair is a tribe and its ground. Tribes 1 and 7 share ground 11, and 4 and 5 get
        // ground 0, as do the numbers outside 1 to 10.
        const int table[][2] = { { 1, 11 }, { 2, 12 }, { 3, 1 }, { 4, 0 }, { 5, 0 }, { 6, 16 }, { 7, 11 },
            { 8, 17 }, { 9, 18 }, { 10, 19 }, { 0, 0 }, { 11, 0 }, { -1, 0 } };
        for (const auto &row : table)
            QTest::addRow("tribe %d", row[0]) << row[0] << row[1];
    }
    void tribeGround()
    {
        QFETCH(int, tribe);
        QFETCH(int, ground);
        QCOMPARE(CentreStage::TribeGround(tribe), ground);
    }

    void highlightPulsesAndRestores()
    {
        auto stage = Stage();
        stage->Show(25, 12, 1, 0);
        stage->Show(26, 12, 1, 0);
        stage->Highlight(25);
        QCOMPARE(stage->Lit(), 6);
        QVERIFY(stage->Animating());
        // asin(1) / 5 is about 0.314 seconds, the first moment the sine reaches 1. The tint is
        // above 1 in every channel there, so it brightens the picture beyond its plain white
        // state.
        stage->FrameStep(std::asin(1.0) / 5); // sin(5t) = 1: the brightest
        const Colour top = PictureColour(*stage, 6);
        QVERIFY(
            std::abs(top.r - 1.28) < 1e-9 && std::abs(top.g - 1.22) < 1e-9 && std::abs(top.b - 1.05) < 1e-9);
        // The same index changes nothing.
        stage->HighlightIndex(6);
        // A restarted pulse would change the tint here; it has to stay at the peak just reached.
        QCOMPARE(PictureColour(*stage, 6), top);
        // Moving on restores white on the old slot.
        stage->Highlight(26);
        // The brackets around the braced colour keep its commas from being read as separators
        // between the macro's arguments.
        QCOMPARE(PictureColour(*stage, 6), (Colour { 1, 1, 1, 1 }));
        stage->HighlightIndex(-1);
        QCOMPARE(stage->Lit(), -1);
        QCOMPARE(PictureColour(*stage, 7), (Colour { 1, 1, 1, 1 }));
        QVERIFY(!stage->Animating());
        // Out of range clears.
        stage->HighlightIndex(22);
        QCOMPARE(stage->Lit(), -1);
        // Highlight takes a slot number and HighlightIndex an index. Both 22 as an index and -5 as
        // a slot end in the unlit state, -1.
        stage->Highlight(-5);
        QCOMPARE(stage->Lit(), -1);
    }

    void workingOnOnOff()
    {
        VirtualClock clock;
        auto stage = Stage();
        stage->Working(27, true);
        SceneNode *effect = stage->WorkingEffect(8);
        QVERIFY(effect);
        // The effect hangs on the stage's own object and is only placed over slot 8, 0.3 up.
        // Clearing the slot's children therefore leaves it alive, as checked further down.
        QCOMPARE(effect->Parent(), &stage->Object());
        QVERIFY((effect->WorldPosition() - (stage->Slot(8)->WorldPosition() + Vec3 { 0, 0.3, 0 })).Length()
            < 1e-9);
        QVERIFY(effect->effect()->Playing());
        clock.Advance(60000); // it loops
        QVERIFY(effect->effect()->Playing());
        // The child count shows what a pointer comparison cannot: a repeated switch-on adds no
        // second effect beside the first.
        const int children = stage->Object().ChildCount();
        stage->Working(27, true);
        QCOMPARE(stage->WorkingEffect(8), effect);
        QCOMPARE(stage->Object().ChildCount(), children);
        // Clearing the slot's models keeps the effect.
        StageView::Clear(stage->Slot(8));
        QCOMPARE(stage->WorkingEffect(8), effect);
        stage->Working(27, false);
        QVERIFY(!stage->WorkingEffect(8));
        QCOMPARE(stage->Object().ChildCount(), children - 1);
        // Switching off an idle slot and naming slots that do not exist, 90 and -4, must leave the
        // object's children as they are.
        stage->Working(27, false);
        stage->Working(90, true);
        stage->Working(-4, true);
        QCOMPARE(stage->Object().ChildCount(), children - 1);
        // Without a work template nothing happens.
        auto bare = Stage(false);
        bare->Working(27, true);
        QVERIFY(!bare->WorkingEffect(8));
    }

    void zoomLimitsAndPanning()
    {
        auto painted = Stage();
        painted->Nearer(9);
        // The zoom is held between 1 and this stage's own limit of 2.6, so 9 and 0.5 end on the
        // two bounds. At zoom 1 the look point cannot leave the centre, which is why the move that
        // follows has no effect.
        QCOMPARE(painted->Near(), 2.6);
        painted->Nearer(0.5);
        QCOMPARE(painted->Near(), 1.0);
        painted->Move({ 3, 7, 4 });
        QCOMPARE(painted->Look(), Vec3 {});
        painted->Nearer(2);
        painted->LookAt({ 30, 7, 40 });
        // The target lies 50 away on the ground plane and is pulled in to 2.5, with its height
        // dropped. The lengths checked here fit 5 * (1 - 1 / zoom): 2.5 at zoom 2, 1 at 1.25 and 0
        // at 1.
        QVERIFY(std::abs(painted->Look().Length() - 2.5) < 1e-9);
        QCOMPARE(painted->Look().y, 0.0);
        // Zooming out pulls the look point in.
        painted->Nearer(1.25);
        QVERIFY(std::abs(painted->Look().Length() - 1.0) < 1e-9);
        painted->Home();
        QCOMPARE(painted->Near(), 1.0);
        QCOMPARE(painted->Look(), Vec3 {});
        PlainStage plain;
        plain.Nearer(9);
        QCOMPARE(plain.Near(), 4.0);
        QCOMPARE(plain.MostNearHere(), 4.0);
    }

    void anchors()
    {
        auto stage = Stage();
        const Vec3 slot = stage->Slot(3)->WorldPosition();
        const Vec3 top = slot + Vec3 { 0, 1.2, -0.5 };
        QCOMPARE(stage->SlotTop(3), top);
        // An empty slot crowns 1.4 above itself; a picture at 0.36 of its height up its up axis.
        const Vec3 bare = slot + Vec3 { 0, 1.4, 0 };
        QCOMPARE(stage->SlotCrown(3), bare);
        stage->Show(22, 12, 1, 0);
        // Slot 22 is index 3. Its Picture has a height of 5 and an up axis along z, so the crown
        // moves from 1.4 above the slot to 5 * 0.36 = 1.8 along z.
        const Vec3 crown = stage->SlotCrown(3);
        QVERIFY((crown - (slot + Vec3 { 0, 0, 5 * 0.36 })).Length() < 1e-9);
        // Tap areas: listed for index 0 only.
        const Vec3 hit = stage->Slot(0)->WorldPosition() + Vec3 { 10 * 0.06, 0, -20 * 0.06 };
        // The pair (10, 20) is scaled by 0.06 and its second part is negated, so the point lies
        // 0.6 along x and -1.2 along z from the slot. Index 5 has no pair and answers with the
        // slot's own position, and with a default size of 64 by 64.
        QVERIFY((stage->ClassicHitPoint(0) - hit).Length() < 1e-12);
        QCOMPARE(stage->ClassicHitPoint(5), stage->Slot(5)->WorldPosition());
        QCOMPARE(stage->ClassicHitSize(0), (Vec2 { 80, 90 }));
        QCOMPARE(stage->ClassicHitSize(5), (Vec2 { 64, 64 }));
        QCOMPARE(stage->ClassicHitSize(-1), (Vec2 { 64, 64 }));
        QCOMPARE(stage->ClassicHitFromLevel(0), (Vec2 { 10, 20 }));
        QCOMPARE(stage->ClassicHitFromLevel(5), (Vec2 {}));
        // Draw order follows depth: nearer slots draw later.
        QCOMPARE(PaintedStage::Order(stage->Slot(4)), 1040);
    }

    void framingSignalsOnlyACameraChange()
    {
        auto stage = Stage();
        int changes = 0;
        // The hook belongs to the class and not to one stage, so it counts changes from any node.
        // A second frame with equal values must add nothing, while a new zoom followed by a frame
        // adds exactly one.
        SceneNode::SetChangeHook([&changes] { ++changes; });
        stage->Frame(0.5, { 0, 0.06, 1, 0.74 });
        QCOMPARE(changes, 1);
        stage->Frame(0.5, { 0, 0.06, 1, 0.74 });
        QCOMPARE(changes, 1);
        stage->Nearer(2);
        stage->Frame(0.5, { 0, 0.06, 1, 0.74 });
        QCOMPARE(changes, 2);
        // An empty function takes the counter away again, since the lambda refers to a local of
        // this test.
        SceneNode::SetChangeHook({});
    }

    void shippedSceneLoads()
    {
        auto stage = CentreStage::Load();
        QCOMPARE(stage->SlotCount(), 22);
        QVERIFY(stage->classicGround);
        QVERIFY(stage->LevelMark());
        QVERIFY(stage->site);
        QCOMPARE(int(stage->rally.size()), 3);
        QVERIFY(!stage->wonder.empty());
        QCOMPARE(stage->grounds.size(), stage->groundIds.size());
        // Every ground id the tribes pick is listed, with its picture.
        for (int tribe = 0; tribe <= 10; ++tribe) {
            const int id = CentreStage::TribeGround(tribe);
            const auto it = std::find(stage->groundIds.begin(), stage->groundIds.end(), id);
            QVERIFY2(it != stage->groundIds.end(), qPrintable(QString::number(id)));
            QVERIFY(stage->grounds[size_t(it - stage->groundIds.begin())]);
        }
        // Every building has a look with a picture.
        for (int id = 5; id <= 45; ++id) {
            // The same slot is reused, so each pass also replaces the look of the previous id and
            // must leave a single child. Id 40 goes through the wonder looks, the others through
            // the buildings list.
            stage->Show(19, id, 1, 0);
            QVERIFY(stage->Slot(0)->ChildCount() == 1);
            const auto pictures = stage->Slot(0)->Renderers();
            QVERIFY(!pictures.empty() && pictures.front()->EffectiveTexture());
        }
        QVERIFY(stage->burst && stage->work);
    }

    void brokenSceneGivesAnEmptyStage_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("garbage") << QByteArray("{ not json");
        QTest::newRow("an array") << QByteArray("[1, 2]");
        QTest::newRow("wrong types") << QByteArray(
            R"({"root": 5, "values": {"slots": 7, "buildings": "x"}})");
    }
    void brokenSceneGivesAnEmptyStage()
    {
        QFETCH(QByteArray, text);
        // The stage is declared outside the block so that it outlives the temporary assets. The
        // calls below therefore run on what Load kept in memory.
        std::unique_ptr<CentreStage> stage;
        {
            TestAssets dir { TestAssets::Empty {} };
            QVERIFY(dir.Write(QStringLiteral("Classic/stages/centre.json"), text));
            stage = CentreStage::Load();
        }
        // No slots means every index is out of range: showing, lighting and working are ignored,
        // and SlotTop answers with the origin.
        QCOMPARE(stage->SlotCount(), 0);
        stage->Show(19, 12, 1, 0);
        stage->Highlight(19);
        stage->Working(19, true);
        stage->SetGround(11);
        QCOMPARE(stage->Lit(), -1);
        QCOMPARE(stage->SlotTop(0), Vec3 {});
        // A missing file too.
        QCOMPARE(CentreStage::Load(QStringLiteral("Classic/stages/none"))->SlotCount(), 0);
    }
};

// The class is declared in a source file, so its generated meta-object code has to be included
// after it; without that the Q_OBJECT class does not link.
QTEST_MAIN(TestCentreStage)
#include "tst_centre_stage.moc"
