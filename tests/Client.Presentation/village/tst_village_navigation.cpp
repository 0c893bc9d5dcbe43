// Navigation of the village view on the real village screen: the fixed buttons, the dock, the
// "more" sheet and its tiles, the player ring, the village list, the side orb and shortcuts, the
// access keys, the sign-out confirmation and the credits.
#include "Screenshot.h"
#include "VillageScreenRig.h"

#include "kit/Dialogs.h"
#include "market/StoreScreen.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Placement.h"
#include "ui/Scale.h"
#include "ui/Style.h"

#include <QLineEdit>
#include <functional>
#include <QTest>

namespace {

// Where the village screen stands: a dialog, a work panel, a sheet, the store, the map, the
// drawer or one of the two stages.
QString Where(VillageScreenRig &f)
{
    if (Dialogs::IsOpen(&f.root))
        return QStringLiteral("dialog");
    if (!f.screen->WorkPanel().isEmpty())
        return QStringLiteral("work ") + f.screen->WorkPanel() + QLatin1Char(' ') + f.Text("work-title");
    if (const auto sheet = f.screen->SheetScreenName())
        return QStringLiteral("sheet ") + *sheet;
    if (f.screen->Screen<StoreScreen>().IsShown())
        return QStringLiteral("store");
    if (f.screen->Map().InMap())
        return QStringLiteral("map");
    if (Classes::Has(f.W("village-panel"), "open"))
        return QStringLiteral("drawer ") + f.Text("drawer-title");
    return f.screen->Stage().InCentre() ? QStringLiteral("centre") : QStringLiteral("fields");
}

// A widget that records the keys that reach it.
class KeySink : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
};

QJsonArray Links(int count, int attacksOnFirst = 0)
{
    QJsonArray links;
    for (int i = 0; i < count; ++i)
        links.append(QJsonObject { { "id", 1001 + i }, { "name", QStringLiteral("قرية %1").arg(i + 1) },
            { "x", 12 + i }, { "y", -7 - i }, { "incomingAttacks", i == 0 ? attacksOnFirst : 0 } });
    return links;
}

// A key press and release sent to the widget (application filters see it, parents get it unless
// it is accepted).
void Key(QWidget *to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QString text = key >= Qt::Key_0 && key <= Qt::Key_9 ? QString(QChar(key)) : QString();
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(to, &release);
}

// A press and release on the widget itself at pos (its centre by default).
void Tap(QWidget *w, QPoint pos = QPoint(-1, -1))
{
    if (pos == QPoint(-1, -1))
        pos = w->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(w, &release);
}

void Press(QWidget *w, QPoint pos)
{
    QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &press);
}

} // namespace

class VillageNavigationTest : public QObject {
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void dockHidesAndPlaces();
    void sheetsCoverShortcuts();
    void pointerReachesTheButtons();
    void dockCaptionsClear_data();
    void dockCaptionsClear();
    void ringGeometry();
    void ringToggles();
    void villageList();
    void keys();
    void keysGoWithTheirScreen();
    void signOutConfirmation();
    void moreTileClosesTheSheetFirst();
    void resourceBarTwiceReadsOnce();
    void screenshots();
};

