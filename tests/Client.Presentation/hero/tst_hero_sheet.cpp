// The hero sheet's frame: opening, loading, the card, the narrow layout, the look
// pictures, the order routine, the modal window and the load races.
#include "HeroFixture.h"

#include "hero/HeroPaint.h"
#include "shell/RegistrationFlow.h"
#include "ui/Assets.h"
#include "ui/Box.h"

#include <QMouseEvent>

namespace {
// The path stands without its method here, because Sent takes the two apart; the scripted replies
// put "GET " in front.
const QString HeroPath = QStringLiteral("hero?villageId=1001");

// Starts from the living hero, lets the caller change some fields and wraps the result in a full
// reply. Fields beside the hero object, such as "away", have to be set on what is returned.
QJsonObject WithHero(std::function<void(QJsonObject &)> change)
{
    QJsonObject hero = LivingHero();
    change(hero);
    return HeroReply(hero);
}

// The filled part is a child named after its bar with "-fill" added. A missing bar or fill gives
// -1, which no expected share equals, so the test fails with a comparison instead of a crash.
double Share(QWidget *bar)
{
    auto *fill = bar ? bar->findChild<QWidget *>(bar->objectName() + QStringLiteral("-fill")) : nullptr;
    return fill ? fill->property("share").toDouble() : -1;
}
QColor Tint(QWidget *bar)
{
    auto *fill = bar ? bar->findChild<QWidget *>(bar->objectName() + QStringLiteral("-fill")) : nullptr;
    return fill ? fill->property("tint").value<QColor>() : QColor();
}

// Sends a press and a release straight to the widget at a chosen point. Qt passes a mouse event
// that a widget ignores on to its parent, so a click on a window's box can reach the veil if the
// box lets it through.
void ClickAt(QWidget *w, QPoint at)
{
    QMouseEvent press(
        QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}
} // namespace

class TestHeroSheet : public QObject {
    Q_OBJECT

private slots:
    void unknownTabDrawsAttributesWithNoRibbonButtonChosen()
    {
        HeroFix f;
        f.Reply("GET " + HeroPath, HeroReply());
        f.Open(QStringLiteral("no-such-tab"));
        QCOMPARE(f.host.SheetScreenName(), std::optional<QString>(QStringLiteral("hero")));
        // An unknown key is shown as the attributes tab, which these two widgets identify, but it
        // is not turned into that tab's key: the loop below finds no ribbon button in gold.
        QVERIFY(f.Q("hero-strength"));
        QVERIFY(f.Q("hero-rename"));
        for (const auto &tab : HeroScreen::Tabs) {
            auto *b = f.ButtonNamed("hero-tab-" + tab.Key);
            QVERIFY(b);
            QVERIFY2(HeroFix::Background(b) != HeroFix::Css(UiKit::StoreGold), qPrintable(tab.Key));
        }
        QCOMPARE(f.TextOf("hero-subtitle"), QStringLiteral("قائدك في المعارك والمغامرات"));
    }

    void openWhileShownSwitchesTabWithoutANewSheetAndDropsTheDraft()
    {
        HeroFix f;
        f.Reply("GET " + HeroPath, HeroReply());
        f.Reply("GET hero/adventures?villageId=1001", QJsonObject {});
        f.Open(QStringLiteral("appearance"));
        // The QPointer would be null had the sheet been destroyed, so the later comparison proves
        // that the same widget is still in place.
        QPointer<QWidget> sheet = f.Q("hero");
        QVERIFY(sheet);
        f.Press("hero-look-0m");
        // The sample hero's look is f32, and the press replaces its first letter alone.
        QCOMPARE(f.hero.Draft(), QStringLiteral("m32"));
        f.Open(QStringLiteral("adventures"));
        QCOMPARE(f.Q("hero"), sheet.data());
        QCOMPARE(f.hero.Tab(), QStringLiteral("adventures"));
        QVERIFY(f.hero.Draft().isEmpty());
        QVERIFY(f.Q("adventures-head"));
        QCOMPARE(HeroFix::Background(f.ButtonNamed("hero-tab-adventures")), HeroFix::Css(UiKit::StoreGold));
        // The ribbon reloads, also for the tab already shown.
        const int reads = f.Sent("GET", HeroPath);
        f.Press("hero-tab-adventures");
        QCOMPARE(f.Sent("GET", HeroPath), reads + 1);
    }

