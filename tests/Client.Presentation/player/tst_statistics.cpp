// The rankings on the test host over the real client and a scripted server.
#include "ScreenRig.h"
#include "FakeScreenHost.h"
#include "Screenshot.h"

#include "player/StatisticsScreen.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

namespace {

QByteArray Json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The base is a copy, so the caller's object stays as it was. On a key held by both, the value
// from fields wins, and it replaces the whole value: passing "rows" swaps the entire array and
// merges nothing into it.
QJsonObject With(QJsonObject base, const QJsonObject &fields)
{
    for (auto it = fields.begin(); it != fields.end(); ++it)
        base[it.key()] = it.value();
    return base;
}

// The kind and the target together decide what a tap on the row opens: "player" with 41 ends as
// "OpenProfile 41". The rank only names and decorates the row, and a rank of 0 stands for an
// unranked one.
QJsonObject RowOf(
    qint64 rank, const QString &kind, qint64 target, const QJsonArray &cells, bool selected = false)
{
    return QJsonObject { { "rank", rank }, { "kind", kind }, { "targetId", target }, { "cells", cells },
        { "selected", selected } };
}

// The default reply is page 0 of 3 with an own rank of 1250 and one row for each case of tapping:
// player, alliance, village, and a kind the screen does not know. Tests compare against these very
// values, so a change here moves their expectations too. A test overrides top-level keys only, as
// in Table({ { "pages", 1 } }).
QJsonObject Table(const QJsonObject &fields = {})
{
    return With(QJsonObject { { "tab", 0 }, { "title", "أقوى اللاعبين" }, { "page", 0 }, { "pages", 3 },
                    { "selectedRank", 1250 }, { "columns", QJsonArray { "اللاعب", "التحالف", "السكّان" } },
                    { "rows",
                        QJsonArray { RowOf(1, "player", 41, { "Zed", "فرسان", "9,100" }),
                            RowOf(2, "alliance", 5, { "فرسان", "", "8,000" }),
                            RowOf(3, "village", 1002, { "قرية", "", "700" }),
                            RowOf(0, "x", 9, { "؟؟", "", "1" }) } } },
        fields);
}

// The events go straight to the widget, so it is reached even when it is scrolled out of sight or
// covered. A null widget fails the test, but QVERIFY returns only from this helper and the calling
// test runs on.
void Tap(QWidget *w)
{
    QVERIFY(w);
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w, &press);
    // The left button caused this event but is no longer held, so the set of held buttons is empty
    // here, unlike in the press.
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, {}, {});
    QCoreApplication::sendEvent(w, &release);
}

// The rig is the base class, so the host exists before the screen that takes its address, and the
// screen is destroyed before the host.
struct Fix : HostRig {
    // Owned, so a test can delete the screen while its work runs.
    std::unique_ptr<StatisticsScreen> owned = std::make_unique<StatisticsScreen>(&host);
    // It must be declared after owned, which it is bound to. Once a test resets owned this
    // reference dangles and must not be used again.
    StatisticsScreen &stats = *owned;
    Fix() { host.Serve(owned, { "statistics" }); }
    // The reply is queued before the screen asks, so the request finds it waiting, and Settle lets
    // the answer be drawn. The tab asked for and the "tab" inside the reply are independent, so a
    // caller keeps the two in step itself. The default page of -1 is sent as it is, as p=-1.
    void Open(const QJsonObject &reply, qint32 tab = 0, qint64 page = -1)
    {
        http.Queue(200, Json(reply));
        stats.Open(tab, page);
        Settle();
    }
    // The button is checked before the reply is queued, so a missing or disabled button leaves no
    // stray reply behind for the next request. As in Tap, the failed check leaves only this
    // helper.
    void Press(const QString &name, const QJsonObject &reply)
    {
        auto *b = W<QAbstractButton>(name);
        QVERIFY2(b && b->isEnabled(), qPrintable(name));
        http.Queue(200, Json(reply));
        b->click();
        Settle();
    }
    // Calling last() on an empty list is not allowed, so no request at all reads as an empty path
    // and the comparison simply fails.
    QString LastPath() const { return http.Requests.isEmpty() ? QString() : http.Requests.last().Path; }
    // The names keep the order in which QAllClass finds the widgets, so comparing with a list
    // checks the order as well as the presence.
    static QStringList Names(QWidget *scope, const QString &cls)
    {
        QStringList names;
        for (QWidget *w : Element::QAllClass(scope, cls))
            names << w->objectName();
        return names;
    }
};