void VillageNavigationTest::table_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("drawerClosed");
    const QString over = QStringLiteral("work over نهاية الجولة");
    const QString stats = QStringLiteral("work statistics الإحصائيات");
    const QString reports = QStringLiteral("work reports التقارير");
    const QString messages = QStringLiteral("work messages الرسائل");
    const QString overview = QStringLiteral("work overview نظرة على القرى");
    const QString profile = QStringLiteral("work profile بطاقة العضوية");
    const QString settings = QStringLiteral("work profile-settings الإعدادات");
    auto row = [](const char *name, QStringList steps, QString where, bool closed = true) {
        QTest::newRow(name) << steps << where << closed;
    };
    row("nav-village2 from the fields", { "press nav-village2" }, "centre");
    row("nav-village2 from the centre", { "centre", "press nav-village2" }, "fields");
    row("nav-village2 from the map", { "centre", "map", "press nav-village2" }, "centre");
    row("village-centre", { "press village-centre" }, "centre");
    row("nav-map", { "press nav-map" }, "map");
    row("nav-statistics", { "press nav-statistics" }, stats);
    row("nav-reports", { "press nav-reports" }, reports);
    row("nav-messages", { "press nav-messages" }, messages);
    row("gold", { "press gold" }, "store", false);
    row("ban-chip", { "press ban-chip" }, QStringLiteral("work banned حساب موقوف"), false);
    row("news", { "press news" }, QStringLiteral("work news الأخبار"));
    row("news after the round", { "over", "press news" }, over);
    row("villages-overview", { "press villages-overview" }, overview);
    row("drawer-close", { "press drawer-close" }, "fields");
    row("attack-alert", { "press attack-alert" }, QStringLiteral("drawer تحرّكات القوات"), false);
    row("reinforce-alert", { "press reinforce-alert" }, QStringLiteral("drawer تحرّكات القوات"), false);
    row("build-chip", { "press build-chip" }, QStringLiteral("drawer البناء"), false);
    row("protection-chip", { "press protection-chip" }, "store", false);
    row("resource bar", { "tap resources" }, QStringLiteral("drawer الإنتاج"), false);
    row("village name", { "tap player-text" }, "list");
    row("nav-more", { "press nav-more" }, "sheet more");
    row("more-statistics", { "press nav-more", "press more-statistics" }, stats);
    row("more-guide", { "press nav-more", "press more-guide" }, "sheet codex");
    row("more-news", { "press nav-more", "press more-news" }, QStringLiteral("work news الأخبار"));
    row("more-news after the round", { "over", "press nav-more", "press more-news" }, over);
    row("more-profile", { "press nav-more", "press more-profile" }, profile);
    row("more-settings", { "press nav-more", "press more-settings" }, settings);
    row("player-hero", { "press avatar", "press player-hero" }, "sheet hero");
    row("player-profile", { "press avatar", "press player-profile" }, profile);
    row("player-settings", { "press avatar", "press player-settings" }, settings);
    row("player-signout", { "press avatar", "press player-signout" }, "dialog");
    row("village-list-overview", { "tap player-text", "press village-list-overview" }, overview);
    // The overview's title is the alliance's tag (none in the empty reply).
    row("nav-alliance", { "press nav-alliance" }, QStringLiteral("work alliance "), false);
    row("shortcut-tasks", { "press shortcut-tasks" }, "sheet quests", false);
    row("shortcut-guide", { "press shortcut-guide" }, "sheet codex", false);
    row("key 1", { "centre", "key 1" }, "fields");
    row("key 2", { "key 2" }, "centre");
    row("key 3", { "key 3" }, "map");
    row("key 4", { "key 4" }, stats);
    row("keypad 5", { "keypad 5" }, reports);
    row("key 6", { "key 6" }, messages);
    row("key 7", { "key 7" }, "sheet quests");
    row("key 8", { "key 8" }, "store");
    row("key 9", { "key 9" }, overview);
}

void VillageNavigationTest::table()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, where);
    QFETCH(bool, drawerClosed);
    VillageScreenRig f;
    f.SetFrame("villages", Links(2));
    f.Open();
    f.screen->ShowDrawer("troops");
    for (const QString &step : steps) {
        const QString what = step.section(' ', 0, 0);
        const QString arg = step.section(' ', 1);
        if (what == QLatin1String("press")) {
            auto *b = qobject_cast<QAbstractButton *>(f.W(arg));
            QVERIFY2(b, qPrintable(arg));
            b->click();
        } else if (what == QLatin1String("tap")) {
            QWidget *w = arg == QLatin1String("player-text") ? Element::QClass(&f.root, arg) : f.W(arg);
            QVERIFY2(w, qPrintable(arg));
            Tap(w);
        } else if (what == QLatin1String("key")) {
            Key(f.W("village-name"), Qt::Key_0 + arg.toInt());
        } else if (what == QLatin1String("keypad")) {
            Key(f.W("village-name"), Qt::Key_0 + arg.toInt(), Qt::KeypadModifier);
        } else if (what == QLatin1String("centre")) {
            f.screen->Stage().ShowCentre(true);
        } else if (what == QLatin1String("map")) {
            f.screen->OpenMap(std::nullopt, std::nullopt, std::nullopt);
        } else if (what == QLatin1String("over")) {
            f.SetFrame("gameOver", true);
            f.Reread();
            f.screen->ShowDrawer("troops");
        }
        f.Settle(50);
    }
    if (where == QLatin1String("list"))
        QVERIFY(f.W("village-list"));
    else
        QCOMPARE(Where(f), where);
    if (drawerClosed)
        QVERIFY(!Classes::Has(f.W("village-panel"), "open"));
    // Popups are closed by the entry that ran.
    if (where != QLatin1String("list"))
        QVERIFY(!f.W("village-list"));
    QVERIFY(!f.W("hero-ring"));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