    // The colour changes between 33 and 34, so both sides of the limit have a row. The share is
    // the health divided by 100.
    void healthBar_data()
    {
        QTest::addColumn<int>("health");
        QTest::addColumn<double>("share");
        QTest::addColumn<bool>("green");
        QTest::newRow("33 red") << 33 << 0.33 << false;
        QTest::newRow("34 green") << 34 << 0.34 << true;
        QTest::newRow("0 empty") << 0 << 0.0 << false;
        QTest::newRow("100 full") << 100 << 1.0 << true;
    }
    void healthBar()
    {
        QFETCH(int, health);
        QFETCH(double, share);
        QFETCH(bool, green);
        HeroFix f;
        f.Reply("GET " + HeroPath, WithHero([&](QJsonObject &h) { h["health"] = health; }));
        f.Open("attributes");
        auto *bar = f.Q("hero-health");
        QVERIFY(bar);
        QCOMPARE(Share(bar), share);
        QCOMPARE(Tint(bar), green ? HeroScreen::HealthGreen : HeroScreen::HealthRed);
        QCOMPARE(
            f.TextOf("hero-health-text"), QStringLiteral("الصحّة \u200E") + QString::number(health) + "%");
    }

    void cardOfALivingHero()
    {
        HeroFix f;
        f.Reply("GET " + HeroPath, HeroReply());
        f.Open("attributes");
        QCOMPARE(f.TextOf("hero-level"), QStringLiteral("12"));
        QCOMPARE(f.TextOf("hero-card-name"), QStringLiteral("رستم"));
        QCOMPARE(f.TextOf("hero-state"), QStringLiteral("في قريته"));
        QCOMPARE(f.TextOf("hero-heal"), QStringLiteral("تكتمل بعد 1:02:05"));
        QCOMPARE(f.TextOf("hero-experience-text"), QStringLiteral("12,500 / 15,000 خبرة"));
        // The bar is not the plain ratio of the two numbers in the text: 12,500 / 15,000 would be
        // about 0.83, not 0.45.
        QCOMPARE(Share(f.Q("hero-experience")), 0.45);
        QCOMPARE(f.TextOf("hero-home"), QStringLiteral("داره: قرية النخيل"));
        QStringList values;
        for (auto *v : f.Q("hero-card")->findChildren<QLabel *>("hero-stat-value"))
            values << v->text();
        // The order matters here, as the four values share one object name and are told apart by
        // position.
        QCOMPARE(values, (QStringList { "1,500", "\u200E4.4%", "\u200E20%", "160" }));
        // Player text is plain text.
        QCOMPARE(f.Q<QLabel>("hero-card-name")->textFormat(), Qt::PlainText);
        auto *art = qobject_cast<HeroArt *>(f.Q("hero-card")->findChild<QWidget *>("hero-art"));
        QVERIFY(art && art->HasPicture());
        // A white tint leaves the picture's colours as they are; cardWithoutAHero expects a dark
        // grey one instead.
        QCOMPARE(art->Tint(), QColor(Qt::white));
        QCOMPARE(art->property("look").toString(), QStringLiteral("f32"));
    }

    void cardEdges()
    {
        {
            HeroFix f; // no next level, away, no home, an empty name
            QJsonObject reply = WithHero([](QJsonObject &h) {
                // With no next level the text drops its second number instead of showing a
                // division by zero.
                h["experienceNext"] = 0;
                h["name"] = "";
                h["healSeconds"] = 0;
            });
            // These two belong to the reply and not to the hero object, so they are set after
            // WithHero has returned.
            reply["away"] = true;
            reply["homeVillageName"] = "";
            f.Reply("GET " + HeroPath, reply);
            f.Open("attributes");
            QCOMPARE(f.TextOf("hero-experience-text"), QStringLiteral("12,500 خبرة"));
            QCOMPARE(f.TextOf("hero-card-name"), QString());
            QCOMPARE(f.TextOf("hero-state"), QStringLiteral("في الطريق"));
            QVERIFY(!f.Q("hero-home"));
            QVERIFY(!f.Q("hero-heal"));
        }
        {
            HeroFix f; // markup in the name stays text
            f.Reply("GET " + HeroPath, WithHero([](QJsonObject &h) { h["name"] = "<b>x</b>"; }));
            f.Open("attributes");
            QCOMPARE(f.TextOf("hero-card-name"), QStringLiteral("<b>x</b>"));
        }
    }

