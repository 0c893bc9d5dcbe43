// The attributes tab, the revival panel and the appearance editor.
#include "HeroFixture.h"

#include "hero/HeroPaint.h"
#include "ui/Classes.h"

#include <QRandomGenerator>

namespace {
// Checks the attributes and appearance tabs and the revival panel by changing single fields of one
// hero reply, opening a tab and reading back widgets, styles and request bodies. Orders are
// pressed through the fixture, which drains the work they start, so the assertions see the state
// after the reload. The scripted hero reply stays the same after an order: a reload shows the old
// points, name and look again, and several tests rely on that. Appearance changes live in a draft
// on the screen and reach the server only on saving.
const QString HeroPath = QStringLiteral("GET hero?villageId=1001");

// Applies the change to a fresh living hero, so a test states only the fields it depends on and
// the rest keep the fixture's values. The callback is called unconditionally and must not be
// empty.
QJsonObject WithHero(std::function<void(QJsonObject &)> change)
{
    QJsonObject hero = LivingHero();
    change(hero);
    return HeroReply(hero);
}

// Looks up the child named after the bar with "-fill" added, and passes a null bar on as null.
QWidget *Fill(QWidget *bar)
{
    return bar ? bar->findChild<QWidget *>(bar->objectName() + QStringLiteral("-fill")) : nullptr;
}

// Reads the colour from the element's style, in the same text form that Style::Css gives, so the
// two can be compared directly.
QString BorderColour(QWidget *w)
{
    return Style::Of(w).Get(QStringLiteral("border-color"));
}
} // namespace

