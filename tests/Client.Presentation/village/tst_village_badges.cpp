// The badges, bubbles and placement over the village stages, on the real village screen with
// the shipped stages: redraw after a read, level marks and their sizing, the free rectangle,
// pins, bubbles per stage and mode, plates, "far", the centre button, lifetime; screenshots.
#include "VillageScreenRig.h"

namespace {

using Fix = VillageScreenRig;

// Sorted, so that the expected strings can be written alphabetically and the order in which
// classes were added doesn't matter.
QString ClassList(const QWidget *w)
{
    QStringList list = Classes::List(w);
    list.sort();
    return list.join(QLatin1Char(' '));
}

} // namespace

// Two ways of counting meet in these tests. Widgets and server data use game numbers, field-1 to
// field-18 and slot-19 to slot-40. Stage calls use an index from zero, so field-5 is index 4 of
// the fields, and slot-40 is 40 - 19 = 21 in the centre.
class VillageBadgesTest : public QObject {
    Q_OBJECT

private slots:
    void badgesWaitForTheFirstRead();
    void fieldBadgesAfterARead();
    void slotBadgesAfterARead();
    void specialVillageLevelMarks();
    void aFieldMissingFromTheReadHidesItsBadge();
    void sizingFollowsTheCamera();
    void slotSizingAndDefaultHitSize();
    void placementFramesTheFreeRectangle();
    void badgesStayOnTheirStageOnly();
    void buildBubblesComeAndGo();
    void gateBubbleForAnAttackOnly();
    void bubblesPerMode();
    void bubblesFitTheirText_data();
    void bubblesFitTheirText();
    void platesFromZoom();
    void farClass_data();
    void farClass();
    void centreButtonFollowsTheFields();
    void theViewReplacedWhileTheStageRuns();
    void sitesClearOfOrbs_data();
    void sitesClearOfOrbs();
    void stageScreenshots();
};