    // Without a hero object, revivingSeconds alone decides the state: 0 means dead, and 1 already
    // means reviving.
    void cardWithoutAHero_data()
    {
        QTest::addColumn<int>("reviving");
        QTest::addColumn<QString>("state");
        QTest::newRow("dead") << 0 << QStringLiteral("ميّت");
        QTest::newRow("reviving") << 1 << QStringLiteral("يعود إلى الحياة");
    }
    void cardWithoutAHero()
    {
        QFETCH(int, reviving);
        QFETCH(QString, state);
        HeroFix f;
        QJsonObject reply = HeroReply(std::nullopt);
        reply["revivingSeconds"] = reviving;
        f.Reply("GET " + HeroPath, reply);
        f.Open("attributes");
        QCOMPARE(f.TextOf("hero-state"), state);
        // With no hero there is no name to show, so the card falls back to the general word for a
        // hero.
        QCOMPARE(f.TextOf("hero-card-name"), QStringLiteral("البطل"));
        auto *art = qobject_cast<HeroArt *>(f.Q("hero-card")->findChild<QWidget *>("hero-art"));
        QVERIFY(art);
        QCOMPARE(art->Tint(), QColor::fromRgbF(0.35f, 0.35f, 0.35f, 1));
        // These parts are missing from the sheet altogether, not drawn with zeros.
        for (const char *gone : { "hero-level", "hero-health", "hero-experience", "hero-stats", "hero-heal" })
            QVERIFY2(!f.Q(gone), gone);
        // A dead hero's attributes tab is the revival panel.
        QVERIFY(f.Q("hero-revive"));
        QVERIFY(!f.Q("hero-strength"));
    }

    void narrowBelow1250()
    {
        HeroFix f;
        f.Reply("GET " + HeroPath, HeroReply());
        f.Open("attributes");
        auto *layout = f.Q<Box>("hero-layout");
        auto *body = f.Q("hero-body");
        auto *card = f.Q("hero-card");
        auto *main = f.Q("hero-main");
        QVERIFY(layout && body && card && main);
        // The threshold is on the body's width in reference pixels (scale 1 at 1080x1920).
        f.host.RootBox()->resize(1080, 1920);
        f.Layout();
        // Sets the body's width by hand and calls Arrange directly, so the limit can be tested to
        // the pixel without a layout pass changing the width in between.
        const auto at = [&](int width) {
            body->resize(width, body->height());
            f.hero.Arrange(body, layout, card, main);
            return layout->LayoutKind();
        };
        // The row layout holds from 1250 upwards, with the card capped at 380; at 1249 the column
        // takes over and the cap is lifted. The last step, at 1600, checks that the cap comes back
        // after a column.
        QCOMPARE(at(1250), Box::Kind::Row);
        QCOMPARE(card->maximumWidth(), 380);
        QCOMPARE(at(1249), Box::Kind::Column);
        QVERIFY(card->maximumWidth() > 380);
        QCOMPARE(at(1600), Box::Kind::Row);
        QCOMPARE(card->maximumWidth(), 380);
        // A phone is narrow: the card above the main column, at most 42 % of the height.
        f.host.RootBox()->resize(1080, 1920);
        f.Layout();
        QCOMPARE(layout->LayoutKind(), Box::Kind::Column);
        // The one pixel of slack allows for rounding when 42 % of the height is not a whole
        // number.
        QVERIFY(card->height() <= int(layout->height() * 0.42) + 1);
        QVERIFY(main->geometry().top() >= card->geometry().bottom());
    }

    // A look is exactly three characters: m or f, then two digits from 1 to 3. "../" has the right
    // length and fails on its characters alone. The Arabic digits are digits to Unicode, so a
    // general digit test would let them through.
    void isLook_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<bool>("valid");
        QTest::newRow("m21") << "m21" << true;
        QTest::newRow("f33") << "f33" << true;
        QTest::newRow("m11") << "m11" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("short") << "m2" << false;
        QTest::newRow("long") << "m211" << false;
        QTest::newRow("letter") << "x21" << false;
        QTest::newRow("upper") << "M21" << false;
        QTest::newRow("digit 0") << "m01" << false;
        QTest::newRow("digit 4") << "m14" << false;
        QTest::newRow("path") << "../" << false;
        QTest::newRow("arabic digits") << "m\u0662\u0661" << false;
    }
    void isLook()
    {
        QFETCH(QString, look);
        QFETCH(bool, valid);
        QCOMPARE(HeroScreen::IsLook(look), valid);
    }

