// The task guide and the rankings over HTTP against the sample world on loopback.
#include "ScreenRig.h"
#include "TestAsync.h"

#include "player/QuestsScreen.h"
#include "player/StatisticsScreen.h"
#include "ui/Box.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

// Replies come over a real connection at no fixed time, so each step waits for a widget or a
// condition before it goes on; checking straight after a click could run ahead of the reply.
class GuideRankingsWorldTest : public QObject {
    Q_OBJECT

    struct World : SampleWorldRig {
        // The screens take the host's address, which is ready because the base rig is built before
        // these members.
        QuestsScreen quests { &host };
        StatisticsScreen stats { &host };
        World()
        {
            SignInDemo(QStringLiteral("t-pages"));
            host.Serve(stats, { "statistics" });
        }
    };

private slots:
    void guideFromTaskToList()
    {
        World w;
        w.quests.Open(std::nullopt);
        QVERIFY(w.WaitFor(QStringLiteral("guide-x")));
        QCOMPARE(qobject_cast<QLabel *>(w.W(QStringLiteral("quests-subtitle")))->text(),
            QStringLiteral("المهمّة 3"));
        // Typed in Arabic digits, yet sent as plain ones: the answer joins both fields as "12|-7".
        w.W<TextField>(QStringLiteral("guide-x"))->SetValue(QStringLiteral("١٢"));
        w.W<TextField>(QStringLiteral("guide-y"))->SetValue(QStringLiteral("-7"));
        w.W<QAbstractButton>(QStringLiteral("guide-answer"))->click();
        QVERIFY(w.WaitFor(QStringLiteral("guide-claim")));
        QCOMPARE(w.LastBody(QStringLiteral("guide"))["answer"].toString(), QStringLiteral("12|-7"));
        QVERIFY(w.W(QStringLiteral("guide-timer-3")));
        QVERIFY(w.Until([&] { return w.host.Calls.contains(QStringLiteral("ReadVillageAsync")); }));
        w.W<QAbstractButton>(QStringLiteral("guide-claim"))->click();
        // Three guide requests are expected: the opening read, the answer and the claim. The
        // button must also be gone, as the count alone could be reached before the redraw.
        QVERIFY(w.Until(
            [&] { return w.Received(QStringLiteral("guide")) == 3 && !w.W(QStringLiteral("guide-claim")); }));
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }

    void rankingsWithTheOwnRow()
    {
        World w;
        w.stats.Open(0, -1);
        QVERIFY(w.WaitFor(QStringLiteral("stat-row-37")));
        QVERIFY(Classes::Has(w.W(QStringLiteral("stat-row-37")), QStringLiteral("selected-line")));
        QVERIFY(w.W(QStringLiteral("stat-own-rank")));
        // Only the days are compared.
        QVERIFY(qobject_cast<QLabel *>(w.W(QStringLiteral("stat-next-medals")))
                    ->text()
                    .contains(QStringLiteral("2 يوم")));
        w.W<QAbstractButton>(QStringLiteral("stat-tab-4"))->click();
        QVERIFY(w.WaitFor(QStringLiteral("stat-القبائل")));
        QVERIFY(Element::QClass(w.W(QStringLiteral("stat-القبائل")), QStringLiteral("stat-tile-coin")));
        w.W<QAbstractButton>(QStringLiteral("stat-tab-0"))->click();
        // The sub-tabs return only after the redraw, so wait before pressing one.
        QVERIFY(w.WaitFor(QStringLiteral("stat-sub-5")));
        w.W<QAbstractButton>(QStringLiteral("stat-sub-5"))->click();
        QVERIFY(w.WaitFor(QStringLiteral("stat-box-3")));
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }
};

QTEST_MAIN(GuideRankingsWorldTest)
#include "tst_guide_rankings_world.moc"
