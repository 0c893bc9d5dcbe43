/*
 * Opens the battle simulator with a canned tribe list, fills in both sides, runs it and checks the
 * posted body and the result lines. The form reply decides what is built: who can attack, who can
 * defend, which troops take a level and whether the brewery field shows. Changing the attacker or
 * a defender rebuilds troop rows, so several tests check what survives that and what is lost. A
 * run replaces the results of the one before, and a failed run clears them. The last tests let a
 * reply arrive after the panel was closed or redrawn or the screen deleted.
 */
#include "WarFixture.h"

#include "Screenshot.h"

namespace {
// Form and run share one path, and the method alone tells them apart.
const QString FormPath = QStringLiteral("GET simulator");
const QString SimPath = QStringLiteral("POST simulator");

// The number in researchable says how many troops, from the start of the list, take a level: 3
// with { 1, 2, 3, 4 } gives levels to 1, 2 and 3 and none to 4. The troops carry no count, as the
// amounts are typed in by the player.
QJsonObject Tribe(int id, const QString &name, bool attacks, bool defends, QList<int> troops,
    int researchable, bool brewery = false)
{
    QJsonArray list;
    for (int t : troops)
        list.append(Unit(t, QStringLiteral("جندي ") + QString::number(t), std::nullopt));
    return QJsonObject { { "tribe", id }, { "name", name }, { "attacks", attacks }, { "defends", defends },
        { "troops", list }, { "researchable", researchable }, { "brewery", brewery } };
}

// The order is 3, 1, 2, 4 and not by id, so list order and id order can be told apart. Tribe 2
// only attacks and tribe 4 only defends, which leaves 3, 1, 2 as attackers and 3, 1, 4 as
// defenders.
QJsonObject Four()
{
    return QJsonObject { { "tribes",
        QJsonArray { Tribe(3, "الإغريق", true, true, { 21, 22 }, 0),
            Tribe(1, "الرومان", true, true, { 1, 2, 3, 4 }, 3),
            Tribe(2, "الجرمان", true, false, { 11, 12 }, 2, true),
            Tribe(4, "الطبيعة", false, true, { 31 }, 0) } } };
}

// One troop line of a result. The troop id is fixed at 1, so tests tell lines apart by name.
QJsonObject Loss(const QString &name, qint64 count, qint64 dead)
{
    return QJsonObject { { "troopId", 1 }, { "name", name }, { "count", count }, { "dead", dead } };
}
} // namespace