    void lookArtFallsBack()
    {
        TestAssets assets;
        // Pictures are compared as images of one size, 512 by 512, because the pixmaps come from
        // separate calls.
        const auto picture
            = [](const QString &path) { return Assets::Texture(path, QSize(512, 512))->toImage(); };
        QCOMPARE(HeroScreen::LookArt("f13", 1)->toImage(), picture("Hero/hero_f13"));
        // Not a look: the picture of m21; the path is never built from it.
        QCOMPARE(HeroScreen::LookArt("../../x", 1)->toImage(), picture("Hero/hero_m21"));
        // Removing one file at a time walks down the fallbacks: the look's own picture, then m21,
        // then the tribe's art, and at last nothing.
        QVERIFY(assets.Remove("Hero/hero_m21.svg"));
        QCOMPARE(HeroScreen::LookArt("zzz", 3)->toImage(), RegistrationFlow::TribeArt(3)->toImage());
        QVERIFY(assets.Remove("Classic/tribe-3.svg"));
        QVERIFY(!HeroScreen::LookArt("zzz", 3));
    }

    void orderSucceeds()
    {
        HeroFix f;
        f.Reply("GET " + HeroPath, HeroReply());
        f.Open("attributes");
        f.http.Requests.clear();
        // This button stands outside the sheet, so the reload cannot delete it and its state can
        // be checked afterwards. The run holds its address, so Drain must finish the run before
        // the button goes out of scope.
        Button button;
        f.host.Run([&f, &button]() {
            return f.hero.OrderAsync(
                &button,
                [&f]() -> QCoro::Task<ApiOutcome> {
                    co_return co_await f.api.SpendHeroPointsAsync("strength", false, {});
                },
                "تمّ.");
        });
        f.Drain();
        QCOMPARE(f.host.Toasts, QStringList { "تمّ." });
        // The order is followed by one hero read; the attributes tab needs no second request.
        QCOMPARE(f.Trail(), (QStringList { "POST hero/points", "GET " + HeroPath }));
        QCOMPARE(f.Calls("ReadVillageAsync"), 1);
        // Success leaves the button disabled. In the sheet the reload draws a fresh one, so a
        // second press on the old one is not possible meanwhile.
        QVERIFY(!button.isEnabled());
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void orderFails()
    {
        HeroFix f;
        f.Reply("GET " + HeroPath, HeroReply());
        f.Open("attributes");
        f.Refuse("POST hero/points", 409, "no_points", "لا نقاط لديك.");
        f.http.Requests.clear();
        // The pointer is taken before the press and stays valid because a failed order does not
        // reload the sheet. The same button must be enabled again so the player can retry.
        auto *button = f.ButtonNamed("hero-strength-add");
        f.Press("hero-strength-add");
        QCOMPARE(f.host.Toasts, QStringList { "لا نقاط لديك." });
        QVERIFY(button->isEnabled());
        QCOMPARE(f.Trail(), QStringList { "POST hero/points" });
        QCOMPARE(f.Calls("ReadVillageAsync"), 0);
    }

    void orderAfterTheSheetClosedSaysNothing()
    {
        HeroFix f;
        f.Reply("GET " + HeroPath, HeroReply());
        f.Open("attributes");
        // Holds the order's answer so that the sheet can be closed while the order is out.
        auto hold = f.http.HoldNext();
        Button button;
        f.host.Run([&f, &button]() {
            return f.hero.OrderAsync(
                &button,
                [&f]() -> QCoro::Task<ApiOutcome> {
                    co_return co_await f.api.SpendHeroPointsAsync("strength", true, {});
                },
                "تمّ.");
        });
        f.Drain();
        // The button is disabled as soon as the order is sent, before the answer. After the sheet
        // has closed it is not enabled again, even by a success.
        QVERIFY(!button.isEnabled());
        f.host.CloseSheetScreen();
        hold.Set(HttpReply { 200, "{}" });
        f.Drain();
        QCOMPARE(f.host.Toasts, QStringList());
        QVERIFY(!button.isEnabled());
        QCOMPARE(f.Calls("ReadVillageAsync"), 0);
    }

    void failedLoadToastsAndCloses()
    {
        HeroFix f;
        f.Refuse("GET " + HeroPath, 500, "", "");
        // Opens the sheet directly and then drains for longer than usual, as the load is meant to
        // fail. The answer has no message, so the toast's text comes from the client; the test
        // asks only that there is one.
        f.hero.Open("attributes");
        f.Drain(2000);
        QCOMPARE(f.host.SheetScreenName(), std::optional<QString>());
        QCOMPARE(f.host.Toasts.size(), 1);
        QVERIFY(!f.host.Toasts.first().isEmpty());
    }

    void windowClosesOnTheVeilOnly()
    {
        HeroFix f;
        f.Reply("GET " + HeroPath, HeroReply());
        f.Open("attributes");
        auto first = f.hero.Window("test-window");
        QVERIFY(first.Box);
        auto *veil = f.Q("test-window");
        QVERIFY(veil);
        // The veil carries the window's name and hangs directly on the panel; the returned Box is
        // the visible window inside it.
        QCOMPARE(veil->parentWidget(), f.Q("hero-panel"));
        f.Layout();
        QVERIFY(first.Box->width() <= 760);
        // A press on the box leaves it open; on the veil beside it closes.
        ClickAt(first.Box, first.Box->rect().center());
        QVERIFY(f.Q("test-window"));
        // A second window of the name replaces the first.
        auto second = f.hero.Window("test-window");
        QVERIFY(second.Box != first.Box);
        QCOMPARE(
            f.Q("hero-panel")->findChildren<QWidget *>("test-window", Qt::FindDirectChildrenOnly).size(), 1);
        // The veil is looked up again because the first one went with the window that was
        // replaced.
        auto *veil2 = f.Q("test-window");
        f.Layout();
        // The point (2, 2) is in the veil's corner, away from the box.
        ClickAt(veil2, QPoint(2, 2));
        QVERIFY(!f.Q("test-window"));
        // The close button closes too.
        f.hero.Window("test-window");
        f.Press("test-window-close");
        QVERIFY(!f.Q("test-window"));
    }

    void loadsAnsweredInReverseOrder()
    {
        HeroFix f;
        f.Reply("GET " + HeroPath, HeroReply());
        f.Open("attributes");
        // Each hold is set just before the press whose hero read it should catch: first belongs to
        // the inventory load, second to the adventures load.
        auto first = f.http.HoldNext();
        f.Press("hero-tab-inventory");
        auto second = f.http.HoldNext();
        f.Press("hero-tab-adventures");
        // The second load is answered first, then the first.
        second.Set(HttpReply { 200, QJsonDocument(HeroReply()).toJson() });
        f.Drain();
        first.Set(HttpReply { 200, QJsonDocument(HeroReply()).toJson() });
        f.Drain();
        QCOMPARE(f.host.runs.Escaped(), QStringList());
        // Each load drew the tab of its own moment; only one layout stays.
        QCOMPARE(
            f.Q("hero-body")->findChildren<QWidget *>("hero-layout", Qt::FindDirectChildrenOnly).size(), 1);
    }

    void sheetClosedDuringALoad()
    {
        HeroFix f;
        f.Reply("GET " + HeroPath, HeroReply());
        f.Open("inventory");
        // The bag read is held while the sheet closes: nothing is drawn into the gone list.
        auto bag = f.http.HoldNext();
        f.Press("hero-tab-inventory");
        f.Drain();
        QPointer<QWidget> list = f.Q("hero-list");
        f.host.CloseSheetScreen();
        bag.Set(HttpReply { 200, R"({"items":[],"resources":[1,2,3,4]})" });
        f.Drain();
        QCOMPARE(f.host.runs.Escaped(), QStringList());
        QVERIFY(!f.Q("hero-doll"));
        // A load answered after the sheet closed draws nothing and toasts nothing.
        auto late = f.http.HoldNext();
        f.hero.Reload();
        f.Drain();
        // On an open sheet a 500 gives a toast, as failedLoadToastsAndCloses shows; with the sheet
        // closed the same answer must pass in silence.
        late.Set(HttpReply { 500, "" });
        f.Drain(2000);
        QCOMPARE(f.host.Toasts, QStringList());
        // No run may still be waiting at the end, so the closed sheet has left nothing hanging.
        QVERIFY(f.host.runs.Idle());
    }

    void screenshot()
    {
        HeroFix f;
        f.Reply("GET " + HeroPath, HeroReply());
        f.Open("attributes");
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "hero-sheet"));
    }
};

QTEST_MAIN(TestHeroSheet)
#include "tst_hero_sheet.moc"
