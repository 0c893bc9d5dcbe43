// The village view's HUD on the real village screen: the redraw of the top bar, alerts, resource
// bar and hero portrait, the drawer and its army tabs, counters, the ban chip and card, the five
// drawer tabs and the build-queue orders.
#include "Screenshot.h"
#include "VillageScreenRig.h"

#include "kit/UiKit.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Image.h"
#include "ui/Placement.h"
#include "ui/Scale.h"
#include "ui/Style.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// U+200E, the left-to-right mark. It has no visible shape but is part of the compared strings, so
// an expected text without it fails even though both sides print alike.
const QString Lrm(QChar(0x200E));

// The arrival is in seconds, 600 unless a test cares about the clock. Direction and kind go in
// unchecked, which lets a test feed a pair the view has no row for, such as "sideways".
QJsonObject Movement(const char *direction, const char *kind, int count, qint64 arrives = 600)
{
    return QJsonObject { { "direction", direction }, { "kind", kind }, { "count", count },
        { "firstArrivesIn", arrives } };
}

// Alive, health and reviving are independent, so a dead hero can still carry health 80. The level
// is fixed at 7, which is why the portrait rows expect "7" for dead heroes too.
QJsonObject Hero(bool alive, int health, bool reviving = false)
{
    return QJsonObject { { "alive", alive }, { "health", health }, { "level", 7 }, { "reviving", reviving },
        { "look", "m1" } };
}

// Keeps the order in which QAllClass finds the widgets, and the comparisons rely on that order. A
// widget with the class that is not a QLabel is skipped, so an index here need not match an index
// in the QAllClass list. Hidden labels are not filtered out.
QStringList Texts(QWidget *scope, const QString &cls)
{
    QStringList out;
    for (QWidget *w : Element::QAllClass(scope, cls))
        if (auto *l = qobject_cast<QLabel *>(w))
            out << l->text();
    return out;
}

QString ButtonText(QWidget *w)
{
    auto *b = qobject_cast<QAbstractButton *>(w);
    return b ? Button::CaptionOf(b) : QStringLiteral("<none>");
}

