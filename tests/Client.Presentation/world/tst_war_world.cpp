/*
 * Plays the war screen as a user would: a test builds its own World, opens a panel through the
 * host, finds widgets by name, sets fields, clicks, and then checks the toast and the redrawn
 * panel. Replies arrive while the event loop runs, so a step that depends on one waits first,
 * either for a widget to appear or go, or for another ReadVillageAsync in the host's call log.
 * Widget names carry ids, so movement-cancel-7001 being there or not tells whether that one
 * movement still exists.
 */
#include "ScreenRig.h"
#include "TestAsync.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"
#include "world/WarScreen.h"

#include <QLabel>
#include <QSlider>
#include <QtTest>

// The war panels over HTTP against the sample world on loopback: every order changes the next read.
class WarWorldTest : public QObject {
    Q_OBJECT

    struct World : SampleWorldRig {
        // The host comes from the base class, so it is built before this screen and destroyed
        // after it; the pointer handed over here stays valid for the screen's whole life.
        WarScreen war { &host };
        World()
        {
            SignInDemo(QStringLiteral("t-war"));
            // OpenWork and OpenWar in the tests below ask for panels by these same names.
            host.Serve(war, { "rally", "send", "farms", "simulator", "back" });
        }
        // The count runs from the start of the World and is never reset, so n is a running total:
        // a test that has given one order waits for 1, and after its second order for 2. Waiting
        // for 1 again would pass at once.
        bool WaitReads(int n)
        {
            return Until([&] { return host.Calls.count(QStringLiteral("ReadVillageAsync")) >= n; });
        }
        // The lookup result is used without a null check, so wait for the widget with WaitFor
        // before clicking it.
        void Click(const QString &name) { W<QAbstractButton>(name)->click(); }
    };

private slots:
    void rally_send_back_and_cancel()
    {
        World w;
        w.host.OpenWork(QStringLiteral("rally"), 39, QStringLiteral("نقطة التجمّع"));
        QVERIFY(w.WaitFor(QStringLiteral("group-back-withdraw-1003")));
        QVERIFY(w.W(QStringLiteral("movement-9001")));
        w.Click(QStringLiteral("group-back-withdraw-1003"));
        QVERIFY(w.WaitFor(QStringLiteral("back-go")));
        // Nothing has moved the slider yet, so 40 is the value the form opens with, and the click
        // on back-go sends exactly that.
        QCOMPARE(w.W<QSlider>(QStringLiteral("back-count-1"))->value(), 40);
        w.Click(QStringLiteral("back-go"));
        QVERIFY(w.WaitReads(1));
        // There is no further wait here, so the toast has to be posted by the time the village
        // read is counted.
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("عادت القوات إلى قواعدها."));
        QVERIFY(w.WaitFor(QStringLiteral("rally-open-send")));
        // Passing false turns the wait round: it succeeds once the name is gone, which shows that
        // the whole group went home.
        QVERIFY(w.WaitFor(QStringLiteral("group-back-withdraw-1003"), false));
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }

    void send_then_cancel_from_the_rally()
    {
        World w;
        w.host.OpenWork(QStringLiteral("rally"), 39, QStringLiteral("نقطة التجمّع"));
        QVERIFY(w.WaitFor(QStringLiteral("rally-open-send")));
        w.Click(QStringLiteral("rally-open-send"));
        QVERIFY(w.WaitFor(QStringLiteral("send-preview")));
        // No wave has been added yet, so the list of ready waves must not be drawn at all.
        QVERIFY(w.W(QStringLiteral("waves-ready")) == nullptr);
        w.W<TextField>(QStringLiteral("send-x"))->SetValue(QStringLiteral("15"));
        w.W<TextField>(QStringLiteral("send-y"))->SetValue(QStringLiteral("-9"));
        w.W<QSlider>(QStringLiteral("send-count-1"))->setValue(50);
        w.W<QSlider>(QStringLiteral("send-count-7"))->setValue(2);
        w.Click(QStringLiteral("send-preview"));
        QVERIFY(w.WaitFor(QStringLiteral("send-plan")));
        QVERIFY(w.W(QStringLiteral("send-target1")));
        w.Click(QStringLiteral("send-go"));
        QVERIFY(w.WaitReads(1));
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("انطلقت القوات."));
        QCOMPARE(w.host.Calls.count(QStringLiteral("ReturnAfterSend")), 1);

        // The movement is on the road and can be called back.
        w.host.OpenWork(QStringLiteral("rally"), 39, QStringLiteral("نقطة التجمّع"));
        QVERIFY(w.WaitFor(QStringLiteral("movement-cancel-7001")));
        w.Click(QStringLiteral("movement-cancel-7001"));
        // The send above already accounts for the first read, so the cancel is finished only at
        // the second.
        QVERIFY(w.WaitReads(2));
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("عادت القوات أدراجها."));
        QVERIFY(w.WaitFor(QStringLiteral("movement-7001"), false));
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }

    void waves_leave_together()
    {
        World w;
        w.host.OpenWork(QStringLiteral("rally"), 39, QStringLiteral("نقطة التجمّع"));
        w.host.OpenWar(QStringLiteral("send"));
        QVERIFY(w.WaitFor(QStringLiteral("send-preview")));
        w.W<TextField>(QStringLiteral("send-x"))->SetValue(QStringLiteral("15"));
        w.W<TextField>(QStringLiteral("send-y"))->SetValue(QStringLiteral("-9"));
        w.W<QSlider>(QStringLiteral("send-count-1"))->setValue(100);
        // Target and count are set once before the loop, so the form has to keep them after a wave
        // is added. Waiting for the plan to vanish ends each pass cleanly; otherwise the next pass
        // could find the old plan still on show and click too early.
        for (int i = 0; i < 2; ++i) {
            w.Click(QStringLiteral("send-preview"));
            QVERIFY(w.WaitFor(QStringLiteral("send-add-wave")));
            w.Click(QStringLiteral("send-add-wave"));
            QVERIFY(w.WaitFor(QStringLiteral("send-plan"), false));
        }
        // The third wave asks for more than is left at home: the server stops after two.
        w.W<QSlider>(QStringLiteral("send-count-1"))->setValue(240);
        w.Click(QStringLiteral("send-preview"));
        QVERIFY(w.WaitFor(QStringLiteral("send-add-wave")));
        w.Click(QStringLiteral("send-add-wave"));
        // Two waves from the loop and this one make 3. The size is checked straight after the
        // click, so adding a wave must be complete when the click returns, with no trip through
        // the event loop.
        QCOMPARE(w.war.Waves().size(), 3);
        w.Click(QStringLiteral("waves-send"));
        QVERIFY(w.WaitReads(1));
        QCOMPARE(
            w.host.Toasts.last(), QStringLiteral("انطلقت 2، وتوقّفت التالية: لا تكفي القوات لهذا الإرسال."));
        // Waves that left are taken off the list and the refused one stays: 3 queued less 2 sent
        // leaves 1.
        QCOMPARE(w.war.Waves().size(), 1);
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }
    void farm_list_raids_and_the_simulator_computes()
    {
        World w;
        w.host.OpenWork(QStringLiteral("rally"), 39, QStringLiteral("نقطة التجمّع"));
        QVERIFY(w.WaitFor(QStringLiteral("rally-open-farms")));
        w.Click(QStringLiteral("rally-open-farms"));
        QVERIFY(w.WaitFor(QStringLiteral("farm-601")));
        // Two farms are ticked but only one raid can leave, which gives the "1 of 2" line below
        // and the refusal that names the other village.
        w.W<Toggle>(QStringLiteral("farm-check-601"))->SetOn(true);
        w.W<Toggle>(QStringLiteral("farm-check-603"))->SetOn(true);
        w.Click(QStringLiteral("farm-raid"));
        QVERIFY(w.WaitReads(1));
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("بدأ الهجوم على المزارع."));
        QStringList lines;
        for (auto *l : w.W(QStringLiteral("work-running"))->findChildren<QLabel *>())
            lines << l->text();
        // The comparison covers the full list in order: heading, tally, then one line for the
        // refused farm. An extra label anywhere inside work-running would fail it.
        QCOMPARE(lines, (QStringList { "أُرسلت الغارات", "1 من 2", "قرية الصخر: لا تكفي القوات." }));

        // Add a farm, then delete it: the list follows.
        w.W<TextField>(QStringLiteral("farm-x"))->SetValue(QStringLiteral("20"));
        w.W<TextField>(QStringLiteral("farm-y"))->SetValue(QStringLiteral("-20"));
        w.Click(QStringLiteral("farm-add"));
        // The new row's name holds the id given to the added farm. The rally test meets 7001 too,
        // as a movement, but in a separate World, so the two cannot collide.
        QVERIFY(w.WaitFor(QStringLiteral("farm-7001")));
        w.Click(QStringLiteral("farm-delete-7001"));
        QVERIFY(w.WaitFor(QStringLiteral("farm-7001"), false));

        w.host.OpenWar(QStringLiteral("simulator"));
        QVERIFY(w.WaitFor(QStringLiteral("sim-a-count-1")));
        w.W<TextField>(QStringLiteral("sim-a-count-1"))->SetValue(QStringLiteral("100"));
        w.W<TextField>(QStringLiteral("sim-d1-count-1"))->SetValue(QStringLiteral("50"));
        w.Click(QStringLiteral("sim-go"));
        // Only the presence of the result blocks is checked, not the computed losses, so a change
        // to the battle formula does not break this test.
        QVERIFY(w.WaitFor(QStringLiteral("sim-result-attack")));
        QVERIFY(w.W(QStringLiteral("sim-result-1")));
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }
};

// Real widgets are created here, so the test needs the full application object that QTEST_MAIN
// sets up, not the guiless variant.
QTEST_MAIN(WarWorldTest)
#include "tst_war_world.moc"