void VillageNavigationTest::dockHidesAndPlaces()
{
    VillageScreenRig f;
    f.Open();
    QVERIFY(!Element::Displayed(f.W("nav-statistics")));
    QVERIFY(!Element::Displayed(f.W("shortcut-guide-holder")));
    QVERIFY(Element::Displayed(f.W("shortcut-tasks")));
    QCOMPARE(Element::ParentOf(f.W("nav-alliance")), f.W("hud-side"));
    QCOMPARE(f.W("nav-alliance")->property("class").toString(), QStringLiteral("orb orb-side"));
    QWidget *stack = f.W("shortcuts");
    QCOMPARE(Element::ParentOf(stack), f.W("village"));
    QVERIFY(!stack->testAttribute(Qt::WA_TransparentForMouseEvents)); // that would take the buttons' presses
    // Above the dock's actions: its bottom follows the geometry of "nav".
    QWidget *nav = f.W("nav");
    QWidget *actions = Element::QClass(nav, "actions");
    f.Settle();
    const Edges e = Placement::Of(stack)->Current();
    QVERIFY(e.right && e.right->value == 24 && !e.right->window);
    QVERIFY(e.bottom);
    QCOMPARE(e.bottom->value, double(nav->height() - actions->y()) + 12);
    // A "?" letter in place of an icon for the guide.
    auto *letter = qobject_cast<QLabel *>(Element::QClass(f.W("shortcut-guide"), "orb-letter"));
    QVERIFY(letter);
    QCOMPARE(letter->text(), QStringLiteral("؟"));
    // The tasks shortcut pulses every 700 ms.
    QWidget *tasks = f.W("shortcut-tasks");
    const double first = tasks->property("scale").toDouble();
    f.Settle(700);
    const double second = tasks->property("scale").toDouble();
    f.Settle(700);
    QCOMPARE(QSet<double>({ first, second }), QSet<double>({ 1.0, 1.08 }));
    QCOMPARE(tasks->property("scale").toDouble(), first);
    // The switcher's chevron sits in the title row.
    QWidget *chevron = f.W("village-chevron");
    QVERIFY(chevron);
    QCOMPARE(Element::ParentOf(chevron), f.W("village-title-row"));
    QVERIFY(Classes::Has(Element::QClass(&f.root, "player-text"), "village-switch"));
}

void VillageNavigationTest::pointerReachesTheButtons()
{
    // A press goes where the window's pointer would take it: to each button of the view, also
    // those in the layers that let the stage take the rest, and to the stage between them.
    VillageScreenRig f(OnStages());
    f.Open();
    f.Settle();
    const auto hits = [&f](const QString &name) {
        QWidget *w = f.W(name);
        if (!w || !w->isVisibleTo(&f.root))
            return false;
        for (QWidget *top = f.root.childAt(w->mapTo(&f.root, w->rect().center())); top;
             top = top->parentWidget())
            if (top == w)
                return true;
        return false;
    };
    for (const char *name :
        { "nav-alliance", "chat-bar", "shortcut-tasks", "nav-map", "avatar", "stage-near" })
        QVERIFY2(hits(QString::fromLatin1(name)), name);
    // Beside the side orbs the stage takes the press.
    QWidget *orb = f.W("nav-alliance");
    const QPoint beside = orb->mapTo(&f.root, QPoint(orb->width() + Scale::Px(40), orb->height() / 2));
    QWidget *under = f.root.childAt(beside);
    QVERIFY(under);
    QVERIFY2(
        under == f.W("stage-touch") || Classes::Has(under, "field-badge"), qPrintable(under->objectName()));
    f.Press("avatar");
    f.Settle(300);
    for (const char *name : { "player-hero", "player-profile", "player-settings", "player-signout" })
        QVERIFY2(hits(QString::fromLatin1(name)), name);
}