// Each test or data row makes its own fixture, so drafts, typed names and recorded orders start
// empty.
class TestHeroAttributes : public QObject {
    Q_OBJECT

private slots:
    // Spending needs at least one point and, for the two bonuses, fewer than 100 points already in
    // them. Strength and resources show no cap here.
    void spendButtons_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("attackBonus");
        QTest::addColumn<QStringList>("open");
        const QStringList all { "strength", "attack-bonus", "defence-bonus", "resources" };
        QTest::newRow("no points") << 0 << 40 << QStringList {};
        QTest::newRow("three points, attack at the cap")
            << 3 << 100 << QStringList { "strength", "defence-bonus", "resources" };
        // 99 is the last value below the cap: one more point still fits, so all four stay open. At
        // 100, in the row before, the attack bonus alone closes.
        QTest::newRow("three points, under the caps") << 3 << 99 << all;
    }
    void spendButtons()
    {
        QFETCH(int, points);
        QFETCH(int, attackBonus);
        QFETCH(QStringList, open);
        HeroFix f;
        f.Reply(HeroPath, WithHero([&](QJsonObject &h) {
            h["points"] = points;
            h["attackBonusPoints"] = attackBonus;
            // The fixture's hero already has 100 defence points, which would close that button in
            // every row. Thirty keeps it under the cap, so only the attack bonus varies.
            h["defenceBonusPoints"] = 30;
        }));
        f.Open("attributes");
        for (const QString key : { "strength", "attack-bonus", "defence-bonus", "resources" }) {
            // The single-point and the spend-all button of an attribute open and close together.
            QCOMPARE(f.ButtonNamed("hero-" + key + "-add")->isEnabled(), open.contains(key));
            QCOMPARE(f.ButtonNamed("hero-" + key + "-all")->isEnabled(), open.contains(key));
        }
        QCOMPARE(f.TextOf("hero-points"), QStringLiteral("نقاط للتوزيع: ") + QString::number(points));
        // The badge is gold from one point upwards and a faint white at zero.
        QCOMPARE(HeroFix::Background(f.Q("hero-points")),
            HeroFix::Css(
                points >= 1 ? QColor::fromRgbF(0.62f, 0.45f, 0.1f, 1) : QColor::fromRgbF(1, 1, 1, 0.1f)));
    }

    void barsAndValues()
    {
        HeroFix f;
        f.Reply(HeroPath, WithHero([](QJsonObject &h) {
            h["attackBonusPoints"] = 40;
            h["strengthPoints"] = 15;
            h["attackBonusPercent"] = 20;
            h["defenceBonusPercent"] = 4.4;
            h["fightingStrength"] = 1234567;
            h["production"] = QJsonArray { 0, 0, 0, 120 };
        }));
        f.Open("attributes");
        QCOMPARE(f.TextOf("hero-attack-bonus-bar-text"), QStringLiteral("40 / 100 نقطة"));
        // A capped attribute fills its bar by its share of the cap: 40 / 100 = 0.4.
        QCOMPARE(Fill(f.Q("hero-attack-bonus-bar"))->property("share").toDouble(), 0.4);
        QCOMPARE(f.TextOf("hero-strength-bar-text"), QStringLiteral("15 نقطة"));
        // Strength has no cap to measure against, so its bar is full even at 15 points and its
        // text names no limit.
        QCOMPARE(Fill(f.Q("hero-strength-bar"))->property("share").toDouble(), 1.0);
        QCOMPARE(f.TextOf("hero-attack-bonus-value"), QStringLiteral("\u200E20%"));
        // A fraction is kept when there is one, while 20 above is shown without decimals. The
        // left-to-right mark in front is part of the text.
        QCOMPARE(f.TextOf("hero-defence-bonus-value"), QStringLiteral("\u200E4.4%"));
        // The strength value is the hero's fighting strength; the 15 points spent on it appear
        // only in the bar text.
        QCOMPARE(f.TextOf("hero-strength-value"), QStringLiteral("1,234,567"));
        QCOMPARE(f.TextOf("hero-resources-value"), QStringLiteral("120"));
    }

    // The rows give the rule: four equal non-zero amounts become one amount "for each kind",
    // otherwise each different non-zero amount is listed once, in order. Nothing to show gives
    // "0".
    void productionText_data()
    {
        QTest::addColumn<QList<qint64>>("production");
        QTest::addColumn<QString>("text");
        QTest::newRow("four zeros") << QList<qint64> { 0, 0, 0, 0 } << "0";
        QTest::newRow("empty") << QList<qint64> {} << "0";
        QTest::newRow("all alike") << QList<qint64> { 50, 50, 50, 50 } << "50 لكلّ نوع";
        QTest::newRow("crop only") << QList<qint64> { 0, 0, 0, 120 } << "120";
        // Equal amounts are merged, but the "for each kind" wording needs all four to match, so
        // 100, 100, 0, 0 is plain "100".
        QTest::newRow("two alike once") << QList<qint64> { 100, 100, 0, 0 } << "100";
        QTest::newRow("two kinds") << QList<qint64> { 10, 20, 0, 0 } << "10 · 20";
        QTest::newRow("group separators") << QList<qint64> { 1500, 0, 0, 0 } << "1,500";
        // Only the first four amounts count; the 99 in fifth place must not appear.
        QTest::newRow("fifth amount left out") << QList<qint64> { 10, 0, 0, 0, 99 } << "10";
        // Both amounts are non-zero, yet 50 - 50 = 0 and the text is "0", so the total matters as
        // well as the single amounts.
        QTest::newRow("sum zero") << QList<qint64> { 50, -50, 0, 0 } << "0";
        // Adding 1 to the largest qint64 would overflow a signed sum, so the total cannot simply
        // be added up in that type. Both amounts must still be listed.
        QTest::newRow("no overflow") << QList<qint64> { std::numeric_limits<qint64>::max(), 1, 0, 0 }
                                     << "9,223,372,036,854,775,807 · 1";
    }
    void productionText()
    {
        QFETCH(QList<qint64>, production);
        QFETCH(QString, text);
        QCOMPARE(HeroScreen::ProductionText(production), text);
    }

    void resourceKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("iron") << 3;
        // No button has number 7, so none is marked and all five stay enabled.
        QTest::newRow("out of range") << 7;
    }
    void resourceKinds()
    {
        QFETCH(int, kind);
        HeroFix f;
        f.Reply(HeroPath, WithHero([&](QJsonObject &h) { h["resourceKind"] = kind; }));
        f.Open("attributes");
        for (int k = 0; k <= 4; ++k) {
            auto *b = f.ButtonNamed("hero-kind-" + QString::number(k));
            QVERIFY(b);
            // The chosen kind is the one that cannot be pressed, and it carries the gold
            // background. With kind 3, button 3 is disabled and 0, 1, 2 and 4 are open.
            QCOMPARE(b->isEnabled(), k != kind);
            QCOMPARE(
                HeroFix::Background(b), HeroFix::Css(k == kind ? UiKit::StoreGold : HeroScreen::PanelDeep));
        }
        QCOMPARE(HeroFix::Texts(f.ButtonNamed("hero-kind-0")), QStringList { "الأربعة" });
        QCOMPARE(HeroFix::Texts(f.ButtonNamed("hero-kind-4")), QStringList { "القمح" });
        // Kind 1 is chosen in neither row, so this button is enabled and the press sends an order
        // both times.
        f.Press("hero-kind-1");
        QCOMPARE(f.LastBody("POST", "hero/resource-kind"), (QJsonObject { { "id", 1 } }));
        QCOMPARE(f.host.Toasts, QStringList { "تغيّر نوع الموارد." });
    }

    void spendSendsTheKey()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Open("attributes");
        f.http.Requests.clear();
        // Possible because the fixture's hero has 3 points and 22 in the attack bonus, below the
        // cap.
        f.Press("hero-attack-bonus-add");
        QCOMPARE(
            f.LastBody("POST", "hero/points"), (QJsonObject { { "on", "attack-bonus" }, { "all", false } }));
        // The reload after the first order brought the same 3 points back, so this button is still
        // enabled.
        f.Press("hero-resources-all");
        QCOMPARE(f.LastBody("POST", "hero/points"), (QJsonObject { { "on", "resources" }, { "all", true } }));
        QCOMPARE(f.host.Toasts, (QStringList { "وُزّعت النقطة.", "وُزّعت النقاط." }));
        // Each success reloads the sheet, then the village.
        QCOMPARE(f.Trail().mid(0, 2), (QStringList { "POST hero/points", "GET hero?villageId=1001" }));
        QCOMPARE(f.Calls("ReadVillageAsync"), 2);
    }

    void renameAsTypedAndProfile()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Open("attributes");
        auto *field = f.Q<TextField>("hero-name");
        QCOMPARE(field->Value(), QStringLiteral("رستم"));
        QCOMPARE(field->MaxLength(), 20);
        // The name has 12 characters, within the limit of 20. Its outer spaces and angle brackets
        // must reach the server unchanged, so the client neither trims nor escapes it.
        field->SetValue(QStringLiteral("  سهراب <i> "));
        f.Press("hero-name-save");
        QCOMPARE(f.LastBody("PUT", "hero/name"), (QJsonObject { { "name", "  سهراب <i> " } }));
        QCOMPARE(f.host.Toasts, QStringList { "حُفظ الاسم." });
        f.Press("hero-profile");
        // Going to the profile closes the sheet as well as handing over to the shell, so no sheet
        // name is left.
        QCOMPARE(f.host.SheetScreenName(), std::optional<QString>());
        QCOMPARE(f.Calls("OpenProfile 0"), 1);
    }

    void failedOrderKeepsTheTypedName()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Open("attributes");
        // Set after opening, before the save that it answers.
        f.Refuse("PUT hero/name", 400, "bad_name", "الاسم غير مقبول.");
        f.Q<TextField>("hero-name")->SetValue(QStringLiteral("؟؟"));
        f.Press("hero-name-save");
        QCOMPARE(f.host.Toasts, QStringList { "الاسم غير مقبول." });
        // The field is looked up again by name, so the check holds for whatever field the sheet
        // shows after the refusal. A return to the stored name would lose what the player typed.
        QCOMPARE(f.Q<TextField>("hero-name")->Value(), QStringLiteral("؟؟"));
        QVERIFY(f.ButtonNamed("hero-name-save")->isEnabled());
    }

    void revivalCountsDown()
    {
        HeroFix f;
        // Revival under way is told by a missing hero together with revivingSeconds. The offer is
        // sent too, yet no revive button may appear while the countdown runs.
        QJsonObject reply = HeroReply(std::nullopt);
        reply["revivingSeconds"] = 90;
        reply["revive"] = QJsonObject { { "cost", QJsonArray {} }, { "seconds", 100 } };
        f.Reply(HeroPath, reply);
        f.Open("attributes");
        auto *panel = f.Q("hero-revive");
        QVERIFY(panel);
        QVERIFY(HeroFix::Texts(panel).contains("إحياء البطل"));
        auto *row = Element::QClass(panel, "work-line");
        QVERIFY(row);
        // Counting down from 0:01:30 since it was drawn.
        auto *value = qobject_cast<QLabel *>(Element::QClass(row, "line-value"));
        // Draining moves the virtual clock, so the exact second is not fixed. The prefix accepts
        // everything from 0:01:30 down to 0:01:00.
        QVERIFY(value && value->text().startsWith("0:01:"));
        QVERIFY(HeroFix::Texts(row).contains("يعود البطل بعد"));
        QVERIFY(!f.Q("hero-revive-go"));
        QVERIFY(!f.Q("hero-strength"));
    }

    // An empty block means the revival can be ordered. A block disables the button and gives a
    // reason, in which the 600 seconds until the resources suffice become 0:10:00.
    void revivalOffers_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("reason");
        QTest::newRow("open") << QString() << true << QString();
        QTest::newRow("blocked") << "not_enough_resources" << false
                                 << QStringLiteral("تكفي الموارد بعد 0:10:00");
    }
    void revivalOffers()
    {
        QFETCH(QString, block);
        QFETCH(bool, enabled);
        QFETCH(QString, reason);
        HeroFix f;
        QJsonObject reply = HeroReply(std::nullopt);
        reply["revive"] = QJsonObject {
            { "cost",
                QJsonArray { QJsonObject { { "id", 1 }, { "amount", 1200 } },
                    QJsonObject { { "id", 4 }, { "amount", 90 } } } },
            { "seconds", 5400 },
            { "readyInSeconds", 600 },
            { "block", block },
        };
        f.Reply(HeroPath, reply);
        f.Open("attributes");
        auto *go = f.ButtonNamed("hero-revive-go");
        QVERIFY(go);
        QCOMPARE(go->isEnabled(), enabled);
        // readyInSeconds is sent in both rows, so this also checks that the waiting time stays
        // hidden when nothing blocks the order.
        QCOMPARE(f.Q("hero-revive-reason") ? f.TextOf("hero-revive-reason") : QString(), reason);
        const QStringList texts = HeroFix::Texts(f.Q("hero-revive-cost"));
        // The costs come first in the order sent, then the duration: 5400 seconds are 1:30:00. The
        // full list is compared, so an extra text would fail.
        QCOMPARE(texts, (QStringList { "1,200", "90", "المدّة 1:30:00" }));
        // The blocked row ends here, as its button cannot be pressed.
        if (!enabled)
            return;
        f.http.Requests.clear();
        f.Press("hero-revive-go");
        QCOMPARE(f.Trail().mid(0, 2), (QStringList { "POST hero/revive/1001", "GET hero?villageId=1001" }));
        QCOMPARE(f.Calls("ReadVillageAsync"), 1);
        QCOMPARE(f.host.Toasts, QStringList { "بدأ إحياء البطل." });
    }

    void noRevivalOnOffer()
    {
        HeroFix f;
        // Neither a countdown nor an offer is sent, which leaves the panel with its message alone.
        f.Reply(HeroPath, HeroReply(std::nullopt));
        f.Open("attributes");
        QVERIFY(HeroFix::Texts(f.Q("hero-revive")).contains("لا يمكن إحياء البطل الآن."));
        QVERIFY(!f.Q("hero-revive-go"));
    }

    void lookEditor()
    {
        HeroFix f;
        QJsonObject reply = HeroReply();
        // Not a valid look, so the draft falls back to "m21".
        reply["look"] = "q99";
        f.Reply(HeroPath, reply);
        f.Open("appearance");
        QCOMPARE(f.hero.Draft(), QStringLiteral("m21"));
        auto *preview = qobject_cast<HeroArt *>(f.Q("hero-look-preview"));
        QVERIFY(preview);
        QCOMPARE(preview->FrameSize(), 340);
        // The first draw marks by border only.
        QCOMPARE(BorderColour(f.Q("hero-look-0m")), Style::Css(UiKit::StoreGold));
        QVERIFY(!Classes::Has(f.Q("hero-look-0m"), "picked"));
        QCOMPARE(f.Q("hero-look-0f")->property("choice").toString(), QStringLiteral("0f"));
        // Replaces only the first character, so "m21" becomes "f21". From this first press on, the
        // choice is marked by the "picked" class as well.
        f.Press("hero-look-0f");
        QCOMPARE(f.hero.Draft(), QStringLiteral("f21"));
        // The same preview widget is read as before the press, so a choice updates it in place
        // rather than building a new one.
        QCOMPARE(preview->property("look").toString(), QStringLiteral("f21"));
        QCOMPARE(preview->Picture().toImage(), HeroScreen::LookArt("f21", 1)->toImage());
        QVERIFY(Classes::Has(f.Q("hero-look-0f"), "picked"));
        QVERIFY(!Classes::Has(f.Q("hero-look-0m"), "picked"));
        QCOMPARE(BorderColour(f.Q("hero-look-0m")), Style::Css(QColor::fromRgbF(1, 1, 1, 0.2f)));
        // Position 2 changes from 1 to 3: "f21" becomes "f23", and the earlier choice is kept.
        f.Press("hero-look-23");
        QCOMPARE(f.hero.Draft(), QStringLiteral("f23"));
        QCOMPARE(f.Q("hero-look-23")->toolTip(), QStringLiteral("نحاسيّ"));
        // Nothing was sent yet; a tab switch keeps the draft.
        QCOMPARE(f.Sent("PUT", "hero/look"), 0);
        f.Press("hero-tab-attributes");
        f.Press("hero-tab-appearance");
        QCOMPARE(f.hero.Draft(), QStringLiteral("f23"));
        f.Press("hero-look-save");
        QCOMPARE(f.LastBody("PUT", "hero/look"), (QJsonObject { { "look", "f23" } }));
        QCOMPARE(f.host.Toasts, QStringList { "حُفظ مظهر البطل." });
        // Opening again starts from the stored look.
        f.Open("appearance");
        QCOMPARE(f.hero.Draft(), QStringLiteral("m21"));
    }

    void storedLookStartsTheDraft()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply()); // look "f32"
        f.Open("appearance");
        QCOMPARE(f.hero.Draft(), QStringLiteral("f32"));
        // "f32" has 3 at position 1 and 2 at position 2, so the buttons "13" and "22" are gold and
        // "11" keeps the plain border.
        QCOMPARE(BorderColour(f.Q("hero-look-13")), Style::Css(UiKit::StoreGold));
        QCOMPARE(BorderColour(f.Q("hero-look-22")), Style::Css(UiKit::StoreGold));
        QCOMPARE(BorderColour(f.Q("hero-look-11")), Style::Css(QColor::fromRgbF(1, 1, 1, 0.2f)));
    }

    void randomLookIsValid()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        // A fixed seed makes the 60 draws the same on every run, so the spread check below cannot
        // fail by chance.
        QRandomGenerator seeded(12345);
        f.hero.SetRandom(&seeded);
        f.Open("appearance");
        QSet<QString> seen;
        for (int i = 0; i < 60; ++i) {
            // Clicked directly, without draining: the draft has to be up to date as soon as the
            // click returns.
            f.ButtonNamed("hero-look-random")->click();
            QVERIFY2(HeroScreen::IsLook(f.hero.Draft()), qPrintable(f.hero.Draft()));
            seen.insert(f.hero.Draft());
        }
        // Draws spread over the codes, and nothing is sent.
        QVERIFY(seen.size() > 10);
        QCOMPARE(f.Sent("PUT", "hero/look"), 0);
        QCOMPARE(f.Q("hero-look-preview")->property("look").toString(), f.hero.Draft());
    }

    void screenshots()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Open("attributes");
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "hero-attributes"));
        f.Open("appearance");
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "hero-appearance"));
        // Scripted before the next opening, which reads the hero again and draws the blocked
        // revival offer instead of the attributes.
        QJsonObject dead = HeroReply(std::nullopt);
        dead["revive"] = QJsonObject {
            { "cost",
                QJsonArray { QJsonObject { { "id", 1 }, { "amount", 1200 } },
                    QJsonObject { { "id", 2 }, { "amount", 900 } } } },
            { "seconds", 5400 },
            { "readyInSeconds", 600 },
            { "block", "not_enough_resources" },
        };
        f.Reply(HeroPath, dead);
        f.Open("attributes");
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "hero-revival"));
    }
};

QTEST_MAIN(TestHeroAttributes)
#include "tst_hero_attributes.moc"
