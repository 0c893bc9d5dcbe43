/*
 * Drives the send form of the war screen against canned HTTP replies and checks the widgets drawn,
 * the JSON posted, the toasts and the calls the host records. The usual path is form reply, open,
 * preview, plan card, and then either a direct send or a wave added to the list held in f.war. A
 * reply has to be set before the open or press that asks for it. Each test that touches the screen
 * builds its own WarFix, so no state passes between tests. The last group holds a reply back while
 * the panel is switched, closed or redrawn, to check that a late outcome does no harm.
 */
#include "WarFixture.h"
#include "kit/FailureText.h"

#include "Screenshot.h"

namespace {
// These keys are the method, a space and the path, and they carry village 1001. A test that moves
// to another village has to set its replies under that village's own path, as waves_send_outcomes
// does for 1002.
const QString FormPath = QStringLiteral("GET villages/1001/send");
const QString PreviewPath = QStringLiteral("POST villages/1001/send/preview");
const QString SendPath = QStringLiteral("POST villages/1001/send");
const QString WavesPath = QStringLiteral("POST villages/1001/waves");

// The default form reply. Its four troops cover the cases a row depends on: counts of 120 and 30,
// a count of zero, and no count at all. Keys in over replace whole top-level values, so passing
// "troops" swaps the entire array and merges nothing.
QJsonObject Form(const QJsonObject &over = {})
{
    QJsonObject o { { "rallyPointLevel", 3 }, { "waveBuilder", false }, { "waveBuilderGold", 1500 },
        { "maxWaves", 3 },
        { "troops",
            QJsonArray { Unit(1, "جندي", 120), Unit(2, "رامح", 0), Unit(3, "كشّاف", std::nullopt),
                Unit(4, "فارس", 30) } },
        { "hero", true } };
    // QJsonObject::insert overwrites a key that is already there, so Form({ { "maxWaves", 9 } })
    // ends with 9 in place of 3 and keeps the rest.
    for (auto it = over.begin(); it != over.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The default preview reply: a full attack (kind 3) of 20 soldiers on target 55 at (14|-5). It has
// no spy, second target, catapult list or resources, so a test that needs one of those on the plan
// card has to add it.
QJsonObject Plan(const QJsonObject &over = {})
{
    QJsonObject o { { "targetId", 55 }, { "x", 14 }, { "y", -5 }, { "targetName", "قرية الوادي" },
        { "targetPlayerId", 9 }, { "targetPlayerName", "Ali" }, { "kind", 3 },
        { "title", "هجوم على قرية الوادي" }, { "troops", QJsonArray { Unit(1, "جندي", 20) } },
        { "hero", false }, { "seconds", 754 } };
    for (auto it = over.begin(); it != over.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The item ids are out of step with their places in the list (0, 22, 15), so a test can tell a
// posted item id from a posted list index.
QJsonObject Targets()
{
    return QJsonObject { { "catapultTargets",
        QJsonArray { QJsonObject { { "itemId", 0 }, { "name", "عشوائي" } },
            QJsonObject { { "itemId", 22 }, { "name", "المخزن" } },
            QJsonObject { { "itemId", 15 }, { "name", "المبنى الرئيسي" } } } } };
}
} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". The two helpers stand above "private slots:" so that they are not run as tests.
class WarSendTest : public QObject {
    Q_OBJECT

    // The open send form with the wave builder bought and a plan of target 55 ready.
    static void Planned(WarFix &f, const QJsonObject &plan = Plan())
    {
        // Both replies go in before Open and Press, which ask for them. They stay in force for
        // later presses, and AddWaves relies on that.
        f.Answer(FormPath, Form({ { "waveBuilder", true } }));
        f.Answer(PreviewPath, plan);
        f.Open(QStringLiteral("send"));
        f.Press(QStringLiteral("send-preview"));
    }
    // Adds n waves from whatever preview reply is set at the time. The form must already be open
    // with the wave builder bought, or there is no add button to press.
    static void AddWaves(WarFix &f, int n)
    {
        for (int i = 0; i < n; ++i) {
            // Adding a wave takes the plan card away together with its add button, so each round
            // needs a new preview first.
            f.Press(QStringLiteral("send-preview"));
            f.Press(QStringLiteral("send-add-wave"));
        }
    }

private slots:
    // A target and kind handed over from elsewhere fill the form on the first opening and are used
    // up by it. The second opening must start blank, or an old target would come back unasked.
    void map_raid_hand_over_fills_the_form_once()
    {
        WarFix f;
        f.Answer(FormPath, Form());
        // The hand-over is set before Open because the form takes it while it is being drawn.
        f.host.SetSendTo(14, -5);
        f.host.SetSendKind(4);
        f.Open(QStringLiteral("send"));
        QCOMPARE(f.Text(QStringLiteral("send-x")), QStringLiteral("14"));
        QCOMPARE(f.Text(QStringLiteral("send-y")), QStringLiteral("-5"));
        QCOMPARE(f.Text(QStringLiteral("send-name")), QString());
        const QStringList kinds { "send-kind-2", "send-kind-3", "send-kind-4" };
        const QStringList captions { "مساندة", "هجوم كامل", "نهب" };
        // Index 2 is kind 4, the handed-over raid, so the loop also proves that the other two
        // buttons are not marked.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.Text(kinds[i]), captions[i]);
            QCOMPARE(Classes::Has(f.W(kinds[i]), QStringLiteral("selected")), i == 2);
        }
        // An empty result here means the form took the target out and did not just read it.
        QVERIFY(f.host.Handed().TakeSendTo() == std::nullopt);

        // With nothing left to hand over, the coordinates are empty and the kind falls back to 3,
        // the full attack.
        f.host.OpenWar(QStringLiteral("send"));
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("send-x")), QString());
        QCOMPARE(f.Text(QStringLiteral("send-y")), QString());
        QVERIFY(Classes::Has(f.W(QStringLiteral("send-kind-3")), QStringLiteral("selected")));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("send-kind-4")), QStringLiteral("selected")));
        // The kinds exclude one another: marking one has to clear the one marked before.
        f.Press(QStringLiteral("send-kind-2"));
        QVERIFY(Classes::Has(f.W(QStringLiteral("send-kind-2")), QStringLiteral("selected")));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("send-kind-3")), QStringLiteral("selected")));
    }

    // A troop gets a slider only if its listed count is above zero. Troops 1 and 4 have 120 and 30
    // and get one; troop 2 has zero and troop 3 has no count, so neither does. Sliders and the
    // hero toggle start at nothing, so troops go only when the player picks them.
    void troop_rows_start_at_zero_for_listed_counts()
    {
        WarFix f;
        f.Answer(FormPath, Form());
        f.Open(QStringLiteral("send"));
        auto *soldiers = f.W<QSlider>(QStringLiteral("send-count-1"));
        QVERIFY(soldiers);
        QCOMPARE(soldiers->value(), 0);
        QCOMPARE(soldiers->maximum(), 120);
        QVERIFY(f.W(QStringLiteral("send-count-4")));
        QVERIFY(!f.W(QStringLiteral("send-count-2")));
        QVERIFY(!f.W(QStringLiteral("send-count-3")));
        auto *hero = f.W<Toggle>(QStringLiteral("send-hero"));
        QVERIFY(hero && !hero->On());
        QVERIFY(!WarFix::Texts(f.W(QStringLiteral("send-troops")))
                     .contains(QStringLiteral("لا قوات في القرية الآن.")));
    }

    // One troop with a count of zero gives no row, and without a hero there is nothing to pick, so
    // the note takes the place of the rows.
    void no_troops_and_no_hero_note_and_empty_picks()
    {
        WarFix f;
        f.Answer(FormPath, Form({ { "troops", QJsonArray { Unit(2, "رامح", 0) } }, { "hero", false } }));
        f.Open(QStringLiteral("send"));
        QVERIFY(WarFix::Texts(f.W(QStringLiteral("send-troops")))
                    .contains(QStringLiteral("لا قوات في القرية الآن.")));
        QVERIFY(!f.W(QStringLiteral("send-hero")));
        // Preview can still be pressed with nothing to pick; the request then lists no troops and
        // leaves the answer to the server.
        f.Press(QStringLiteral("send-preview"));
        QCOMPARE(f.LastBody("POST", "villages/1001/send/preview")["troops"].toArray(), QJsonArray());
    }

    // Level 0 replaces the whole work list with one line, so neither the preview button nor the
    // wave box is built.
    void without_a_rally_point_only_the_note()
    {
        WarFix f;
        f.Answer(FormPath, Form({ { "rallyPointLevel", 0 }, { "maxWaves", 9 } }));
        f.Open(QStringLiteral("send"));
        QCOMPARE(WarFix::Texts(f.W(QStringLiteral("work-list"))),
            QStringList { QStringLiteral("ابنِ نقطة التجمّع أوّلًا.") });
        QVERIFY(!f.W(QStringLiteral("send-waves")));
        QVERIFY(!f.W(QStringLiteral("send-preview")));
        // The reply is still parsed and kept although almost nothing is drawn from it, which is
        // why its limit of 9 can be read here.
        QVERIFY(f.war.Form());
        QCOMPARE(f.war.Form()->MaxWaves, 9);
    }

    // Each row holds the raw text typed into the three target fields and the keys that should come
    // out of it. A key missing from expected must be missing from the request too.
    void preview_request_body_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("coordinates") << "14"
                                     << "-5"
                                     << "" << QJsonObject { { "x", 14 }, { "y", -5 } };
        // Arabic-Indic digits count as numbers, also behind an ASCII minus: the two fields give 14
        // and -5, the same as the row above.
        QTest::newRow("arabic-indic digits")
            << QStringLiteral("١٤") << QStringLiteral("-٥") << "" << QJsonObject { { "x", 14 }, { "y", -5 } };
        // The fields are read one by one: "abc" leaves x out, while the 7 in y is still sent.
        QTest::newRow("unreadable x") << "abc"
                                      << "7"
                                      << "" << QJsonObject { { "y", 7 } };
        // Three spaces trim down to nothing, and an empty name is left out rather than sent as an
        // empty string.
        QTest::newRow("blank name") << ""
                                    << ""
                                    << "   " << QJsonObject {};
        QTest::newRow("name trimmed") << ""
                                      << ""
                                      << "  قرية الوادي " << QJsonObject { { "name", "قرية الوادي" } };
    }
    void preview_request_body()
    {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QString, name);
        QFETCH(QJsonObject, expected);
        WarFix f;
        f.Answer(FormPath, Form());
        f.Open(QStringLiteral("send"));
        f.Type(QStringLiteral("send-x"), x);
        f.Type(QStringLiteral("send-y"), y);
        f.Type(QStringLiteral("send-name"), name);
        // Only troop 4 is moved, to 12 of its 30, so the body shows one chosen count next to one
        // left at zero.
        f.W<QSlider>(QStringLiteral("send-count-4"))->setValue(12);
        f.Press(QStringLiteral("send-preview"));
        QJsonObject body = f.LastBody("POST", "villages/1001/send/preview");
        // value() gives an undefined value for an absent key, which differs from 0 and from an
        // empty string. Comparing the two sides this way proves that a blank field is left out.
        for (const char *key : { "x", "y", "name" })
            QCOMPARE(body.value(QLatin1String(key)), expected.value(QLatin1String(key)));
        // A preview knows its target by coordinates or name. The id comes back with the plan, and
        // the later send uses that.
        QCOMPARE(body["targetId"].toInteger(), 0);
        QCOMPARE(body["kind"].toInt(), 3);
        QCOMPARE(body["hero"].toBool(), false);
        // A drawn row is sent even at zero, so troop 1 appears with count 0. Troops 2 and 3 have
        // no row and are not listed.
        QCOMPARE(body["troops"].toArray(),
            (QJsonArray { QJsonObject { { "troopId", 1 }, { "count", 0 } },
                QJsonObject { { "troopId", 4 }, { "count", 12 } } }));
        // These choices belong to the plan card. Before there is a plan they read as zero or
        // false.
        QCOMPARE(body["spy"].toInt(), 0);
        QCOMPARE(body["target1"].toInt(), 0);
        QCOMPARE(body["target2"].toInt(), 0);
        QCOMPARE(body["changeHome"].toBool(), false);
    }

    // Takes one plan with its options switched on through two sends, first with the defaults and
    // then with picked values.
    void plan_card_and_the_send_request()
    {
        WarFix f;
        f.Answer(FormPath, Form());
        // Each addition brings up one part of the card: the spy keys its dropdown, the target list
        // and secondTarget the two catapult dropdowns, hero the name beside the troops, and the
        // four amounts the load line with its chips.
        f.Answer(PreviewPath,
            Merged(Plan({ { "spy", true }, { "spyDefences", true }, { "secondTarget", true },
                       { "hero", true }, { "resources", QJsonArray { 750, 750, 750, 750 } } }),
                Targets()));
        f.Open(QStringLiteral("send"));
        f.Type(QStringLiteral("send-x"), QStringLiteral("14"));
        f.Type(QStringLiteral("send-y"), QStringLiteral("-5"));
        f.W<Toggle>(QStringLiteral("send-hero"))->SetOn(true);
        f.Press(QStringLiteral("send-preview"));
        QWidget *plan = f.W(QStringLiteral("send-plan"));
        QVERIFY(plan);
        QVERIFY(Classes::Has(plan, QStringLiteral("war-plan")));
        // The card must sit in the work-running section, not merely somewhere on the screen.
        QVERIFY(Element::Q(f.W(QStringLiteral("work-running")), QStringLiteral("send-plan")));
        const QStringList texts = WarFix::Texts(plan);
        // The left-to-right marks (U+200E) around the coordinates keep "(14|-5)" in one piece
        // inside Arabic text. The right-to-left mark (U+200F) after them turns the direction back
        // before the dot and the Latin player name.
        QVERIFY(texts.contains(QStringLiteral("قرية الوادي  \u200E(14|-5)\u200E\u200F  ·  Ali")));
        // Read from the right: the village, its coordinates, then the player.
        for (auto *l : plan->findChildren<QLabel *>())
            if (l->text().endsWith(QStringLiteral("Ali"))) {
                // In text of mixed direction the order of characters in the string says nothing
                // about where they are drawn, so positions are compared. A smaller x is further
                // left, which a right-to-left reader reaches later.
                const QString t = l->text();
                QVERIFY(VisualX(l, int(t.indexOf(QStringLiteral("Ali"))))
                    < VisualX(l, int(t.indexOf(QStringLiteral("14")))));
                QVERIFY(VisualX(l, int(t.indexOf(QStringLiteral("-5"))))
                    < VisualX(l, int(t.indexOf(QStringLiteral("الوادي")))));
            }
        QVERIFY(texts.contains(QStringLiteral("جندي 20  ·  البطل")));
        QVERIFY(texts.contains(QStringLiteral("تحمل معها لبناء القرية:")));
        QVERIFY(texts.contains(QStringLiteral("الوصول بعد ") + UiKit::Duration(754)));
        QCOMPARE(Probe::Chips(plan).size(), 4);
        // The posted spy value is the index in this list plus one: the first entry sends 1 and the
        // second sends 2.
        QCOMPARE(f.W<Dropdown>(QStringLiteral("send-spy"))->Choices(),
            (QStringList { "التجسس على الموارد والقوات", "التجسس على التحصينات والقوات" }));
        QCOMPARE(f.W<Dropdown>(QStringLiteral("send-target1"))->Choices(),
            (QStringList { "عشوائي", "المخزن", "المبنى الرئيسي" }));
        QVERIFY(f.W(QStringLiteral("send-target2")));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "war-send-plan"));

        // Defaults first: spy 1, targets 0.
        f.Press(QStringLiteral("send-go"));
        QJsonObject body = f.LastBody("POST", "villages/1001/send");
        // The send names its target by the id from the plan. The coordinates are still typed in
        // the form but must not go along, so that the troops go to the village that was shown.
        QCOMPARE(body["targetId"].toInteger(), 55);
        QVERIFY(!body.contains("x") && !body.contains("y") && !body.contains("name"));
        QCOMPARE(body["spy"].toInt(), 1);
        QCOMPARE(body["target1"].toInt(), 0);
        QCOMPARE(body["target2"].toInt(), 0);
        QCOMPARE(body["hero"].toBool(), true);
        QCOMPARE(body["kind"].toInt(), 3);
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("انطلقت القوات."));
        // A send that went through makes the host return once and read the village once, as troops
        // have left it.
        QCOMPARE(f.host.Calls.filter(QStringLiteral("ReturnAfterSend")).size(), 1);
        QCOMPARE(f.VillageReads(), 1);

        // Then the choices: the second spy kind, the targets' item ids by index.
        f.host.OpenWar(QStringLiteral("send"));
        f.Pump();
        // The form was drawn anew, so there is no plan card, and no dropdown on it, until the
        // preview is asked for again.
        f.Press(QStringLiteral("send-preview"));
        f.W<Dropdown>(QStringLiteral("send-spy"))->SetIndex(1);
        f.W<Dropdown>(QStringLiteral("send-target1"))->SetIndex(2);
        f.W<Dropdown>(QStringLiteral("send-target2"))->SetIndex(1);
        f.Press(QStringLiteral("send-go"));
        body = f.LastBody("POST", "villages/1001/send");
        // Index 1 of the spy list gives 2. Index 2 of the targets gives item 15 and index 1 gives
        // item 22, so the posted targets are ids and not places in the list.
        QCOMPARE(body["spy"].toInt(), 2);
        QCOMPARE(body["target1"].toInt(), 15);
        QCOMPARE(body["target2"].toInt(), 22);
    }

    // Each row names the controls that must be on the plan card and those that must not. A control
    // in neither list is not checked for that row.
    void option_matrix_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("hero");
        QTest::addColumn<bool>("builder");
        QTest::addColumn<QJsonObject>("plan");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        const QStringList all { "send-spy", "send-target1", "send-target2", "send-change-home",
            "send-add-wave" };
        QTest::newRow("plain attack") << 3 << false << false << QJsonObject {} << QStringList {} << all;
        QTest::newRow("spy, one choice") << 3 << false << false << QJsonObject { { "spy", true } }
                                         << QStringList { "send-spy" } << QStringList { "send-target1" };
        QTest::newRow("one catapult target")
            << 3 << false << false << Targets() << QStringList { "send-target1" }
            << QStringList { "send-target2" };
        // The second target needs the catapult list as well; the flag alone brings up neither
        // dropdown.
        QTest::newRow("second target without targets")
            << 3 << false << false << QJsonObject { { "secondTarget", true } } << QStringList {}
            << QStringList { "send-target1", "send-target2" };
        // Changing the hero's home is offered for kind 2 with the hero along. The add button stays
        // away although the builder is bought, since waves are made of attacks and raids.
        QTest::newRow("reinforce with hero")
            << 2 << true << true << QJsonObject {} << QStringList { "send-change-home" }
            << QStringList { "send-add-wave" };
        QTest::newRow("reinforce without hero")
            << 2 << false << false << QJsonObject {} << QStringList {} << QStringList { "send-change-home" };
        QTest::newRow("attack with hero") << 3 << true << false << QJsonObject {} << QStringList {}
                                          << QStringList { "send-change-home", "send-add-wave" };
        QTest::newRow("raid with builder")
            << 4 << false << true << QJsonObject {} << QStringList { "send-add-wave" }
            << QStringList { "send-change-home" };
        QTest::newRow("attack with builder")
            << 3 << false << true << QJsonObject {} << QStringList { "send-add-wave" } << QStringList {};
    }
    void option_matrix()
    {
        QFETCH(int, kind);
        QFETCH(bool, hero);
        QFETCH(bool, builder);
        QFETCH(QJsonObject, plan);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        WarFix f;
        f.Answer(FormPath, Form({ { "waveBuilder", builder } }));
        // No row changes the kind or the hero in the reply, which stay at 3 and false. So the home
        // toggle and the add button follow what is picked on the form, not what the plan says.
        f.Answer(PreviewPath, Plan(plan));
        f.Open(QStringLiteral("send"));
        f.Press(QStringLiteral("send-kind-") + QString::number(kind));
        f.W<Toggle>(QStringLiteral("send-hero"))->SetOn(hero);
        f.Press(QStringLiteral("send-preview"));
        QVERIFY(f.W(QStringLiteral("send-plan")));
        for (const auto &name : shown)
            QVERIFY2(f.W(name), qPrintable(name));
        for (const auto &name : absent)
            QVERIFY2(!f.W(name), qPrintable(name));
        // The caption gives the number the next wave would get, so an empty list with a limit of 3
        // reads 1 of 3.
        if (shown.contains(QStringLiteral("send-add-wave")))
            QCOMPARE(f.Text(QStringLiteral("send-add-wave")), QStringLiteral("أضفها موجةً (1 من 3)"));
        // Where the toggle is shown, the row goes one step further and checks that its state
        // reaches the send request.
        if (shown.contains(QStringLiteral("send-change-home"))) {
            f.W<Toggle>(QStringLiteral("send-change-home"))->SetOn(true);
            f.Press(QStringLiteral("send-go"));
            QCOMPARE(f.LastBody("POST", "villages/1001/send")["changeHome"].toBool(), true);
        }
    }

    // The load is drawn for exactly four amounts. With three, both the heading and the chips stay
    // away, so no partial load is shown.
    void resources_other_than_four_show_no_load()
    {
        WarFix f;
        f.Answer(FormPath, Form());
        f.Answer(PreviewPath, Plan({ { "resources", QJsonArray { 1, 2, 3 } } }));
        f.Open(QStringLiteral("send"));
        f.Press(QStringLiteral("send-preview"));
        QVERIFY(!WarFix::Texts(f.W(QStringLiteral("send-plan")))
                     .contains(QStringLiteral("تحمل معها لبناء القرية:")));
        QVERIFY(Probe::Chips(f.W(QStringLiteral("send-plan"))).isEmpty());
    }

    // A plan on screen must belong to the last preview. If the old card outlived a refusal, its
    // button would send troops to a target the form no longer means.
    void failed_preview_toasts_and_drops_the_old_plan()
    {
        WarFix f;
        f.Answer(FormPath, Form());
        f.Answer(PreviewPath, Plan());
        f.Open(QStringLiteral("send"));
        f.Press(QStringLiteral("send-preview"));
        QVERIFY(f.W(QStringLiteral("send-plan")));
        // Setting a refusal for the same key replaces the earlier answer, so the second press
        // fails where the first one worked.
        f.Refuse(PreviewPath, 404, "not_found", "لا قرية هنا");
        f.Press(QStringLiteral("send-preview"));
        QVERIFY(!f.W(QStringLiteral("send-plan")));
        // The toast shows the app's own text for the code "not_found" and not the server's
        // message. A "busy" refusal, as in the next test, shows the message as it came.
        QCOMPARE(f.host.Toasts.last(), FailureText::Reason(QStringLiteral("not_found")));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("send-preview"))->isEnabled());
    }

    // A refused send leaves the plan card in place, so the player can press again without a new
    // preview. No troops left, so the village is not read and the host does not return.
    void failed_send_enables_go_again()
    {
        WarFix f;
        f.Answer(FormPath, Form());
        f.Answer(PreviewPath, Plan());
        f.Refuse(SendPath, 409, "busy", "الجنود مشغولون.");
        f.Open(QStringLiteral("send"));
        f.Press(QStringLiteral("send-preview"));
        f.Press(QStringLiteral("send-go"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("الجنود مشغولون."));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("send-go"))->isEnabled());
        QCOMPARE(f.VillageReads(), 0);
        QVERIFY(f.host.Calls.filter(QStringLiteral("ReturnAfterSend")).isEmpty());
    }

    // ---- waves ----

    void wave_box_offers_the_builder_and_buys_it()
    {
        // A form reply without the builder gives the wave box as an offer. Price and limit come
        // from that reply: 1500 is drawn with a group separator, and maxWaves fills in the 3.
        WarFix f;
        f.Answer(FormPath, Form());
        f.Open(QStringLiteral("send"));
        QVERIFY(f.W(QStringLiteral("waves-offer")));
        QCOMPARE(f.Text(QStringLiteral("waves-buy")), QStringLiteral("شراء بـ1,500 ذهب"));
        QVERIFY(
            WarFix::Texts(f.W(QStringLiteral("waves-offer")))
                .contains(QStringLiteral("يجهّز حتّى 3 هجمات أو غارات على هدف واحد، وترسلها كلّها في الثانية "
                                         "نفسها. يُشترى لهذه القرية وحدها، ويبقى لها طوال العالم.")));
        // The new form reply has to be in place before the press, because buying reads the form
        // again. With the old reply still set, the offer would be drawn a second time.
        f.Answer(FormPath, Form({ { "waveBuilder", true } }));
        f.Press(QStringLiteral("waves-buy"));
        QCOMPARE(f.To("POST", "villages/1001/waves/buy").size(), 1);
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("اشتريت بنّاء الموجات لهذه القرية."));
        QVERIFY(!f.W(QStringLiteral("waves-offer")));
        QCOMPARE(WarFix::Texts(f.W(QStringLiteral("send-waves"))),
            QStringList { QStringLiteral(
                "بنّاء الموجات: جهّز الهجوم ثمّ اضغط «أضفها موجةً» بدل الإرسال، وكرّر حتّى 3 موجات.") });
        QCOMPARE(f.VillageReads(), 1);
    }

    // Follows a list from its first wave to its limit, then to a second target, then to clearing.
    // The rules kept are one target for the whole list and no more waves than the form allows.
    void waves_collect_up_to_the_limit_on_one_target()
    {
        WarFix f;
        // Planned has already previewed with the default kind. Picking the raid and previewing
        // again makes the request agree with the raid in the reply.
        Planned(f, Plan({ { "kind", 4 } }));
        f.Press(QStringLiteral("send-kind-4"));
        f.Press(QStringLiteral("send-preview"));
        f.Press(QStringLiteral("send-add-wave"));
        // Adding uses the plan up, so a second press cannot add the same one twice.
        QVERIFY(!f.W(QStringLiteral("send-plan")));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("أُضيفت الموجة 1."));
        // A stored wave is a pair: first is the request that will be posted, second is the line
        // shown in the list.
        QCOMPARE(f.war.Waves().size(), 1);
        QCOMPARE(f.war.Waves()[0].second, QStringLiteral("نهب: جندي 20"));
        QCOMPARE(f.war.Waves()[0].first.TargetId, 55);
        // Spy is 1 although this plan offers no spy choice, the same default a direct send uses. X
        // is unset because a wave, like a direct send, goes by target id.
        QCOMPARE(f.war.Waves()[0].first.Spy, 1);
        QVERIFY(!f.war.Waves()[0].first.X);
        QVERIFY(f.W(QStringLiteral("waves-ready")));
        QCOMPARE(f.Text(QStringLiteral("wave-drop-0")), QStringLiteral("حذف الموجة 1"));
        AddWaves(f, 2);
        QCOMPARE(f.war.Waves().size(), 3);
        QVERIFY(WarFix::Texts(f.W(QStringLiteral("waves-ready")))
                    .contains(QStringLiteral("الموجات على قرية الوادي \u200E(14|-5)\u200E")));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "war-waves"));

        // Full: the fourth is refused and the list stays.
        f.Press(QStringLiteral("send-preview"));
        // The number is the list size plus one, so a full list of three reads 4 of 3. The button
        // can still be pressed, and the refusal comes on the press.
        QCOMPARE(f.Text(QStringLiteral("send-add-wave")), QStringLiteral("أضفها موجةً (4 من 3)"));
        f.Press(QStringLiteral("send-add-wave"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("بلغت 3 موجات، وهي الأكثر."));
        QCOMPARE(f.war.Waves().size(), 3);

        // Another target is refused first.
        f.Answer(PreviewPath, Plan({ { "targetId", 56 }, { "targetName", "قرية أخرى" } }));
        // The list is still full here, so both rules are broken at once. The toast about the
        // target shows that the target is compared before the count.
        f.Press(QStringLiteral("send-preview"));
        f.Press(QStringLiteral("send-add-wave"));
        QCOMPARE(f.host.Toasts.last(),
            QStringLiteral(
                "الموجات كلّها على هدف واحد: أرسل موجات قرية الوادي \u200E(14|-5)\u200E أو امسحها أوّلًا."));
        QCOMPARE(f.war.Waves().size(), 3);

        f.Press(QStringLiteral("waves-clear"));
        QVERIFY(f.war.Waves().isEmpty());
        QVERIFY(!f.W(QStringLiteral("waves-ready")));
    }

    // The three waves carry 20, 30 and 40 soldiers so that each can be told apart after one is
    // dropped.
    void dropping_the_second_of_three_renumbers()
    {
        WarFix f;
        Planned(f);
        f.Press(QStringLiteral("send-add-wave"));
        f.Answer(PreviewPath, Plan({ { "troops", QJsonArray { Unit(1, "جندي", 30) } } }));
        // AddWaves previews again before it adds, which is how the new reply gets into the second
        // wave.
        AddWaves(f, 1);
        f.Answer(PreviewPath, Plan({ { "troops", QJsonArray { Unit(1, "جندي", 40) } } }));
        AddWaves(f, 1);
        // Button names count from 0 and shown numbers from 1, so this drops the wave of 30. The
        // wave of 40 then moves from index 2 to index 1 and is drawn as number 2; a stale index
        // would drop the wrong wave later.
        f.Press(QStringLiteral("wave-drop-1"));
        QCOMPARE(f.war.Waves().size(), 2);
        QCOMPARE(f.war.Waves()[1].second, QStringLiteral("هجوم: جندي 40"));
        const QStringList texts = WarFix::Texts(f.W(QStringLiteral("waves-ready")));
        QVERIFY(texts.contains(QStringLiteral("1. هجوم: جندي 20")));
        QVERIFY(texts.contains(QStringLiteral("2. هجوم: جندي 40")));
        QVERIFY(f.W(QStringLiteral("wave-drop-0")));
        QVERIFY(f.W(QStringLiteral("wave-drop-1")));
        QVERIFY(!f.W(QStringLiteral("wave-drop-2")));
    }

    // The list starts with three waves, and what is left is three less the reported number, kept
    // between 0 and 3: 2 leaves 1, 7 leaves 0 and -2 leaves 3. The toast prints the number as it
    // came. The host returns only when nothing is left.
    void waves_send_outcomes_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("returned");
        QTest::newRow("two of three")
            << 2 << 1 << QStringLiteral("انطلقت 2، وتوقّفت التالية: لا قوات كافية") << false;
        QTest::newRow("all") << 3 << 0 << QStringLiteral("انطلقت 3 موجات معًا.") << true;
        QTest::newRow("more than the list") << 7 << 0 << QStringLiteral("انطلقت 7 موجات معًا.") << true;
        QTest::newRow("negative") << -2 << 3 << QStringLiteral("انطلقت -2، وتوقّفت التالية: لا قوات كافية")
                                  << false;
    }
    void waves_send_outcomes()
    {
        QFETCH(int, sent);
        QFETCH(int, left);
        QFETCH(QString, toast);
        QFETCH(bool, returned);
        WarFix f;
        Planned(f);
        f.Press(QStringLiteral("send-add-wave"));
        // The press before this used the plan from Planned, so two more make three.
        AddWaves(f, 2);
        // The code and message come with each row's reply, but they are shown only when some waves
        // stayed behind.
        f.Answer(QStringLiteral("POST villages/1002/waves"),
            QJsonObject { { "sent", sent }, { "code", "no_troops" }, { "message", "لا قوات كافية" } });
        // Sent from the village current at the press.
        f.host.SetVillageId(1002);
        f.Press(QStringLiteral("waves-send"));
        // The waves were collected while 1001 was current, yet the request goes to 1002: the
        // village is read at the press and not stored with the waves.
        QCOMPARE(f.To("POST", "villages/1002/waves").size(), 1);
        const QJsonArray waves = f.LastBody("POST", "villages/1002/waves")["waves"].toArray();
        QCOMPARE(waves.size(), 3);
        QCOMPARE(waves[0].toObject()["targetId"].toInteger(), 55);
        QCOMPARE(f.host.Toasts.last(), toast);
        QCOMPARE(f.war.Waves().size(), left);
        QCOMPARE(f.host.Calls.contains(QStringLiteral("ReturnAfterSend")), returned);
        QCOMPARE(f.VillageReads(), 1);
        // The guard is needed because last() must not be called on an empty list, which is what
        // the rows that send everything leave.
        if (left > 0)
            QCOMPARE(f.war.Waves().last().second, QStringLiteral("هجوم: جندي 20"));
    }

    // Here the whole request is refused, unlike a reply that reports how many went. Nothing has
    // left, so the list stays whole, the button works again and the village is not read.
    void failed_waves_send_keeps_the_list()
    {
        WarFix f;
        Planned(f);
        f.Press(QStringLiteral("send-add-wave"));
        f.Refuse(WavesPath, 409, "busy", "انتظر.");
        f.Press(QStringLiteral("waves-send"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("انتظر."));
        QCOMPARE(f.war.Waves().size(), 1);
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("waves-send"))->isEnabled());
        QCOMPARE(f.VillageReads(), 0);
    }

    // The list belongs to f.war and not to the panel's widgets, so it survives closing the panel
    // and changing the village.
    void waves_outlive_the_panel()
    {
        WarFix f;
        Planned(f);
        f.Press(QStringLiteral("send-add-wave"));
        f.host.CloseWork();
        f.host.SetVillageId(1003);
        f.Answer(QStringLiteral("GET villages/1003/send"), Form({ { "waveBuilder", true } }));
        f.Open(QStringLiteral("send"));
        QCOMPARE(f.war.Waves().size(), 1);
        QVERIFY(f.W(QStringLiteral("waves-ready")));
    }

    // ---- stale outcomes ----

    // The plan comes after another panel opened, or after the screen itself went: nothing is
    // drawn, and the button comes back only while the screen lives.
    void preview_after_switching_panel_draws_no_plan_data()
    {
        QTest::addColumn<bool>("screenGone");
        QTest::newRow("panel switched") << false;
        QTest::newRow("screen deleted") << true;
    }
    void preview_after_switching_panel_draws_no_plan()
    {
        QFETCH(bool, screenGone);
        WarFix f;
        f.Answer(FormPath, Form());
        f.Open(QStringLiteral("send"));
        // Holds the next request open until held.Set is called, which gives the test time to
        // change the screen in between. It must come before the click that sends the request.
        auto held = f.http.HoldNext();
        // A QPointer turns null when its widget is deleted, so the checks below can tell a deleted
        // button from a live one.
        QPointer<QAbstractButton> preview = f.W<QAbstractButton>(QStringLiteral("send-preview"));
        preview->click();
        QVERIFY(!preview->isEnabled());
        if (screenGone) {
            // Deletes the screen while its request is still waiting for a reply.
            f.owned.reset();
        } else {
            f.host.OpenWar(QStringLiteral("farms"));
            f.Pump();
        }
        held.Set(HttpReply { 200, QJsonDocument(Plan()).toJson() });
        f.Pump();
        QVERIFY(!f.W(QStringLiteral("send-plan")));
        // With the screen gone the button is still there, but nothing is left to enable it. After
        // a switch of panel it may have been deleted with the old form, so null is accepted; if it
        // is alive it must work again.
        if (screenGone)
            QVERIFY(preview && !preview->isEnabled());
        else if (preview)
            QVERIFY(preview->isEnabled());
        QVERIFY(f.host.Toasts.isEmpty());
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // The order is already on its way when the panel closes. Its successful reply must cause
    // neither a toast nor a village read, as the player has moved on.
    void send_after_leaving_drops_the_outcome()
    {
        WarFix f;
        f.Answer(FormPath, Form());
        f.Answer(PreviewPath, Plan());
        f.Open(QStringLiteral("send"));
        f.Press(QStringLiteral("send-preview"));
        auto held = f.http.HoldNext();
        f.W<QAbstractButton>(QStringLiteral("send-go"))->click();
        f.host.CloseWork();
        held.Set(HttpReply { 200, QJsonDocument(Plan()).toJson() });
        f.Pump();
        QVERIFY(f.host.Toasts.isEmpty());
        QCOMPARE(f.VillageReads(), 0);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // Guards the three orders against a redraw while they run. The panel looks the same
    // afterwards, so comparing the open panel alone would not tell that the pressed button belongs
    // to an older drawing.
    void form_redrawn_during_each_order()
    {
        WarFix f;
        Planned(f);
        f.Press(QStringLiteral("send-add-wave"));
        // The wave added above gives the waves-send button something to send. This preview brings
        // back the plan card that adding it removed.
        f.Press(QStringLiteral("send-preview"));
        for (const char *name : { "send-preview", "send-go", "waves-send" }) {
            auto held = f.http.HoldNext();
            // The button is looked up anew in each round, because the redraw of the round before
            // replaced the widgets.
            f.W<QAbstractButton>(QString::fromLatin1(name))->click();
            // Redrawn in place: the same panel and slot are open again, on new widgets.
            f.host.OpenWar(QStringLiteral("send"));
            f.Pump();
            // A refusal takes the path that enables the pressed button again, and that button is
            // from the earlier drawing.
            held.Set(HttpReply { 409, QByteArrayLiteral("{\"code\":\"busy\"}") });
            f.Pump();
            QCOMPARE(f.host.runs.Escaped(), QStringList());
            // The redrawn form has no plan card, so the next round would find no send-go button
            // without this preview.
            f.Press(QStringLiteral("send-preview"));
        }
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output has to be included below it, where
// the full class is known.
QTEST_MAIN(WarSendTest)
#include "tst_war_send.moc"
