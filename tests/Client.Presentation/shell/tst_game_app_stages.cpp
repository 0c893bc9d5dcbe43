#include "ClientRig.h"
#include "Screenshot.h"
#include "platform/GameAudio.h"
#include "scene/StageCanvas.h"
#include "shell/GameApp.h"
#include "ui/Element.h"
#include "ui/RootWindow.h"
#include "ui/TextField.h"
#include "village/CentreStage.h"
#include "world/MapStage.h"

#include <QAbstractButton>
#include <QLabel>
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
        // Made on first use: the login view needs no stage, nor the theme's game areas.
        QVERIFY(!game.Canvas() && !game.centre && !game.map);
        QTRY_VERIFY(Element::Q(&root, QStringLiteral("name")));
        QVERIFY(!root.HasGameAreas());
        rig.Type("name", QStringLiteral("demo"));
        rig.Type("password", QStringLiteral("demo1234"));
        QTest::mouseClick(rig.Button("submit"), Qt::LeftButton);
        QTRY_VERIFY(game.InGame() && game.centre);
        QVERIFY(game.map && game.village);
        QVERIFY(root.HasGameAreas());
        // The village view is styled by them: the village's name is bold in its own colour.
        QTRY_VERIFY(Element::QClass(&root, QStringLiteral("village-name")));
        QWidget *name = Element::QClass(&root, QStringLiteral("village-name"));
        QVERIFY(name->font().bold());
        QCOMPARE(name->palette().color(QPalette::WindowText), QColor(250, 204, 89));
        QCOMPARE(game.centre->SlotCount(), 22);
        QCOMPARE(game.map->SlotCount(), 441);
        QVERIFY(!game.centre->Active() && !game.map->Active());
        StageCanvas *canvas = game.Canvas();
        QVERIFY(canvas);
        QCOMPARE(canvas->parentWidget(), &root);
        QCOMPARE(canvas->geometry(), root.rect());
        QVERIFY(!canvas->isHidden());
        QCOMPARE(root.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).first(), canvas);

        // A stage shown in the game goes off with the login view; the canvas stays beneath it.
        game.centre->SetActive(true);
        game.centre->Nearer(2);
        game.ShowLogin();
        QVERIFY(!game.centre->Active() && !game.map->Active());
        QCOMPARE(canvas->parentWidget(), &root);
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

    // The village as the client enters it from its login view, in the theme's game areas.
    void villageEnteredFromTheLoginView()
    {
        ClientRig rig;
        rig.Start();
        QTRY_VERIFY(Element::Q(rig.root.get(), QStringLiteral("name")));
        rig.Type("name", QStringLiteral("demo"));
        rig.Type("password", QStringLiteral("demo1234"));
        QTest::mouseClick(rig.Button("submit"), Qt::LeftButton);
        const auto named = [&] {
            auto *name
                = qobject_cast<QLabel *>(Element::QClass(rig.root.get(), QStringLiteral("village-name")));
            return rig.game->InGame() && name && !name->text().isEmpty();
        };
        QTRY_VERIFY(named());
        // Each size settled on the virtual clock: past the login view's way out, the village's
        // way in and the stage's placement at the new size.
        for (const QSize size : { Screenshot::Phone, Screenshot::HalfPhone }) {
            rig.root->resize(size);
            SettleOver(rig.time, 3000);
            QVERIFY(!Screenshot::Save(rig.root.get(), QStringLiteral("village-entered"), size).isNull());
        }
        rig.game->Disable();
    }
};

QTEST_MAIN(TestGameAppStages)
#include "tst_game_app_stages.moc"