void VillageNavigationTest::sheetsCoverShortcuts()
{
    // The shortcuts stand before the drawer: every sheet and the open drawer lie over them, so a
    // press where the tasks shortcut stands reaches what covers it.
    const auto topAt = [](VillageScreenRig &f, QWidget *w) {
        return f.root.childAt(w->mapTo(&f.root, w->rect().center()));
    };
    const auto under = [](QWidget *w, QWidget *parent) {
        for (; w; w = w->parentWidget())
            if (w == parent)
                return true;
        return false;
    };
    struct Case {
        const char *name;
        std::function<void(VillageScreenRig &)> open;
        const char *cover;
    };
    const QList<Case> cases {
        { "work sheet", [](VillageScreenRig &f) { f.screen->OpenWork("news", 0, QStringLiteral("الأخبار")); },
            "work-sheet" },
        { "field sheet",
            [](VillageScreenRig &f) { f.screen->Sheets().OpenCard(f.screen->Village()->Fields.front()); },
            "field-sheet" },
        { "more sheet", [](VillageScreenRig &f) { f.Press("nav-more"); }, "more" },
        { "drawer", [](VillageScreenRig &f) { f.screen->ShowDrawer("movements"); }, "village-panel" },
    };
    for (const Case &c : cases) {
        VillageScreenRig f;
        f.Open();
        QWidget *tasks = f.W("shortcut-tasks");
        QVERIFY(tasks);
        QWidget *before = topAt(f, tasks);
        QVERIFY2(under(before, tasks),
            qPrintable(QString::fromLatin1(c.name) + " "
                + (before ? before->objectName() + " " + before->metaObject()->className() + " "
                            + Classes::List(before).join(' ')
                          : QString())));
        c.open(f);
        f.Settle();
        QWidget *top = topAt(f, tasks);
        QVERIFY2(!under(top, tasks), c.name);
        QVERIFY2(under(top, f.W(c.cover)), c.name);
    }
}

void VillageNavigationTest::dockCaptionsClear_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addRow("1080x1920") << Screenshot::Phone;
    QTest::addRow("540x960") << Screenshot::HalfPhone;
    QTest::addRow("1280x800") << QSize(1280, 800);
}

void VillageNavigationTest::dockCaptionsClear()
{
    // Every button of the dock shows its caption whole: no icon or counter over it, the counter
    // on the button and the button on the screen.
    QFETCH(QSize, size);
    VillageScreenOptions options;
    options.size = size;
    VillageScreenRig f(options);
    f.SetFrame("newMessages", 3);
    f.SetFrame("newReports", 12);
    f.Open();
    f.Settle();
    const auto in = [&f](QWidget *w) { return QRect(w->mapTo(&f.root, QPoint()), w->size()); };
    int counted = 0;
    const QList<QWidget *> buttons = Element::QAllClass(f.W("nav"), "nav-button");
    QVERIFY(!buttons.isEmpty());
    for (QWidget *button : buttons) {
        if (!button->isVisibleTo(&f.root))
            continue;
        auto *caption = qobject_cast<QLabel *>(Element::QClass(button, "nav-label"));
        QWidget *icon = Element::QClass(button, "nav-icon");
        QVERIFY(caption && icon);
        const QString name = button->objectName() + QLatin1Char(' ') + caption->text();
        QVERIFY2(!in(caption).intersects(in(icon)), qPrintable(name));
        QVERIFY2(in(button).contains(in(caption)), qPrintable(name));
        QVERIFY2(caption->width() >= caption->sizeHint().width(), qPrintable(name));
        QVERIFY2(f.root.rect().contains(in(button)), qPrintable(name));
        if (QWidget *count = Element::QClass(button, "nav-count"); count && count->isVisibleTo(&f.root)) {
            ++counted;
            QVERIFY2(!in(count).intersects(in(caption)), qPrintable(name));
            QVERIFY2(in(button).contains(in(count)), qPrintable(name));
        }
    }
    QCOMPARE(counted, 2); // messages and reports
    // The drawer's five tabs in a row, from the right.
    int right = f.root.width() + 1;
    for (const char *tab :
        { "tab-troops", "tab-movements", "tab-builds", "tab-production", "tab-villages" }) {
        QWidget *w = f.W(tab);
        QVERIFY2(w && w->isVisibleTo(&f.root), tab);
        QVERIFY2(in(w).right() < right, tab);
        right = in(w).left();
    }
    if (size == Screenshot::Phone)
        QVERIFY(Screenshot::SavePhoneSizes(&f.root, "village-dock"));
    else if (size.width() > size.height())
        QVERIFY(!Screenshot::Save(&f.root, "village-dock", size).isNull());
}

