/*
 * Drives the village screen's map layer with scripted map windows and checks the bar, the names,
 * the stage and the requests that follow. A test puts a window into the reply table, opens the
 * map, pumps the event loop and reads widgets or recorded paths; mouse, touch and wheel events go
 * to the map-touch surface, whose gestures zoom the stage, fetch a new window or open a cell's
 * menu. A scripted reply has to be in place before the map is opened. After a test sets the zoom
 * on the stage itself, PlaceStage must run before the names' visibility is read.
 */
#include "VillageScreenRig.h"

#include "SampleWorld.h"
#include "kit/FailureText.h"
#include "scene/StageCanvas.h"
#include "social/BroadcastLayer.h"

#include "Screenshot.h"
#include "world/MapGestures.h"

#include <QPaintEvent>
#include <QTouchEvent>

#include <map>

namespace {
// A window whose cells say where they are: village of player "dx,dy".
QJsonObject Window(qint64 x, qint64 y, int radius, int cells = -1)
{
    QJsonArray list;
    const int side = 2 * radius + 1;
    // A negative count means the full square, 0 an empty list, and a smaller number a list that
    // stops early.
    const int count = cells < 0 ? side * side : cells;
    for (int i = 0; i < count; ++i) {
        // The list runs along y first: index = (dx + radius) * side + (dy + radius). With radius
        // 10 the side is 21, so index 0 is (-10, -10), 220 is (0, 0) and 440 is (10, 10).
        const int dx = i / side - radius;
        const int dy = i % side - radius;
        list.append(
            QJsonObject { { "id", 100000 + i }, { "x", x + dx }, { "y", y + dy }, { "kind", "village" },
                { "playerName", QStringLiteral("%1,%2").arg(dx).arg(dy) }, { "relation", "" } });
    }
    return QJsonObject { { "x", x }, { "y", y }, { "radius", radius }, { "cells", list },
        { "moves", QJsonArray {} } };
}

QJsonObject Move(const QString &kind, bool outgoing, int fromDx, int fromDy, int toDx, int toDy, int total)
{
    // Half of the total time remains, so each march stands midway on its trail: a total of 1800
    // leaves 900.
    return { { "kind", kind }, { "outgoing", outgoing }, { "known", true }, { "fromDx", fromDx },
        { "fromDy", fromDy }, { "toDx", toDx }, { "toDy", toDy }, { "remaining", total / 2 },
        { "total", total }, { "tribe", 1 }, { "public", false } };
}

// Paint events of every widget, by widget, with their regions.
class PaintWatch : public QObject {
public:
    // A filter on the application sees the events of every widget, so none has to be registered;
    // QObject's destructor takes the filter off again.
    PaintWatch() { qApp->installEventFilter(this); }
    std::map<const QWidget *, std::vector<QRegion>> regions;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            regions[static_cast<QWidget *>(watched)].push_back(static_cast<QPaintEvent *>(event)->region());
        // False passes the event on, so the widgets still paint while they are watched.
        return false;
    }
};

QString MapPath(const QString &query)
{
    return QStringLiteral("GET villages/1001/map?") + query;
}

struct Layer : VillageScreenRig {
    explicit Layer(QSize size = QSize(1080, 1920))
        : VillageScreenRig(OnMap(size))
    {
    }
    // The request asks for radius 10 in every case; the window in the reply may be smaller, and
    // some tests depend on that.
    void Open(qint64 x, qint64 y, const QJsonObject &window)
    {
        Answer(MapPath(QStringLiteral("x=%1&y=%2&radius=10").arg(x).arg(y)), window);
        screen->OpenMap(x, y, std::nullopt);
        Pump();
    }
    QLabel *Label(int dx, int dy)
    {
        // Labels are named by the stage's index, which is counted on the full 21 by 21 grid and
        // not on the grid of the window in the reply.
        return W<QLabel>(QStringLiteral("map-cell-") + QString::number(MapStage::IndexOf(dx, dy)));
    }
    // The question mark keeps the requests for single cells, under map/cells, out of the count.
    int MapGets() const { return int(Paths(QStringLiteral("villages/1001/map?")).size()); }
    QPoint Screen(int dx, int dy)
    {
        // The projection gives shares of the view with y growing upwards, while Qt counts pixels
        // downwards, hence 1 - p.y: a y of 0.25 on a root 1920 high lands at 1440. The result
        // holds for the present zoom and root size only, so it has to be asked for again after
        // either changes.
        const Vec3 p = map->View().Project(map->SlotTop(MapStage::IndexOf(dx, dy)));
        return QPoint(int(p.x * root.width()), int((1 - p.y) * root.height()));
    }
};
} // namespace