// Null counts as not shown, so a negated check passes for a missing widget as well as for a hidden
// one.
bool Shown(QWidget *w)
{
    return w && Element::Displayed(w);
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first, for its table of rows. The tests share no members: each builds its own rig, edits the
// JSON that the rig answers with, and opens the screen. Later edits to that JSON reach the view at
// the next Reread, and Settle lets pending work and clocks run before the checks.
class VillageHudTest : public QObject {
    Q_OBJECT

private slots:
    void topBar_data();
    void topBar();
    void alertSums_data();
    void alertSums();
    void rateBelowZero();
    void stageToolsUnderTheTopBar_data();
    void stageToolsUnderTheTopBar();
    void orbBadgesRound_data();
    void orbBadgesRound();
    void heroPortrait_data();
    void heroPortrait();
    void drawerAndArmyTabs();
    void counters();
    void banPanelOpensOnce();
    void newsAfterTheRound();
    void sitterBadge();
    void movementsTab();
    void hiddenCountdownsWaitUntilShown();
    void finishNow_data();
    void finishNow();
    void buildOrders();
    void refusedCancelToastsAndRereads();
    void troopsTab();
    void productionTab();
    void villagesTab();
    void attackHandsTheTargetOverOnce();
    void orderAfterTheViewLeft();
    void closedTabsAreBuiltWhenOpened();
    void longListsAreFed();
    void drawerScreenshot();
};

void VillageHudTest::topBar_data()
{
    QTest::addColumn<int>("loyalty");
    QTest::addColumn<QString>("loyaltyText");
    QTest::addColumn<bool>("low");
    // An empty text stands for a hidden label: topBar derives the expected visibility from it, so
    // at 100 the label has to be both empty and hidden.
    QTest::newRow("100 hides") << 100 << QString() << false;
    // This row and the next sit on either side of the limit: 61 is still normal and 60 is already
    // low.
    QTest::newRow("61") << 61 << QStringLiteral("الولاء \u200E61%") << false;
    QTest::newRow("60 low") << 60 << QStringLiteral("الولاء \u200E60%") << true;
}

void VillageHudTest::topBar()
{
    QFETCH(int, loyalty);
    QFETCH(QString, loyaltyText);
    QFETCH(bool, low);
    VillageScreenRig f;
    f.village["x"] = 12;
    f.village["y"] = -7;
    f.village["population"] = 1250;
    f.village["loyalty"] = loyalty;
    f.village["gold"] = 12345;
    f.SetFrame("plusActive", true);
    f.Open();
    QCOMPARE(f.Text("village-name"), QStringLiteral("قرية النخيل"));
    QCOMPARE(f.Text("village-capital"), QStringLiteral("(العاصمة)"));
    // The coordinates are wrapped in two marks so that the minus sign and the bar keep their
    // left-to-right order inside the Arabic line. The population is grouped by thousands: 1250
    // reads 1,250.
    QCOMPARE(
        f.Text("village-meta"), Lrm + QStringLiteral("(12|-7)") + Lrm + QStringLiteral("   السكّان 1,250"));
    QCOMPARE(f.Text("village-loyalty"), loyaltyText);
    QCOMPARE(Shown(f.W("village-loyalty")), !loyaltyText.isEmpty());
    QCOMPARE(Classes::Has(f.W("village-loyalty"), "low"), low);
    QCOMPARE(f.Text("gold-amount"), QStringLiteral("12,345"));
    QVERIFY(Classes::Has(f.W("gold"), "plus-active"));
    auto *pill = qobject_cast<Image *>(Element::QClass(f.W("gold"), "pill-icon"));
    QVERIFY(pill && pill->HasPicture());

    // Not the capital: the mark is hidden.
    f.village["isCapital"] = false;
    // Turned off after having been on, so the redraw has to take the class away again and not
    // merely add it when the flag is set.
    f.SetFrame("plusActive", false);
    f.Reread();
    QVERIFY(!Shown(f.W("village-capital")));
    QVERIFY(!Classes::Has(f.W("gold"), "plus-active"));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

void VillageHudTest::alertSums_data()
{
    QTest::addColumn<QJsonArray>("movements");
    QTest::addColumn<QString>("attacks"); // "" hidden
    QTest::addColumn<QString>("reinforcements");
    // Attacks add up incoming and oasis entries: 2 + 1 = 3, with the 5 outgoing ones left out.
    QTest::newRow("an oasis attack counts, an outgoing one never")
        << QJsonArray { Movement("in", "attack", 2), Movement("oasis", "attack", 1),
               Movement("out", "attack", 5) }
        << "3"
        << "";
    // Here the oasis entry does not count, unlike for attacks: of 3, 4 and 6 just the incoming 3
    // remains.
    QTest::newRow("reinforcements only incoming") << QJsonArray { Movement("in", "reinforce", 3),
        Movement("out", "reinforce", 4), Movement("oasis", "reinforce", 6) }
                                                  << ""
                                                  << "3";
    QTest::newRow("outgoing only") << QJsonArray { Movement("out", "attack", 1) } << ""
                                   << "";
}

void VillageHudTest::alertSums()
{
    QFETCH(QJsonArray, movements);
    QFETCH(QString, attacks);
    QFETCH(QString, reinforcements);
    VillageScreenRig f;
    f.village["movements"] = movements;
    f.Open();
    // An empty expected text means the alert is hidden. Its number is compared just when the alert
    // should be visible, so what a hidden alert's label holds is left open.
    QCOMPARE(Shown(f.W("attack-alert")), !attacks.isEmpty());
    QCOMPARE(Shown(f.W("reinforce-alert")), !reinforcements.isEmpty());
    if (!attacks.isEmpty())
        QCOMPARE(f.Text("attack-count"), attacks);
    if (!reinforcements.isEmpty())
        QCOMPARE(f.Text("reinforce-count"), reinforcements);
    // Builds and protection of the sample village show their chips with their clocks.
    QVERIFY(Shown(f.W("build-chip")));
    QCOMPARE(f.Text("build-time"), QStringLiteral("0:09:00"));
    QVERIFY(Shown(f.W("protection-chip")));
    // A full day stays in hours: 86400 seconds reads 24:00:00 and does not roll over into days.
    QCOMPARE(f.Text("protection-time"), QStringLiteral("24:00:00"));
    // With no build orders and no protection seconds left, the same redraw has to hide both chips
    // that were visible a moment ago.
    f.village["builds"] = QJsonArray();
    f.SetFrame("protectionSeconds", 0);
    f.Reread();
    QVERIFY(!Shown(f.W("build-chip")));
    QVERIFY(!Shown(f.W("protection-chip")));
}

void VillageHudTest::rateBelowZero()
{
    VillageScreenRig f;
    // The crop comes first on purpose, with id 4 before id 1. The checks below index the rows in
    // this order, so the bar must keep the order of the reply and not sort by id.
    f.village["resources"] = QJsonArray {
        QJsonObject {
            { "id", 4 }, { "name", "القمح" }, { "amount", 500 }, { "capacity", 1000 }, { "perHour", -12.5 } },
        QJsonObject {
            { "id", 1 }, { "name", "الخشب" }, { "amount", 500 }, { "capacity", 1000 }, { "perHour", 0.0 } },
    };
    f.Open();
    QWidget *bar = f.W("resources");
    QCOMPARE(Element::QAllClass(bar, "res").size(), 2);
    // A rate of -12.5 reads as 13 behind U+2212, the real minus sign, not the ASCII hyphen that
    // the production tab uses. A rate of zero takes a plus sign.
    QCOMPARE(Texts(bar, "res-rate"),
        (QStringList {
            Lrm + QChar(0x2212) + QStringLiteral("13 / ساعة"), Lrm + QStringLiteral("+0 / ساعة") }));
    const auto rates = Element::QAllClass(bar, "res-rate");
    // The warning class belongs to a rate below zero; a rate of exactly zero does not get it.
    QVERIFY(Classes::Has(rates[0], "res-short"));
    QVERIFY(!Classes::Has(rates[1], "res-short"));
    QCOMPARE(Texts(bar, "res-amount"), (QStringList { QStringLiteral("500"), QStringLiteral("500") }));
    QVERIFY(!Shown(f.W("stores")));
    // A redraw rebuilds the bar rather than adding to it.
    f.Reread();
    QCOMPARE(Element::QAllClass(bar, "res").size(), 2);
}

void VillageHudTest::heroPortrait_data()
{
    QTest::addColumn<QJsonValue>("hero");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("green");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("dark");
    // The colour changes between this row and the next: health 33 is still red and 34 is green.
    QTest::newRow("33 red") << QJsonValue(Hero(true, 33)) << 33.0 << false << "7"
                            << QStringLiteral("البطل · الصحّة \u200E33%") << false;
    QTest::newRow("34 green") << QJsonValue(Hero(true, 34)) << 34.0 << true << "7"
                              << QStringLiteral("البطل · الصحّة \u200E34%") << false;
    // Just the width of the fill is capped: health 140 fills 100 percent, while the tooltip still
    // tells the 140 that was read.
    QTest::newRow("over 100 is full") << QJsonValue(Hero(true, 140)) << 100.0 << true << "7"
                                      << QStringLiteral("البطل · الصحّة \u200E140%") << false;
    // A dead hero's bar is empty whatever the health says, here 80. Reviving changes the tooltip
    // alone; the width, colour and tint match those of the plain dead row below.
    QTest::newRow("dead, reviving") << QJsonValue(Hero(false, 80, true)) << 0.0 << false << "7"
                                    << QStringLiteral("البطل يعود إلى الحياة") << true;
    QTest::newRow("dead") << QJsonValue(Hero(false, 80)) << 0.0 << false << "7"
                          << QStringLiteral("البطل ميت: أحيِه من شاشته") << true;
    // A default QJsonValue is null, and heroPortrait turns that into a frame without the "hero"
    // key. It should look like a dead hero, except that there is no level to write.
    QTest::newRow("no hero record") << QJsonValue() << 0.0 << false << ""
                                    << QStringLiteral("البطل ميت: أحيِه من شاشته") << true;
}

void VillageHudTest::heroPortrait()
{
    QFETCH(QJsonValue, hero);
    QFETCH(double, width);
    QFETCH(bool, green);
    QFETCH(QString, level);
    QFETCH(QString, tip);
    QFETCH(bool, dark);
    VillageScreenRig f;
    // QJsonObject is a value type, so this is a copy. The edit reaches the view because the
    // changed frame is put back into the village below, before Open reads it.
    QJsonObject frame = f.Frame();
    if (hero.isNull())
        frame.remove("hero");
    else
        frame["hero"] = hero;
    f.village["frame"] = frame;
    f.Open();
    QWidget *avatar = f.W("avatar");
    QWidget *fill = Element::Q(avatar, "hero-portrait-fill");
    QVERIFY(fill);
    QVERIFY(Element::Q(avatar, "hero-portrait-health"));
    // The width is compared as the percentage the fill was placed with, not in pixels, so the
    // check does not depend on a layout having run.
    QCOMPARE(Placement::Of(fill)->Current().width->value, width);
    QVERIFY(Placement::Of(fill)->Current().width->percent);
    const QString sheet = fill->styleSheet();
    // The expected colour goes through Style::Css rather than being typed out, because the check
    // looks for that text inside the fill's style sheet.
    QVERIFY2(sheet.contains(green ? Style::Css(UiKit::Rgba(0.4, 0.8, 0.4, 1))
                                  : Style::Css(UiKit::Rgba(0.9, 0.35, 0.3, 1))),
        qPrintable(sheet));
    QCOMPARE(f.Text("hero-portrait-level"), level);
    QCOMPARE(avatar->toolTip(), tip);
    auto *art = qobject_cast<Image *>(f.W("avatar-art"));
    QVERIFY(art && art->HasPicture());
    // The picture is the same lookup for a living and a dead hero; death shows as a grey tint of
    // 0.4, while white stands for a living one.
    QCOMPARE(art->Tint(), dark ? UiKit::Rgba(0.4, 0.4, 0.4, 1) : UiKit::Rgba(1, 1, 1, 1));
    // The two elements are made once and kept across redraws.
    f.Reread();
    // Comparing pointers proves that the very same widget was kept. The search over the whole root
    // then finds a second health bar wherever a redraw might have put it.
    QCOMPARE(Element::Q(avatar, "hero-portrait-fill"), fill);
    QCOMPARE(f.root.findChildren<QWidget *>("hero-portrait-health").size(), 1);
    QCOMPARE(f.runs.Escaped(), QStringList());
}

void VillageHudTest::drawerAndArmyTabs()
{
    VillageScreenRig f;
    f.Open();
    QWidget *strip = f.W("army-tabs");
    QVERIFY(strip);
    QVERIFY(!Shown(strip));
    // The dock keeps its own movements tab beside the troops tab that stands for both.
    QVERIFY(Shown(f.W("tab-movements")));
    f.Press("tab-movements");
    QCOMPARE(f.Text("drawer-title"), QStringLiteral("تحرّكات القوات"));
    QVERIFY(Classes::Has(f.W("tab-movements"), "active"));
    f.screen->ShowDrawer("");
    // Right after the drawer head.
    QWidget *head = Element::QClass(f.W("village-panel"), "drawer-head");
    // The strip's place among its siblings decides where it appears, so it is checked by index
    // even while it is hidden.
    QCOMPARE(Element::IndexOf(strip), Element::IndexOf(head) + 1);

    // Opening by name must give the same title as pressing the button did. In addition, the troops
    // tab is marked active, since it covers both halves of the army strip.
    f.screen->ShowDrawer("movements");
    QVERIFY(Classes::Has(f.W("village-panel"), "open"));
    QCOMPARE(f.Text("drawer-title"), QStringLiteral("تحرّكات القوات"));
    QVERIFY(Shown(strip));
    QVERIFY(Classes::Has(f.W("army-movements"), "chosen"));
    QVERIFY(!Classes::Has(f.W("army-troops"), "chosen"));
    QVERIFY(Classes::Has(f.W("tab-troops"), "active"));
    QVERIFY(Shown(f.W("movements")));
    QVERIFY(!Shown(f.W("troops")));
    QVERIFY(!Shown(f.W("villages-overview")));

    f.Press("army-troops");
    QVERIFY(Classes::Has(f.W("army-troops"), "chosen"));
    QVERIFY(Shown(f.W("troops")));
    QCOMPARE(f.Text("drawer-title"), QStringLiteral("الوحدات"));

    // Production is not part of the army pair, so the strip goes away and the troops tab gives up
    // its active mark.
    f.screen->ShowDrawer("production");
    QVERIFY(!Shown(strip));
    QVERIFY(!Classes::Has(f.W("tab-troops"), "active"));
    QVERIFY(Classes::Has(f.W("tab-production"), "active"));

    f.screen->ShowDrawer("villages");
    QVERIFY(Shown(f.W("villages-overview")));

    // Closing keeps the sections' display and the title.
    f.screen->ShowDrawer("");
    QVERIFY(!Classes::Has(f.W("village-panel"), "open"));
    QVERIFY(!Shown(f.W("village-panel")));
    // True although the panel was just found hidden: the check reads the section's own display and
    // not that of the closed panel around it.
    QVERIFY(Shown(f.W("villages")));
    QCOMPARE(f.Text("drawer-title"), QStringLiteral("القرى"));
    // The names come from the view's own table, so a tab added there is covered here too and needs
    // a button named "tab-" plus its name.
    for (const QString &tab : VillageTables::Tabs)
        QVERIFY(!Classes::Has(f.W("tab-" + tab), "active"));
}

void VillageHudTest::counters()
{
    VillageScreenRig f;
    f.SetFrame("newMessages", 0);
    // A negative count shows which rule hides a badge: zero does, not everything below one, so -1
    // is displayed as it came.
    f.SetFrame("newReports", -1);
    f.Open();
    auto count = [&](const QString &button) {
        return qobject_cast<QLabel *>(Element::QClass(f.W(button), "nav-count"));
    };
    QVERIFY(!Shown(count("nav-messages")));
    QVERIFY(Shown(count("nav-reports")));
    QCOMPARE(count("nav-reports")->text(), QStringLiteral("-1"));
    f.screen->Hud().Badge("nav-messages", 1234);
    // Badge numbers are written without grouping, 1234 and not 1,234, unlike the gold amount in
    // the top bar.
    QCOMPARE(count("nav-messages")->text(), QStringLiteral("1234"));
    QVERIFY(Shown(count("nav-messages")));
    f.screen->Hud().Badge("no-such-button", 3); // nothing to mark
}

void VillageHudTest::stageToolsUnderTheTopBar_data()
{
    // orbBadgesRound_data calls this function for its own table, so both tests depend on the
    // column name "size" and run at the same three window sizes.
    QTest::addColumn<QSize>("size");
    QTest::newRow("1080x1920") << Screenshot::Phone;
    QTest::newRow("540x960") << Screenshot::HalfPhone;
    QTest::newRow("1280x800") << Screenshot::Landscape;
}

// The stage tools start at 24% of the stage, or under the top bar where a short window's bar
// reaches further.
void VillageHudTest::stageToolsUnderTheTopBar()
{
    QFETCH(QSize, size);
    VillageScreenRig f({ .size = size, .open = true });
    // Without showing the root, the positions read below would not be those of a finished layout.
    f.root.show();
    QWidget *tools = f.W("stage-tools");
    QWidget *top = f.W("village-top");
    QWidget *layer = f.W("stage-layer");
    QVERIFY(tools && top && layer);
    // The bar's end, the 24% line and the tools are all mapped into the root's coordinates,
    // because they have different parents and their own positions could not be compared.
    const int barEnd = top->mapTo(&f.root, QPoint(0, top->height())).y();
    // For example, a layer 1000 pixels tall that starts at 0 gives 240. A layer that starts lower
    // moves the line down by its own offset.
    const int least = qRound(layer->height() * 0.24) + layer->mapTo(&f.root, QPoint()).y();
    // The gap is 10 units of the reference design, scaled to this window like the rest of the
    // interface.
    const int gap = qRound(10 * Scale::For(QSizeF(size), Scale::Reference(), Scale::Match()));
    // The lower of the two candidates wins, which is why max is used. One pixel of slack covers
    // the separate roundings, and the retry gives the layout time to arrive at its final place.
    QTRY_VERIFY2(std::abs(tools->mapTo(&f.root, QPoint()).y() - std::max(least, barEnd + gap)) <= 1,
        qPrintable(QStringLiteral("tools at %1, bar ends at %2, 24% at %3")
                       .arg(tools->mapTo(&f.root, QPoint()).y())
                       .arg(barEnd)
                       .arg(least)));
}

void VillageHudTest::orbBadgesRound_data()
{
    stageToolsUnderTheTopBar_data();
}

// The bell's count badge is as tall as the theme asks at every scale, so its corners stay round.
void VillageHudTest::orbBadgesRound()
{
    QFETCH(QSize, size);
    VillageScreenRig f({ .size = size });
    const QJsonObject notice { { "type", "medal" }, { "title", "وسام جديد" }, { "target", "reports" },
        { "at", 3000 } };
    // The reply has to be in place before Open, so that the bell already has one notice to count
    // when the screen starts.
    f.replies.insert(
        QStringLiteral("notify"), HttpReply { 200, QJsonDocument(QJsonArray { notice }).toJson() });
    f.Open();
    f.root.show();
    QLabel *badge = qobject_cast<QLabel *>(Element::QClass(f.W("nav-notices"), "nav-count"));
    QVERIFY(badge);
    QTRY_VERIFY(badge->isVisibleTo(&f.root));
    // The theme's height of 34 units, scaled with the same three inputs as the gap in the stage
    // tools test.
    const int tall = qRound(34 * Scale::For(QSizeF(size), Scale::Reference(), Scale::Match()));
    QTRY_VERIFY2(std::abs(badge->height() - tall) <= 1,
        qPrintable(QStringLiteral("%1 tall, the theme asks %2").arg(badge->height()).arg(tall)));
    // A single digit must not make the badge narrower than it is tall, apart from one pixel of
    // rounding. More digits may widen it.
    QVERIFY(badge->width() >= badge->height() - 1);
    // Its corner pixel is not the badge's red: the rounding is drawn.
    // Drawn in its orb (a grab of the badge alone fills its corners with its own colour).
    const QImage picture = badge->parentWidget()->grab(badge->geometry()).toImage();
    const QColor corner = picture.pixelColor(0, 0);
    QVERIFY2(!(corner.red() > 150 && corner.green() < 90), qPrintable(corner.name()));
    // Sampled one row down, which avoids the blended edge of the top row. This check keeps the
    // corner check honest: a badge that was not painted at all would also have a corner that is
    // not red.
    const QColor middle = picture.pixelColor(picture.width() / 2, 1);
    QVERIFY2(middle.red() > 150 && middle.green() < 90, qPrintable(middle.name()));
}

void VillageHudTest::banPanelOpensOnce()
{
    VillageScreenRig f;
    f.SetFrame("bannedSeconds", 3600);
    // The reason carries markup on purpose. It has to arrive in the label exactly as sent, neither
    // stripped nor escaped.
    f.SetFrame("bannedReason", "<b>سبّ</b>");
    f.Open();
    QVERIFY(Shown(f.W("ban-chip")));
    // Nothing was pressed: the first read with a running ban opens the panel by itself.
    QCOMPARE(f.screen->WorkPanel(), QStringLiteral("banned"));
    QCOMPARE(f.Text("work-title"), QStringLiteral("حساب موقوف"));
    QWidget *card = f.W("ban-card");
    QVERIFY(card);
    QVERIFY(Classes::Has(card, "unread"));
    QVERIFY(Texts(card, "line-value").contains(QStringLiteral("<b>سبّ</b>")));
    QVERIFY(Element::QClass(card, "bad"));
    const QStringList all = [&] {
        QStringList t;
        for (QLabel *l : card->findChildren<QLabel *>())
            t << l->text();
        return t;
    }();
    QVERIFY(all.contains(QStringLiteral("لقد حُظرت بسبب انتهاك قوانين اللعبة")));
    QVERIFY(all.contains(
        QStringLiteral("لا بناء ولا تدريب ولا إرسال ولا شراء حتى يُرفع. لمناقشة الحظر راسل الإدارة.")));
    QVERIFY(std::any_of(all.begin(), all.end(), [](const QString &t) { return t.contains("1:00:00"); }));
    QVERIFY(Screenshot::SavePhoneSizes(&f.root, "village-hud-ban"));

    // The ban is still running during both re-reads, so a panel that opened on every read would
    // come back here. The chip is what remains to show the ban.
    f.screen->CloseWork();
    f.Reread();
    f.Reread();
    QCOMPARE(f.screen->WorkPanel(), QString());
    QVERIFY(Shown(f.W("ban-chip")));

    // The panel opens again on demand; the card's button writes to the administrators.
    f.screen->Hud().OpenBanned();
    f.Settle();
    QCOMPARE(f.screen->WorkPanel(), QStringLiteral("banned"));
    QVERIFY(f.W("ban-card"));
    QCOMPARE(ButtonText(f.W("ban-write")), QStringLiteral("مراسلة الإدارة"));
    f.Press("ban-write");
    f.Settle();
    QCOMPARE(f.screen->WorkPanel(), QStringLiteral("profile"));

    // Lifted: no chip; the panel says so.
    f.SetFrame("bannedSeconds", 0);
    f.Reread();
    QVERIFY(!Shown(f.W("ban-chip")));
    // The panel can still be opened on demand without a ban. It then holds a plain sentence where
    // the card used to be.
    f.screen->Hud().OpenBanned();
    f.Settle();
    QVERIFY(!f.W("ban-card"));
    QCOMPARE(Texts(f.W("work-list"), "empty"), QStringList { QStringLiteral("لا حظر على حسابك.") });
    QCOMPARE(f.runs.Escaped(), QStringList());
}

void VillageHudTest::newsAfterTheRound()
{
    VillageScreenRig f;
    f.SetFrame("hasNews", false);
    f.Open();
    QVERIFY(!Shown(f.W("news")));
    QVERIFY(!f.screen->Hud().GameOver());
    // The news button has two independent reasons to be visible, the end of the game or real news.
    // Each is tried here with the other switched off.
    f.SetFrame("gameOver", true);
    f.Reread();
    QVERIFY(Shown(f.W("news")));
    QVERIFY(f.screen->Hud().GameOver());
    f.SetFrame("gameOver", false);
    f.SetFrame("hasNews", true);
    f.Reread();
    QVERIFY(Shown(f.W("news")));
}

void VillageHudTest::sitterBadge()
{
    VillageScreenRig f;
    f.me["sitterId"] = 9;
    f.me["name"] = "<i>ليلى</i>";
    f.Open();
    auto *badge = qobject_cast<QLabel *>(f.W("sitter-badge"));
    QVERIFY(badge);
    QCOMPARE(badge->text(), QStringLiteral("أنت وكيل على حساب <i>ليلى</i> — للعودة إلى حسابك سجّل الخروج"));
    // The account name contains tags. Plain text format makes Qt draw them literally, where its
    // automatic detection could take the text for rich text.
    QCOMPARE(badge->textFormat(), Qt::PlainText);
    // Mouse events pass through the badge, so it does not block whatever lies beneath it.
    QVERIFY(badge->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(Placement::IsPlaced(badge));
    QCOMPARE(f.Text("toast"), QStringLiteral("دخلت حساب <i>ليلى</i> وكيلًا."));
}

void VillageHudTest::movementsTab()
{
    VillageScreenRig f;
    // Six entries for three rows. The outgoing attack comes first in the data but last on screen,
    // the second incoming attack repeats a pair already present, and the last two entries have no
    // row of their own.
    f.village["movements"] = QJsonArray {
        Movement("out", "attack", 4, 90),
        Movement("in", "attack", 2, 3725),
        Movement("in", "attack", 5, 10),
        Movement("in", "reinforce", 1, 60),
        Movement("in", "scout", 9),
        Movement("sideways", "attack", 9),
    };
    f.Open("movements");
    QWidget *section = f.W("movements");
    const auto lines = Element::QAllClass(section, "line");
    QCOMPARE(lines.size(), 3);
    // In the table's order, only the first of a direction and kind.
    QCOMPARE(Texts(section, "line-name"),
        (QStringList { QStringLiteral("القوات المهاجمة القادمة"), QStringLiteral("القوات المتعاونة القادمة"),
            QStringLiteral("قواتي المهاجمة") }));
    // The incoming attack shows 2 and not 5, although the entry with 5 arrives sooner, after 10
    // seconds against 3725. The first entry wins, not the earliest, and counts are not added up.
    QCOMPARE(Texts(section, "line-value"),
        (QStringList { QStringLiteral("2 هجوم"), QStringLiteral("1 تعزيز"), QStringLiteral("4 هجوم") }));
    // The seconds of the three entries kept: 3725 is 1:02:05, 60 is 0:01:00 and 90 is 0:01:30.
    QCOMPARE(Texts(section, "line-note"),
        (QStringList { QStringLiteral("في 1:02:05 ساعة"), QStringLiteral("في 0:01:00 ساعة"),
            QStringLiteral("في 0:01:30 ساعة") }));
    QVERIFY(Classes::Has(lines[0], "danger"));
    QVERIFY(Classes::Has(lines[1], "ally"));
    QVERIFY(!Classes::Has(lines[2], "danger") && !Classes::Has(lines[2], "ally"));
    QVERIFY(Element::QClass(lines[0], "line-icon"));
    // The badge counts every entry; a threat marks the tab and the troops button that stands for it.
    QCOMPARE(qobject_cast<QLabel *>(Element::QClass(f.W("tab-movements"), "nav-count"))->text(), "6");
    QCOMPARE(qobject_cast<QLabel *>(Element::QClass(f.W("tab-troops"), "nav-count"))->text(), "6");
    QVERIFY(Classes::Has(f.W("tab-movements"), "danger"));
    QVERIFY(Classes::Has(f.W("tab-troops"), "danger"));
    // The clocks count down.
    f.Settle(1000);
    QCOMPARE(Texts(section, "line-note").first(), QStringLiteral("في 1:02:04 ساعة"));

    // A tap anywhere on the row opens the rally point.
    f.screen->ShowDrawer("movements");
    f.Settle();
    // The click lands on the row itself, not on a button in it. The row was looked up before the
    // clocks ticked and the drawer was opened again, so neither step may rebuild the rows.
    QTest::mouseClick(lines[2], Qt::LeftButton);
    f.Settle();
    QCOMPARE(f.screen->WorkPanel(), QStringLiteral("rally"));
    QCOMPARE(f.screen->WorkSlot(), 39);
    QCOMPARE(f.Text("work-title"), QStringLiteral("نقطة التجمّع"));

    // Outgoing attacks alone are no threat; nothing at all reads as empty.
    f.village["movements"] = QJsonArray { Movement("out", "attack", 1), Movement("oasis", "attack", 1) };
    f.Reread();
    QVERIFY(Classes::Has(f.W("tab-movements"), "danger")); // the oasis attack
    f.village["movements"] = QJsonArray { Movement("out", "attack", 1) };
    f.Reread();
    QVERIFY(!Classes::Has(f.W("tab-movements"), "danger"));
    QVERIFY(!Classes::Has(f.W("tab-troops"), "danger"));
    f.village["movements"] = QJsonArray();
    f.Reread();
    QCOMPARE(Texts(section, "empty"), QStringList { QStringLiteral("لا قوّات في الطريق.") });
    QVERIFY(!Shown(Element::QClass(f.W("tab-movements"), "nav-count")));
}

void VillageHudTest::hiddenCountdownsWaitUntilShown()
{
    VillageScreenRig f;
    f.village["movements"] = QJsonArray { Movement("in", "attack", 2, 3725) };
    f.Open("movements");
    QWidget *section = f.W("movements");
    auto *note = qobject_cast<QLabel *>(Element::QClass(section, "line-note"));
    QVERIFY(note);
    // A countdown row of a work panel, in the same section.
    QWidget *row = f.screen->Running(QStringLiteral("تدريب 5 جنود"), 90, nullptr);
    Element::Add(section, row);
    auto *value = qobject_cast<QLabel *>(Element::QClass(row, "line-value"));
    QVERIFY(value);
    f.Settle(1000);
    QCOMPARE(note->text(), QStringLiteral("في 1:02:04 ساعة"));
    QCOMPARE(value->text(), QStringLiteral("0:01:29"));
    // Hidden, they are not written.
    section->hide();
    // Three seconds pass while the section is hidden. Both labels keep their old text, which
    // proves that ticks skip them rather than that time stands still.
    f.Settle(3000);
    QCOMPARE(note->text(), QStringLiteral("في 1:02:04 ساعة"));
    QCOMPARE(value->text(), QStringLiteral("0:01:29"));
    // Shown again, they read right at once, before the next tick, and count on.
    section->show();
    // No Settle may come between show and this line, since showing must refresh the text by
    // itself. Four seconds have passed in all: 3725 - 4 = 3721 is 1:02:01, and 90 - 4 = 86 is
    // 0:01:26.
    QCOMPARE(note->text(), QStringLiteral("في 1:02:01 ساعة"));
    QCOMPARE(value->text(), QStringLiteral("0:01:26"));
    f.Settle(1000);
    QCOMPARE(note->text(), QStringLiteral("في 1:02:00 ساعة"));
    QCOMPARE(value->text(), QStringLiteral("0:01:25"));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

void VillageHudTest::finishNow_data()
{
    QTest::addColumn<bool>("special");
    QTest::addColumn<bool>("builds");
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("gold");
    QTest::addColumn<bool>("shown");
    // Both gold rows are measured against a cost of 1500, which finishNow sets. Having exactly the
    // cost is enough; 1499 is not.
    QTest::newRow("gold equals the cost") << false << true << false << 1500 << true;
    QTest::newRow("gold one below") << false << true << false << 1499 << false;
    // Gold is plentiful in this row and the next, so it cannot be what keeps the button away:
    // first the special village does, then the lack of any running build.
    QTest::newRow("special village") << true << true << false << 9000 << false;
    QTest::newRow("only held orders") << false << false << true << 9000 << false;
}

void VillageHudTest::finishNow()
{
    QFETCH(bool, special);
    QFETCH(bool, builds);
    QFETCH(bool, held);
    QFETCH(int, gold);
    QFETCH(bool, shown);
    VillageScreenRig f;
    f.village["isSpecial"] = special;
    f.village["gold"] = gold;
    f.village["finishNowCost"] = 1500;
    // The sample village comes with one build of its own, so the rows that want builds leave it
    // alone. The badge sum at the end relies on it being exactly one.
    if (!builds)
        f.village["builds"] = QJsonArray();
    if (held)
        f.village["masterBuilds"]
            = QJsonArray { QJsonObject { { "id", 3 }, { "name", "حطّاب" }, { "toLevel", 2 } } };
    f.Open("builds");
    QWidget *finish = f.W("finish-now");
    // When the order is not on offer, the button is not created at all, rather than hidden or
    // disabled.
    QCOMPARE(bool(finish), shown);
    if (finish) {
        QCOMPARE(ButtonText(finish),
            QStringLiteral("إستكمال أوامر البناء والبحث في هذه القرية فورا  —  التكلفة 1500 ذهب"));
        QVERIFY(Classes::Has(finish, "gold-button") && Classes::Has(finish, "finish-now"));
    }
    // The tab's badge counts builds and held orders.
    QCOMPARE(qobject_cast<QLabel *>(Element::QClass(f.W("tab-builds"), "nav-count"))->text(),
        QString::number(int(builds) + int(held)));
}

void VillageHudTest::buildOrders()
{
    VillageScreenRig f;
    // The second id is 2^53 + 1, which a double cannot hold: it would turn into 9007199254740992.
    // The exact number must survive from the JSON into the button's name and the request path.
    f.village["builds"] = QJsonArray {
        QJsonObject {
            { "taskId", 501 }, { "name", "حفرة طين" }, { "toLevel", 6 }, { "remainingSeconds", 540 } },
        QJsonObject { { "taskId", qint64(9007199254740993) }, { "name", "المخزن" }, { "toLevel", 2 },
            { "remainingSeconds", 60 } },
    };
    f.village["masterBuilds"]
        = QJsonArray { QJsonObject { { "id", 71 }, { "name", "حطّاب" }, { "toLevel", 3 } } };
    f.village["gold"] = 10;
    f.village["finishNowCost"] = 2;
    f.Open("builds");
    QWidget *section = f.W("builds");
    QCOMPARE(Texts(section, "line-name"),
        (QStringList { QStringLiteral("حفرة طين (المستوى 6)"), QStringLiteral("المخزن (المستوى 2)"),
            QStringLiteral("البنّاء الماهر: حطّاب (المستوى 3)") }));
    // A running order counts down, 540 seconds as 0:09:00. A held order has no time yet and just
    // says that it waits.
    QCOMPARE(Texts(section, "line-value"),
        (QStringList { QStringLiteral("باقي 0:09:00 ساعة"), QStringLiteral("باقي 0:01:00 ساعة"),
            QStringLiteral("ينتظر") }));
    // The cancel buttons come first in their rows.
    for (const char *name : { "cancel-501", "cancel-9007199254740993", "cancel-held-71" }) {
        QWidget *cancel = f.W(name);
        QVERIFY2(cancel, name);
        QCOMPARE(Element::IndexOf(cancel), 0);
        QCOMPARE(ButtonText(cancel), QStringLiteral("إلغاء"));
        QVERIFY(Classes::Has(cancel, "line-action"));
    }

    // The button to press, the path its order must be sent to without the "api/v1/" prefix, and
    // the toast that follows a success.
    struct Case {
        const char *button, *path, *done;
    };
    const Case cases[] = {
        { "cancel-9007199254740993", "villages/1001/builds/9007199254740993/cancel", "أُلغي البناء." },
        { "cancel-held-71", "villages/1001/master-builds/71/cancel", "أُلغي أمر البنّاء الماهر." },
        { "finish-now", "villages/1001/builds/finish", "استُكملت أوامر البناء." },
    };
    for (const Case &c : cases) {
        const int reads = f.Count("GET", "villages/1001");
        // Must come before the click, because it catches the next request. While the reply is
        // held, the order is still under way and the disabled button can be observed.
        auto held = f.http.HoldNext();
        // The redraw after the reply may delete this button. QPointer then turns null, where a
        // plain pointer would dangle in the check further down.
        QPointer<QAbstractButton> button = qobject_cast<QAbstractButton *>(f.W(c.button));
        button->click();
        f.Settle();
        QVERIFY2(button && !button->isEnabled(), c.button);
        held.Set(HttpReply { 204, {} });
        f.Settle();
        // The order is the last request but one, as the re-read of the village it triggers comes
        // after it.
        QCOMPARE(f.http.Requests.at(f.http.Requests.size() - 2).Path, QStringLiteral("api/v1/") + c.path);
        QCOMPARE(f.Text("toast"), QString::fromUtf8(c.done));
        QCOMPARE(f.Count("GET", "villages/1001"), reads + 1);
        // The redraw rebuilds the tab with enabled buttons.
        QVERIFY(!button || !Element::Attached(button));
        // The stored village reply still lists the same orders, so a button of the same name comes
        // back after the redraw. That also lets the next case find its button.
        QVERIFY(qobject_cast<QAbstractButton *>(f.W(c.button))->isEnabled());
    }
    QCOMPARE(f.runs.Escaped(), QStringList());
}

void VillageHudTest::refusedCancelToastsAndRereads()
{
    VillageScreenRig f;
    // The code picks the toast: "busy" gives the client's own Arabic sentence, and the message
    // "server words" must not appear.
    f.replies.insert(
        "villages/1001/builds/501/cancel", HttpReply { 409, R"({"code":"busy","message":"server words"})" });
    f.Open("builds");
    const int reads = f.Count("GET", "villages/1001");
    f.Press("cancel-501");
    f.Settle();
    QCOMPARE(f.Count("POST", "villages/1001/builds/501/cancel"), 1);
    QCOMPARE(f.Text("toast"), QStringLiteral("أمر من هذا النوع جارٍ، انتظر حتى ينتهي."));
    QCOMPARE(f.Count("GET", "villages/1001"), reads + 1);
    // A failure without a code still says something.
    f.replies.insert("villages/1001/builds/501/cancel", HttpReply { 500, {} });
    f.Press("cancel-501");
    f.Settle();
    QVERIFY(!f.Text("toast").isEmpty());
    QCOMPARE(f.Count("GET", "villages/1001"), reads + 2);
    // Sent for the village current at the time: after a switch the order goes to the new one.
    f.replies.insert("villages/1002", HttpReply { 200, BytesAs(f.village, 1002) });
    QPointer<QAbstractButton> cancel = qobject_cast<QAbstractButton *>(f.W("cancel-501"));
    f.screen->Run([s = f.screen.get()] { return s->SelectVillageAsync(1002); });
    f.Settle();
    // The button is looked up again after the switch, because the redraw replaced the old one. If
    // there is none, nothing is sent and the count below fails.
    if (QWidget *again = f.W("cancel-501"))
        qobject_cast<QAbstractButton *>(again)->click();
    f.Settle();
    QCOMPARE(f.Count("POST", "villages/1002/builds/501/cancel"), 1);
    QCOMPARE(f.runs.Escaped(), QStringList());
}

void VillageHudTest::troopsTab()
{
    VillageScreenRig f;
    f.village["troops"]
        = QJsonArray { QJsonObject { { "unitId", 1 }, { "name", "جندي مشاة" }, { "count", 1234 } } };
    f.Open("troops");
    QWidget *section = f.W("troops");
    // The hero takes the first line, with his name in brackets right after the word. Without a
    // name the brackets go too, as the next step checks.
    QCOMPARE(Texts(section, "line-name"),
        (QStringList { QStringLiteral("البطل(سيف)"), QStringLiteral("جندي مشاة") }));
    QCOMPARE(Texts(section, "line-value"), (QStringList { QStringLiteral("1"), QStringLiteral("1,234") }));
    QCOMPARE(Element::QAllClass(section, "line-icon").size(), 2);
    f.village["heroName"] = "";
    f.Reread();
    QCOMPARE(Texts(section, "line-name").first(), QStringLiteral("البطل"));
    // Both have to go before the tab counts as empty, since the hero alone would still fill one
    // line.
    f.village["heroes"] = 0;
    f.village["troops"] = QJsonArray();
    f.Reread();
    QCOMPARE(Texts(section, "empty"), QStringList { QStringLiteral("لا شيء") });
    QCOMPARE(Element::QAllClass(section, "line").size(), 0);
}

void VillageHudTest::productionTab()
{
    VillageScreenRig f;
    f.village["resources"] = QJsonArray {
        QJsonObject { { "id", 1 }, { "name", "الخشب" }, { "amount", 1200 }, { "capacity", 1200 },
            { "perHour", 1250.9 }, { "fullInSeconds", 0 } },
        QJsonObject { { "id", 4 }, { "name", "القمح" }, { "amount", 10 }, { "capacity", 80000 },
            { "perHour", -3.5 }, { "fullInSeconds", 3600 } },
    };
    f.village["cropConsumption"] = 2100;
    f.Open("production");
    QWidget *section = f.W("production");
    QCOMPARE(Texts(section, "line-name"),
        (QStringList { QStringLiteral("الخشب:"), QStringLiteral("القمح:"), QStringLiteral("الاستهلاك:") }));
    // Rates are rounded down, not towards zero: 1250.9 gives 1,250 and -3.5 gives -4.
    QCOMPARE(Texts(section, "line-value"),
        (QStringList { QStringLiteral("1,250 في الساعة"), QStringLiteral("-4 في الساعة"),
            QStringLiteral("2,100 قمح في الساعة") }));
    // Each resource has two notes, the time until it is full and then its capacity. The
    // consumption line adds the fifth, so the first note belongs to the full store.
    QCOMPARE(Texts(section, "line-note"),
        (QStringList { QStringLiteral("المخزن ممتلئ"), QStringLiteral("السعة 1,200"),
            QStringLiteral("سيمتلئ المخزن بعد 1:00:00 ساعة"), QStringLiteral("السعة 80,000"),
            QStringLiteral("القمح أعلاه صافٍ بعد الاستهلاك") }));
    // The full store has no clock: it keeps its words while the clocks run.
    auto *full = qobject_cast<QLabel *>(Element::QAllClass(section, "line-note").first());
    for (const auto &c : f.screen->Clocks())
        QVERIFY(c.label != full);
    f.Settle(2000);
    QCOMPARE(full->text(), QStringLiteral("المخزن ممتلئ"));
}

void VillageHudTest::villagesTab()
{
    VillageScreenRig f;
    f.SetFrame("villages",
        QJsonArray {
            QJsonObject { { "id", 1001 }, { "name", "قرية النخيل" }, { "x", 12 }, { "y", -7 } },
            QJsonObject {
                { "id", 1002 }, { "name", "A&B" }, { "x", -3 }, { "y", 4 }, { "incomingAttacks", 2 } },
        });
    f.replies.insert("villages/1002", HttpReply { 200, BytesAs(f.village, 1002) });
    f.Open("villages");
    QWidget *section = f.W("villages");
    const auto rows = Element::QAllClass(section, "line");
    QCOMPARE(rows.size(), 2);
    QVERIFY(Classes::Has(rows[0], "current"));
    QVERIFY(!Classes::Has(rows[1], "current"));
    // An ampersand marks a shortcut letter in a Qt button's text. The name has to read as one
    // plain "A&B", with the sign neither swallowed nor doubled.
    QCOMPARE(ButtonText(Element::QClass(rows[1], "village-link")), QStringLiteral("A&B"));
    QCOMPARE(Texts(rows[1], "line-note"), QStringList { QStringLiteral("(-3|4)") });
    // The coordinates are set left to right on their own label; in the right-to-left interface the
    // brackets and the minus sign could otherwise change places.
    QCOMPARE(Element::QClass(rows[1], "line-note")->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(Texts(rows[1], "attacks"), QStringList { QStringLiteral("» 2") });
    // A village without the incomingAttacks key gets no mark at all, not a mark reading zero.
    QVERIFY(!Element::QClass(rows[0], "attacks"));
    QVERIFY(Classes::Has(f.W("tab-villages"), "danger"));
    QVERIFY(Classes::Has(Element::QClass(&f.root, "player-text"), "danger"));
    // The current village's own button still works: it reads the village again.
    const int reads = f.Count("GET", "villages/1001");
    qobject_cast<QAbstractButton *>(Element::QClass(rows[0], "village-link"))->click();
    f.Settle();
    QCOMPARE(f.Count("GET", "villages/1001"), reads + 1);
    // The rows are looked up again, as the read just before rebuilt the tab and the ones in "rows"
    // may be gone.
    qobject_cast<QAbstractButton *>(
        Element::QClass(Element::QAllClass(f.W("villages"), "line")[1], "village-link"))
        ->click();
    f.Settle();
    QCOMPARE(f.Count("POST", "villages/1002/select"), 1);
    QCOMPARE(f.screen->VillageId(), 1002);
    QCOMPARE(f.Count("GET", "villages/1002"), 1);

    // No attacks anywhere: no marks.
    f.SetFrame("villages", QJsonArray { QJsonObject { { "id", 1001 }, { "name", "ق" } } });
    // BytesAs turned the village into bytes when it was called, so the reply stored earlier still
    // has the attacks. It has to be made again after the change, because 1002 is now the village
    // that Reread asks for.
    f.replies.insert("villages/1002", HttpReply { 200, BytesAs(f.village, 1002) });
    f.Reread();
    QVERIFY(!Classes::Has(f.W("tab-villages"), "danger"));
    QVERIFY(!Classes::Has(Element::QClass(&f.root, "player-text"), "danger"));
}

void VillageHudTest::attackHandsTheTargetOverOnce()
{
    VillageScreenRig f;
    f.SetFrame(
        "villages", QJsonArray { QJsonObject { { "id", 1002 }, { "name", "ب" }, { "x", -3 }, { "y", 4 } } });
    f.Open();
    f.screen->ShowDrawer("villages");
    QWidget *row = Element::QClass(f.W("villages"), "line");
    QList<QAbstractButton *> actions;
    for (QWidget *w : Element::QAllClass(row, "line-action"))
        actions << qobject_cast<QAbstractButton *>(w);
    QCOMPARE(actions.size(), 2);
    QCOMPARE(Button::CaptionOf(actions[0]), QStringLiteral("هجوم"));
    QCOMPARE(Button::CaptionOf(actions[1]), QStringLiteral("إرسال موارد"));
    actions[0]->click();
    f.Settle();
    QVERIFY(!Classes::Has(f.W("village-panel"), "open"));
    QCOMPARE(f.screen->WorkPanel(), QStringLiteral("send"));
    QCOMPARE(f.screen->WorkSlot(), 39);
    QCOMPARE(f.Text("work-title"), QStringLiteral("نقطة التجمّع"));
    // The target is handed over by taking it: the first call gets (-3, 4) and empties the slot, so
    // the second finds nothing. A form opened later thus does not start with an old target.
    QCOMPARE(f.screen->Handed().TakeSendTo(), std::make_optional(std::make_pair(qint64(-3), qint64(4))));
    QCOMPARE(f.screen->Handed().TakeSendTo(), std::nullopt);

    // Resources go through the market's send form.
    f.screen->CloseWork();
    f.screen->ShowDrawer("villages");
    // The row is fetched anew, because the drawer was closed and opened again since the first
    // lookup.
    row = Element::QClass(f.W("villages"), "line");
    qobject_cast<QAbstractButton *>(Element::QAllClass(row, "line-action")[1])->click();
    f.Settle();
    QVERIFY(!Classes::Has(f.W("village-panel"), "open"));
    QCOMPARE(f.screen->WorkPanel(), QStringLiteral("market"));
    QCOMPARE(f.screen->WorkSlot(), 23);
}

void VillageHudTest::orderAfterTheViewLeft()
{
    VillageScreenRig f;
    f.Open("builds");
    const int reads = f.Count("GET", "villages/1001");
    auto held = f.http.HoldNext();
    f.Press("cancel-501");
    f.Settle();
    // Signed out: the login view replaced the village view.
    Element::Clear(&f.root);
    f.Settle();
    held.Set(HttpReply { 204, {} });
    // Three seconds rather than a bare turn, so that a clock or a delayed re-read left running
    // would show up in the count below.
    f.Settle(3000);
    QCOMPARE(f.Count("GET", "villages/1001"), reads);
    QCOMPARE(f.runs.Escaped(), QStringList());
    // The screen itself goes too while the reply is held: nothing crashes.
    VillageScreenRig g;
    g.Open("builds");
    auto late = g.http.HoldNext();
    g.Press("finish-now");
    g.Settle();
    g.screen.reset();
    // Objects released with deleteLater normally wait for the event loop. Forcing those deletions
    // here makes sure they are gone before the held reply arrives, which is the order of events
    // this part is about.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    late.Set(HttpReply { 204, {} });
    g.Settle();
    QCOMPARE(g.runs.Escaped(), QStringList());
}

void VillageHudTest::closedTabsAreBuiltWhenOpened()
{
    VillageScreenRig f;
    f.village["movements"] = QJsonArray { Movement("in", "attack", 2, 8) };
    f.Open();
    // The drawer is closed: no rows, but the counters and marks are there.
    QVERIFY(!f.W("cancel-501"));
    QVERIFY(Element::QAllClass(f.W("movements"), "line").isEmpty());
    QVERIFY(Classes::Has(f.W("tab-movements"), "danger"));
    QVERIFY(Shown(Element::QClass(f.W("tab-builds"), "nav-count")));
    // Opened later, a tab's clocks count from the read, not from the opening.
    f.Settle(3000);
    f.screen->ShowDrawer("movements");
    // Eight seconds at the read less the three that passed with the drawer closed leaves 0:00:05.
    // Counting from the opening would show 0:00:08.
    QCOMPARE(Texts(f.W("movements"), "line-note"), QStringList { QStringLiteral("في 0:00:05 ساعة") });
    // An arrival re-reads the village even while its tab is closed (and no other clock runs).
    f.screen->ShowDrawer("");
    const QJsonValue builds = f.village["builds"];
    // Builds and protection have clocks of their own. With both removed, the arrival is the one
    // thing left that can cause the re-read measured below.
    f.village["builds"] = QJsonArray();
    f.SetFrame("protectionSeconds", 0);
    f.Reread();
    // Counted after the Reread, which starts the eight seconds afresh. At 7 seconds nothing may
    // have been read yet; at 8.5 there must be exactly one more read, and the new reply sets the
    // next arrival well past the end of the wait.
    const int reads = f.Gets("villages/1001");
    f.Settle(7000);
    QCOMPARE(f.Gets("villages/1001"), reads);
    f.Settle(1500);
    QCOMPARE(f.Gets("villages/1001"), reads + 1);
    // A redraw with the drawer closed takes the old rows away at once.
    f.village["builds"] = builds;
    f.Reread();
    f.screen->ShowDrawer("builds");
    // Kept as a QPointer because the next redraw may either delete the button or just detach it;
    // the check accepts both.
    QPointer<QWidget> cancel = f.W("cancel-501");
    QVERIFY(cancel);
    f.screen->ShowDrawer("");
    f.Reread();
    QVERIFY(!cancel || !Element::Attached(cancel));
    QVERIFY(!f.W("cancel-501"));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

void VillageHudTest::longListsAreFed()
{
    // An open tab with many rows builds what fills its view at once and the rest on later turns
    // (a list past its bound was cut as it was read).
    VillageScreenRig f;
    QJsonArray villages;
    for (int i = 0; i < 300; ++i)
        villages.append(QJsonObject { { "id", 5000 + i }, { "name", QStringLiteral("قرية الوادي %1").arg(i) },
            { "x", i }, { "y", -i } });
    f.SetFrame("villages", villages);
    f.Open();
    f.screen->ShowDrawer("villages");
    // Counted before any Settle, so these are just the rows built at once. Letting the event loop
    // run first would let the rest in and hide the difference.
    const qsizetype first = Element::QAllClass(f.W("villages"), "line").size();
    QVERIFY2(first > 0 && first < 300, qPrintable(QString::number(first)));
    f.Settle();
    // Retried because the remaining rows arrive over several turns of the event loop, and one
    // Settle need not be enough for all 300.
    QTRY_COMPARE(Element::QAllClass(f.W("villages"), "line").size(), 300);
}

void VillageHudTest::drawerScreenshot()
{
    VillageScreenRig f;
    f.village["movements"]
        = QJsonArray { Movement("in", "attack", 2, 1840), Movement("in", "reinforce", 1, 1260),
              Movement("out", "attack", 1, 610), Movement("oasis", "attack", 1, 3300) };
    f.village["loyalty"] = 84;
    // A running ban would open its panel by itself and lie over the drawer in the pictures.
    f.SetFrame("bannedSeconds", 0);
    f.Open();
    f.screen->ShowDrawer("movements");
    // Each picture is taken after a Settle, so that rows and layout of the newly opened tab are
    // finished. The pictures are saved, not compared; the test fails just when saving reports
    // failure.
    f.Settle();
    QVERIFY(Screenshot::SavePhoneSizes(&f.root, "village-hud-movements"));
    f.screen->ShowDrawer("builds");
    f.Settle();
    QVERIFY(Screenshot::SavePhoneSizes(&f.root, "village-hud-builds"));
    f.screen->ShowDrawer("production");
    f.Settle();
    QVERIFY(Screenshot::SavePhoneSizes(&f.root, "village-hud-production"));
}

// Supplies main with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(VillageHudTest)
#include "tst_village_hud.moc"