void VillageNavigationTest::ringGeometry()
{
    for (const bool wide : { false, true }) {
        VillageScreenRig f;
        f.Open();
        if (wide)
            Classes::Add(&f.root, "wide");
        QWidget *avatar = f.W("avatar");
        Style::Of(avatar).Size(100, 100);
        f.Settle();
        const QPoint at = avatar->mapTo(&f.root, QPoint(0, 0));
        QCOMPARE(avatar->width(), 100);
        const double cx = at.x() + 50.0;
        const double cy = at.y() + 50.0;
        f.Press("avatar");
        f.Settle(300);
        const int s = wide ? 68 : 80;
        QCOMPARE(f.W("player-hero")->size(), QSize(s, s));
        QVERIFY(Classes::Has(f.W("player-signout"), "ring-danger"));
        QVERIFY(Classes::Has(f.W("hero-ring"), "shown"));
        QVERIFY(Classes::Has(avatar, "ring-open"));
        // The fourth item (270°) stands straight below the avatar, its title below its button.
        QWidget *holder = f.W("player-signout-holder");
        const double reach = 50 + s / 2.0 + 64;
        QCOMPARE(
            holder->mapTo(&f.root, QPoint(0, 0)), QPoint(qRound(cx - s / 2.0), qRound(cy + reach - s / 2.0)));
        QVERIFY(!Classes::Has(holder, "ring-folded"));
        // Each title stands by its middle on its point beyond its button, so none lies over its
        // own button or another item.
        QWidget *title = f.W("player-signout-title");
        const QPoint middle = title->geometry().center() - holder->pos();
        QVERIFY2(std::abs(middle.x() - s / 2) <= 1 && std::abs(middle.y() - (s + 52)) <= 1,
            qPrintable(QStringLiteral("%1,%2").arg(middle.x()).arg(middle.y())));
        QList<QRect> taken;
        for (const char *item : { "player-hero", "player-profile", "player-settings", "player-signout" }) {
            QWidget *button = f.W(item);
            taken << QRect(button->mapTo(&f.root, QPoint()), button->size());
        }
        for (const char *item : { "player-hero", "player-profile", "player-settings", "player-signout" }) {
            QWidget *t = f.W(QString::fromLatin1(item) + "-title");
            const QRect r(t->mapTo(&f.root, QPoint()), t->size());
            for (const QRect &other : taken)
                QVERIFY2(!r.intersects(other), item);
            taken << r;
        }
        if (!wide)
            QCOMPARE(holder->mapTo(&f.root, QPoint(0, 0)), QPoint(qRound(cx - 40), qRound(cy + 114)));
        // The first (168°) sits left of the avatar and a little above it.
        QWidget *first = f.W("player-hero-holder");
        QVERIFY(first->mapTo(&f.root, QPoint(0, 0)).x() < cx - reach + s);
        QVERIFY(first->mapTo(&f.root, QPoint(0, 0)).y() < cy - s / 2.0);
        QCOMPARE(f.runs.Escaped(), QStringList());
    }
}