class MapLayerTest : public QObject {
    Q_OBJECT

private slots:
    // An urgent notice that stays up stands under the map bar while the map is shown, and
    // 6 under the top bar again on the village's stages; at each window size.
    void urgent_notice_stands_under_the_map_bar_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape })
            QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()))) << size;
    }
    void urgent_notice_stands_under_the_map_bar()
    {
        QFETCH(QSize, size);
        Layer f(size);
        f.replies.insert(QStringLiteral("notify"),
            HttpReply { 200,
                QJsonDocument(
                    QJsonArray { QJsonObject { { "type", "attack" }, { "title", "هجوم قادم على قرية النخيل" },
                        { "body", "يصل الجيش بعد 42 دقيقة." }, { "target", "reports" }, { "at", 3000 } } })
                    .toJson() });
        f.Open(0, 0, Window(0, 0, 10));
        // The screen's first poll read none; the next one brings the attack.
        f.Settle(BroadcastLayer::NoticePollSeconds * 1000);
        // The card is made when the poll's reply has been handled, so the test keeps trying and
        // does not look just once.
        QTRY_VERIFY(f.W(QStringLiteral("notice-attack")));
        f.Pump();
        QWidget *bar = f.W(QStringLiteral("map-bar"));
        QWidget *top = f.W(QStringLiteral("village-top"));
        QWidget *card = f.W(QStringLiteral("notice-attack"));
        QVERIFY(bar && top && card && bar->isVisibleTo(&f.root));
        // This is the first row below the widget, not its last row, so it can be compared with
        // topOf without adding 1.
        const auto bottomOf = [&f](QWidget *w) { return w->mapTo(&f.root, QPoint(0, w->height())).y(); };
        const auto topOf = [&f](QWidget *w) { return w->mapTo(&f.root, QPoint()).y(); };
        QVERIFY2(topOf(card) >= bottomOf(bar),
            qPrintable(QStringLiteral("card at %1, bar ends at %2").arg(topOf(card)).arg(bottomOf(bar))));
        // One close button on the card.
        QCOMPARE(card->findChildren<QAbstractButton *>().size(), 1);
        QVERIFY(!Screenshot::Save(&f.root, "map-notice", size).isNull());
        // This leaves the map for the village's own stage, so the bar goes and the card has to
        // move up.
        f.screen->Stage().ShowCentre(false);
        f.Pump();
        QVERIFY(!bar->isVisibleTo(&f.root));
        QCOMPARE(topOf(card), bottomOf(top) + 6);
    }

    void open_builds_the_bar_and_draws_the_window()
    {
        Layer f;
        // Nothing of the layer stands before the map is shown.
        QVERIFY(!f.W(QStringLiteral("map-bar")));
        QVERIFY(!f.W(QStringLiteral("map-touch")));

        f.Open(20, -3, Window(20, -3, 10));
        QWidget *bar = f.W(QStringLiteral("map-bar"));
        QVERIFY(bar);
        QCOMPARE(Element::IndexOf(bar), -1); // placed, not laid out
        const QStringList names { "map-centre", "map-x", "map-y", "map-go", "map-home", "map-zoom-in",
            "map-zoom-out", "map-crops" };
        for (const auto &n : names)
            QVERIFY2(Element::Q(bar, n), qPrintable(n));
        QCOMPARE(f.Text(QStringLiteral("map-go")), QStringLiteral("اذهب"));
        QCOMPARE(f.Text(QStringLiteral("map-home")), QStringLiteral("قريتي"));
        QCOMPARE(f.Text(QStringLiteral("map-crops")), QStringLiteral("باحث القمح"));
        QVERIFY(Classes::Has(f.W(QStringLiteral("map-go")), QStringLiteral("primary")));
        // 441 is 21 × 21, one label for each cell of a radius 10 window.
        QCOMPARE(
            f.root.findChildren<QLabel *>(QRegularExpression(QStringLiteral("^map-cell-\\d+$"))).size(), 441);
        // The names lie over the map, so they must let the mouse through; a label that took the
        // press would keep it from the touch surface.
        QVERIFY(f.W(QStringLiteral("map-cell-0"))->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(f.screen->Map().InMap());
        QVERIFY(bar->isVisible());
        QVERIFY(f.W(QStringLiteral("map-touch"))->isVisible());
        QCOMPARE(f.Text(QStringLiteral("map-centre")), QStringLiteral("(20|-3)"));
        QCOMPARE(f.screen->Map().MapX(), 20);
        QVERIFY(f.map->Active());
        // The bar sits 6 px under the top bar.
        const QRect top(f.W(QStringLiteral("village-top"))->mapTo(&f.root, QPoint()),
            f.W(QStringLiteral("village-top"))->size());
        // QRect::bottom() is the last row inside, hence the + 1. With a top bar 100 high at y 0
        // and a scale of 1, the bar belongs at 106; the tolerance of one pixel is for rounding the
        // scaled gap.
        QVERIFY(qAbs(bar->mapTo(&f.root, QPoint()).y() - (top.bottom() + 1 + 6 * Scale::Current())) <= 1);
        f.W<QAbstractButton>(QStringLiteral("map-crops"))->click();
        f.Pump();
        QCOMPARE(f.screen->WorkPanel(), QStringLiteral("cropfinder"));
    }

    void bar_stands_under_the_top_bar_inside_the_width_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("phone") << QSize(1080, 1920);
        QTest::newRow("half phone") << QSize(540, 960);
        QTest::newRow("landscape") << QSize(1280, 800);
    }
    void bar_stands_under_the_top_bar_inside_the_width()
    {
        QFETCH(QSize, size);
        Layer f;
        f.Open(12, -7, Window(12, -7, 10));
        // A new window size (and panel scale): the bar follows at once, not at the next tick.
        f.root.resize(size);
        // Several rounds are run because handling a resize can post further layout events, which
        // are then delivered in the next round.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.root.size(), size);
        QWidget *bar = f.W(QStringLiteral("map-bar"));
        QWidget *top = f.W(QStringLiteral("village-top"));
        const QRect barAt(bar->mapTo(&f.root, QPoint()), bar->size());
        const QRect topAt(top->mapTo(&f.root, QPoint()), top->size());
        QVERIFY2(qAbs(barAt.top() - (topAt.bottom() + 1 + 6 * Scale::Current())) <= 1,
            qPrintable(QStringLiteral("bar at %1, top bar ends at %2").arg(barAt.top()).arg(topAt.bottom())));
        QVERIFY(barAt.left() >= 0 && barAt.right() < size.width());
        // X stands right of Y, as in every form, and both read left to right.
        auto *x = f.W<TextField>(QStringLiteral("map-x"));
        auto *y = f.W<TextField>(QStringLiteral("map-y"));
        // Y's right edge may touch X's left edge but not pass it.
        QVERIFY(y->mapTo(&f.root, QPoint(y->width(), 0)).x() <= x->mapTo(&f.root, QPoint()).x());
        QCOMPARE(x->Editor()->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(y->Editor()->layoutDirection(), Qt::LeftToRight);
        // Every control of the bar is inside the window and every caption whole.
        for (const char *name : { "map-centre", "map-x", "map-y", "map-go", "map-home", "map-zoom-in",
                 "map-zoom-out", "map-crops" }) {
            QWidget *w = f.W(QString::fromLatin1(name));
            const QRect at(w->mapTo(&f.root, QPoint()), w->size());
            QVERIFY2(
                at.left() >= barAt.left() && at.right() <= barAt.right() && at.bottom() <= barAt.bottom(),
                name);
            // A button narrower than its minimum size hint would cut its caption, so only the
            // buttons among these controls are measured this way.
            if (qobject_cast<QAbstractButton *>(w))
                QVERIFY2(at.width() >= w->minimumSizeHint().width(), name);
        }
        // The names below it keep clear of it.
        f.screen->Stage().PlaceStage();
        // Names that are hidden have no say here; only the visible ones must start below the bar.
        for (int i = 0; i < 441; ++i)
            if (auto *l = f.W<QLabel>(QStringLiteral("map-cell-") + QString::number(i)); l->isVisible())
                QVERIFY(l->mapTo(&f.root, QPoint()).y() > barAt.bottom());
    }

    void leaving_the_map_lets_its_widgets_go_and_a_return_makes_them_again()
    {
        Layer f;
        f.Open(20, -3, Window(20, -3, 10));
        // Typed in Arabic-Indic digits, so the check after the return also shows that the text
        // comes back as typed and not as a converted number.
        f.W<TextField>(QStringLiteral("map-x"))->SetValue(QStringLiteral("١٥"));
        // The menu is opened by a direct call, so that there is one to be cleared away when the
        // map is left.
        f.screen->Map().MapTapMenu(5, QPointF(400, 400));
        f.Pump();
        const QRegularExpression names(QStringLiteral("^map-cell-\\d+$"));
        // A QPointer turns null when its widget is destroyed, so the checks below tell a widget
        // that is gone from one that is merely hidden.
        QPointer<QWidget> touch = f.W(QStringLiteral("map-touch"));
        QPointer<QWidget> bar = f.W(QStringLiteral("map-bar"));
        QPointer<QWidget> name = f.Label(0, 0);
        QPointer<QWidget> menu = f.screen->Map().TapMenuShown();
        QVERIFY(touch && bar && name && menu);

        f.screen->Stage().ShowCentre(false);
        // Deferred deletes are sent out by hand here, so the checks do not depend on when the
        // event loop would get to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!touch && !bar && !name && !menu);
        QVERIFY(!f.W(QStringLiteral("map-bar")));
        QVERIFY(f.root.findChildren<QLabel *>(names).isEmpty());
        QVERIFY(!f.screen->Map().TapMenuShown());

        // Back on the map: the last window's names stand until the new reply, what was typed is kept.
        auto reply = f.http.HoldNext();
        f.screen->OpenMap(20, -3, std::nullopt);
        f.Pump();
        QVERIFY(f.W(QStringLiteral("map-bar"))->isVisible());
        QVERIFY(f.W(QStringLiteral("map-touch"))->isVisible());
        QCOMPARE(f.root.findChildren<QLabel *>(names).size(), 441);
        QCOMPARE(f.W<TextField>(QStringLiteral("map-x"))->Value(), QStringLiteral("١٥"));
        QCOMPARE(f.Label(1, -2)->text(), QStringLiteral("1,-2"));
        QVERIFY(f.Label(1, -2)->property("kv-display").toBool());
        QCOMPARE(f.Text(QStringLiteral("map-centre")), QStringLiteral("(20|-3)"));
        // The reply is centred on (2, 2) although (20, -3) was asked for: the bar shows the centre
        // that the reply names. The window has radius 3, so the cell at dx 4 is outside it and its
        // name goes off.
        reply.Set(VillageScreenRig::Reply(Window(2, 2, 3)));
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("map-centre")), QStringLiteral("(2|2)"));
        QVERIFY(!f.Label(4, 0)->property("kv-display").toBool());
        // The new surface takes the taps.
        QWidget *surface = f.W(QStringLiteral("map-touch"));
        // Screen gives root coordinates and the click needs the surface's own, hence mapFrom.
        QTest::mouseClick(surface, Qt::LeftButton, {}, surface->mapFrom(&f.root, f.Screen(1, 1)));
        f.Pump();
        QVERIFY(f.screen->Map().TapMenuShown());
        QCOMPARE(f.runs.Escaped(), QStringList());
    }

    void only_the_newest_reply_is_drawn()
    {
        Layer f;
        // Two requests are open at once and are answered in reverse order. The answer for (1, 1)
        // comes last but belongs to the older request, so (2, 2) must stay.
        auto first = f.http.HoldNext();
        f.screen->OpenMap(1, 1, std::nullopt);
        auto second = f.http.HoldNext();
        f.screen->OpenMap(2, 2, std::nullopt);
        second.Set(VillageScreenRig::Reply(Window(2, 2, 10)));
        f.Pump();
        first.Set(VillageScreenRig::Reply(Window(1, 1, 10)));
        f.Pump();
        QCOMPARE(f.screen->Map().MapX(), 2);
        QCOMPARE(f.Text(QStringLiteral("map-centre")), QStringLiteral("(2|2)"));

        // A reply after the layer went off is dropped.
        auto late = f.http.HoldNext();
        f.screen->OpenMap(5, 5, std::nullopt);
        // The layer goes off while the request is open, so the reply finds no map to draw and the
        // centre stays at 2.
        f.screen->Map().ShowMapLayer(false);
        late.Set(VillageScreenRig::Reply(Window(5, 5, 10)));
        f.Pump();
        QCOMPARE(f.screen->Map().MapX(), 2);
        QCOMPARE(f.runs.Escaped(), QStringList());
    }

    void a_radius_three_window_proves_the_index()
    {
        Layer f;
        // A radius 3 window has 49 cells, the stage 441. Cell (-3, -3) is index 0 in the reply but
        // 7 × 21 + 7 = 154 on the stage, so using the reply's index directly would put the names
        // on the wrong labels.
        f.Open(0, 0, Window(0, 0, 3));
        QCOMPARE(f.map->Radius(), 3);
        for (int dx : { -3, 0, 2, 3 })
            for (int dy : { -3, -1, 3 }) {
                QLabel *l = f.Label(dx, dy);
                QCOMPARE(l->text(), QStringLiteral("%1,%2").arg(dx).arg(dy));
                QVERIFY(l->property("kv-display").toBool());
            }
        // The first two cells lie one step outside the window, one on each axis, and the third is
        // a corner of the stage.
        for (auto [dx, dy] : { std::pair { 4, 0 }, std::pair { 0, -4 }, std::pair { -10, 10 } })
            QVERIFY(!f.Label(dx, dy)->property("kv-display").toBool() && !f.Label(dx, dy)->isVisible());
        // A cleared tile shows what an untouched corner shows, a drawn one its look.
        QCOMPARE(f.map->Key(MapStage::IndexOf(4, 0)), f.map->Key(MapStage::IndexOf(-10, 10)));
        // (3, 3) is the last cell of the window, so its key must differ from that of a corner that
        // was left empty.
        QVERIFY(f.map->Key(MapStage::IndexOf(3, 3)) != f.map->Key(MapStage::IndexOf(-10, 10)));

        // A short list leaves the rest empty.
        f.Open(1, 1, Window(1, 1, 3, 10));
        QCOMPARE(f.Label(-3, 3)->text(), QStringLiteral("-3,3")); // index 6
        QVERIFY(f.Label(-2, -1)->property("kv-display").toBool()); // index 9
        QVERIFY(!f.Label(-2, 0)->property("kv-display").toBool()); // index 10, past the list
        // The full window before this one had drawn (-2, 0), so an equal key shows that the old
        // look was cleared away and not left standing.
        QCOMPARE(f.map->Key(MapStage::IndexOf(-2, 0)), f.map->Key(MapStage::IndexOf(-10, 10)));
    }

    void label_table_data()
    {
        QTest::addColumn<QJsonObject>("cell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("shield");
        const auto c = [](QJsonObject o) {
            o.insert("id", 7);
            return o;
        };
        // The alliance follows the name in brackets. In this table keep is true for the player's
        // own village and for marked cells, which are the names that stay when others are hidden
        // by zoom.
        QTest::newRow("own village with alliance")
            << c({ { "kind", "village" }, { "playerName", "demo" }, { "allianceName", "الصقور" },
                   { "relation", "own" } })
            << QStringLiteral("demo [الصقور]") << QStringList { "own" } << true << false;
        // A relation alone gives the label its class but does not make it one to keep.
        QTest::newRow("player without alliance")
            << c({ { "kind", "village" }, { "playerName", "Omar" }, { "relation", "war" } })
            << QStringLiteral("Omar") << QStringList { "war" } << false << false;
        // An oasis shows only the word for its marker; the player's name in the cell is left out.
        QTest::newRow("oasis spied") << c({ { "kind", "oasis" }, { "playerName", "x" }, { "marker", "spy" } })
                                     << QStringLiteral("تجسّس") << QStringList { "marked" } << true << false;
        // On a village the marker's word follows the name after a dot, and the relation's class
        // stands beside the marked class.
        QTest::newRow("raided ally") << c(
            { { "kind", "village" }, { "playerName", "Sara" }, { "relation", "ally" }, { "marker", "raid" } })
                                     << QStringLiteral("Sara  ·  نهب") << QStringList { "ally", "marked" }
                                     << true << false;
        // A pact has no class of its own here: it shares ally.
        QTest::newRow("pact reinforced")
            << c({ { "kind", "village" }, { "playerName", "Huda" }, { "relation", "pact" },
                   { "marker", "reinforce" } })
            << QStringLiteral("Huda  ·  تعزيز") << QStringList { "ally", "marked" } << true << false;
        QTest::newRow("protected village")
            << c({ { "kind", "village" }, { "playerName", "Ali" }, { "protected", true } })
            << QStringLiteral("Ali") << QStringList {} << false << true;
        // Only a village gets the shield, so the same flag on an oasis changes neither the text
        // nor the mark.
        QTest::newRow("protected oasis has no shield") << c({ { "kind", "oasis" }, { "protected", true } })
                                                       << QString() << QStringList {} << false << false;
        // A valley stays without a name even when the cell carries a player.
        QTest::newRow("valley") << c({ { "kind", "valley" }, { "playerName", "x" } }) << QString()
                                << QStringList {} << false << false;
    }
    void label_table()
    {
        QFETCH(QJsonObject, cell);
        QFETCH(QString, text);
        QFETCH(QStringList, classes);
        QFETCH(bool, keep);
        QFETCH(bool, shield);
        Layer f;
        QJsonObject w = Window(0, 0, 1, 0);
        QJsonArray cells;
        // Radius 1 gives nine cells, and index 4 is the centre: 4 / 3 - 1 = 0 and 4 % 3 - 1 = 0.
        // The valleys around it have no text.
        for (int i = 0; i < 9; ++i)
            cells.append(i == 4 ? cell : QJsonObject { { "id", 50 + i }, { "kind", "valley" } });
        w["cells"] = cells;
        f.Open(0, 0, w);
        QLabel *l = f.Label(0, 0);
        QCOMPARE(l->text(), text);
        QCOMPARE(l->property("kv-display").toBool(), !text.isEmpty());
        // Each class is checked both ways, so one that is set without being in the row fails as
        // much as one that is missing.
        for (const char *cls : { "own", "ally", "war", "marked" })
            QCOMPARE(Classes::Has(l, QString::fromLatin1(cls)), classes.contains(QString::fromLatin1(cls)));
        QCOMPARE(l->property("keep").toBool(), keep);
        QWidget *mark = Element::Q(l, QStringLiteral("shield-mark"));
        // The mark may be absent or just hidden where there is no shield; both count as not shown.
        QCOMPARE(mark && mark->isVisibleTo(l), shield);
        QCOMPARE(l->toolTip().isEmpty(), !shield);
        // With plain text a player's name that contains tags is shown letter by letter and not
        // read as markup.
        QVERIFY(l->textFormat() == Qt::PlainText);
    }

    // A window makes a shield mark only for its shielded village; the mark goes with the
    // protection when the window is drawn again.
    void shield_mark_only_where_shielded()
    {
        Layer f;
        QJsonObject w = Window(0, 0, 1, 0);
        QJsonArray cells;
        for (int i = 0; i < 9; ++i)
            cells.append(QJsonObject {
                { "id", 50 + i }, { "kind", "village" }, { "playerName", "p" }, { "protected", i == 4 } });
        w["cells"] = cells;
        f.Open(0, 0, w);
        const auto marks
            = [&f] { return f.root.findChildren<QWidget *>(QStringLiteral("shield-mark")).size(); };
        QCOMPARE(marks(), 1);
        QLabel *l = f.Label(0, 0);
        QVERIFY(Element::Q(l, QStringLiteral("shield-mark"))->isVisibleTo(l));
        QVERIFY(!l->toolTip().isEmpty());
        // toObject returns a copy, so the change has to be written back into the array and the
        // array into the window before it is sent again.
        QJsonObject ended = cells[4].toObject();
        ended["protected"] = false;
        cells[4] = ended;
        w["cells"] = cells;
        f.Open(0, 0, w);
        l = f.Label(0, 0);
        QWidget *mark = Element::Q(l, QStringLiteral("shield-mark"));
        // The label may drop the mark or hide it; both are accepted.
        QVERIFY(!mark || !mark->isVisibleTo(l));
        QVERIFY(l->toolTip().isEmpty());
        QCOMPARE(marks(), 1);
    }

    void names_band_by_zoom()
    {
        Layer f;
        QJsonObject w = Window(0, 0, 10);
        QJsonArray cells = w["cells"].toArray();
        QJsonObject own = cells[220].toObject(); // (0, 0)
        own["relation"] = "own";
        cells[220] = own;
        w["cells"] = cells;
        f.Open(0, 0, w);
        // At 3 only the names to keep are shown, and the player's own village in the middle is the
        // one such name here.
        f.map->Zoom(3);
        f.screen->Stage().PlaceStage();
        QVERIFY(f.Label(0, 0)->isVisible());
        QVERIFY(!f.Label(1, 0)->isVisible());
        // The name is hidden by zoom only: the property still says that the cell has a text, so it
        // can return without a new window.
        QVERIFY(f.Label(1, 0)->property("kv-display").toBool());
        // Between 2.6 and 3 the ordinary names go off, so here the neighbour is back, and still in
        // the normal size.
        f.map->Zoom(2.6);
        f.screen->Stage().PlaceStage();

        QVERIFY(f.Label(1, 0)->isVisible());
        QVERIFY(!Classes::Has(f.Label(1, 0), QStringLiteral("small")));
        QVERIFY(Screenshot::SavePhoneSizes(&f.root, "map-layer"));
        f.map->Zoom(3.6);
        f.screen->Stage().PlaceStage();
        // At 3.6 a name that is kept turns small, which it was not yet at 2.6.
        QVERIFY(Classes::Has(f.Label(0, 0), QStringLiteral("small")));
        // Labels under the bar or near the navigation are hidden; a label near the middle shows.
        f.map->Zoom(2);
        f.screen->Stage().PlaceStage();
        const QRect bar(
            f.W(QStringLiteral("map-bar"))->mapTo(&f.root, QPoint()), f.W(QStringLiteral("map-bar"))->size());
        const QRect nav(
            f.W(QStringLiteral("nav"))->mapTo(&f.root, QPoint()), f.W(QStringLiteral("nav"))->size());
        int shown = 0;
        for (int i = 0; i < 441; ++i) {
            auto *l = f.W<QLabel>(QStringLiteral("map-cell-") + QString::number(i));
            if (!l->isVisible())
                continue;
            // The count makes sure that the loop below has checked something; with every name
            // hidden it would pass on nothing.
            ++shown;
            const int top = l->mapTo(&f.root, QPoint()).y();
            QVERIFY(top > bar.bottom() + 12 * Scale::Current());
            QVERIFY(top < nav.top() - 12 * Scale::Current());
        }
        QVERIFY(shown > 0);
    }

    void far_out_a_long_name_breaks_rather_than_loses_its_end()
    {
        Layer f;
        QJsonObject w = Window(0, 0, 10);
        QJsonArray cells = w["cells"].toArray();
        QJsonObject own = cells[220].toObject();
        own["relation"] = "own";
        own["playerName"] = "demo";
        own["allianceName"] = "الصقور الذهبية";
        cells[220] = own;
        w["cells"] = cells;
        f.Open(0, 0, w);
        // The two ends of the zoom range: farthest out first, then nearest.
        for (double zoom : { 10.0, 2.0 }) {
            f.map->Zoom(zoom);
            f.screen->Stage().PlaceStage();
            // The cast to the kit's own label is needed for ShownText, which QLabel does not have.
            auto *l = qobject_cast<Label *>(f.Label(0, 0));
            QVERIFY(l && l->isVisible());
            QVERIFY(l->width() <= l->maximumWidth());
            // Either the whole line fits or the name takes the lines it needs: nothing is elided.
            const bool fits = l->width() >= l->sizeHint().width() && !l->wordWrap();
            // Either the label has the width it asks for on one line, or it wraps and is high
            // enough for the lines that its width makes necessary.
            QVERIFY2(fits || (l->wordWrap() && l->height() >= l->heightForWidth(l->width())),
                qPrintable(QString::number(zoom)));
            // ShownText is what the label really draws, so a shortened name would differ from the
            // isolated full text.
            if (!l->wordWrap())
                QCOMPARE(l->ShownText(), Label::Isolate(l->text()));
        }
    }

    void map_go_and_home()
    {
        Layer f;
        f.Open(12, -7, Window(12, -7, 10));
        f.W<TextField>(QStringLiteral("map-x"))->SetValue(QStringLiteral("١٥"));
        f.W<TextField>(QStringLiteral("map-y"))->SetValue(QStringLiteral("-٣"));
        f.W<QAbstractButton>(QStringLiteral("map-go"))->click();
        f.Pump();
        // The digits were typed as ١٥ and -٣ and must go out as 15 and -3 in the query.
        QCOMPARE(f.To("GET", "villages/1001/map?x=15&y=-3&radius=10").size(), 1);
        // The count taken here shows that a missing coordinate brings the toast and no request.
        const int before = f.MapGets();
        f.W<TextField>(QStringLiteral("map-y"))->SetValue(QString());
        f.W<QAbstractButton>(QStringLiteral("map-go"))->click();
        f.Pump();
        QCOMPARE(f.Text(QStringLiteral("toast")), QStringLiteral("اكتب الإحداثيّتين."));
        QCOMPARE(f.MapGets(), before);
        f.W<QAbstractButton>(QStringLiteral("map-home"))->click();
        f.Pump();
        // Home sends no x or y, just the radius.
        QCOMPARE(f.To("GET", "villages/1001/map?radius=10").size(), 1);
    }

    void mouse_drag_fetches_around_the_new_centre_and_a_failure_springs_back()
    {
        Layer f;
        f.Open(20, -3, Window(20, -3, 10));
        QWidget *touch = f.W(QStringLiteral("map-touch"));
        const QPoint from = f.Screen(0, 0);
        // Pulling the board two cells towards higher x brings lower cells to the centre, so the
        // new centre is 20 - 2 = 18.
        const QPoint to = f.Screen(2, 0);
        const QPoint local = touch->mapFrom(&f.root, from);
        // The failing reply must be there before the button is released, as the release sends the
        // request.
        f.replies[MapPath(QStringLiteral("x=18&y=-3&radius=10"))] = HttpReply { 503, QByteArray() };
        QTest::mousePress(touch, Qt::LeftButton, {}, local);
        // The pointer stops halfway first, so the drag is made of two moves, as a real one is made
        // of several.
        QTest::mouseMove(touch, touch->mapFrom(&f.root, (from + to) / 2));
        QTest::mouseMove(touch, touch->mapFrom(&f.root, to));
        // This can be checked only before the release, which ends the drag.
        QVERIFY(f.screen->Map().Gestures().Dragging());
        QTest::mouseRelease(touch, Qt::LeftButton, {}, touch->mapFrom(&f.root, to));
        f.Pump();
        QCOMPARE(f.To("GET", "villages/1001/map?x=18&y=-3&radius=10").size(), 1);
        // The failure: the board springs back, the toast words it, the labels stay.
        QCOMPARE(f.screen->Map().Gestures().SlideNow().x, 0.0);
        QCOMPARE(f.Text(QStringLiteral("toast")), FailureText::Describe(ApiFailure::Server, QString()));
        // The names of the old window and its centre at 20 must outlast the failure, since no new
        // window replaced them.
        QCOMPARE(f.Label(1, 1)->text(), QStringLiteral("1,1"));
        QCOMPARE(f.screen->Map().MapX(), 20);
    }

    void a_tap_opens_the_cell_menu_and_a_null_cell_nothing()
    {
        Layer f;
        QJsonObject w = Window(0, 0, 10);
        QJsonArray cells = w["cells"].toArray();
        // The entry is replaced and not removed, so the cells after it keep their index.
        cells[MapStage::IndexOf(1, 1)] = QJsonValue(); // a null entry
        w["cells"] = cells;
        f.Open(0, 0, w);
        QWidget *touch = f.W(QStringLiteral("map-touch"));
        QTest::mouseClick(touch, Qt::LeftButton, {}, touch->mapFrom(&f.root, f.Screen(1, 1)));
        f.Pump();
        QVERIFY(!f.screen->Map().TapMenuShown());
        // (2, -1) has index 12 × 21 + 9 = 261, so the card asked for is 100261.
        QTest::mouseClick(touch, Qt::LeftButton, {}, touch->mapFrom(&f.root, f.Screen(2, -1)));
        f.Pump();
        QVERIFY(f.screen->Map().TapMenuShown());
        QCOMPARE(
            f.To("GET", QStringLiteral("villages/1001/map/cells/%1").arg(100000 + MapStage::IndexOf(2, -1)))
                .size(),
            1);
        QCOMPARE(f.runs.Escaped(), QStringList());
    }

    void touch_pinch_zooms_without_a_mouse_press()
    {
        Layer f;
        f.Open(0, 0, Window(0, 0, 10));
        QWidget *touch = f.W(QStringLiteral("map-touch"));
        f.map->Zoom(4);
        // Kept by the test until its end, because every touch event below refers to this device.
        const std::unique_ptr<QPointingDevice> owned(QTest::createTouchDevice());
        QPointingDevice *device = owned.get();
        const QPointF c = touch->rect().center();
        // Sends one event with both fingers in it, under the fixed ids 0 and 1, and tells whether
        // the surface accepted it.
        const auto send
            = [&](QEvent::Type type, QEventPoint::State s0, QPointF p0, QEventPoint::State s1, QPointF p1) {
                  QTouchEvent e(type, device, Qt::NoModifier,
                      { QEventPoint(0, s0, p0, touch->mapToGlobal(p0)),
                          QEventPoint(1, s1, p1, touch->mapToGlobal(p1)) });
                  QCoreApplication::sendEvent(touch, &e);
                  return e.isAccepted();
              };
        QVERIFY(send(QEvent::TouchBegin, QEventPoint::Pressed, c - QPointF(100, 0), QEventPoint::Pressed,
            c + QPointF(100, 0)));
        // The mouse press Qt makes from the touch is not a second pointer.
        QMouseEvent synthesized(QEvent::MouseButtonPress, c, touch->mapToGlobal(c), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier, device);
        QCoreApplication::sendEvent(touch, &synthesized);
        // A third finger here would mean that the synthesized press was counted as a pointer.
        QCOMPARE(f.screen->Map().Gestures().Fingers(), 2);
        QVERIFY(f.screen->Map().Gestures().Pinching());
        send(QEvent::TouchUpdate, QEventPoint::Updated, c - QPointF(50, 0), QEventPoint::Updated,
            c + QPointF(50, 0));
        // The spread went from 200 to 100 pixels, so 4 becomes 200 × 4 / 100 = 8.
        QCOMPARE(f.map->ZoomLevel(), 8.0);
        send(QEvent::TouchEnd, QEventPoint::Released, c - QPointF(50, 0), QEventPoint::Released,
            c + QPointF(50, 0));
        f.Pump();
        // Neither lift after a pinch counts as a tap, so no menu opens and no cell is requested.
        QVERIFY(!f.screen->Map().TapMenuShown());
        QCOMPARE(f.screen->Map().Gestures().Fingers(), 0);
        QCOMPARE(f.Paths(QStringLiteral("villages/1001/map/cells")), QStringList());
    }

    void wheel_steps_each_way()
    {
        Layer f;
        f.Open(0, 0, Window(0, 0, 10));
        QWidget *touch = f.W(QStringLiteral("map-touch"));
        f.map->Zoom(5);
        const QPointF at = touch->rect().center();
        // A delta of -120 is one notch of a wheel, and it takes the level from 5 to 5.75.
        QWheelEvent down(at, touch->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(touch, &down);
        QVERIFY(qAbs(f.map->ZoomLevel() - 5 * 1.15) < 1e-9);
        QWheelEvent up(at, touch->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(touch, &up);
        // The way back multiplies 5.75 by 0.8695652, about 1 / 1.15, which ends very close to 5.
        QVERIFY(qAbs(f.map->ZoomLevel() - 5 * 1.15 * 0.8695652) < 1e-9);
        QVERIFY(down.isAccepted() && up.isAccepted());
    }

    void place_map_waits_for_a_size()
    {
        Layer f;
        f.Open(0, 0, Window(0, 0, 10));
        // One call without a width and one without a height: neither may fail while the window has
        // no usable size.
        f.screen->Map().PlaceMap(0, 1920);
        f.screen->Map().PlaceMap(1080, 0);
        QCOMPARE(f.runs.Escaped(), QStringList());
    }

    // The sample world's window around the capital: tiles, marches, labels and the bar.
    void marches_repaint_only_their_boxes()
    {
        Layer f;
        auto *canvas = new StageCanvas(&f.root);
        canvas->AddStage(f.map.get());
        canvas->show();
        canvas->Cover();
        QJsonObject window = Window(20, -3, 10);
        // Marches and a raid's ring at either side of the window; the middle stays still.
        window["moves"] = QJsonArray { Move("attack", true, -3, 4, -3, -4, 1800),
            Move("reinforce", false, 3, -4, 3, 3, 900), Move("raid", true, -3, 0, -4, 2, 600) };
        f.Open(20, -3, window);
        QCOMPARE(f.map->DrawnMarches().size(), size_t(3));
        QVERIFY(f.map->Animating());
        // Near enough for every name.
        f.map->Zoom(2.6);
        f.screen->Stage().PlaceStage();
        // Two seconds pass before the watch starts, so the full paints after opening and zooming
        // are over and do not count.
        SettleOver(f.time, 2000);
        PaintWatch watch;
        SettleOver(f.time, 1000);
        // About 30 frames a second, each repainting boxes along the trails over the kept
        // picture of the board, never the whole canvas.
        const auto &frames = watch.regions[canvas];
        // One second at about 30 frames; the bounds leave room for timers that run a little early
        // or late.
        QVERIFY2(frames.size() >= 20 && frames.size() <= 35, qPrintable(QString::number(frames.size())));
        QVERIFY(canvas->Cached());
        const double area = double(canvas->width()) * canvas->height();
        QRegion painted;
        for (const QRegion &region : frames) {
            double pixels = 0;
            // The rectangles of a QRegion do not overlap, so their areas can simply be added up.
            for (const QRect &r : region)
                pixels += double(r.width()) * r.height();
            // The limit holds for each single frame: on a canvas of 1080 by 1920 that is 518400 of
            // 2073600 pixels.
            QVERIFY2(pixels < 0.25 * area, qPrintable(QString::number(pixels / area)));
            painted += region;
        }
        // Nothing in the middle of the window was repainted, nor a name standing there, but what
        // changes by itself above: the pulsing tasks shortcut and the top bar's countdowns.
        QRegion beside(QRect(QPoint(f.Screen(-1, 0).x(), 0), QPoint(f.Screen(1, 0).x(), canvas->height())));
        for (const char *name : { "shortcut-tasks", "protection-chip", "build-chip" })
            if (const QWidget *w = f.W(QString::fromLatin1(name)))
                beside -= QRect(w->mapTo(&f.root, QPoint()), w->size());
        QVERIFY(!painted.intersects(beside));
        int still = 0;
        // A name counts only if it lies wholly inside the strip, that is, if nothing of it is left
        // once the strip is taken away; one that reaches out of it could be repainted by a march.
        for (int dx = -10; dx <= 10; ++dx)
            for (int dy = -10; dy <= 10; ++dy)
                if (QLabel *label = f.Label(dx, dy); label && label->isVisible()
                    && QRegion(QRect(label->mapTo(&f.root, QPoint()), label->size()))
                           .subtracted(beside)
                           .isEmpty()) {
                    ++still;
                    // For a label that never painted, the lookup makes an empty entry, which is
                    // just what is expected.
                    QVERIFY2(watch.regions[label].empty(), qPrintable(label->objectName()));
                }
        // At least three names must have been checked, or the test would pass with none in the
        // strip.
        QVERIFY2(still >= 3, qPrintable(QString::number(still)));
        // The canvas was given the stage by address, so it has to let go of it before the rig
        // takes both down.
        canvas->DropStage(f.map.get());
    }

    void sample_window_screenshot()
    {
        // These outlive the block below, so the sample world and its rig are gone before the layer
        // under test is built.
        QByteArray window, aliCard;
        qint64 aliId = 0;
        {
            LoopbackRig side;
            SampleWorld world { side.server, {}, &side.time };
            // The token has to be known to the sample world before it is used to sign in.
            world.Access.insert(QStringLiteral("t-map"), QString::fromLatin1(SampleWorld::DemoName));
            side.SignIn(QStringLiteral("t-map"));
            // Asked without coordinates, as the screen will ask below, and with radius 10, hence
            // the 441 cells.
            const auto read
                = RunReal(side.api.MapAsync(1001, std::nullopt, std::nullopt, std::nullopt, false, {}, 10));
            QVERIFY(read.Ok());
            QCOMPARE(read.Value()->Cells.size(), 441);
            QVERIFY(!read.Value()->Moves.isEmpty());
            // Written back to JSON so that the scripted transport can replay the sample world's
            // answer to the screen.
            window = side.json.Write(*read.Value());
            // The card of the capital's own oasis, for the tap menu.
            const auto card
                = RunReal(side.api.CellAsync(1001, read.Value()->Cells[MapStage::IndexOf(1, 1)].Id, {}));
            QVERIFY(card.Ok());
            aliCard = side.json.Write(*card.Value());
            aliId = card.Value()->Id;
        }
        Layer f;
        auto *canvas = new StageCanvas(&f.root);
        canvas->AddStage(f.map.get());
        canvas->show();
        f.replies[QStringLiteral("GET villages/1001/map?radius=10")] = HttpReply { 200, window };
        f.screen->OpenMap(std::nullopt, std::nullopt, std::nullopt);
        f.Pump();
        // No centre was asked for, so 12 can only come from the reply.
        QCOMPARE(f.screen->Map().MapX(), 12);
        QCOMPARE(f.Label(4, 4)->text(), QStringLiteral("Ali [الذئاب]  ·  تجسّس"));
        QVERIFY(Classes::Has(f.Label(0, 0), QStringLiteral("own")));
        QCOMPARE(f.map->DrawnMarches().size(), size_t(7)); // the unknown raid is not drawn
        f.map->Zoom(2.6);
        f.screen->Stage().PlaceStage();
        QVERIFY(Screenshot::SavePhoneSizes(&f.root, "map-sample-window"));
        // The farthest level, for a picture of how the names stand when the cells are smallest.
        f.map->Zoom(10);
        f.screen->Stage().PlaceStage();
        QVERIFY(Screenshot::SavePhoneSizes(&f.root, "map-sample-window-far"));

        // A tap on the own oasis opens its menu over the map, at each window size.
        f.map->Zoom(2.6);
        // The card is filed under the id read from the sample world, since the tap will ask for
        // that very cell.
        f.replies[QStringLiteral("GET villages/1001/map/cells/%1").arg(aliId)] = HttpReply { 200, aliCard };
        for (QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape }) {
            // The menu of the size before is closed first, so the one found below was opened by
            // this round's tap.
            f.screen->Map().CloseTapMenu();
            f.root.resize(size);
            f.Pump();
            // The stage is placed anew for this size before Screen is asked, as a position from
            // the old size would miss the cell.
            f.screen->Stage().PlaceStage();
            QWidget *touch = f.W(QStringLiteral("map-touch"));
            QTest::mouseClick(touch, Qt::LeftButton, {}, touch->mapFrom(&f.root, f.Screen(1, 1)));
            f.Pump();
            QWidget *menu = f.screen->Map().TapMenuShown();
            QVERIFY(menu);
            // The whole menu must fit inside the window, which is hardest to meet on the small and
            // the low sizes.
            QVERIFY(f.root.rect().contains(QRect(menu->mapTo(&f.root, QPoint()), menu->size())));
            QVERIFY(f.W(QStringLiteral("map-tap-details")));
            QVERIFY(!Screenshot::Save(&f.root, QStringLiteral("map-tap-menu"), size).isNull());
        }
        canvas->DropStage(f.map.get());
    }
};

QTEST_MAIN(MapLayerTest)
#include "tst_map_layer.moc"