// Field names carry the side and then the troop id: sim-a-count-1 is the attacker's and
// sim-d1-count-1 that of defending tribe 1. The same troop can so stand on both sides without two
// widgets sharing a name.
class WarSimulatorTest : public QObject {
    Q_OBJECT

private slots:
    // Tribe 1 is preferred on both sides wherever it stands in the reply: it is picked as the
    // attacker and is the one defender switched on.
    void defaults_with_tribe_one()
    {
        WarFix f;
        f.Answer(FormPath, Four());
        f.Open(QStringLiteral("simulator"));
        auto *attacker = f.W<Dropdown>(QStringLiteral("sim-attacker"));
        QCOMPARE(attacker->Choices(), (QStringList { "الإغريق", "الرومان", "الجرمان" }));
        // The index is 1 because tribe 1 is the second entry in the reply, after tribe 3.
        QCOMPARE(attacker->Index(), 1);
        QVERIFY(Classes::Has(f.W(QStringLiteral("sim-kind-1")), QStringLiteral("selected")));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("sim-kind-2")), QStringLiteral("selected")));
        QCOMPARE(f.Text(QStringLiteral("sim-kind-1")), QStringLiteral("هجوم كامل"));
        QCOMPARE(f.Text(QStringLiteral("sim-kind-2")), QStringLiteral("هجوم للنهب"));
        // The first three kinds of the Romans take a level, the fourth not.
        for (int id : { 1, 2, 3 })
            QVERIFY(f.W(QStringLiteral("sim-a-level-") + QString::number(id)));
        QVERIFY(f.W(QStringLiteral("sim-a-count-4")));
        QVERIFY(!f.W(QStringLiteral("sim-a-level-4")));
        QVERIFY(f.W(QStringLiteral("sim-hero")));
        // The field exists but is hidden, since tribe 1 has no brewery. isVisibleTo asks whether
        // it would show along with the root, so the answer does not depend on a window being open.
        QVERIFY(!f.W(QStringLiteral("sim-brewery"))->isVisibleTo(f.Root()));
        // Defenders in the server's order; tribe 1 on, its rows shown.
        QVERIFY(f.W<Toggle>(QStringLiteral("sim-defender-1"))->On());
        // A defender that is off keeps its toggle but has no troop rows.
        QVERIFY(!f.W<Toggle>(QStringLiteral("sim-defender-3"))->On());
        QVERIFY(!f.W(QStringLiteral("sim-defender-2")));
        QVERIFY(f.W(QStringLiteral("sim-d1-count-1")));
        QVERIFY(f.W(QStringLiteral("sim-d1-level-3")));
        QVERIFY(!f.W(QStringLiteral("sim-d3-count-21")));
        QVERIFY(f.W(QStringLiteral("sim-wall")));
        QVERIFY(f.W(QStringLiteral("sim-go"))->isEnabled());
    }

    // When tribe 1 is missing, the attacker falls back to the first entry, while no defender is
    // chosen in its place.
    void without_tribe_one_the_first_attacker_and_no_defender_on()
    {
        WarFix f;
        QJsonObject form { { "tribes",
            QJsonArray {
                Tribe(3, "الإغريق", true, true, { 21 }, 0), Tribe(2, "الجرمان", true, true, { 11 }, 0) } } };
        f.Answer(FormPath, form);
        f.Open(QStringLiteral("simulator"));
        QCOMPARE(f.W<Dropdown>(QStringLiteral("sim-attacker"))->Index(), 0);
        QVERIFY(f.W(QStringLiteral("sim-a-count-21")));
        QVERIFY(!f.W(QStringLiteral("sim-a-level-21")));
        f.Press(QStringLiteral("sim-go"));
        const QJsonObject body = f.LastBody("POST", "simulator");
        // The run may go out without a defender, and the list is then empty.
        QCOMPARE(body["defence"].toArray(), QJsonArray());
        QCOMPARE(body["attackerTribe"].toInt(), 3);
    }

    // Each row is a typed text and the number it should be sent as. Text that cannot be read
    // counts as 0 and does not stop the run.
    void request_table_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("sent");
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("digits") << "250" << qint64(250);
        // Typed group separators are not read, so "1,500" is sent as 0 and not as 1500, although
        // results are drawn with them.
        QTest::newRow("group separators") << "1,500" << qint64(0);
        QTest::newRow("arabic-indic") << QStringLiteral("١٢٠") << qint64(120);
        QTest::newRow("unreadable") << "abc" << qint64(0);
    }
    void request_table()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, sent);
        WarFix f;
        f.Answer(FormPath, Four());
        f.Open(QStringLiteral("simulator"));
        // The same text goes into five fields of different kinds, which shows that count, level,
        // hero bonus, wall and defender count are read by one rule.
        f.Type(QStringLiteral("sim-a-count-2"), typed);
        f.Type(QStringLiteral("sim-a-level-1"), typed);
        f.Type(QStringLiteral("sim-hero"), typed);
        f.Type(QStringLiteral("sim-wall"), typed);
        f.Type(QStringLiteral("sim-d1-count-4"), typed);
        f.Press(QStringLiteral("sim-kind-2"));
        f.Press(QStringLiteral("sim-go"));
        const QJsonObject body = f.LastBody("POST", "simulator");
        QCOMPARE(body["attackerTribe"].toInt(), 1);
        QCOMPARE(body["kind"].toInt(), 2);
        const QJsonArray attack = body["attack"].toArray();
        QCOMPARE(attack.size(), 4);
        // Troop 1 had just its level typed and troop 2 just its count, so a mix-up of the two
        // fields would show here. The attacker's rows are sent even where both are 0.
        QCOMPARE(attack[0].toObject(), (QJsonObject { { "troopId", 1 }, { "count", 0 }, { "level", sent } }));
        QCOMPARE(attack[1].toObject(), (QJsonObject { { "troopId", 2 }, { "count", sent }, { "level", 0 } }));
        // Troop 4 has no level field, and its level goes out as 0.
        QCOMPARE(attack[3].toObject(), (QJsonObject { { "troopId", 4 }, { "count", 0 }, { "level", 0 } }));
        QCOMPARE(body["heroBonus"].toInteger(), sent);
        QCOMPARE(body["wall"].toInteger(), sent);
        QCOMPARE(body["brewery"].toInteger(), 0);
        const QJsonArray defence = body["defence"].toArray();
        QCOMPARE(defence.size(), 1);
        QCOMPARE(defence[0].toObject()["tribe"].toInt(), 1);
        QCOMPARE(defence[0].toObject()["troops"].toArray()[3].toObject()["count"].toInteger(), sent);
    }

    // Switching any defender rebuilds the rows of each one that is on, so typed counts are lost.
    void toggles_rebuild_every_side_in_toggle_order()
    {
        WarFix f;
        f.Answer(FormPath, Four());
        f.Open(QStringLiteral("simulator"));
        f.Type(QStringLiteral("sim-d1-count-1"), QStringLiteral("9"));
        // Tribe 4 is switched on before tribe 3, yet the request below lists 3, 1, 4. The order
        // comes from the form reply and not from the order of the clicks.
        f.W<Toggle>(QStringLiteral("sim-defender-4"))->SetOn(true);
        f.W<Toggle>(QStringLiteral("sim-defender-3"))->SetOn(true);
        f.Pump();
        // The 9 typed for tribe 1 is gone, although its own toggle was not touched.
        QCOMPARE(f.Text(QStringLiteral("sim-d1-count-1")), QString());
        f.Press(QStringLiteral("sim-go"));
        QJsonArray defence = f.LastBody("POST", "simulator")["defence"].toArray();
        QStringList tribes;
        for (const auto &d : defence)
            tribes << QString::number(d.toObject()["tribe"].toInt());
        QCOMPARE(tribes, (QStringList { "3", "1", "4" }));
        for (const char *name : { "sim-defender-3", "sim-defender-1", "sim-defender-4" })
            f.W<Toggle>(QString::fromLatin1(name))->SetOn(false);
        f.Press(QStringLiteral("sim-go"));
        QCOMPARE(f.LastBody("POST", "simulator")["defence"].toArray(), QJsonArray());
    }

    // The troop rows belong to a tribe and are built anew on a change. The hero and brewery fields
    // are kept, so their values carry over from one attacker to the next.
    void attacker_change_keeps_hero_and_brewery_and_drops_counts()
    {
        WarFix f;
        f.Answer(FormPath, Four());
        f.Open(QStringLiteral("simulator"));
        f.Type(QStringLiteral("sim-a-count-1"), QStringLiteral("100"));
        f.Type(QStringLiteral("sim-hero"), QStringLiteral("12"));
        auto *attacker = f.W<Dropdown>(QStringLiteral("sim-attacker"));
        // Index 2 is tribe 2, which has a brewery and two troops that take levels. Its troop 12
        // therefore gets a level field, and the brewery field appears.
        attacker->SetIndex(2);
        f.Pump();
        QVERIFY(!f.W(QStringLiteral("sim-a-count-1")));
        QVERIFY(f.W(QStringLiteral("sim-a-level-12")));
        QVERIFY(f.W(QStringLiteral("sim-brewery"))->isVisibleTo(f.Root()));
        QCOMPARE(f.Text(QStringLiteral("sim-hero")), QStringLiteral("12"));
        f.Type(QStringLiteral("sim-brewery"), QStringLiteral("7"));
        // Back to a tribe without a brewery: hidden, still sent.
        attacker->SetIndex(0);
        f.Pump();
        QVERIFY(!f.W(QStringLiteral("sim-brewery"))->isVisibleTo(f.Root()));
        f.Press(QStringLiteral("sim-go"));
        const QJsonObject body = f.LastBody("POST", "simulator");
        QCOMPARE(body["attackerTribe"].toInt(), 3);
        QCOMPARE(body["heroBonus"].toInteger(), 12);
        QCOMPARE(body["brewery"].toInteger(), 7);
        QCOMPARE(body["attack"].toArray(),
            (QJsonArray { QJsonObject { { "troopId", 21 }, { "count", 0 }, { "level", 0 } },
                QJsonObject { { "troopId", 22 }, { "count", 0 }, { "level", 0 } } }));
        // The card starts with its title, then the rows, then the hero field.
        QWidget *card = f.W(QStringLiteral("sim-attack"));
        // By now the rows have been rebuilt twice, so this shows that new rows go in between the
        // title and the kept hero field and are not added at the end.
        auto *title = qobject_cast<QLabel *>(card->layout()->itemAt(0)->widget());
        QVERIFY(title && Classes::Has(title, QStringLiteral("option-name")));
        QCOMPARE(title->text(), QStringLiteral("المهاجم"));
        QCOMPARE(Element::IndexOf(f.W(QStringLiteral("sim-hero"))), card->layout()->count() - 1);
    }

    void result_lines_and_tones()
    {
        WarFix f;
        f.Answer(FormPath, Four());
        // The lines cover three cases: 1500 of 1500 dead is marked as danger, 12 of 40 is not, and
        // a troop with a count of 0 gets no line. A group left without lines shows a note instead,
        // as the defender does.
        f.Answer(SimPath,
            QJsonObject { { "attack",
                              QJsonObject { { "tribe", 1 }, { "name", "الرومان" },
                                  { "troops",
                                      QJsonArray { Loss("فيلق", 1500, 1500), Loss("حرس", 40, 12),
                                          Loss("رماة", 0, 0) } } } },
                { "defence",
                    QJsonArray { QJsonObject { { "tribe", 4 }, { "name", "الطبيعة" },
                        { "troops", QJsonArray { Loss("فأر", 0, 0) } } } } } });
        f.Open(QStringLiteral("simulator"));
        f.Press(QStringLiteral("sim-go"));
        QWidget *attack = f.W(QStringLiteral("sim-result-attack"));
        QVERIFY(attack);
        QVERIFY(Classes::Has(attack, QStringLiteral("war-plan")));
        QVERIFY(Element::Q(f.W(QStringLiteral("work-running")), QStringLiteral("sim-result-attack")));
        QCOMPARE(WarFix::Texts(attack),
            (QStringList {
                "المهاجم: الرومان", "فيلق", "1,500  ←  الوفيات 1,500", "حرس", "40  ←  الوفيات 12" }));
        const auto lines = Element::QAllClass(attack, QStringLiteral("line"));
        QCOMPARE(lines.size(), 2);
        QVERIFY(Classes::Has(lines[0], QStringLiteral("danger")));
        QVERIFY(!Classes::Has(lines[1], QStringLiteral("danger")));
        QCOMPARE(WarFix::Texts(f.W(QStringLiteral("sim-result-4"))),
            (QStringList { "المدافع: الطبيعة", "لا قوات." }));
        // A simulation moves no troops, so there is no reason to read the village again.
        QCOMPARE(f.VillageReads(), 0);
        QVERIFY(Screenshot::SaveAllSizes(f.host.RootBox(), "war-simulator"));

        // A reply without an attacking group empties the results.
        f.Answer(SimPath, QJsonObject { { "defence", QJsonArray {} } });
        f.Press(QStringLiteral("sim-go"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("أدخل قوات المهاجم أوّلًا."));
        QVERIFY(!f.W(QStringLiteral("sim-result-attack")));

        // So does a failure.
        f.Answer(SimPath,
            QJsonObject {
                { "attack", QJsonObject { { "tribe", 1 }, { "name", "x" }, { "troops", QJsonArray {} } } } });
        // This run puts a result on screen again, so that the refusal after it has something to
        // clear.
        f.Press(QStringLiteral("sim-go"));
        QVERIFY(f.W(QStringLiteral("sim-result-attack")));
        f.Refuse(SimPath, 422, "bad_input", "أرقام غير صالحة.");
        f.Press(QStringLiteral("sim-go"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("أرقام غير صالحة."));
        QVERIFY(!f.W(QStringLiteral("sim-result-attack")));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("sim-go"))->isEnabled());
    }

    // The one tribe here can only defend. The run button is off because there is no attacker to
    // send, but the defender's side is built as usual.
    void no_attacking_tribe()
    {
        WarFix f;
        f.Answer(FormPath,
            QJsonObject { { "tribes", QJsonArray { Tribe(4, "الطبيعة", false, true, { 31 }, 0) } } });
        f.Open(QStringLiteral("simulator"));
        QVERIFY(
            WarFix::Texts(f.W(QStringLiteral("sim-attack"))).contains(QStringLiteral("لا قبائل للمحاكاة.")));
        QVERIFY(!f.W<QAbstractButton>(QStringLiteral("sim-go"))->isEnabled());
        QVERIFY(f.W(QStringLiteral("sim-defender-4")));
        // The attacker's hero and brewery fields stay on its card, out of sight (not orphaned).
        for (const char *name : { "sim-hero", "sim-brewery" }) {
            QWidget *field = f.W(QString::fromLatin1(name));
            QVERIFY2(field, name);
            QVERIFY(f.W(QStringLiteral("sim-attack"))->isAncestorOf(field));
            QVERIFY(!field->isVisibleTo(f.Root()));
        }
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // The reply comes after the panel closed, or after the screen itself went: nothing is drawn,
    // and the button comes back only while the screen lives.
    void reply_after_leaving_draws_nothing_data()
    {
        QTest::addColumn<bool>("screenGone");
        QTest::newRow("panel closed") << false;
        QTest::newRow("screen deleted") << true;
    }
    void reply_after_leaving_draws_nothing()
    {
        QFETCH(bool, screenGone);
        WarFix f;
        f.Answer(FormPath, Four());
        f.Open(QStringLiteral("simulator"));
        auto held = f.http.HoldNext();
        // The click needs the button alive, and the checks after the reply must not touch a
        // deleted one; the QPointer shows which it is.
        QPointer<QAbstractButton> go = f.W<QAbstractButton>(QStringLiteral("sim-go"));
        go->click();
        QVERIFY(!go->isEnabled());
        if (screenGone)
            f.owned.reset();
        else
            f.host.CloseWork();
        // The reply is a valid result with an attacking group. If it were handled as usual,
        // sim-result-attack would be drawn.
        held.Set(HttpReply { 200,
            QJsonDocument(QJsonObject { { "attack", QJsonObject { { "tribe", 1 }, { "name", "x" } } } })
                .toJson() });
        f.Pump();
        QVERIFY(!f.W(QStringLiteral("sim-result-attack")));
        QVERIFY(f.host.Toasts.isEmpty());
        QVERIFY(go);
        // The button widget outlives both cases. After the panel closes the screen is still there
        // to enable it; once the screen is deleted nothing does, so it stays off.
        QCOMPARE(go->isEnabled(), !screenGone);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // Redrawn in place while it runs: the new form stays, the old button is enabled, nothing crashes.
    void redrawn_in_place_while_it_runs()
    {
        // Unlike the tests above, the same panel is open again when the reply comes, so the run
        // cannot tell from the panel's name that its own widgets were replaced.
        WarFix f;
        f.Answer(FormPath, Four());
        f.Open(QStringLiteral("simulator"));
        auto again = f.http.HoldNext();
        QPointer<QAbstractButton> old = f.W<QAbstractButton>(QStringLiteral("sim-go"));
        old->click();
        f.host.OpenWar(QStringLiteral("simulator"));
        f.Pump();
        // A refusal is used because it goes through the failure path, which clears results and
        // enables the button, here after the form it started from was replaced.
        again.Set(HttpReply { 409, QByteArrayLiteral("{\"code\":\"busy\"}") });
        f.Pump();
        QCOMPARE(f.host.runs.Escaped(), QStringList());
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("sim-go"))->isEnabled());
    }
};

QTEST_MAIN(WarSimulatorTest)
#include "tst_war_simulator.moc"
