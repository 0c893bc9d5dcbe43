// The stage camera on the real village screen: drag, glide, pinch, wheel, the tools, the first
// entry into the centre, focusing a slot; the tap menu, its ring and its four actions; races.
#include "VillageScreenRig.h"

#include "platform/GameAudio.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"

#include <QApplication>
#include <QWheelEvent>

namespace {

// The floor point under a root pixel.
Vec3 FloorAt(VillageScreen &s, QPointF at)
{
    // Floor writes its answer into p, and the point depends on the stage shown and its camera at
    // the moment of the call. So a grip is read before the finger moves, and the same helper
    // called after the move reads through the shifted camera.
    Vec3 p;
    s.Stage().StageShown()->Floor(s.Stage().StageRay(at), p);
    return p;
}

double Px(const VillageScreenRig &f)
{
    // World units of one root pixel on the shown stage.
    return 2 * f.screen->Stage().StageShown()->View().size / f.root.height();
}

} // namespace

// Qt Test runs each private slot as a test, and one whose name ends in _data supplies the rows for
// its namesake. Each test builds its own rig, so zoom, menus and replies don't carry over from one
// to the next.
class StageCameraTest : public QObject {
    Q_OBJECT

private slots:
    void aPressBecomesADragAt14Pixels();
    void theFloorPointStaysUnderTheFinger();
    void aFlickGlidesAndAHeldDragDoesNot();
    void pinchAndRegrip();
    void wheelAndZoomGoal();
    void homeTool();
    void soundTool();
    void theMapLayerCoversTheVillageStages();
    void firstCentreEntry();
    void tappingAFieldFocusesIt();
    void theScreenSeesAndClosesTheStageMenu();
    void ringPositions();
    void finishOffer_data();
    void finishOffer();
    void upgradeAndFinishOrders();
    void enterOpensThePanelOrTheCard();
    void racesWhileARingButtonWaits();
    void ringClearsItself_data();
    void ringClearsItself();
    void tapMenuScreenshot();
};

