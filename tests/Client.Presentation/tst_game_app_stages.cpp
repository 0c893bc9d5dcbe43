/*
 * Starts a whole game in a rig and checks that its two stages and their canvas outlast view
 * changes and a restart. The steps share one game and build on each other, so their order matters.
 */
#include "ClientRig.h"
#include "scene/StageCanvas.h"
#include "shell/GameApp.h"
#include "shell/GameAudio.h"
#include "ui/RootWindow.h"
#include "village/CentreStage.h"
#include "world/MapStage.h"

#include <QTest>

class TestGameAppStages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stagesLiveForTheRunBeneathEveryView()
    {
        ClientRig rig;
        rig.Start();
        GameApp &game = *rig.game;
        RootWindow &root = *rig.root;

        QVERIFY(game.centre && game.map);
        QCOMPARE(game.centre->SlotCount(), 22);
        QCOMPARE(game.map->SlotCount(), 441);
        QVERIFY(!game.centre->Active() && !game.map->Active());
        StageCanvas *canvas = game.Canvas();
        QVERIFY(canvas);
        QCOMPARE(canvas->parentWidget(), &root);
        QCOMPARE(canvas->geometry(), root.rect());
        // isHidden tells only of the canvas's own state, so this holds even while the root window
        // is not shown.
        QVERIFY(!canvas->isHidden());

        // A stage shown in the game goes off with the login view; the canvas stays beneath it.
        game.centre->SetActive(true);
        // Read back as 2.0 after the restart below.
        game.centre->Nearer(2);
        game.ShowLogin();
        QVERIFY(!game.centre->Active() && !game.map->Active());
        QCOMPARE(canvas->parentWidget(), &root);
        // Qt keeps child widgets in stacking order, so the first one lies beneath all the others.
        QCOMPARE(root.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).first(), canvas);
        QCOMPARE(game.Canvas(), canvas);
        // Zoom and looks outlive views and restarts.
        CentreStage *centre = game.centre;
        game.Disable();
        game.Enable();
        QCOMPARE(game.centre, centre);
        QCOMPARE(game.centre->Near(), 2.0);
        game.Disable();
    }
};

QTEST_MAIN(TestGameAppStages)
#include "tst_game_app_stages.moc"