// The badges are built with the view and wait hidden until there is data for them. The first read
// is made to fail so that this state can be seen, and a later good read must then show the same
// badges.
void VillageBadgesTest::badgesWaitForTheFirstRead()
{
    Fix f(OnStages());
    f.replies.insert(QStringLiteral("GET me"), HttpReply { 503, "{}" }); // no village chosen, nothing read
    f.Open();
    for (int i = 1; i <= 18; ++i) {
        QAbstractButton *badge = f.B(QStringLiteral("field-%1").arg(i));
        QVERIFY(badge);
        QVERIFY(Classes::Has(badge, QStringLiteral("field-badge")));
        QVERIFY(badge->isHidden());
        QCOMPARE(badge->parentWidget(), f.W(QStringLiteral("stage-layer")));
        // The ready child first, then the kind mark and the plate.
        QCOMPARE(
            Classes::List(badge->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).value(0)),
            QStringList { QStringLiteral("badge-ready") });
        QVERIFY(Element::Q(badge, QStringLiteral("badge-kind-icon")));
        QVERIFY(Element::Q(badge, QStringLiteral("badge-plate"))->isHidden());
    }
    for (int slot = 19; slot <= 40; ++slot) {
        QAbstractButton *badge = f.B(QStringLiteral("slot-%1").arg(slot));
        QVERIFY(badge);
        // The slot number is kept on the badge as a property, so it can be read without taking the
        // name apart.
        QCOMPARE(badge->property("slot").toInt(), slot);
        QVERIFY(badge->isHidden());
    }
    // The next number past each range must have no badge: fields end at 18 and slots at 40.
    QVERIFY(!f.W(QStringLiteral("field-19")));
    QVERIFY(!f.W(QStringLiteral("slot-41")));
    // With the failing reply taken out, the next read goes through and the badges appear without
    // the view being opened again.
    f.replies.remove(QStringLiteral("GET me"));
    f.Reread();
    QVERIFY(!f.B(QStringLiteral("field-1"))->isHidden());
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Checks one read from both ends: the classes and pictures on the badges, and the kinds and levels
// handed to the stage below them.
void VillageBadgesTest::fieldBadgesAfterARead()
{
    Fix f(OnStages());
    f.Open();
    f.Settle(200);
    // Field 1: wood, level 1, not upgradable; field 5: clay, queued; field 9: iron, ready.
    QCOMPARE(ClassList(f.B("field-1")), QStringLiteral("classic field-badge kind-1"));
    // A queued field is marked as upgrading and not as ready, so the two classes don't appear
    // together.
    QCOMPARE(ClassList(f.B("field-5")), QStringLiteral("classic field-badge kind-2 upgrading"));
    QCOMPARE(ClassList(f.B("field-9")), QStringLiteral("classic field-badge kind-3 ready"));
    QCOMPARE(ClassList(f.B("field-14")), QStringLiteral("classic field-badge kind-4 ready"));
    for (int i = 1; i <= 18; ++i) {
        QAbstractButton *badge = f.B(QStringLiteral("field-%1").arg(i));
        QVERIFY(!badge->isHidden());
        QCOMPARE(badge->text(), QString());
        // In the classic look the kind icon stays hidden and the plate's flag stays down. The
        // level mark alone stands on the badge.
        QVERIFY(Element::Q(badge, QStringLiteral("badge-kind"))->isHidden());
        QCOMPARE(Element::Q(badge, QStringLiteral("badge-plate"))->property("plate").toBool(), false);
        auto *mark = qobject_cast<Image *>(f.Mark(QStringLiteral("field-%1").arg(i)));
        QVERIFY(mark);
        QVERIFY(!mark->isHidden());
        // Fields have a separate picture for each level, so the badge's source must be the one the
        // stage names for the level it holds at that index.
        QCOMPARE(mark->Source(), f.fields->ClassicBadge(f.fields->LevelOf(i - 1))->Path());
    }
    QCOMPARE(qobject_cast<Image *>(f.Mark("field-5"))->Source(), QStringLiteral("Classic/fields/level-5"));
    // The stage shows the kinds and tiers of the read.
    QCOMPARE(f.fields->KindOf(0), 1);
    QCOMPARE(f.fields->LevelOf(4), 5);
    // The tier is worked out from the level: level 5 falls in tier 2.
    QCOMPARE(f.fields->TierOf(4), 2);
    QCOMPARE(f.fields->LayShown(), 1);
    // Text stays empty after every draw.
    f.Reread();
    QCOMPARE(f.B("field-3")->text(), QString());
    // A level without a picture hides the mark.
    SetSlot(f.village, "fields", 2, { { "level", 0 } });
    // Levels 0 and 99 lie below and above the levels that have pictures. Field 4 is left alone, to
    // show that only the marks without a picture go away.
    SetSlot(f.village, "fields", 3, { { "level", 99 } });
    f.Reread();
    QVERIFY(f.Mark("field-2")->isHidden());
    QVERIFY(f.Mark("field-3")->isHidden());
    QVERIFY(!f.Mark("field-4")->isHidden());
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Slots get their state from the queue, the level and the upgradable flag. The three records
// changed here give one queued building, one queued empty site and one building that can't be
// upgraded now.
void VillageBadgesTest::slotBadgesAfterARead()
{
    Fix f(OnStages());
    SetSlot(f.village, "centre", 22, { { "queued", 1 } });
    SetSlot(f.village, "centre", 35, { { "queued", 1 }, { "level", 0 }, { "itemId", 0 } });
    SetSlot(f.village, "centre", 24, { { "upgradable", false } });
    f.Open();
    QAbstractButton *main = f.B("slot-19");
    QCOMPARE(ClassList(main), QStringLiteral("classic ready slot-badge"));
    QCOMPARE(main->toolTip(), QStringLiteral("المبنى الرئيسي"));
    QCOMPARE(main->text(), QString());
    QCOMPARE(ClassList(f.B("slot-22")), QStringLiteral("classic slot-badge upgrading"));
    // Neither queued nor upgradable, so this badge carries no state class at all, only the two
    // that say what it is.
    QCOMPARE(ClassList(f.B("slot-24")), QStringLiteral("classic slot-badge"));
    QCOMPARE(ClassList(f.B("slot-36")), QStringLiteral("classic site slot-badge"));
    // An empty site with a queued build is upgrading, not a site.
    QCOMPARE(ClassList(f.B("slot-35")), QStringLiteral("classic slot-badge upgrading"));
    // Unlike the fields, the centre uses one picture for every level and writes the number over it
    // in a label.
    auto *number = Element::Q<QLabel>(f.Mark("slot-19"), QStringLiteral("classic-level-number"));
    QVERIFY(number);
    QCOMPARE(number->text(), QStringLiteral("5"));
    // Plain text keeps the label from reading its content as markup.
    QCOMPARE(number->textFormat(), Qt::PlainText);
    QCOMPARE(qobject_cast<Image *>(f.Mark("slot-19"))->Source(), f.centre->LevelMark()->Path());
    QVERIFY(!f.Mark("slot-19")->isHidden());
    // Level 0 without a queue: hidden; level 0 with a queued build: "0".
    QVERIFY(f.Mark("slot-36")->isHidden());
    QVERIFY(!f.Mark("slot-35")->isHidden());
    // The zero is shown on purpose: a queued first level should read as work in progress on a
    // level 0 building, while an idle empty site has no mark.
    QCOMPARE(Element::Q<QLabel>(f.Mark("slot-35"), QStringLiteral("classic-level-number"))->text(),
        QStringLiteral("0"));
    // The centre stage shows the tribe and each site.
    QCOMPARE(f.centre->TribeId(), 1);
    QCOMPARE(f.centre->Shown(0), QStringLiteral("15"));
    // Index 17 is slot 36, the empty site from above, so the stage and the badge agree about it.
    QCOMPARE(f.centre->Shown(17), QStringLiteral("site"));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Nine neighbouring slots get the same level 2, so a hidden mark can't come from a missing level.
// In a special village 25, 26, 29, 30 and 33 lose their marks, while 27, 28, 31 and 32 between
// them keep theirs.
void VillageBadgesTest::specialVillageLevelMarks()
{
    Fix f(OnStages());
    f.village[QStringLiteral("isSpecial")] = true;
    for (int slot = 25; slot <= 33; ++slot)
        SetSlot(f.village, "centre", slot, { { "level", 2 } });
    f.Open();
    for (int slot : { 25, 26, 29, 30, 33 })
        QVERIFY2(f.Mark(QStringLiteral("slot-%1").arg(slot))->isHidden(), qPrintable(QString::number(slot)));
    for (int slot : { 27, 28, 31, 32 })
        QVERIFY2(!f.Mark(QStringLiteral("slot-%1").arg(slot))->isHidden(), qPrintable(QString::number(slot)));
    // An ordinary village shows them all.
    f.village[QStringLiteral("isSpecial")] = false;
    // The same view is read again as an ordinary village. Hiding must be decided afresh at each
    // read, or the five marks would stay away.
    f.Reread();
    for (int slot = 25; slot <= 33; ++slot)
        QVERIFY(!f.Mark(QStringLiteral("slot-%1").arg(slot))->isHidden());
}

void VillageBadgesTest::aFieldMissingFromTheReadHidesItsBadge()
{
    Fix f(OnStages());
    f.Open();
    QVERIFY(!f.B("field-18")->isHidden());
    // The centre isn't on show, so its badge is hidden in any case. The property tells whether the
    // badge would be seen on its own stage, which is what the check after the read relies on.
    QVERIFY(!f.B("slot-40")->isHidden() || f.B("slot-40")->property("kv-stage-display").toBool());
    // toArray gives a copy, so the shortened list has to be stored back into the village before
    // the next read can see it.
    QJsonArray list = f.village[QStringLiteral("fields")].toArray();
    list.removeLast();
    f.village[QStringLiteral("fields")] = list;
    QJsonArray sites = f.village[QStringLiteral("centre")].toArray();
    sites.removeLast(); // the wall
    f.village[QStringLiteral("centre")] = sites;
    // Remembered before the read, because the site has to keep whatever look it had and not a
    // fixed one.
    const QString wallLook = f.centre->Shown(21);
    f.Reread();
    QVERIFY(f.B("field-18")->isHidden());
    QCOMPARE(f.fields->KindOf(17), 0);
    // A field left out of the read is set back to kind 0 and level 0 on the stage.
    QCOMPARE(f.fields->LevelOf(17), 0);
    // A slot without a record hides its badge and keeps its look.
    QCOMPARE(f.B("slot-40")->property("kv-stage-display").toBool(), false);
    QCOMPARE(f.centre->Shown(21), wallLook);
}

// Badges are sized in art pixels, which grow and shrink with the camera. The test measures one art
// pixel on the screen for itself and derives the expected sizes from it.
void VillageBadgesTest::sizingFollowsTheCamera()
{
    Fix f(OnStages());
    f.Open();
    f.screen->Stage().PlaceStage();
    const Vec3 p = f.fields->SlotTop(0);
    // Two points one art pixel apart are projected at the slot. The difference of their x is a
    // fraction of the screen's width, and times 1080 it becomes root pixels.
    const double px = std::abs(f.fields->View().Project(p + Vec3 { f.fields->ClassicPixel(), 0, 0 }).x
                          - f.fields->View().Project(p).x)
        * 1080;
    QVERIFY(px > 1);
    QAbstractButton *badge = f.B("field-7");
    // The hit area is 56 art pixels square, rounded to whole pixels only at the end.
    QCOMPARE(badge->width(), int(std::lround(56 * px)));
    QCOMPARE(badge->height(), int(std::lround(56 * px)));
    // The mark follows the art at 17 pixels but never gets narrower than 46, so that it stays
    // readable when the camera is far away.
    QCOMPARE(f.Mark("field-7")->width(), int(std::lround(std::max(17 * px, 46.0))));
    // The height argument is not read.
    const QRect before = badge->geometry();
    f.screen->Stage().SizeClassicBadges(1080, 0);
    QCOMPARE(badge->geometry(), before);
    f.screen->Stage().SizeClassicBadges(1080, 99999);
    QCOMPARE(badge->geometry(), before);
    // At a width that makes the art small the mark keeps its least size, the badge shrinks.
    f.screen->Stage().SizeClassicBadges(120, 1920);
    // The scale goes by the width alone: at 120 instead of 1080 an art pixel is a ninth as large.
    const double small = px * 120 / 1080;
    QVERIFY(17 * small < 46);
    QCOMPARE(badge->width(), int(std::lround(56 * small)));
    // The mark keeps its shape of 17 to 12 at the least size too: 46 * 12 / 17 = 32.47, rounded to
    // 32.
    QCOMPARE(f.Mark("field-7")->size(), QSize(46, int(std::lround(46.0 * 12 / 17))));
    QCOMPARE(int(std::lround(46.0 * 12 / 17)), 32);
    // The badge keeps its middle on its pin while it is sized.
    const QPointF pin = StageController::Pinned(badge);
    // The centre of a QRect is a whole pixel, so half a pixel is added to get the real middle. The
    // badge was just made much smaller, and its middle must still be on the pin.
    QVERIFY(std::abs(badge->geometry().center().x() + 0.5 - pin.x()) <= 1);
    QVERIFY(std::abs(badge->geometry().center().y() + 0.5 - pin.y()) <= 1);
}

namespace {

// A list of one pair (a braced list of one array would copy it instead).
QJsonArray OnePair(double a, double b)
{
    QJsonArray list;
    list.append(QJsonArray { a, b });
    return list;
}

// A centre of three sites; only the first lists its hit area.
std::unique_ptr<CentreStage> SmallCentre()
{
    // The sites stand at x = -4, 0 and 4 and are named 19 to 21. Each path under slots must match
    // the name of its node, because that is how a site is found in the scene.
    QJsonArray sites, paths;
    for (int i = 0; i < 3; ++i) {
        sites.append(QJsonObject {
            { "name", QString::number(19 + i) }, { "position", QJsonArray { -4.0 + 4 * i, 0, 0 } } });
        paths.append(QStringLiteral("slots/%1").arg(19 + i));
    }
    QJsonObject root { { "name", "centre" },
        { "children", QJsonArray { QJsonObject { { "name", "slots" }, { "children", sites } } } } };
    // The hit lists hold one pair for three sites, so the first site has its own hit area and the
    // other two must fall back to the default.
    QJsonObject values { { "slots", paths }, { "levelMark", "Classic/centre/level-mark" },
        { "paintedView", QJsonArray { 12, 12 } }, { "classicPixel", 0.05 },
        { "classicHitSize", OnePair(80, 40) }, { "classicHitFromLevel", OnePair(10, -20) } };
    return std::make_unique<CentreStage>(SceneData::FromJson({ { "root", root }, { "values", values } }));
}

} // namespace

void VillageBadgesTest::slotSizingAndDefaultHitSize()
{
    Fix f({ .stages = true, .centre = SmallCentre, .village = BareVillage() });
    f.Open();
    f.screen->Stage().ShowCentre(true);
    const Vec3 p = f.centre->SlotTop(0);
    const double px
        = std::abs(f.centre->View().Project(p + Vec3 { 0.05, 0, 0 }).x - f.centre->View().Project(p).x)
        * 1080;
    QAbstractButton *first = f.B("slot-19");
    QAbstractButton *second = f.B("slot-20");
    QCOMPARE(first->size(), QSize(int(std::lround(80 * px)), int(std::lround(40 * px))));
    // Without a listed size the hit area is 64 art pixels square, unlike the 56 used for fields.
    QCOMPARE(second->size(), QSize(int(std::lround(64 * px)), int(std::lround(64 * px))));
    // The mark is 17 art pixels square, offset from the hit area's middle to the slot's point.
    QWidget *mark = Element::Q(first, QStringLiteral("classic-level"));
    QCOMPARE(mark->size(), QSize(int(std::lround(17 * px)), int(std::lround(17 * px))));
    // In art pixels: the middle of the 80 by 40 area is (40, 20). Taking off the offset (10, -20)
    // gives the slot's point at (30, 40), and half the mark's 17 gives the corner at (21.5, 31.5).
    QCOMPARE(mark->pos(),
        QPoint(
            int(std::lround(px * 40 - px * 10 - 8.5 * px)), int(std::lround(px * 20 + px * 20 - 8.5 * px))));
    auto *number = Element::Q<QLabel>(mark, QStringLiteral("classic-level-number"));
    // The number is 10 art pixels high but never under 8 real ones.
    QCOMPARE(number->property("kv-font-px").toInt(), int(std::lround(std::max(10 * px, 8.0))));
    // The slots the read lists beyond this stage have no badge.
    QVERIFY(!f.W(QStringLiteral("slot-22")));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Compares the screen's camera with a second stage that is framed by hand. The bars have round
// sizes here, so that the free rectangle can be checked on paper.
void VillageBadgesTest::placementFramesTheFreeRectangle()
{
    Fix f({ .size = QSize(500, 1000), .stages = true, .plainLayout = true, .village = BareVillage() });
    f.Open();
    // With 1000 pixels of height, the top bar ends at 200 and the navigation starts at 880. The
    // rectangle used below counts upward from the bottom: its upper edge is 0.06 + 0.74 = 0.80,
    // the end of the top bar, and its lower edge is half of the 0.12 that the navigation takes.
    QCOMPARE(f.W("village-top")->geometry().bottom() + 1, 200);
    QCOMPARE(f.W("nav")->y(), 880);
    f.fields->Nearer(1.7);
    f.fields->LookAt({ 1, 0, -2 });
    f.screen->Stage().PlaceStage();
    // A fresh stage with the same zoom and look. Given the same rectangle it must arrive at the
    // same camera, which proves the order of set, then frame.
    auto expected = VillageStage::Load();
    expected->Nearer(1.7);
    expected->LookAt({ 1, 0, -2 });
    // The rectangle between the top bar and the navigation, narrowed to clear the stage tools.
    expected->Frame(0.5, f.screen->Stage().ClearOfOrbs(500, 1000, ViewRect { 0, 0.06, 1, 0.74 }, *f.fields));
    // ClearOfOrbs is asked on the live screen, so this shows that its result is used, not that it
    // is right. Whether the sites really stay clear is tested in sitesClearOfOrbs.
    QVERIFY(std::abs(f.fields->View().size - expected->View().size) < 1e-9);
    QVERIFY((f.fields->View().position - expected->View().position).Length() < 1e-9);
    for (int i = 0; i < 18; ++i) {
        QAbstractButton *badge = f.B(QStringLiteral("field-%1").arg(i + 1));
        const Vec3 v = f.fields->View().Project(f.fields->SlotTop(i));
        const QPointF pin = StageController::Pinned(badge);
        QVERIFY(std::abs(pin.x() - 500 * v.x) < 1e-6);
        // Projected y runs upward from 0 to 1 and screen pixels run downward, hence 1 - v.y.
        QVERIFY(std::abs(pin.y() - 1000 * (1 - v.y)) < 1e-6);
    }
    // The centre's badges stand on their tap-area points.
    f.screen->Stage().ShowCentre(true);
    // In the centre the pin is the middle of the tap area, not the top of the slot as for the
    // fields. The level mark is then offset from there.
    for (int i = 0; i < 22; ++i) {
        const Vec3 v = f.centre->View().Project(f.centre->ClassicHitPoint(i));
        const QPointF pin = StageController::Pinned(f.B(QStringLiteral("slot-%1").arg(19 + i)));
        QVERIFY(std::abs(pin.x() - 500 * v.x) < 1e-6);
        QVERIFY(std::abs(pin.y() - 1000 * (1 - v.y)) < 1e-6);
    }
    // No bars: nothing moves.
    Edges none;
    // The navigation is given no height, as if it had not been laid out.
    none.left = none.right = none.bottom = Length::Win(0);
    none.height = Length::Win(0);
    Placement::Set(f.W("nav"), none);
    f.centre->Nearer(2);
    const OrthoCamera before = f.centre->View();
    f.screen->Stage().PlaceStage();
    // The zoom has just changed, so a placement would have produced another view. An equal view
    // means that PlaceStage left the camera alone instead of framing it with useless measures.
    QVERIFY(f.centre->View() == before);
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// A badge is seen only if its stage is on show and its record says so. The stage half can change
// without a read, and the record half without a change of stage.
void VillageBadgesTest::badgesStayOnTheirStageOnly()
{
    Fix f(OnStages());
    f.Open();
    QVERIFY(f.fields->Active());
    QVERIFY(!f.centre->Active());
    QVERIFY(!f.B("field-2")->isHidden());
    QVERIFY(f.B("slot-19")->isHidden());
    f.screen->Stage().ShowCentre(true);
    QVERIFY(!f.fields->Active());
    QVERIFY(f.centre->Active());
    QVERIFY(f.B("field-2")->isHidden());
    QVERIFY(!f.B("slot-19")->isHidden());
    // A read meanwhile does not bring the other stage's badges back.
    f.Reread();
    QVERIFY(f.B("field-2")->isHidden());
    QVERIFY(!f.B("slot-19")->isHidden());
    f.screen->Stage().ShowCentre(false);
    QVERIFY(!f.B("field-2")->isHidden());
    QVERIFY(f.B("slot-19")->isHidden());
}

void VillageBadgesTest::buildBubblesComeAndGo()
{
    Fix f(OnStages());
    // Three builds for three cases: field 5 has a building, slot 34 is an empty site going to
    // level 1, and slot 38 is taken out of the centre's list below.
    QJsonArray builds { Build(5, 540), Build(34, 300, QStringLiteral("الورشة"), 1), Build(38, 100) };
    f.village[QStringLiteral("builds")] = builds;
    QJsonArray sites;
    for (const QJsonValue &site : f.village[QStringLiteral("centre")].toArray())
        if (site.toObject()[QStringLiteral("slot")].toInt() != 38)
            sites.append(site);
    f.village[QStringLiteral("centre")] = sites;
    f.Open();
    f.Settle(200);
    QWidget *field = f.W("bubble-field-5");
    QVERIFY(field);
    QVERIFY(!field->isHidden());
    QCOMPARE(field->toolTip(), QStringLiteral("حفرة طين ← 3"));
    auto *text = Element::Q<QLabel>(field, QStringLiteral("text"));
    QCOMPARE(text->text(), UiKit::Duration(540));
    // The bubble has a fixed icon and a label that counts down; the name and the level being built
    // are only in the tooltip.
    QCOMPARE(qobject_cast<Image *>(Element::Q(field, QStringLiteral("icon")))->Source(),
        QStringLiteral("Kavrolin/Icons/builds"));
    QVERIFY(f.fields->WorkingEffect(4));
    QVERIFY(!f.fields->WorkingEffect(3));
    // Fields without a build have a bubble as well, which stays hidden until a build needs it.
    QVERIFY(f.W("bubble-field-4")->isHidden());
    // The bottom middle of the bubble stands on the field's crown.
    const Vec3 v = f.fields->View().Project(f.fields->SlotCrown(4));
    // Measured against the crown, which is a different point from the top that the badge is pinned
    // to. The bottom edge gets + 1 because QRect's bottom is the last row inside.
    QVERIFY(std::abs(field->geometry().center().x() + 0.5 - 1080 * v.x) <= 1);
    QVERIFY(std::abs(field->geometry().bottom() + 1 - 1920 * (1 - v.y)) <= 1);
    // The empty site: a bubble (seen in the centre), no working effect.
    QCOMPARE(f.W("bubble-34")->property("kv-stage-display").toBool(), true);
    // Slot 34 is index 15 on the stage. An empty site has no building to work on, so it gets the
    // countdown without the effect.
    QVERIFY(!f.centre->WorkingEffect(34 - 19));
    // A build of a slot the read's centre does not list shows nothing.
    QCOMPARE(f.W("bubble-38")->property("kv-stage-display").toBool(), false);
    QVERIFY(!f.centre->WorkingEffect(38 - 19));
    f.time.Advance(3000);
    f.Settle(100);
    // Three seconds after 540 the label must read 537. The same label is read as before, so it is
    // updated in place and not replaced.
    QCOMPARE(text->text(), UiKit::Duration(537));

    // The build ends: the next read no longer lists it.
    f.village[QStringLiteral("builds")] = QJsonArray();
    f.Reread();
    // The bubble is only hidden when the build is gone, so the pointer taken earlier is still good
    // here.
    QVERIFY(field->isHidden());
    QVERIFY(!f.fields->WorkingEffect(4));
    QCOMPARE(f.W("bubble-34")->property("kv-stage-display").toBool(), false);
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Two movements come in, and the raid arrives first. Showing 900 and not 60 proves that raids are
// skipped and that the bubble doesn't simply take the soonest arrival.
void VillageBadgesTest::gateBubbleForAnAttackOnly()
{
    Fix f(OnStages());
    f.village[QStringLiteral("movements")] = QJsonArray {
        QJsonObject { { "direction", "in" }, { "kind", "raid" }, { "count", 1 }, { "firstArrivesIn", 60 } },
        QJsonObject { { "direction", "in" }, { "kind", "attack" }, { "count", 2 }, { "firstArrivesIn", 900 } }
    };
    f.Open();
    f.screen->Stage().ShowCentre(true);
    f.Settle(200);
    QWidget *gate = f.W("bubble-gate");
    QVERIFY(!gate->isHidden());
    // The bubble lies over the wall, and presses have to go through it to what is underneath.
    QVERIFY(gate->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(Element::Q<QLabel>(gate, QStringLiteral("text"))->text(), UiKit::Duration(900));
    QCOMPARE(qobject_cast<Image *>(Element::Q(gate, QStringLiteral("icon")))->Source(),
        QStringLiteral("Kavrolin/Icons/swords"));
    // Over the wall, 1.2 above its crown.
    const Vec3 v = f.centre->View().Project(f.centre->SlotCrown(21) + Vec3 { 0, 1.2, 0 });
    QVERIFY(std::abs(gate->geometry().center().x() + 0.5 - 1080 * v.x) <= 1);
    // Only the raid left: no gate bubble.
    f.village[QStringLiteral("movements")] = QJsonArray { QJsonObject {
        { "direction", "in" }, { "kind", "raid" }, { "count", 1 }, { "firstArrivesIn", 60 } } };
    f.Reread();
    QVERIFY(gate->isHidden());
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// All three kinds of bubble have data from the start, so what is seen depends only on the mode:
// the field's on the fields, the slot's and the gate's in the centre, and none on the map.
void VillageBadgesTest::bubblesPerMode()
{
    Fix f(OnStages());
    f.village[QStringLiteral("builds")]
        = QJsonArray { Build(5, 540), Build(19, 600, QStringLiteral("المبنى الرئيسي"), 6) };
    f.village[QStringLiteral("movements")] = QJsonArray { QJsonObject {
        { "direction", "in" }, { "kind", "attack" }, { "count", 2 }, { "firstArrivesIn", 900 } } };
    f.Open();
    f.Settle(200);
    QVERIFY(f.Seen("bubble-field-5"));
    QVERIFY(!f.Seen("bubble-19"));
    QVERIFY(!f.Seen("bubble-gate"));
    f.screen->Stage().ShowCentre(true);
    QVERIFY(!f.Seen("bubble-field-5"));
    QVERIFY(f.Seen("bubble-19"));
    QVERIFY(f.Seen("bubble-gate"));
    QVERIFY(f.centre->WorkingEffect(0));
    f.screen->Map().ShowMapLayer(true);
    // A placement positions bubbles, so it is run on the map as well to make sure that it doesn't
    // show any.
    f.screen->Stage().PlaceStage();
    QVERIFY(!f.Seen("bubble-field-5"));
    QVERIFY(!f.Seen("bubble-19"));
    QVERIFY(!f.Seen("bubble-gate"));
    f.screen->Stage().ShowCentre(false);
    QVERIFY(f.Seen("bubble-field-5"));
    QVERIFY(!f.Seen("bubble-19"));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// The last row runs without stages, where a bubble has nothing to stand on.
void VillageBadgesTest::bubblesFitTheirText_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("stages");
    QTest::addRow("1080x1920") << Screenshot::Phone << true;
    QTest::addRow("540x960") << Screenshot::HalfPhone << true;
    QTest::addRow("1280x800") << Screenshot::Landscape << true;
    QTest::addRow("no stages") << Screenshot::Phone << false;
}

void VillageBadgesTest::bubblesFitTheirText()
{
    // A bubble is as large as its icon and countdown with its padding and border, wherever it
    // stands; with no stage under it, it is not seen at all.
    QFETCH(QSize, size);
    QFETCH(bool, stages);
    VillageScreenOptions options = OnStages(size);
    options.stages = stages;
    Fix f(options);
    // 3725 seconds is over an hour, which gives a longer countdown than the other tests use and so
    // a harder case for the width.
    f.village[QStringLiteral("builds")] = QJsonArray { Build(19, 3725, QStringLiteral("المبنى الرئيسي"), 6) };
    f.village[QStringLiteral("movements")] = QJsonArray { QJsonObject {
        { "direction", "in" }, { "kind", "attack" }, { "count", 2 }, { "firstArrivesIn", 1840 } } };
    f.Open();
    f.screen->Stage().ShowCentre(true);
    f.Settle(3000);
    // Without stages there are no site bubbles, only the gate's.
    const QStringList names
        = stages ? QStringList { "bubble-gate", "bubble-19" } : QStringList { "bubble-gate" };
    for (const QString &name : names) {
        QWidget *bubble = f.W(name);
        QVERIFY2(bubble, qPrintable(name));
        if (!stages) {
            // The gate's bubble exists without stages too, so it is tested for not being seen and
            // the size checks are skipped.
            QVERIFY2(!bubble->isVisibleTo(&f.root), qPrintable(name));
            continue;
        }
        QVERIFY2(bubble->isVisibleTo(&f.root), qPrintable(name));
        auto *text = Element::Q<QLabel>(bubble, QStringLiteral("text"));
        QVERIFY(text && !text->text().isEmpty());
        const QSize words = text->sizeHint();
        // icon 20, the text's margin 4, padding 6 and 8 across, 3 and 3 down, border 2 each side
        const int across = Scale::Px(20 + 4 + 6 + 8 + 4);
        const int down = Scale::Px(3 + 3 + 4);
        // Under the width of the words the countdown would be cut; over the upper limit the bubble
        // would have kept a size that its content doesn't need. The last 4 pixels are for
        // rounding.
        QVERIFY2(bubble->width() >= words.width() && bubble->width() <= words.width() + across + 4,
            qPrintable(QStringLiteral("%1: %2 for %3").arg(name).arg(bubble->width()).arg(words.width())));
        // The content is as high as the taller of the text and the icon, since the two stand side
        // by side.
        QVERIFY2(bubble->height() <= std::max(words.height(), Scale::Px(20)) + down + 4,
            qPrintable(QStringLiteral("%1: %2 for %3").arg(name).arg(bubble->height()).arg(words.height())));
        QVERIFY2(f.root.rect().contains(QRect(bubble->mapTo(&f.root, QPoint()), bubble->size())),
            qPrintable(name));
    }
    if (stages)
        QVERIFY(!Screenshot::Save(&f.root, QStringLiteral("village-bubbles"), size).isNull());
}

// A plate needs two things: a flag, which ShowKind raises when there is a name to show, and a zoom
// of at least 1.3, which is tested at each placement.
void VillageBadgesTest::platesFromZoom()
{
    Fix f(OnStages());
    f.Open();
    // The classic look keeps every plate down; a kind shown without it lifts its plate's flag.
    QAbstractButton *badge = f.B("field-3");
    FieldState state;
    state.ItemId = 1;
    state.Name = QStringLiteral("حطّاب");
    StageController::ShowKind(badge, state);
    auto *plate = Element::Q<QLabel>(badge, QStringLiteral("badge-plate"));
    QCOMPARE(plate->text(), QStringLiteral("حطّاب"));
    QCOMPARE(plate->textFormat(), Qt::PlainText);
    // 1.29 and 1.3 stand on either side of the limit, and the limit itself already shows the
    // plate.
    f.fields->Nearer(1.29);
    f.screen->Stage().PlaceStage();
    QVERIFY(plate->isHidden());
    f.fields->Nearer(1.3);
    f.screen->Stage().PlaceStage();
    QVERIFY(!plate->isHidden());
    // The same zoom applies to field 4, but its flag was never raised, so the zoom alone doesn't
    // show a plate.
    QVERIFY(Element::Q(f.B("field-4"), QStringLiteral("badge-plate"))->isHidden());
    // An empty site's kind: no plate text and the flag down.
    FieldState site;
    // A state left at its defaults stands for an empty site. The zoom is still 1.3 here, so it is
    // the lowered flag that hides the plate.
    StageController::ShowKind(badge, site);
    QCOMPARE(plate->text(), QString());
    f.screen->Stage().PlaceStage();
    QVERIFY(plate->isHidden());
}

// The limit is 1.25 times the resting zoom: 1.55 * 1.25 = 1.9375 on a tall screen and 1.25 on a
// plain one. At the limit itself the stage no longer counts as far.
void VillageBadgesTest::farClass_data()
{
    QTest::addColumn<bool>("tall");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("far");
    QTest::newRow("tall below") << true << 1.93 << true;
    QTest::newRow("tall at") << true << 1.9375 << false;
    QTest::newRow("plain below") << false << 1.24 << true;
    QTest::newRow("plain at") << false << 1.25 << false;
}

void VillageBadgesTest::farClass()
{
    QFETCH(bool, tall);
    QFETCH(double, zoom);
    QFETCH(bool, far);
    Fix f(OnStages());
    f.Open();
    if (tall)
        Classes::Add(&f.root, QStringLiteral("tall"));
    // Checked first, because the limits in the rows are only right for these two resting zooms.
    QCOMPARE(f.screen->Stage().HomeNear(), tall ? 1.55 : 1.0);
    f.fields->Nearer(zoom);
    f.screen->Stage().PlaceStage();
    QCOMPARE(Classes::Has(f.W("stage-layer"), QStringLiteral("far")), far);
}

// The button for the centre is pinned to a point on the fields like a badge, so it has to be out
// of the layer's layout. It goes away while the centre itself is on show.
void VillageBadgesTest::centreButtonFollowsTheFields()
{
    Fix f({ .size = QSize(500, 1000), .stages = true, .plainLayout = true, .village = BareVillage() });
    f.Open();
    QWidget *button = f.W("village-centre");
    const Vec3 v = f.fields->View().Project(f.fields->CentreTop());
    const QPointF pin = StageController::Pinned(button);
    QVERIFY(std::abs(pin.x() - 500 * v.x) < 1e-6);
    QVERIFY(std::abs(pin.y() - 1000 * (1 - v.y)) < 1e-6);
    QVERIFY(!button->isHidden());
    // The layer's layout no longer moves it.
    f.W("stage-layer")->layout()->activate();
    // The layout was made to run just before this. If it still managed the button, it would have
    // moved it off its pin.
    QVERIFY(std::abs(button->geometry().center().x() + 0.5 - pin.x()) <= 1);
    f.screen->Stage().ShowCentre(true);
    QVERIFY(button->isHidden());
    f.screen->Stage().ShowCentre(false);
    QVERIFY(!button->isHidden());
}

// The screen object lives on after its widgets are gone, and timers, reads and calls can still
// reach it. Each of them must cope with finding no view.
void VillageBadgesTest::theViewReplacedWhileTheStageRuns()
{
    Fix f(OnStages());
    f.Open();
    QPointer<QAbstractButton> badge = f.B("field-1");
    QPointer<QWidget> bubble = f.W("bubble-field-1");
    // The login view replaces the village view; its badges go with it.
    Element::Clear(&f.root);
    // Makes the put-off deletions happen now, so that the guarded pointers can show that the
    // badges and bubbles really went with the view.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!badge);
    QVERIFY(!bubble);
    // From here to the end each call has lost the widgets it would work on: placing, sizing,
    // plates, changing the stage, a read and both tap menus. None may fail or build anything that
    // depends on the old view.
    f.screen->Stage().PlaceStage();
    f.screen->Stage().SizeClassicBadges(1080, 1920);
    f.screen->Stage().ShowPlates(true);
    f.screen->Stage().ShowCentre(true);
    f.Reread();
    f.Settle(500);
    f.screen->Sheets().ShowField(0);
    f.screen->Sheets().ShowSlot(19);
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Two stages on three screen shapes give six rows. The narrow and the wide shapes leave very
// different room between the bars and the side buttons.
void VillageBadgesTest::sitesClearOfOrbs_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("centre");
    for (const bool centre : { true, false }) {
        const char *stage = centre ? "centre" : "fields";
        QTest::addRow("%s 1080x1920", stage) << Screenshot::Phone << centre;
        QTest::addRow("%s 540x960", stage) << Screenshot::HalfPhone << centre;
        QTest::addRow("%s 1280x800", stage) << Screenshot::Landscape << centre;
    }
}

void VillageBadgesTest::sitesClearOfOrbs()
{
    // At the resting zoom every site of the centre, with its level mark, and every field's
    // picture stands on the screen clear of the side orbs, the stage tools and the navigation.
    QFETCH(QSize, size);
    QFETCH(bool, centre);
    Fix f(OnStages(size));
    f.Open();
    f.screen->Stage().ShowCentre(centre);
    // The first entry into the centre starts nearer and eases out, so the long wait lets it come
    // to rest.
    f.Settle(3000);
    PaintedStage *stage = centre ? static_cast<PaintedStage *>(f.centre.get()) : f.fields.get();
    // The free space is only promised at the resting zoom, so the test first makes sure that the
    // camera has reached it.
    QVERIFY(std::abs(stage->Near() - f.screen->Stage().HomeNear()) < 0.01);
    const auto in = [&f](QWidget *w) { return QRect(w->mapTo(&f.root, QPoint()), w->size()); };
    QList<QWidget *> covers = Element::QAllClass(f.W("village"), "orb");
    covers.append(f.W("stage-tools"));
    covers.append(f.W("nav"));
    QStringList seen;
    for (QWidget *c : covers)
        if (c && c->isVisibleTo(&f.root))
            seen << c->objectName();
    // Guards the test itself: if the side buttons were missing or hidden, there would be nothing
    // to overlap and every site would pass.
    QVERIFY2(seen.contains("nav-alliance") && seen.contains("stage-tools"), qPrintable(seen.join(' ')));
    QStringList under;
    // Problems are collected and not reported at once, so that one failed run names every site in
    // the way and what it is under.
    const auto clear = [&](const QRect &part, const QString &name) {
        if (!f.root.rect().contains(part))
            under << name + " off the screen";
        for (QWidget *c : covers)
            if (c && c->isVisibleTo(&f.root) && part.intersects(in(c)))
                under << name + " under " + c->objectName();
    };
    int sites = 0;
    if (!centre) {
        // Each field's picture: the quad it lies on, as the camera shows it.
        const auto at = [&](const Vec3 &p) {
            const Vec3 v = stage->View().Project(p);
            // The view gives fractions with y upward, which are turned into root pixels with y
            // downward so that they can be compared with widgets.
            return QPointF(size.width() * v.x, size.height() * (1 - v.y));
        };
        for (int i = 0; i < stage->SlotCount(); ++i)
            for (const Renderer *r : stage->Slot(i)->Renderers(false))
                if (r->Node() && r->Node()->name == QLatin1String("Picture")) {
                    // The picture lies flat on the floor, so its half extents are taken along x
                    // and z and its height is left alone.
                    const Vec3 c = r->Node()->WorldPosition(), half = r->Node()->LossyScale() * 0.5;
                    // The two corners are opposite ones in the world, and the flip of y can put
                    // the first below the second. Normalizing turns such a rectangle the right way
                    // round, since one with a negative height would not intersect properly.
                    const QRectF quad
                        = QRectF(at(c - Vec3 { half.x, 0, half.y }), at(c + Vec3 { half.x, 0, half.y }))
                              .normalized();
                    ++sites;
                    // toAlignedRect grows the quad outward to whole pixels. Taking one pixel off
                    // each side undoes that, so that edges which only touch don't count as
                    // covered.
                    clear(quad.toAlignedRect().adjusted(1, 1, -1, -1), QStringLiteral("field-%1").arg(i + 1));
                }
        QVERIFY2(under.isEmpty(), qPrintable(under.join(", ")));
        // Each of the 18 fields must have given a picture. Without the count, a renamed node would
        // leave the loop with nothing to test and the check would pass.
        QCOMPARE(sites, 18);
        return;
    }
    for (int slot = 19; slot <= 40; ++slot) {
        QAbstractButton *badge = f.B(QStringLiteral("slot-%1").arg(slot));
        if (!badge || !badge->isVisibleTo(&f.root))
            continue;
        ++sites;
        // The mark is offset from the tap area and can reach outside it, so the two are tested
        // separately.
        QList<QRect> parts { in(badge) };
        if (QWidget *mark = f.Mark(badge->objectName()); mark && mark->isVisibleTo(&f.root))
            parts << in(mark);
        for (const QRect &part : parts)
            clear(part, badge->objectName());
    }
    QVERIFY2(under.isEmpty(), qPrintable(under.join(", ")));
    // Slots 19 to 40 make 22. Badges that can't be seen are skipped above, and this count keeps a
    // hidden one from going unnoticed.
    QCOMPARE(sites, 22);
}

// Makes pictures to look at, with builds, queued slots and an attack all in one village. The test
// itself only checks that each picture was made and that no error escaped.
void VillageBadgesTest::stageScreenshots()
{
    for (const QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape }) {
        Fix f(OnStages(size));
        f.village[QStringLiteral("builds")]
            = QJsonArray { Build(5, 540), Build(22, 1800, QStringLiteral("الثكنة"), 4), Build(34, 300) };
        SetSlot(f.village, "centre", 22, { { "queued", 1 } });
        SetSlot(f.village, "centre", 34, { { "queued", 1 }, { "itemId", 0 } });
        // Levels 10 and 12 put marks with two digits in the picture as well.
        SetSlot(f.village, "fields", 17, { { "level", 10 } });
        SetSlot(f.village, "fields", 18, { { "level", 12 } });
        f.village[QStringLiteral("movements")] = QJsonArray { QJsonObject {
            { "direction", "in" }, { "kind", "attack" }, { "count", 2 }, { "firstArrivesIn", 900 } } };
        f.Open();
        f.Settle(200);
        QVERIFY(!Screenshot::Save(&f.root, QStringLiteral("village-fields"), size).isNull());
        f.screen->Stage().ShowCentre(true);
        f.Settle(3000); // the first entry eases out to the resting zoom
        QVERIFY(!Screenshot::Save(&f.root, QStringLiteral("village-centre"), size).isNull());
        // Near enough for the buildings' name plates.
        f.screen->Stage().StageNearer(1.35);
        f.Settle(3000);
        QVERIFY(!Screenshot::Save(&f.root, QStringLiteral("village-centre-near"), size).isNull());
        QCOMPARE(f.runs.Escaped(), QStringList());
    }
}

QTEST_MAIN(VillageBadgesTest)
#include "tst_village_badges.moc"