// Pins both sides of the limit from the same starting point: 540 to 553 is 13 pixels and stays a
// press, 540 to 554 is 14 and is a drag.
void StageCameraTest::aPressBecomesADragAt14Pixels()
{
    VillageScreenRig f(OnStages());
    f.Open();
    f.fields->Nearer(2);
    // Nearer only sets the stage's zoom. PlaceStage frames the camera with it, so it has to come
    // before touches that are measured through the view.
    f.screen->Stage().PlaceStage();
    const Vec3 look = f.fields->Look();
    f.screen->Stage().StageDown(1, { 540, 1000 });
    f.screen->Stage().StageMoveTo(1, { 553, 1000 });
    f.screen->Stage().StageLetGo(1);
    // The comparison is exact: a press that stays short of the limit may not move the look even
    // slightly, and its release may not leave a glide behind.
    QCOMPARE(f.fields->Look(), look);
    QCOMPARE(f.screen->Stage().Glide(), (Vec3 {}));
    f.screen->Stage().StageDown(1, { 540, 1000 });
    f.screen->Stage().StageMoveTo(1, { 554, 1000 });
    // Checked before the release, because the move that reaches the limit must itself shift the
    // stage.
    QVERIFY(!(f.fields->Look() == look));
    f.screen->Stage().StageLetGo(1);
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// The grip is the floor point under the first press, not under the place where the 14 pixels were
// passed. The first move here is already about 36 pixels long, and the floor under the finger must
// still be the point from the press.
void StageCameraTest::theFloorPointStaysUnderTheFinger()
{
    VillageScreenRig f(OnStages());
    f.Open();
    f.fields->Nearer(2.4);
    f.screen->Stage().PlaceStage();
    const QPointF from(500, 900);
    const Vec3 grip = FloorAt(*f.screen, from);
    f.screen->Stage().StageDown(1, from);
    // The path goes down and right, then back to the left of its start. Each position is compared
    // with the one original grip, so small errors that add up from move to move would show at the
    // later points.
    for (const QPointF to : { QPointF(520, 930), QPointF(600, 1010), QPointF(470, 1100) }) {
        f.time.Advance(16);
        f.screen->Stage().StageMoveTo(1, to);
        QVERIFY((FloorAt(*f.screen, to) - grip).Length() < Px(f));
    }
    f.screen->Stage().StageLetGo(1);
}

// The first half lets go while the finger is moving, the second after a pause. What differs is the
// time between the last move and the release.
void StageCameraTest::aFlickGlidesAndAHeldDragDoesNot()
{
    VillageScreenRig f(OnStages());
    f.Open();
    f.fields->Nearer(2.6);
    f.screen->Stage().PlaceStage();
    f.screen->Stage().StageDown(1, { 300, 900 });
    for (int i = 1; i <= 4; ++i) {
        // The clock is moved by hand because speed is distance over time: 60 pixels each 10 ms is
        // 6000 pixels a second, kept up for four moves.
        f.time.Advance(10);
        f.screen->Stage().StageMoveTo(1, { 300.0 + 60 * i, 900 });
    }
    f.screen->Stage().StageLetGo(1);
    const Vec3 glide = f.screen->Stage().Glide();
    QVERIFY(glide.Length() > 1);
    // A glide is held to a length of 40. The tiny allowance is for rounding when a faster vector
    // is scaled down to exactly that length.
    QVERIFY(glide.Length() <= 40 + 1e-9);
    // It decays by e^(-4.5 t) on the camera step.
    f.Settle(160);
    const double left = f.screen->Stage().Glide().Length();
    QVERIFY(left < glide.Length());
    // After 0.16 s the factor is e^(-0.72), about 0.487, so a glide of 40 should have about 19.5
    // left. The tolerance is 15 % of the starting speed, here 6 either way, which leaves room for
    // a camera that moves in steps.
    QVERIFY(std::abs(left - glide.Length() * std::exp(-4.5 * 0.16)) < glide.Length() * 0.15);

    // Held still for 0.08 s before the release: no glide.
    f.fields->Home();
    f.fields->Nearer(2.6);
    // The first glide still had roughly half its speed a moment ago, so the zero at the end also
    // shows that nothing of it survives a new press and release.
    f.screen->Stage().StageDown(1, { 300, 900 });
    f.time.Advance(10);
    f.screen->Stage().StageMoveTo(1, { 400, 900 });
    // The pause is exactly 0.08 s, so the limit itself already counts as holding still.
    f.time.Advance(80);
    f.screen->Stage().StageLetGo(1);
    QCOMPARE(f.screen->Stage().Glide(), (Vec3 {}));
}

// Follows one gesture through its three states: a drag with one finger, a pinch with two, then a
// drag again with the finger that stayed down. Zoom begins at 1.0, so the ratio of the spreads is
// the zoom itself.
void StageCameraTest::pinchAndRegrip()
{
    VillageScreenRig f(OnStages());
    f.Open();
    f.screen->Stage().PlaceStage();
    f.screen->Stage().StageDown(1, { 400, 900 });
    f.screen->Stage().StageMoveTo(1, { 430, 900 }); // a drag
    f.screen->Stage().StageDown(2, { 600, 900 }); // now a pinch
    // The spread is taken from where the first finger is now, 600 - 430 = 170. Measured from its
    // press at 400 it would be 200, and the zoom would jump as soon as the second finger moved.
    QCOMPARE(f.screen->Stage().StageSpread(), 170.0);
    f.screen->Stage().StageMoveTo(2, { 770, 900 });
    // The second finger at 770 makes the spread 340, and 340 / 170 doubles the zoom of 1.0.
    QVERIFY(std::abs(f.fields->Near() - 2.0) < 1e-9);
    // A pinch sets the zoom directly and moves the goal along with it. If the goal stayed behind,
    // the easing would pull the stage back to the old zoom.
    QCOMPARE(f.screen->Stage().NearGoal(), f.fields->Near());
    f.screen->Stage().StageMoveTo(2, { 1500, 900 });
    // A spread of 1070 asks for about 6.3 times the zoom, which is cut to the upper limit of 2.6.
    QCOMPARE(f.fields->Near(), 2.6);
    // One finger lifts: the other grips again where it is; no jump.
    f.screen->Stage().StageLetGo(2);
    const Vec3 look = f.fields->Look();
    const Vec3 grip = FloorAt(*f.screen, { 430, 900 });
    f.screen->Stage().StageMoveTo(1, { 440, 900 });
    // After the pinch the remaining finger has to pass the drag limit again. Going from 430 to 440
    // is only 10 pixels, so the look stays exactly the same.
    QCOMPARE(f.fields->Look(), look);
    f.screen->Stage().StageMoveTo(1, { 470, 930 });
    // Now the finger is 40 across and 30 down from where it gripped again, 50 pixels in all. The
    // point held is the one under (430, 900), not the one under the short move to 440.
    QVERIFY((FloorAt(*f.screen, { 470, 930 }) - grip).Length() < Px(f));
    f.screen->Stage().StageLetGo(1);
}

// Wheel turns change only the zoom goal, by a factor of 1.15 each; the stage's own zoom follows
// over time. That is why the early checks read NearGoal and only the later one, after settling,
// reads Near.
void StageCameraTest::wheelAndZoomGoal()
{
    VillageScreenRig f(OnStages());
    f.Open();
    QCOMPARE(f.screen->Stage().NearGoal(), 1.0);
    f.screen->Stage().StageWheel(-120); // toward the player: in
    QVERIFY(std::abs(f.screen->Stage().NearGoal() - 1.15) < 1e-9);
    // A turn of zero counts as a step in, since only a positive turn zooms out. Callers must
    // therefore drop events that carry no turn before they get here.
    f.screen->Stage().StageWheel(0);
    QVERIFY(std::abs(f.screen->Stage().NearGoal() - 1.15 * 1.15) < 1e-9);
    f.screen->Stage().StageWheel(120);
    QVERIFY(std::abs(f.screen->Stage().NearGoal() - 1.15) < 1e-6);
    // Twenty steps multiply by about 16, far more than the whole range from 1.0 to 2.6, so both
    // loops are sure to run into their limit.
    for (int i = 0; i < 20; ++i)
        f.screen->Stage().StageWheel(120);
    QCOMPARE(f.screen->Stage().NearGoal(), 1.0);
    for (int i = 0; i < 20; ++i)
        f.screen->Stage().StageWheel(-120);
    QCOMPARE(f.screen->Stage().NearGoal(), 2.6);
    // A real wheel event on the layer; a phase's start without a turn does nothing.
    QWidget *layer = f.W("stage-layer");
    // The turn sits in the angle delta, and its sign is passed on unchanged: a positive 120 zooms
    // out, from 2.6 to about 2.26.
    QWheelEvent out(QPointF(500, 900), QPointF(500, 900), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(layer, &out);
    QVERIFY(std::abs(f.screen->Stage().NearGoal() - 2.6 / 1.15) < 1e-6);
    // This event has an empty delta. Handed on as a zero it would be a step in and lift the goal
    // back to 2.6, so an unchanged goal proves that the layer dropped it.
    QWheelEvent begin(QPointF(500, 900), QPointF(500, 900), QPoint(), QPoint(), Qt::NoButton, Qt::NoModifier,
        Qt::ScrollBegin, false);
    QApplication::sendEvent(layer, &begin);
    QVERIFY(std::abs(f.screen->Stage().NearGoal() - 2.6 / 1.15) < 1e-6);
    // The camera eases there.
    f.Settle(1500);
    QVERIFY(std::abs(f.fields->Near() - f.screen->Stage().NearGoal()) < 0.01);
    // In the map layer the wheel does nothing.
    f.screen->Map().ShowMapLayer(true);
    // Called on the stage directly, not through a wheel event, so the map layer must be respected
    // inside StageWheel itself.
    f.screen->Stage().StageWheel(-120);
    QVERIFY(std::abs(f.screen->Stage().NearGoal() - 2.6 / 1.15) < 1e-6);
}

// On the map the village stages and their badges are away; back on the fields they return.
void StageCameraTest::theMapLayerCoversTheVillageStages()
{
    VillageScreenRig f(OnStages());
    f.Open();
    QWidget *field = f.W("field-1");
    QVERIFY(field);
    QVERIFY(f.fields->Active());
    QVERIFY(field->isVisible());
    // The map switches both stages off, the centre included, although it was not the one on show.
    f.screen->Map().ShowMapLayer(true);
    QVERIFY(!f.fields->Active());
    QVERIFY(!f.centre->Active());
    QVERIFY(!field->isVisible());
    // ShowCentre(false) is also the way out of the map: it makes the fields active again and
    // brings their badges back without a new read.
    f.screen->Stage().ShowCentre(false);
    QVERIFY(f.fields->Active());
    QVERIFY(field->isVisible());
}

// Home works in two steps: zoom and look are put back to 1.0 and the origin at once, then the zoom
// eases to the resting value, which is 1.55 on a tall screen.
void StageCameraTest::homeTool()
{
    VillageScreenRig f(OnStages());
    f.Open();
    // The class is added after the view was opened, so the resting zoom must be looked up at the
    // click and not remembered from the opening.
    Classes::Add(&f.root, QStringLiteral("tall"));
    f.fields->Nearer(2.2);
    f.fields->LookAt({ 3, 0, 2 });
    f.B("stage-home")->click();
    QCOMPARE(f.fields->Near(), 1.0);
    QCOMPARE(f.fields->Look(), (Vec3 {}));
    QCOMPARE(f.screen->Stage().NearGoal(), 1.55);
    f.Settle(1500);
    QVERIFY(std::abs(f.fields->Near() - 1.55) < 0.01);
    // The tools: the touch surface first in the layer, the column at right 10, top 24 %.
    QCOMPARE(f.W("stage-layer")->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).value(0),
        f.W("stage-touch"));
    QWidget *tools = f.W("stage-tools");
    // QRect's right edge is left + width - 1, so one is added to get the real edge: 1080 - 10 =
    // 1070. The top is 1920 * 0.24 = 460.8, rounded to 461.
    QCOMPARE(tools->geometry().right() + 1, 1080 - 10);
    QCOMPARE(tools->y(), int(std::lround(1920 * 0.24)));
    for (const char *name : { "stage-near", "stage-far", "stage-sound", "stage-home" })
        QVERIFY(Classes::Has(f.W(QString::fromLatin1(name)), QStringLiteral("stage-tool")));
    f.B("stage-near")->click();
    // One step in multiplies by 1.35, and 1.55 * 1.35 = 2.0925 is still under the limit of 2.6.
    // Because nothing was cut off, the step out below divides back to 1.55.
    QVERIFY(std::abs(f.screen->Stage().NearGoal() - std::min(2.6, 1.55 * 1.35)) < 1e-9);
    f.B("stage-far")->click();
    QVERIFY(std::abs(f.screen->Stage().NearGoal() - 1.55) < 1e-6);
    // Hidden with the map layer.
    f.screen->Map().ShowMapLayer(true);
    // Placing the stage again while the map is up must not bring the tools or the touch surface
    // back.
    f.screen->Stage().PlaceStage();
    QVERIFY(tools->isHidden());
    QVERIFY(f.W("stage-touch")->isHidden());
}

void StageCameraTest::soundTool()
{
    VillageScreenRig f(OnStages());
    // The mute state belongs to GameAudio and outlives a rig, so it is set before the view opens
    // and draws the caption from it.
    GameAudio::SetMuted(false);
    f.Open();
    auto *sound = f.B("stage-sound");
    QCOMPARE(Button::CaptionOf(sound), QStringLiteral("صوت"));
    sound->click();
    QVERIFY(GameAudio::Muted());
    QCOMPARE(Button::CaptionOf(sound), QStringLiteral("صامت"));
    // The fallback of -1 tells a setting that was never written apart from a stored 0, which the
    // second click expects.
    QCOMPARE(Platform::Preferences().GetInt(QString::fromLatin1(GameAudio::MutedKey), -1), 1);
    sound->click();
    QCOMPARE(Button::CaptionOf(sound), QStringLiteral("صوت"));
    QCOMPARE(Platform::Preferences().GetInt(QString::fromLatin1(GameAudio::MutedKey), -1), 0);
}

// The first entry ignores the zoom of 2.2 set beforehand: it starts at 1.9 and eases out to the
// resting 1.0. From then on the centre's own zoom is kept and the goal is set to match it, so
// nothing eases.
void StageCameraTest::firstCentreEntry()
{
    VillageScreenRig f(OnStages());
    f.Open();
    f.centre->Nearer(2.2);
    f.screen->Stage().ShowCentre(true);
    QCOMPARE(f.centre->Near(), 1.9);
    QCOMPARE(f.screen->Stage().NearGoal(), 1.0);
    f.Settle(1500);
    QVERIFY(std::abs(f.centre->Near() - 1.0) < 0.01);
    // Later entries keep the centre's zoom.
    f.centre->Nearer(2);
    f.screen->Stage().ShowCentre(false);
    f.screen->Stage().ShowCentre(true);
    QCOMPARE(f.centre->Near(), 2.0);
    QCOMPARE(f.screen->Stage().NearGoal(), 2.0);
    // The caption names the other stage, so in the centre it reads as the fields. A layout without
    // that label is accepted too, and then the text is expected to be the marker for a missing
    // widget.
    QCOMPARE(f.Text("nav-village2-label"),
        f.W("nav-village2-label") ? QStringLiteral("الحقول") : QStringLiteral("<none>"));
}

void StageCameraTest::tappingAFieldFocusesIt()
{
    VillageScreenRig f(OnStages());
    f.Open();
    // Widget names count fields from one and stage calls from zero, so field-3 is index 2 in Lit
    // and SlotTop below.
    f.B("field-3")->click();
    QVERIFY(f.W("tap-menu"));
    QCOMPARE(f.screen->Stage().NearGoal(), 1.5);
    QVERIFY(f.screen->Stage().LookGoal());
    QCOMPARE(f.fields->Lit(), 2);
    const Vec3 goal = *f.screen->Stage().LookGoal();
    // The goal is the top of the slot dropped to height zero, because the camera looks at a point
    // on the floor.
    QVERIFY((goal - Vec3 { f.fields->SlotTop(2).x, 0, f.fields->SlotTop(2).z }).Length() < 1e-9);
    // A short wait leaves the camera part of the way. It started at the origin, so being nearer to
    // the goal than the goal's own length means that it moved in the right direction.
    f.Settle(300);
    const Vec3 look = f.fields->Look();
    QVERIFY(look.Length() > 0.1);
    QVERIFY((look - goal).Length() < goal.Length());
    // Touching the stage cancels the goal and closes the menu.
    f.screen->Stage().StageDown(1, { 100, 1500 });
    QVERIFY(!f.screen->Stage().LookGoal());
    f.screen->Stage().StageLetGo(1);
    // Deletions put off with deleteLater wait for the event loop. They are run here so that the
    // search by name can't find a menu that is already on its way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!f.W("tap-menu"));
    QCOMPARE(f.fields->Lit(), -1);
}

void StageCameraTest::theScreenSeesAndClosesTheStageMenu()
{
    // One tap menu at a time: closing the tap menu (the map's close) closes the stage's with its highlight.
    VillageScreenRig f(OnStages());
    f.Open();
    QVERIFY(!f.screen->Stage().TapMenuShown());
    // ShowField takes an index from zero, while ShowSlot further down takes the slot number
    // itself, 22.
    f.screen->Sheets().ShowField(2);
    QPointer<QWidget> menu = f.W("tap-menu");
    QVERIFY(menu);
    QCOMPARE(f.screen->Stage().TapMenuShown(), menu.data());
    QCOMPARE(f.fields->Lit(), 2);
    f.screen->Map().CloseTapMenu();
    QVERIFY(!f.screen->Stage().TapMenuShown());
    // The menu may be deleted already or only taken out of the view and waiting for deletion. The
    // guarded pointer is null in the first case, so both count as closed.
    QVERIFY(!menu || !Element::Attached(menu));
    QCOMPARE(f.fields->Lit(), -1);
    // A menu over the centre goes the same way.
    f.screen->Stage().ShowCentre(true);
    f.screen->Sheets().ShowSlot(22);
    QVERIFY(f.screen->Stage().TapMenuShown());
    f.screen->Map().CloseTapMenu();
    QVERIFY(!f.screen->Stage().TapMenuShown());
}

// The finish button needs a running build and enough gold, so the village gets both and the ring
// has four buttons.
void StageCameraTest::ringPositions()
{
    VillageScreenRig f(OnStages());
    f.village[QStringLiteral("builds")] = QJsonArray { Build(3, 500) };
    f.village[QStringLiteral("gold")] = 5000;
    f.village[QStringLiteral("finishNowCost")] = 1250;
    f.Open();
    f.screen->Sheets().ShowField(2);
    // The places mirror each other left and right: the outer pair at 72.7 from the middle line,
    // the inner pair at 28.7. They are written to one decimal, hence the tolerance of 0.1.
    const QList<QPointF> want { { -72.7, 48 }, { -28.7, 74.4 }, { 28.7, 74.4 }, { 72.7, 48 } };
    const QStringList names { "tap-upgrade", "tap-enter", "tap-info", "tap-finish" };
    for (int i = 0; i < 4; ++i) {
        const QPointF at = StageController::RingAt(f.W(names[i]));
        QVERIFY2(std::abs(at.x() - want[i].x()) < 0.1 && std::abs(at.y() - want[i].y()) < 0.1,
            qPrintable(names[i]));
    }
    QCOMPARE(f.W("tap-finish")->toolTip(), QStringLiteral("1,250 ذهب"));
    QCOMPARE(f.Text("tap-title"), QStringLiteral("حطّاب  ·  3"));
    // The menu stands on the badge and follows it.
    QVERIFY(
        (StageController::Pinned(f.W("tap-menu")) - StageController::Pinned(f.W("field-3"))).manhattanLength()
        < 1e-6);
    // Zooming moves the badge on the screen, so the menu's pin has to be worked out again for the
    // two still to agree.
    f.fields->Nearer(2);
    f.screen->Stage().PlaceStage();
    f.Settle(50);
    QVERIFY(
        (StageController::Pinned(f.W("tap-menu")) - StageController::Pinned(f.W("field-3"))).manhattanLength()
        < 1e-6);
    // A queued build disables the upgrade, dimmed.
    f.screen->Sheets().ShowField(4); // field 5 is queued in the sample village
    QVERIFY(!f.B("tap-upgrade")->isEnabled());
    QVERIFY(f.B("tap-upgrade")->graphicsEffect());
    QVERIFY(f.B("tap-enter")->isEnabled());
}

// The first row has exactly the cost of 1250, so equal gold is enough, and 1249 is not. The two
// rows in between have plenty of gold, so that only the special village or the missing build can
// be the reason.
void StageCameraTest::finishOffer_data()
{
    QTest::addColumn<bool>("special");
    QTest::addColumn<bool>("build");
    QTest::addColumn<int>("gold");
    QTest::addColumn<bool>("offered");
    QTest::newRow("offered") << false << true << 1250 << true;
    QTest::newRow("special village") << true << true << 5000 << false;
    QTest::newRow("no build") << false << false << 5000 << false;
    QTest::newRow("gold one short") << false << true << 1249 << false;
}

void StageCameraTest::finishOffer()
{
    QFETCH(bool, special);
    QFETCH(bool, build);
    QFETCH(int, gold);
    QFETCH(bool, offered);
    VillageScreenRig f(OnStages());
    f.village[QStringLiteral("builds")] = build ? QJsonArray { Build(3, 500) } : QJsonArray();
    f.village[QStringLiteral("gold")] = gold;
    f.village[QStringLiteral("finishNowCost")] = 1250;
    f.village[QStringLiteral("isSpecial")] = special;
    f.Open();
    f.screen->Sheets().ShowField(2);
    // When the offer doesn't hold, the button is left out of the ring, not shown disabled.
    QCOMPARE(f.W("tap-finish") != nullptr, offered);
}

void StageCameraTest::upgradeAndFinishOrders()
{
    VillageScreenRig f(OnStages());
    f.village[QStringLiteral("builds")] = QJsonArray { Build(3, 500) };
    f.village[QStringLiteral("gold")] = 5000;
    f.village[QStringLiteral("finishNowCost")] = 2;
    // Both refusals come as a 409 with a code. The toast is chosen by that code; the message "x"
    // must not reach the player.
    f.replies.insert(QStringLiteral("POST villages/1001/fields/3/upgrade"),
        HttpReply { 409, R"({"code":"not_enough_resources","message":"x"})" });
    f.replies.insert(QStringLiteral("POST villages/1001/builds/finish"),
        HttpReply { 409, R"({"code":"not_enough_gold"})" });
    f.Open();
    f.screen->Sheets().ShowField(2);
    auto *upgrade = f.B("tap-upgrade");
    upgrade->click();
    // Both clicks come before the rig settles, so the first request has no answer yet when the
    // second click arrives.
    upgrade->click(); // a second click sends nothing more
    f.Settle();
    QCOMPARE(f.Posts(QStringLiteral("villages/1001/fields/3/upgrade")), 1);
    QCOMPARE(f.Text("toast"), QStringLiteral("الموارد لا تكفي."));
    QVERIFY(!f.W("tap-menu") || Element::Attached(f.W("tap-menu")) == false);
    // A refused order closes the menu as well, so it has to be opened again before the next one.
    f.screen->Sheets().ShowField(2);
    f.B("tap-finish")->click();
    f.Settle();
    QCOMPARE(f.Text("toast"), QStringLiteral("الذهب لا يكفي."));
    // A success toasts and reads the village again.
    f.replies.insert(QStringLiteral("POST villages/1001/fields/3/upgrade"), HttpReply { 200, "{}" });
    f.screen->Sheets().ShowField(2);
    // Counted after the menu is open and just before the click, so that the one extra read can
    // only come from the upgrade.
    const int reads = f.Gets(QStringLiteral("villages/1001"));
    f.B("tap-upgrade")->click();
    f.Settle();
    QCOMPARE(f.Text("toast"), QStringLiteral("بدأت ترقية حطّاب."));
    QCOMPARE(f.Gets(QStringLiteral("villages/1001")), reads + 1);
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// Enter first asks the server for the slot. A panel name in the answer opens the work panel, and
// an empty one falls back to the card. The card's slot counts from one, so ShowField(2) ends up as
// 3.
void StageCameraTest::enterOpensThePanelOrTheCard()
{
    VillageScreenRig f(OnStages());
    f.replies.insert(QStringLiteral("GET villages/1001/fields/22"),
        HttpReply { 200, R"({"slot":22,"itemId":19,"name":"الثكنة","level":3,"panel":"troops"})" });
    f.replies.insert(QStringLiteral("GET villages/1001/fields/3"),
        HttpReply { 200, R"({"slot":3,"itemId":1,"name":"حطّاب","level":3,"panel":""})" });
    f.Open();
    f.screen->Stage().ShowCentre(true);
    f.screen->Sheets().ShowSlot(22);
    f.B("tap-enter")->click();
    f.Settle();
    QCOMPARE(f.screen->WorkPanel(), QStringLiteral("troops"));
    QCOMPARE(f.screen->WorkSlot(), 22);
    QCOMPARE(f.Text("work-title"), QStringLiteral("الثكنة"));
    f.screen->CloseWork();
    f.screen->Stage().ShowCentre(false);
    f.screen->Sheets().ShowField(2);
    f.B("tap-enter")->click();
    f.Settle();
    QCOMPARE(f.screen->WorkPanel(), QString());
    QCOMPARE(f.screen->Sheets().SheetSlot(), 3);
    // Information opens the card at once.
    f.screen->Sheets().CloseSheet();
    f.screen->Sheets().ShowField(2);
    f.B("tap-info")->click();
    // There is no settling between the click and this check: the card must be open before any
    // answer could arrive.
    QCOMPARE(f.screen->Sheets().SheetSlot(), 3);
    QCOMPARE(f.runs.Escaped(), QStringList());
}

// In each case an answer is held back, the screen is changed under it, and then it is released.
// The menu is opened before the hold, so the request held is the one from the button.
void StageCameraTest::racesWhileARingButtonWaits()
{
    // A village switch: nothing opens for the old village.
    {
        VillageScreenRig f(OnStages());
        f.Open();
        f.screen->Sheets().ShowField(2);
        auto held = f.http.HoldNext();
        f.B("tap-enter")->click();
        f.runs.Run()([&f]() -> QCoro::Task<void> { co_await f.screen->SelectVillageAsync(1002); });
        held.Set(HttpReply { 200, R"({"slot":3,"panel":"troops","name":"x"})" });
        f.Settle();
        QCOMPARE(f.screen->WorkPanel(), QString());
        QCOMPARE(f.runs.Escaped(), QStringList());
    }
    // A new menu: it stays open, nothing else opens.
    {
        VillageScreenRig f(OnStages());
        f.Open();
        f.screen->Sheets().ShowField(2);
        auto held = f.http.HoldNext();
        f.B("tap-enter")->click();
        f.screen->Sheets().ShowField(6);
        QPointer<QWidget> second = f.W("tap-menu");
        held.Set(HttpReply { 200, R"({"slot":3,"panel":"troops","name":"x"})" });
        f.Settle();
        // The late answer belongs to field 3 and the open menu to field 7. It may neither close
        // that menu nor open a panel or card over it.
        QVERIFY(second && Element::Attached(second));
        QCOMPARE(f.screen->WorkPanel(), QString());
        QCOMPARE(f.screen->Sheets().SheetSlot(), 0);
    }
    // A sign-out: the view is gone when the answer comes.
    {
        VillageScreenRig f(OnStages());
        f.Open();
        f.screen->Sheets().ShowField(2);
        auto held = f.http.HoldNext();
        f.B("tap-upgrade")->click();
        Element::Clear(&f.root);
        // The widgets must really be gone before the answer is released. Otherwise the code that
        // resumes would still find them, and the case would prove nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        held.Set(HttpReply { 200, "{}" });
        f.Settle();
        QCOMPARE(f.runs.Escaped(), QStringList());
    }
}

// The same ring is tried on three screen shapes, and on the small one also with a field at the
// edge, where there is less room around the badge.
void StageCameraTest::ringClearsItself_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("field");
    QTest::addRow("1080x1920") << Screenshot::Phone << 2;
    QTest::addRow("540x960") << Screenshot::HalfPhone << 2;
    QTest::addRow("540x960 at the edge") << Screenshot::HalfPhone << 11;
    QTest::addRow("1280x800") << Screenshot::Landscape << 2;
}

void StageCameraTest::ringClearsItself()
{
    // No two buttons or captions of the ring meet, the captions can be read, everything stands
    // on the screen above the stage tools, and a pressed button is drawn at 0.9 of its size.
    QFETCH(QSize, size);
    QFETCH(int, field);
    VillageScreenRig f(OnStages(size));
    // The build is given the number of the field under test, counted from one. Together with the
    // gold it brings the finish button, so the ring is at its fullest.
    f.village[QStringLiteral("builds")] = QJsonArray { Build(field + 1, 500) };
    f.village[QStringLiteral("gold")] = 5000;
    f.Open();
    f.screen->Sheets().ShowField(field);
    f.Settle(50);
    QWidget *menu = f.W("tap-menu");
    QVERIFY(menu);
    // Buttons, captions and the title are compared in the root's coordinates, since positions
    // inside different parents can't be compared.
    const auto in = [&f](QWidget *w) { return QRect(w->mapTo(&f.root, QPoint()), w->size()); };
    QList<QPair<QString, QRect>> parts;
    for (const char *name : { "tap-upgrade", "tap-enter", "tap-info", "tap-finish" }) {
        QWidget *button = f.W(name);
        QVERIFY2(button, name);
        auto *caption = qobject_cast<QLabel *>(f.W(QString::fromLatin1(name) + "-caption"));
        QVERIFY2(caption && caption->isVisibleTo(&f.root), name);
        // A font set in points reports a pixel size of -1, so the size of the font really used is
        // accepted as well.
        QVERIFY2(caption->font().pixelSize() >= 11 || caption->fontInfo().pixelSize() >= 11, name);
        // A caption narrower than its size hint would be cut off, even if it overlapped nothing.
        QVERIFY2(caption->width() >= caption->sizeHint().width(), name);
        QVERIFY2(button->width() >= 44 && button->width() >= Scale::Px(56) - 1, name);
        parts.append({ QString::fromLatin1(name), in(button) });
        parts.append({ QString::fromLatin1(name) + "-caption", in(caption) });
    }
    parts.append({ "tap-title", in(f.W("tap-title")) });
    // There are nine parts: four buttons, four captions and the title. Starting j after i tests
    // each of the 36 pairs once and never a part against itself.
    for (int i = 0; i < parts.size(); ++i) {
        QVERIFY2(f.root.rect().contains(parts[i].second), qPrintable(parts[i].first));
        for (int j = i + 1; j < parts.size(); ++j)
            QVERIFY2(!parts[i].second.intersects(parts[j].second),
                qPrintable(parts[i].first + " meets " + parts[j].first));
    }
    // Over the tools in the drawing order, and what it draws is what a press reaches.
    QWidget *layer = f.W("stage-layer");
    // Qt draws later children over earlier ones, so a higher index means the menu lies on top of
    // the tools.
    QVERIFY(layer->children().indexOf(menu) > layer->children().indexOf(f.W("stage-tools")));
    QWidget *enter = f.W("tap-enter");
    QWidget *top = f.root.childAt(enter->mapTo(&f.root, enter->rect().center()));
    // The topmost widget at the button's middle may be something inside the button, such as its
    // picture, and that counts as reaching it.
    QVERIFY(top == enter || enter->isAncestorOf(top));
    const QRect rest = enter->geometry();
    QTest::mousePress(enter, Qt::LeftButton, {}, enter->rect().center());
    // The button shrinks around its own middle: the width goes to 0.9 within a pixel of rounding,
    // and the centre stays where it was.
    QVERIFY(std::abs(enter->width() - rest.width() * 0.9) <= 1);
    QVERIFY(std::abs(enter->geometry().center().x() - rest.center().x()) <= 1);
    QCOMPARE(enter->property("scale").toDouble(), 0.9);
    QTest::mouseRelease(enter, Qt::LeftButton, {}, enter->rect().center());
    QCOMPARE(enter->property("scale").toDouble(), 1.0);
    // The release completes a click, which may take the menu away. The resting geometry is
    // compared only while the button is still in the view.
    if (QPointer<QWidget> e = enter; e && Element::Attached(e))
        QCOMPARE(e->geometry(), rest);
}

void StageCameraTest::tapMenuScreenshot()
{
    for (const QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape }) {
        VillageScreenRig f(OnStages(size));
        f.village[QStringLiteral("builds")] = QJsonArray { Build(3, 500) };
        f.village[QStringLiteral("gold")] = 5000;
        f.Open();
        f.screen->Sheets().ShowField(2);
        // Long enough for the camera to travel most of the way to the focused field. The picture
        // isn't compared with anything; the test fails only if none was made.
        f.Settle(600);
        QVERIFY(!Screenshot::Save(&f.root, QStringLiteral("tap-menu"), size).isNull());
    }
}

// Creates the QApplication that widgets need and runs the slots. The moc output is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(StageCameraTest)
#include "tst_stage_camera.moc"