void VillageNavigationTest::ringToggles()
{
    VillageScreenRig f;
    f.Open();
    f.Press("avatar");
    f.Settle(300);
    QVERIFY(f.W("hero-ring"));
    f.Press("avatar");
    f.Settle();
    QVERIFY(!f.W("hero-ring"));
    QVERIFY(!Classes::Has(f.W("avatar"), "ring-open"));

    // Items fold out one after the other.
    f.Press("avatar");
    f.Settle();
    QVERIFY(Classes::Has(f.W("player-hero-holder"), "ring-folded"));
    f.Settle(20);
    QVERIFY(!Classes::Has(f.W("player-hero-holder"), "ring-folded"));
    QVERIFY(Classes::Has(f.W("player-signout-holder"), "ring-folded"));
    f.Settle(200);

    // The village name while the ring is open: the ring closes, the list opens.
    Tap(Element::QClass(&f.root, "player-text"));
    f.Settle();
    QVERIFY(!f.W("hero-ring"));
    QVERIFY(f.W("village-list"));
    QVERIFY(Classes::Has(Element::QClass(&f.root, "player-text"), "open"));
    // And the avatar while the list is open: the list closes, the ring opens.
    f.Press("avatar");
    f.Settle(300);
    QVERIFY(!f.W("village-list"));
    QVERIFY(!Classes::Has(Element::QClass(&f.root, "player-text"), "open"));

    // A press on the ring between its items closes it and runs nothing.
    QWidget *ring = f.W("hero-ring");
    QPoint empty(5, ring->height() - 5);
    QVERIFY(!ring->childAt(empty));
    Press(ring, empty);
    f.Settle();
    QVERIFY(!f.W("hero-ring"));
    QCOMPARE(Where(f), QStringLiteral("fields"));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

void VillageNavigationTest::villageList()
{
    VillageScreenRig f;
    f.SetFrame("villages", Links(3, 2));
    f.replies.insert("villages/1002", HttpReply { 200, BytesAs(f.village, 1002) });
    f.Open();
    f.screen->ShowDrawer("builds");
    f.screen->Navigation().ToggleVillageList();
    f.Settle(20);
    QWidget *veil = f.W("village-list");
    QVERIFY(veil);
    QVERIFY(Classes::Has(veil, "shown"));
    QVERIFY(!Classes::Has(f.W("village-panel"), "open"));
    QCOMPARE(f.Text("village-list-head").isEmpty(), false);
    QCOMPARE(qobject_cast<QLabel *>(Element::QClass(veil, "village-list-head"))->text(),
        QStringLiteral("قراك (3)"));
    // The panel hangs 10 below the village name, its right edge on the name's right edge.
    QWidget *panel = f.W("village-list-panel");
    QWidget *player = Element::QClass(&f.root, "player-text");
    const QRect p(player->mapTo(&f.root, QPoint(0, 0)), player->size());
    const QRect l(panel->mapTo(&f.root, QPoint(0, 0)), panel->size());
    QCOMPARE(l.top(), p.bottom() + 1 + 10);
    QCOMPARE(l.right(), p.right());

    // The current village under attack: the count in place of "الحاليّة", and both marks.
    QWidget *current = f.W("village-row-1001");
    QVERIFY(Classes::Has(current, "current") && Classes::Has(current, "danger"));
    auto texts = [](QWidget *row, const char *cls) {
        auto *label = qobject_cast<QLabel *>(Element::QClass(row, cls));
        return label ? label->text() : QStringLiteral("<none>");
    };
    QCOMPARE(texts(current, "village-row-attacks"), QStringLiteral("2 هجوم"));
    QCOMPARE(texts(current, "village-row-here"), QStringLiteral("<none>"));
    QCOMPARE(texts(current, "village-row-where"), QChar(0x200E) + QStringLiteral("(12|-7)") + QChar(0x200E));
    QWidget *other = f.W("village-row-1002");
    QVERIFY(!Classes::Has(other, "current") && !Classes::Has(other, "danger"));
    QCOMPARE(texts(other, "village-row-name"), QStringLiteral("قرية 2"));
    QCOMPARE(texts(other, "village-row-attacks"), QStringLiteral("<none>"));

    // A press on the veil itself closes the list; on the panel it does not.
    Press(panel, QPoint(2, 2));
    f.Settle();
    QVERIFY(f.W("village-list"));
    Press(veil, QPoint(2, veil->height() - 2));
    f.Settle();
    QVERIFY(!f.W("village-list"));
    QVERIFY(!Classes::Has(player, "open"));

    // The current village only closes the list.
    f.screen->Navigation().ToggleVillageList();
    f.Press("village-row-1001");
    f.Settle();
    QVERIFY(!f.W("village-list"));
    QCOMPARE(f.Count("POST", "villages/1001/select"), 0);
    // Another posts the selection and reads its overview.
    f.screen->Navigation().ToggleVillageList();
    f.Press("village-row-1002");
    f.Settle();
    QVERIFY(!f.W("village-list"));
    QCOMPARE(f.Count("POST", "villages/1002/select"), 1);
    QCOMPARE(f.Count("GET", "villages/1002"), 1);
    QCOMPARE(f.screen->VillageId(), 1002);
    // A second tap on the name closes the list.
    f.screen->Navigation().ToggleVillageList();
    QVERIFY(f.W("village-list"));
    f.screen->Navigation().ToggleVillageList();
    QVERIFY(!f.W("village-list"));

    // Nothing opens without villages listed.
    f.SetFrame("villages", QJsonArray());
    f.replies.insert("villages/1002", HttpReply { 200, BytesAs(f.village, 1002) });
    f.Reread();
    f.screen->Navigation().ToggleVillageList();
    QVERIFY(!f.W("village-list"));
    QCOMPARE(f.runs.Escaped(), QStringList());
}

void VillageNavigationTest::keys()
{
    VillageScreenRig f;
    f.SetFrame("villages", Links(1));
    f.Open();
    auto *sink = new KeySink;
    sink->setObjectName("sink");
    Element::Add(f.W("village-top"), sink);
    auto *field = new QLineEdit;
    Element::Add(f.W("village-top"), field);
    f.Settle();

    // Typing into a field types and navigates nowhere.
    Key(field, Qt::Key_3);
    f.Settle();
    QCOMPARE(field->text(), QStringLiteral("3"));
    QCOMPARE(Where(f), QStringLiteral("fields"));
    // Ctrl, Alt or Meta held: nothing, and the key travels on.
    for (auto mod : { Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier })
        Key(sink, Qt::Key_3, mod);
    f.Settle();
    QCOMPARE(Where(f), QStringLiteral("fields"));
    QCOMPARE(sink->keys.size(), 3);
    // B with one village is not handled and reaches the widget.
    Key(sink, Qt::Key_B);
    Key(sink, Qt::Key_N);
    QCOMPARE(sink->keys.mid(3), (QList<int> { Qt::Key_B, Qt::Key_N }));
    // A handled key stops there.
    Key(sink, Qt::Key_5, Qt::KeypadModifier);
    f.Settle();
    QCOMPARE(sink->keys.size(), 5);
    QCOMPARE(Where(f), QStringLiteral("work reports التقارير"));
    QCOMPARE(f.screen->Navigation().AccessKey(Qt::Key_0), false);
    QCOMPARE(f.screen->Navigation().AccessKey(Qt::Key_A), false);

    // N with three villages selects the next one; B the previous, wrapping.
    f.SetFrame("villages", Links(3));
    f.Reread();
    f.screen->CloseWork();
    f.replies.insert("villages/1002", HttpReply { 200, BytesAs(f.village, 1002) });
    Key(sink, Qt::Key_N);
    f.Settle();
    QCOMPARE(f.Count("POST", "villages/1002/select"), 1);
    QCOMPARE(sink->keys.size(), 5);
    // The B key under an Arabic layout types "لا": still B.
    QKeyEvent arabicB(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0, QStringLiteral("لا"));
    QCoreApplication::sendEvent(sink, &arabicB);
    f.Settle();
    QCOMPARE(f.Count("POST", "villages/1001/select"), 1);
    QCOMPARE(f.runs.Escaped(), QStringList());
}

void VillageNavigationTest::keysGoWithTheirScreen()
{
    VillageScreenRig f;
    f.Open();
    // Two re-entries: each makes a new screen over the same root.
    f.Open();
    f.Open();
    auto reports = [&] {
        int n = 0;
        for (const auto &r : f.http.Requests)
            n += r.Path.startsWith(QLatin1String("api/v1/reports"));
        return n;
    };
    const int before = reports();
    const int works = int(f.runs.Started());
    Key(f.W("village-name"), Qt::Key_5);
    f.Settle();
    QCOMPARE(Where(f), QStringLiteral("work reports التقارير"));
    QVERIFY(reports() <= before + 1);
    QCOMPARE(int(f.runs.Started()) - works, 1); // one panel load, from one screen
    // Signed out: the login view replaced the village view; a key there does nothing.
    f.screen->CloseWork();
    Element::Clear(&f.root);
    auto *login = new QWidget;
    Element::Add(&f.root, login);
    f.Settle();
    Key(login, Qt::Key_5);
    Key(&f.root, Qt::Key_6);
    f.Settle();
    QCOMPARE(f.screen->WorkPanel(), QString());
    QCOMPARE(f.runs.Escaped(), QStringList());
}

void VillageNavigationTest::signOutConfirmation()
{
    VillageScreenRig f;
    f.Open();
    f.screen->Navigation().ConfirmSignOut();
    QVERIFY(Dialogs::IsOpen(&f.root));
    QCOMPARE(f.Text("dialog-title"), QStringLiteral("تسجيل الخروج؟"));
    QCOMPARE(f.Text("dialog-body"),
        QStringLiteral("ستخرج من هذا الجهاز. قراك وجيشك في أمان على الخادم، وتعود إليها بالدخول من جديد."));
    QVERIFY(Classes::Has(f.W("dialog"), "dialog-warning"));
    QCOMPARE(
        Button::CaptionOf(qobject_cast<QAbstractButton *>(f.W("dialog-secondary"))), QStringLiteral("ابقَ"));
    f.Press("dialog-secondary");
    f.Settle();
    QVERIFY(!Dialogs::IsOpen(&f.root));
    QCOMPARE(f.signOuts, 0);
    f.screen->Navigation().ConfirmSignOut();
    QCOMPARE(
        Button::CaptionOf(qobject_cast<QAbstractButton *>(f.W("dialog-primary"))), QStringLiteral("اخرج"));
    f.Press("dialog-primary");
    f.Settle();
    QVERIFY(!Dialogs::IsOpen(&f.root));
    QCOMPARE(f.signOuts, 1);
}

void VillageNavigationTest::moreTileClosesTheSheetFirst()
{
    VillageScreenRig f;
    f.Open();
    f.Press("nav-more");
    f.Settle(50);
    QCOMPARE(f.screen->SheetScreenName(), std::make_optional(QStringLiteral("more")));
    QCOMPARE(f.Text("more-subtitle"), QStringLiteral("كلّ ما في المملكة"));
    QWidget *grid = f.W("menu-grid");
    QVERIFY(grid);
    QStringList names, titles, lines;
    for (QWidget *tile : Element::QAllClass(grid, "menu-tile")) {
        names << tile->objectName();
        QVERIFY(!Classes::Has(tile, "danger"));
        titles << qobject_cast<QLabel *>(Element::QClass(tile, "menu-tile-title"))->text();
        lines << qobject_cast<QLabel *>(Element::QClass(tile, "menu-tile-line"))->text();
    }
    QCOMPARE(names,
        (QStringList { "more-statistics", "more-guide", "more-news", "more-profile", "more-settings" }));
    QCOMPARE(titles,
        (QStringList { QStringLiteral("الإحصائيّات"), QStringLiteral("الدليل"), QStringLiteral("الأخبار"),
            QStringLiteral("ملفّي"), QStringLiteral("الإعدادات") }));
    QCOMPARE(lines.first(), QStringLiteral("ترتيب اللاعبين والتحالفات"));
    QCOMPARE(lines.last(), QStringLiteral("الصوت والتنبيهات والحساب"));
    // The tiles fill their rows evenly from both sides and start under the sheet's head.
    QRect tiles;
    for (QWidget *tile : Element::QAllClass(grid, "menu-tile"))
        tiles |= QRect(tile->mapTo(grid, QPoint()), tile->size());
    QVERIFY2(std::abs(tiles.left() - (grid->width() - 1 - tiles.right())) <= 2,
        qPrintable(QStringLiteral("%1 and %2").arg(tiles.left()).arg(grid->width() - 1 - tiles.right())));
    QWidget *holder = grid->parentWidget();
    QVERIFY(grid->mapTo(holder, QPoint()).y() < holder->height() / 8);
    QVERIFY(Screenshot::SavePhoneSizes(&f.root, "village-more"));
    // The guide opens a sheet of its own: the tile closed "more" before it acted.
    f.Press("more-guide");
    f.Settle();
    QCOMPARE(f.screen->SheetScreenName(), std::make_optional(QStringLiteral("codex")));
    QVERIFY(!f.W("more"));
}

void VillageNavigationTest::resourceBarTwiceReadsOnce()
{
    VillageScreenRig f;
    f.Open();
    f.Settle(2100);
    const int reads = f.Count("GET", "villages/1001");
    Tap(f.W("resources"));
    f.Settle();
    QCOMPARE(Where(f), QStringLiteral("drawer الإنتاج"));
    QCOMPARE(f.Count("GET", "villages/1001"), reads + 1);
    f.Settle(2100);
    Tap(f.W("resources"));
    f.Settle();
    QCOMPARE(Where(f), QStringLiteral("fields"));
    QCOMPARE(f.Count("GET", "villages/1001"), reads + 1);
}

void VillageNavigationTest::screenshots()
{
    VillageScreenRig f;
    f.SetFrame("villages", Links(3, 2));
    f.Open();
    f.Press("avatar");
    f.Settle(300);
    QVERIFY(Screenshot::SavePhoneSizes(&f.root, "village-ring"));
    f.screen->Navigation().ToggleVillageList();
    f.Settle(50);
    QVERIFY(Screenshot::SavePhoneSizes(&f.root, "village-list"));
}

QTEST_MAIN(VillageNavigationTest)
#include "tst_village_navigation.moc"