// The values go in as tab, page, tribe, rank and name, for example t=6, p=-1, tb=3, rank=0 and an
// empty name. The name must be filled in last: a percent-encoded name holds pieces such as %20,
// which a later arg() would take for a place marker.
const QString Query = QStringLiteral("api/v1/statistics?t=%1&p=%2&tb=%3&rank=%4&name=%5");

} // namespace

// Each test builds its own Fix, so no queued reply, recorded request or host call passes from one
// test to another. The usual path is a scripted reply, an action on the screen, Settle, and then a
// look at the widgets drawn, the last path requested and the calls the host recorded.
class StatisticsTest : public QObject {
    Q_OBJECT
private slots:
    void playersTable()
    {
        Fix f;
        f.host.RootBox()->resize(1080, 1920);
        f.host.RootBox()->show();
        f.Open(Table({ { "nextMedals", 90061 } }));
        QCOMPARE(f.LastPath(), Query.arg(0).arg(-1).arg(0).arg(0).arg(QString()));
        QCOMPARE(f.Text(QStringLiteral("work-title")), QStringLiteral("الإحصائيات"));
        QCOMPARE(f.Text(QStringLiteral("work-subtitle")), QString());
        QWidget *running = f.W(QStringLiteral("work-running"));
        // Comparing the whole list pins both the number of tabs and their order.
        QCOMPARE(Fix::Names(running, QStringLiteral("stat-tab")),
            (QStringList { "stat-tab-0", "stat-tab-1", "stat-tab-2", "stat-tab-3", "stat-tab-4" }));
        // Tab 0 carries a second row of choices below it, so the tab and its first choice are
        // marked as selected together.
        QVERIFY(Classes::Has(f.W(QStringLiteral("stat-tab-0")), QStringLiteral("selected")));
        QVERIFY(f.W(QStringLiteral("stat-sub-5")));
        QVERIFY(Classes::Has(f.W(QStringLiteral("stat-sub-0")), QStringLiteral("selected")));
        QCOMPARE(Fix::Names(Element::QClass(running, QStringLiteral("stat-tribes")),
                     QStringLiteral("stat-medallion"))
                     .size(),
            9);
        QVERIFY(Classes::Has(f.W(QStringLiteral("stat-tribe-0")), QStringLiteral("selected")));
        QVERIFY(Classes::Has(f.W(QStringLiteral("stat-tribe-0")), QStringLiteral("small")));
        QVERIFY(Element::QClass(running, QStringLiteral("stat-rule-gem")));
        // 90061 seconds are 86400 + 3600 + 60 + 1, hence one day and 1:01:01.
        QCOMPARE(f.Text(QStringLiteral("stat-next-medals")),
            QStringLiteral("الأوسمة الأسبوعيّة بعد 1 يوم  ·  1:01:01"));
        QCOMPARE(Fix::Texts(f.W(QStringLiteral("stat-own-rank")), QStringLiteral("stat-seal-number")),
            QStringList { "1,250" });

        QCOMPARE(Fix::Texts(f.W(QStringLiteral("stat-columns")), QStringLiteral("stat-cell")),
            (QStringList { "اللاعب", "التحالف", "السكّان" }));
        // Rows are named after their rank and not their position, so the fourth row of the table,
        // with rank 0, is found as stat-row-0.
        QWidget *first = f.W(QStringLiteral("stat-row-1"));
        QVERIFY(Classes::Has(first, QStringLiteral("podium-1")));
        QVERIFY(Classes::Has(first, QStringLiteral("opens")));
        QVERIFY(Classes::Has(f.W(QStringLiteral("stat-row-3")), QStringLiteral("podium-3")));
        QWidget *unranked = f.W(QStringLiteral("stat-row-0"));
        // A rank of 0 is shown as a question mark. This row also has an unknown kind, so it lacks
        // the "opens" class that marks a row leading somewhere.
        QCOMPARE(Fix::Texts(unranked, QStringLiteral("stat-rank")), QStringList { "؟" });
        QVERIFY(!Classes::Has(unranked, QStringLiteral("opens")));
        QVERIFY(Classes::Has(
            Element::QClass(first, QStringLiteral("stat-cell")), QStringLiteral("stat-cell-name")));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("statistics-players")));

        // The target id is what must reach the host, not the rank: the row ranked 1 opens profile
        // 41, and the village row opens the map by its id with both other places left as dashes.
        Tap(first);
        QCOMPARE(f.host.Calls.last(), QStringLiteral("OpenProfile 41"));
        Tap(f.W(QStringLiteral("stat-row-2")));
        QCOMPARE(f.host.Calls.last(), QStringLiteral("OpenAlliance 5"));
        Tap(f.W(QStringLiteral("stat-row-3")));
        QCOMPARE(f.host.Calls.last(), QStringLiteral("OpenMap - - 1002"));
        // The count is taken before the table is opened again, so neither the new read nor the tap
        // on the unknown kind may add a call. The row is looked up afresh after that read, since
        // the table has been drawn anew.
        const int calls = f.host.Calls.size();
        f.Open(Table());
        Tap(f.W(QStringLiteral("stat-row-0")));
        QCOMPARE(f.host.Calls.size(), calls);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // The tribe filter is followed through several tabs. The reply for tab 6 names no tribe, yet
    // the next request still sends tb=3, so the filter is kept by the screen and not taken from
    // the last reply.
    void queriesForEveryWayIn()
    {
        Fix f;
        f.Open(Table());
        f.Press(QStringLiteral("stat-tribe-3"), Table({ { "tribe", 3 } }));
        QCOMPARE(f.LastPath(), Query.arg(0).arg(-1).arg(3).arg(0).arg(QString()));
        QVERIFY(Classes::Has(f.W(QStringLiteral("stat-tribe-3")), QStringLiteral("selected")));
        // With a filter set, the coin in the crest takes the icon of the chosen tribe.
        QWidget *crest
            = Element::QClass(f.W(QStringLiteral("stat-crest")), QStringLiteral("stat-crest-coin"));
        QCOMPARE(crest->property("icon").toString(), QStringLiteral("stat-tribe-3"));
        QVERIFY(Element::QClass(crest, QStringLiteral("stat-coin-image")));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("stat-tribe-0")), QStringLiteral("selected")));
        // Pager steps open the page chosen.
        f.Press(QStringLiteral("stat-sub-6"), Table({ { "tab", 6 }, { "page", 1 } }));
        // Choice 6 is sent as a tab of its own with t=6, while the main tab above it stays tab 0.
        // The page goes back to -1 and the filter stays.
        QCOMPARE(f.LastPath(), Query.arg(6).arg(-1).arg(3).arg(0).arg(QString()));
        QVERIFY(Classes::Has(f.W(QStringLiteral("stat-tab-0")), QStringLiteral("selected")));
        QVERIFY(Classes::Has(f.W(QStringLiteral("stat-sub-6")), QStringLiteral("selected")));
        // This table offers no tribes to choose from, even though its request carried the filter.
        QVERIFY(!f.W(QStringLiteral("stat-tribe-0")));
        // The filter goes with every tab until it is reset.
        f.Press(QStringLiteral("stat-tab-1"), Table({ { "tab", 1 } }));
        QCOMPARE(f.LastPath(), Query.arg(1).arg(-1).arg(3).arg(0).arg(QString()));
        QVERIFY(f.W(QStringLiteral("stat-sub-8")));
        // On tab 1 the crest shows the plain ranking icon although tb=3 was sent, so the icon
        // depends on the tab as well as on the filter.
        QCOMPARE(Element::QClass(f.W(QStringLiteral("stat-crest")), QStringLiteral("stat-crest-coin"))
                     ->property("icon")
                     .toString(),
            QStringLiteral("stat-ranking"));
        f.Press(QStringLiteral("stat-tab-2"), Table({ { "tab", 2 } }));
        QVERIFY(!Element::QClass(f.W(QStringLiteral("work-running")), QStringLiteral("stat-medallions")));
        // The reset has to come before the next Open, because the filter is read when the request
        // is built.
        f.stats.ResetTribe();
        f.Open(Table(), 0, -1);
        QCOMPARE(f.LastPath(), Query.arg(0).arg(-1).arg(0).arg(0).arg(QString()));
    }

    void searchIsSentOnce()
    {
        Fix f;
        f.Open(Table({ { "tab", 1 }, { "page", 1 }, { "pages", 4 } }), 1);
        f.W<TextField>(QStringLiteral("stat-name"))->SetValue(QStringLiteral("فرسان الليل"));
        // The rank is typed in Arabic-Indic digits and must leave as the number 12.
        f.W<TextField>(QStringLiteral("stat-rank"))->SetValue(QStringLiteral("١٢"));
        // The table stands on page 1 when the search is pressed, yet the search asks for page 0.
        // The name travels percent-encoded as UTF-8.
        f.Press(QStringLiteral("stat-search-go"), Table({ { "tab", 1 }, { "page", 0 }, { "pages", 4 } }));
        QCOMPARE(f.LastPath(),
            Query.arg(1).arg(0).arg(0).arg(12).arg(
                QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("فرسان الليل")))));
        // The pager's next step asks without the search.
        QWidget *pager = Element::QClass(f.W(QStringLiteral("work-list")), QStringLiteral("war-tabs"));
        QVERIFY(pager);
        QList<QAbstractButton *> steps = pager->findChildren<QAbstractButton *>();
        // The first button steps back and the second forward. The reply put the table on page 0,
        // so there is nothing to step back to and the first is disabled.
        QCOMPARE(steps.size(), 2);
        QVERIFY(!steps[0]->isEnabled());
        f.http.Queue(200, Json(Table({ { "tab", 1 }, { "page", 1 } })));
        steps[1]->click();
        f.Settle();
        // The forward step sends page 1 with the rank back at 0 and the name empty.
        QCOMPARE(f.LastPath(), Query.arg(1).arg(1).arg(0).arg(0).arg(QString()));
    }

    void shapes()
    {
        Fix f;
        // The reply claims five pages, yet tab 11 gets neither a pager nor a search. It holds no
        // "nextMedals" either, and a missing value draws no countdown.
        f.Open(Table({ { "kavrolRaised", true }, { "tab", 11 }, { "pages", 5 } }), 11);
        QVERIFY(f.W(QStringLiteral("stat-tab-11")));
        QVERIFY(!f.W(QStringLiteral("stat-search")));
        QVERIFY(!Element::QClass(f.W(QStringLiteral("work-list")), QStringLiteral("war-tabs")));
        QVERIFY(!f.W(QStringLiteral("stat-next-medals")));

        // One page: no pager, but the search.
        f.Open(Table({ { "pages", 1 } }));
        QVERIFY(!Element::QClass(f.W(QStringLiteral("work-list")), QStringLiteral("war-tabs")));
        QVERIFY(f.W(QStringLiteral("stat-search")));

        // Lines win over boxes, and no seal for them.
        const QJsonArray lines { QJsonObject {
                                     { "section", "اللاعبون" }, { "name", "الرومان" }, { "value", "120" } },
            QJsonObject { { "section", "العالم" }, { "name", "القرى" }, { "value", "900" } },
            QJsonObject { { "section", "اللاعبون" }, { "name", "المسجّلون" }, { "value", "400" } } };
        const QJsonArray boxes { QJsonObject { { "title", "المهاجمون" }, { "valueLabel", "النقاط" } } };
        // Lines and boxes are sent together to see which is drawn. The default own rank of 1250 is
        // still in the reply, so the missing seal is a matter of the tab's form and not of missing
        // data.
        f.Open(Table({ { "tab", 4 }, { "lines", lines }, { "boxes", boxes }, { "rows", QJsonArray {} } }), 4);
        QVERIFY(!f.W(QStringLiteral("stat-box-0")));
        QVERIFY(!f.W(QStringLiteral("stat-own-rank")));
        QWidget *players = f.W(QStringLiteral("stat-اللاعبون"));
        QVERIFY(players);
        // The first and third lines share a section while another section's line stands between
        // them. They still end in one group, with 120 before 400, so grouping goes by section name
        // and not by neighbouring lines.
        QCOMPARE(Element::QAllClass(players, QStringLiteral("stat-tile")).size(), 2);
        QCOMPARE(Fix::Texts(players, QStringLiteral("stat-tile-value")), (QStringList { "120", "400" }));
        // Two tiles but one name label: the group also holds a tile coin, checked next, and the
        // first line's name does not appear as text.
        QCOMPARE(Fix::Texts(players, QStringLiteral("stat-tile-name")), QStringList { "المسجّلون" });
        QVERIFY(Element::QClass(players, QStringLiteral("stat-tile-coin")));
        QVERIFY(f.W(QStringLiteral("stat-العالم")));
        QVERIFY(!f.W(QStringLiteral("stat-search")));
    }

    void boards()
    {
        Fix f;
        f.host.RootBox()->resize(1080, 1920);
        f.host.RootBox()->show();
        QJsonArray boxes;
        const QStringList titles { QStringLiteral("أفضل المهاجمين"), QStringLiteral("أفضل المدافعين"),
            QStringLiteral("أكبر الغزاة"), QStringLiteral("أسرع البنّائين"), QStringLiteral("أكثر التجّار"),
            QStringLiteral("أبطال الأسبوع") };
        // Each filled board has rows with two cells, one cell and none, and the sixth board has no
        // rows, so short and empty data are covered in one reply.
        for (int i = 0; i < 6; ++i)
            boxes.append(QJsonObject { { "title", titles[i] }, { "valueLabel", "النقاط" },
                { "rows",
                    i == 5 ? QJsonArray {}
                           : QJsonArray { RowOf(1, "player", 41, { "Zed", "1,200" }),
                               RowOf(2, "player", 42, { "Amr" }), RowOf(3, "player", 43, {}) } } });
        f.Open(Table({ { "tab", 5 }, { "boxes", boxes } }), 5);
        QVERIFY(!f.W(QStringLiteral("stat-own-rank")));
        QVERIFY(!f.W(QStringLiteral("stat-search")));
        QWidget *board = f.W(QStringLiteral("stat-box-0"));
        QVERIFY(board);
        const auto rows = Element::QAllClass(board, QStringLiteral("stat-row"));
        // The size is checked first, since rows[1] and rows[2] are indexed further down.
        QCOMPARE(rows.size(), 3);
        for (QWidget *row : rows) {
            QVERIFY(Classes::Has(row, QStringLiteral("compact")));
            // A row is filled up to two cells whatever the reply holds: { "Amr" } becomes "Amr"
            // and an empty cell, and an empty list becomes two empty cells.
            QCOMPARE(Element::QAllClass(row, QStringLiteral("stat-cell")).size(), 2);
        }
        QCOMPARE(Fix::Texts(rows[1], QStringLiteral("stat-cell")), (QStringList { "Amr", "" }));
        QCOMPARE(Fix::Texts(rows[2], QStringLiteral("stat-cell")), (QStringList { "", "" }));
        QCOMPARE(Fix::Texts(f.W(QStringLiteral("stat-box-5")), QStringLiteral("option-desc")),
            QStringList { "لا أحد بعد." });
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("statistics-boards")));
    }

    void medalCountdown()
    {
        Fix f;
        f.Open(Table({ { "nextMedals", 5 } }));
        QCOMPARE(f.Text(QStringLiteral("stat-next-medals")), QStringLiteral("الأوسمة الأسبوعيّة بعد 0:00:05"));
        // The wait is in milliseconds, so 5 seconds less 2 leaves 0:00:03, and the 3000 that
        // follow bring it to zero, where the text changes.
        f.Settle(2000);
        QCOMPARE(f.Text(QStringLiteral("stat-next-medals")), QStringLiteral("الأوسمة الأسبوعيّة بعد 0:00:03"));
        f.Settle(3000);
        QCOMPARE(f.Text(QStringLiteral("stat-next-medals")), QStringLiteral("توزيع الأوسمة الآن…"));
        // Past zero the text stays as it is and does not count into negative time.
        f.Settle(5000);
        QCOMPARE(f.Text(QStringLiteral("stat-next-medals")), QStringLiteral("توزيع الأوسمة الآن…"));
        // The countdown runs on the screen alone: ten seconds of waiting have sent nothing beyond
        // the first read.
        QCOMPARE(f.http.Requests.size(), 1);
        f.Open(Table({ { "nextMedals", -1 } }));
        QVERIFY(!f.W(QStringLiteral("stat-next-medals")));
        // Exactly 86400 seconds already count as a day with 0:00:00 left over, while shorter times
        // leave the day part out.
        QCOMPARE(
            StatisticsScreen::MedalsText(86400), QStringLiteral("الأوسمة الأسبوعيّة بعد 1 يوم  ·  0:00:00"));
    }

    void selectedRowScrollsIntoView()
    {
        Fix f;
        f.host.RootBox()->resize(1080, 1920);
        f.host.RootBox()->show();
        QJsonArray rows;
        for (int i = 1; i <= 60; ++i)
            rows.append(RowOf(i, "player", i, { QStringLiteral("لاعب %1").arg(i) }, i == 55));
        f.Open(Table({ { "rows", rows } }));
        auto *scroll = f.W<ScrollView>(QStringLiteral("work-scroll"));
        QVERIFY(scroll);
        // The bar still stands at 0 once the table is drawn. The scroll comes a little later,
        // which is why a further short wait is needed before the row is checked.
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        f.Settle(60);
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        QWidget *row = f.W(QStringLiteral("stat-row-55"));
        // The row's position is mapped to the viewport, so both its top and its bottom edge can be
        // tested against the visible height.
        const QPoint at = row->mapTo(scroll->viewport(), QPoint(0, 0));
        QVERIFY(at.y() >= 0 && at.y() + row->height() <= scroll->viewport()->height());
    }

    void anotherPanelWhileTheReadRuns()
    {
        Fix f;
        // The hold is taken before the read starts, so that it catches this very request.
        // Fix::Open is not used here because it would queue a reply at once.
        auto held = f.http.HoldNext();
        f.stats.Open(0, -1);
        f.Settle();
        f.host.OpenWork(QStringLiteral("news"), 0, QStringLiteral("الأخبار"));
        held.Set(HttpReply { 200, Json(Table()) });
        f.Settle();
        QVERIFY(!f.W(QStringLiteral("stat-crest")));
        QCOMPARE(f.stats.Tab(), 0);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void screenGoneWhileTheReadRuns()
    {
        Fix f;
        auto held = f.http.HoldNext();
        f.stats.Open(0, -1);
        f.Settle();
        // From here on stats refers to a deleted object, so only the host and the rig are looked
        // at.
        f.owned.reset();
        held.Set(HttpReply { 200, Json(Table()) });
        f.Settle();
        QVERIFY(!f.W(QStringLiteral("stat-crest")));
        QVERIFY(f.host.Toasts.isEmpty());
        // Deleting the screen does not close the panel, and the late reply must not close it
        // either.
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("statistics"));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }
};

// The macro supplies main with the application object and runs the private slots through the
// meta-object. The moc file is included below because the class with Q_OBJECT is declared in this
// source file and not in a header.
QTEST_MAIN(StatisticsTest)
#include "tst_statistics.moc"
