// The world pages on the test host: news and polls, the round's results and the villages
// overview, over the real client and a scripted server.
#include "ScreenRig.h"
#include "FakeScreenHost.h"
#include "Screenshot.h"

#include "player/WorldScreen.h"
#include "ui/Button.h"
#include "ui/Box.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/RootWindow.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QFile>
#include <QTest>

namespace {

// The loading line holds this text while a read is pending. One test expects it to stay and
// another, after a failure, expects it to be replaced.
const QString Wait = QStringLiteral("لحظة…");

QByteArray Json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Only the id, a name built from it and the position 1|2 are set, and any other field is absent
// unless given. A given field replaces the default, so an "x" of -5 takes the place of 1. Leaving
// fields out is how the tests check what the screen makes of missing data.
QJsonObject Village(qint64 id, QJsonObject fields = {})
{
    QJsonObject v { { "id", id }, { "name", QStringLiteral("قرية %1").arg(id) }, { "x", 1 }, { "y", 2 } };
    for (auto it = fields.begin(); it != fields.end(); ++it)
        v[it.key()] = it.value();
    return v;
}

// This gives the whole reply body and not just the list, ready to be queued or held.
QByteArray Overview(const QJsonArray &villages, bool goldClub = true)
{
    return Json(QJsonObject { { "goldClub", goldClub }, { "villages", villages } });
}

// One screen serves three panels, so a test reaches news and round results by opening the host's
// panel of that name, and the overview either that way or through the screen itself.
struct Fix : HostRig {
    // Owned, so a test can delete the screen while its work runs.
    std::unique_ptr<WorldScreen> owned = std::make_unique<WorldScreen>(&host);
    // It is bound to the object in owned and so must come after it. After owned.reset() it
    // dangles.
    WorldScreen &screen = *owned;

    Fix() { host.Serve(owned, { "news", "over", "overview" }); }

    QString Loading() const { return Text(QStringLiteral("work-loading")); }
    // The value and the classes of the n-th line (class "line") under an element.
    static QPair<QString, QStringList> LineAt(QWidget *scope, int n)
    {
        const auto lines = Element::QAllClass(scope, QStringLiteral("line"));
        // A line that was not drawn gives an empty pair, so the comparison in the test fails
        // instead of an index running past the end.
        if (n >= lines.size())
            return {};
        auto *value = qobject_cast<QLabel *>(Element::QClass(lines[n], QStringLiteral("line-value")));
        // An empty text can mean a blank value or a missing label, so a test that expects an empty
        // value cannot tell these two apart.
        return { value ? value->text() : QString(), Classes::List(lines[n]) };
    }
    // Widgets of the class that are not labels are skipped, so the list can be shorter than the
    // number of widgets found.
    static QStringList Texts(QWidget *scope, const QString &cls)
    {
        QStringList texts;
        for (QWidget *w : Element::QAllClass(scope, cls))
            if (auto *l = qobject_cast<QLabel *>(w))
                texts << l->text();
        return texts;
    }
    // Nothing is queued here: the test must have queued or held the reply before it presses,
    // because the click sends the request. A failed check returns from this helper only.
    void Press(const QString &name)
    {
        auto *b = qobject_cast<QAbstractButton *>(W(name));
        QVERIFY2(b, qPrintable(name));
        QVERIFY2(b->isEnabled(), qPrintable(name));
        b->click();
        Settle();
    }
    // The reply is queued first so that the read finds it. Calling this again in the same test
    // draws another view of the overview, with a new read each time.
    void OpenOverview(int tab, const QByteArray &reply)
    {
        http.Queue(200, reply);
        screen.OpenOverview(tab);
        Settle();
    }
};

} // namespace

// Each test builds its own Fix and so starts with a fresh host and an empty request list. Slots
// ending in _data fill the rows for the slot of the same name, which Qt Test then runs once for
// each row.
class WorldPagesTest : public QObject {
    Q_OBJECT
private slots:
    void storesView_data()
    {
        QTest::addColumn<QJsonArray>("resources");
        QTest::addColumn<QJsonArray>("stores");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<bool>>("danger");
        // The danger mark starts at 95 percent. 9500 of 10000 is exactly 95 and is marked, while
        // 9499 is 94.99, which is cut down to 94 and not rounded up, and stays unmarked. The
        // values begin with a left-to-right mark, so the percent sign keeps its side within Arabic
        // text.
        QTest::newRow("near full") << QJsonArray { 9500, 9499, 0, 100 }
                                   << QJsonArray { 10000, 10000, 10000, 100 }
                                   << QStringList { "\u200E95%", "\u200E94%", "\u200E0%", "\u200E100%" }
                                   << QList<bool> { true, false, false, true };
        // A store of 0 would mean a division by zero. The share is given as 0% and without danger,
        // even with 500 in it.
        QTest::newRow("a store of 0") << QJsonArray { 500, 10, 10, 10 } << QJsonArray { 0, 100, 100, 100 }
                                      << QStringList { "\u200E0%", "\u200E10%", "\u200E10%", "\u200E10%" }
                                      << QList<bool> { false, false, false, false };
        // Resources without a store of their own are treated like a store of 0.
        QTest::newRow("two stores for four resources")
            << QJsonArray { 50, 50, 50, 50 } << QJsonArray { 100, 100 }
            << QStringList { "\u200E50%", "\u200E50%", "\u200E0%", "\u200E0%" }
            << QList<bool> { false, false, false, false };
        // The number of lines follows the resources and not the stores: two amounts give two lines
        // although four stores were sent.
        QTest::newRow("two resources")
            << QJsonArray { 50, 99 } << QJsonArray { 100, 100, 100, 100 }
            << QStringList { "\u200E50%", "\u200E99%" } << QList<bool> { false, true };
        // The amount is the largest signed 64-bit number, so a hundred times it does not fit. The
        // share must stop at that maximum and not wrap round to a negative one, which would also
        // lose the danger mark.
        QTest::newRow("huge amounts")
            << QJsonArray { 9223372036854775807LL, 0, 0, 0 } << QJsonArray { 1, 1, 1, 1 }
            << QStringList { "\u200E9,223,372,036,854,775,807%", "\u200E0%", "\u200E0%", "\u200E0%" }
            << QList<bool> { true, false, false, false };
    }
    void storesView()
    {
        QFETCH(QJsonArray, resources);
        QFETCH(QJsonArray, stores);
        QFETCH(QStringList, values);
        QFETCH(QList<bool>, danger);
        Fix f;
        f.OpenOverview(2, Overview({ Village(7, { { "resources", resources }, { "stores", stores } }) }));
        QWidget *card = f.W(QStringLiteral("overview-7"));
        QVERIFY(card);
        // The count is compared before the values, so a line too many fails too, which the loop
        // over the expected values would not notice.
        QCOMPARE(Element::QAllClass(card, QStringLiteral("line")).size(), values.size());
        for (int i = 0; i < values.size(); ++i) {
            const auto [value, classes] = Fix::LineAt(card, i);
            QCOMPARE(value, values[i]);
            QCOMPARE(classes.contains(QStringLiteral("danger")), danger[i]);
        }
        // The stores view has no totals card.
        QVERIFY(!f.W(QStringLiteral("overview-total")));
    }

    void overviewCards()
    {
        Fix f;
        // The two villages send different fields, so each card also shows what the lines look like
        // when the other's fields are missing.
        f.OpenOverview(0,
            Overview(
                { Village(1001, { { "x", -5 }, { "y", 12 }, { "selected", true }, { "attacksComing", 1 } }),
                    Village(1002,
                        { { "builds", 2 }, { "reinforcements", 1250 }, { "merchantsHome", 3 },
                            { "merchantsTotal", 4 } }) }));
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("overview"));
        QCOMPARE(qobject_cast<QLabel *>(f.W("work-title"))->text(), QStringLiteral("نظرة على القرى"));
        QCOMPARE(qobject_cast<QLabel *>(f.W("work-subtitle"))->text(), QStringLiteral("التحرّكات"));

        QWidget *first = f.W(QStringLiteral("overview-1001"));
        QWidget *second = f.W(QStringLiteral("overview-1002"));
        QVERIFY(first && second);
        QVERIFY(Classes::Has(first, QStringLiteral("unread")));
        QVERIFY(!Classes::Has(second, QStringLiteral("unread")));
        // The coordinates stand between left-to-right marks, which keep the minus sign and the
        // order of the two numbers intact in right-to-left text.
        QCOMPARE(Fix::Texts(first, QStringLiteral("option-desc")),
            QStringList { QStringLiteral("\u200E(-5|12)\u200E") });

        auto line = Fix::LineAt(first, 0);
        // Only the incoming count was sent. The outgoing one is written as 0, since one of the two
        // is enough for the line to be filled.
        QCOMPARE(line.first, QStringLiteral("قادمة 1  ·  خارجة 0"));
        QVERIFY(line.second.contains(QStringLiteral("danger")));
        QCOMPARE(Fix::LineAt(first, 1).first, QStringLiteral("\u2014"));
        line = Fix::LineAt(second, 0);
        // With neither count sent, the line shrinks to a dash and loses the danger mark.
        QCOMPARE(line.first, QStringLiteral("\u2014"));
        QVERIFY(!line.second.contains(QStringLiteral("danger")));
        // Two builds are shown only as being under way, without their number, while the
        // reinforcements on the next line keep theirs, with a thousands separator.
        QCOMPARE(Fix::LineAt(second, 1).first, QStringLiteral("جارٍ"));
        QCOMPARE(Fix::LineAt(second, 2).first, QStringLiteral("1,250"));
        QCOMPARE(Fix::LineAt(second, 3).first, QStringLiteral("3/4"));

        // The tab row, and a view kept across a reload.
        for (int i = 0; i < 5; ++i) {
            auto *tab = f.W(QStringLiteral("overview-tab-%1").arg(i));
            QVERIFY(tab);
            // Comparing with i == 0 checks in one pass that the first tab is selected and that the
            // other four are not.
            QCOMPARE(Classes::Has(tab, QStringLiteral("selected")), i == 0);
        }
        QVERIFY(!f.W(QStringLiteral("overview-total")));
        // Changing the view reads the overview again, so a second reply has to be waiting before
        // the tab is pressed.
        f.http.Queue(200, Overview({ Village(1001) }));
        f.Press(QStringLiteral("overview-tab-3"));
        QCOMPARE(f.screen.OverviewTab(), 3);
        QCOMPARE(qobject_cast<QLabel *>(f.W("work-subtitle"))->text(), QStringLiteral("القوّات"));
        QVERIFY(Classes::Has(f.W(QStringLiteral("overview-tab-3")), QStringLiteral("selected")));
        // One read came from opening and one from the tab.
        QCOMPARE(f.Sent(QStringLiteral("overview")), 2);
    }

    void troopsAndCulture()
    {
        Fix f;
        const QJsonArray troops { QJsonObject { { "name", "جندي" }, { "count", 0 } } };
        // The same two villages feed three views. The second leaves out chiefs, founded and
        // celebrationSeconds, and the first has only two resource amounts, so missing fields and
        // short lists take part in the totals.
        const QJsonArray villages {
            Village(1,
                { { "troops", troops }, { "settlers", 2 }, { "chiefs", 1 }, { "dayPoints", 10 },
                    { "founded", 1 }, { "celebrationSeconds", 3661 }, { "resources", QJsonArray { 5, 6 } } }),
            Village(2,
                { { "troops", QJsonArray { QJsonObject { { "name", "فارس" }, { "count", 4 } } } },
                    { "settlers", 3 }, { "dayPoints", 20 }, { "resources", QJsonArray { 1, 1, 1, 1 } } })
        };
        f.OpenOverview(3, Overview(villages));
        // A troop with a count of 0 is treated as none, so a list holding nothing else gives the
        // text for no troops.
        QCOMPARE(
            Fix::Texts(f.W("overview-1"), QStringLiteral("option-desc")).last(), QStringLiteral("لا قوّات."));
        QCOMPARE(Fix::LineAt(f.W("overview-2"), 0).first, QStringLiteral("4"));
        QVERIFY(!f.W(QStringLiteral("overview-total")));

        f.OpenOverview(4, Overview(villages));
        // 3661 seconds are 3600 + 60 + 1, hence 1:01:01. The other village sent no celebration and
        // shows a dash.
        QCOMPARE(Fix::LineAt(f.W("overview-1"), 1).first, QStringLiteral("1:01:01"));
        QCOMPARE(Fix::LineAt(f.W("overview-1"), 2).first, QStringLiteral("2  ·  1"));
        QCOMPARE(Fix::LineAt(f.W("overview-2"), 1).first, QStringLiteral("\u2014"));
        QWidget *total = f.W(QStringLiteral("overview-total"));
        QVERIFY(total);
        // The day points add up as 10 + 20. Fields the second village did not send count as 0 in
        // the totals below.
        QCOMPARE(Fix::LineAt(total, 0).first, QStringLiteral("30"));
        QCOMPARE(Fix::LineAt(total, 1).first, QStringLiteral("6"));
        QCOMPARE(Fix::LineAt(total, 2).first, QStringLiteral("1"));

        // A village with two amounts adds nothing to the last two totals.
        f.OpenOverview(1, Overview(villages));
        QStringList amounts;
        // The resource totals are drawn as a row of chips and not as lines, so LineAt cannot read
        // them.
        for (const ChipRow::Chip &chip : Probe::Chips(f.W(QStringLiteral("overview-total"))))
            amounts << chip.text;
        // The first two totals are 5 + 1 and 6 + 1. The last two come from the second village
        // alone.
        QCOMPARE(amounts, (QStringList { "6", "7", "1", "1" }));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("world-overview-resources")));
    }

    void overviewWithoutGoldClub()
    {
        Fix f;
        // The village is in the reply all the same, so it is the flag that keeps the card and the
        // tabs from being drawn, not a lack of data.
        f.OpenOverview(0, Overview({ Village(1) }, false));
        QCOMPARE(Fix::Texts(f.W("work-list"), QStringLiteral("empty")),
            QStringList { QStringLiteral("نظرة القرى متضمّنة في نادي الذهب.") });
        QVERIFY(!f.W(QStringLiteral("overview-1")));
        QVERIFY(!f.W(QStringLiteral("overview-tab-0")));
    }

    void choosingAVillage()
    {
        Fix f;
        f.OpenOverview(2, Overview({ Village(1002, { { "resources", QJsonArray { 1, 2, 3, 4 } } }) }));
        QWidget *card = f.W(QStringLiteral("overview-1002"));
        QVERIFY(card);
        // The click is sent to the card itself, at the middle of its width and 4 pixels below its
        // top edge.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 4));
        f.Settle();
        QCOMPARE(f.host.WorkPanel(), QString());
        // The whole list is compared, so choosing a village must lead to this one call and no
        // other. The panel has closed by then as well.
        QCOMPARE(f.host.Calls, QStringList { QStringLiteral("SelectVillageAsync 1002") });
    }

    void overviewLateReply()
    {
        // The reply arrives after another panel opened: nothing is drawn into it.
        Fix f;
        // The hold has to come before the overview is opened. Taken later, it would catch the read
        // that opening the news starts.
        auto held = f.http.HoldNext();
        f.screen.OpenOverview(0);
        f.Settle();
        f.host.OpenWork(QStringLiteral("news"), 0, QStringLiteral("الأخبار"));
        f.Settle();
        held.Set(HttpReply { 200, Overview({ Village(5) }) });
        f.Settle();
        QVERIFY(!f.W(QStringLiteral("overview-5")));
    }

    // The screen deleted while its read runs: the late page is dropped.
    void screenGoneWhileItsReadRuns_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("drawn");
        // Each row names the widget its own reply would draw on a living screen, so that looking
        // for it shows whether the late page was used.
        QTest::newRow("news") << "news" << Json({ { "kind", "news" }, { "text", "سوق الربيع" } })
                              << "news-body";
        QTest::newRow("round over") << "over" << Json({ { "over", true }, { "winner", "سيف" } })
                                    << "over-card";
        QTest::newRow("overview") << "overview" << Overview({ Village(5) }) << "overview-5";
    }
    void screenGoneWhileItsReadRuns()
    {
        QFETCH(QString, panel);
        QFETCH(QByteArray, reply);
        QFETCH(QString, drawn);
        Fix f;
        auto held = f.http.HoldNext();
        // The panel is opened through the host, which works alike for all three names. The title
        // is the same in each row, as nothing checks it here.
        f.host.OpenWork(panel, 0, QStringLiteral("الأخبار"));
        f.Settle();
        // The request is already out and held, so the reply below arrives for a screen that no
        // longer exists.
        f.owned.reset();
        held.Set(HttpReply { 200, reply });
        f.Settle();
        QVERIFY(!f.W(drawn));
        // The loading text is still there, so the late reply neither drew a page nor put an error
        // in its place.
        QCOMPARE(f.Loading(), Wait);
        QVERIFY(f.host.Toasts.isEmpty());
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // The screen deleted while reading the news or voting: neither toast, nor panel, nor reads.
    void screenGoneWhileItsOrderRuns_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("status");
        const QByteArray news = Json({ { "kind", "news" }, { "text", "سوق الربيع" } });
        const QByteArray poll
            = Json({ { "kind", "voting" }, { "title", "أيّ حدث؟" }, { "answers", QJsonArray { "أ", "ب" } } });
        // Both orders are tried with success and with refusal, four rows in all, since a living
        // screen acts on either outcome and a deleted one must act on neither.
        for (const int status : { 200, 409 }) {
            QTest::addRow("read, %d", status) << news << "news-next" << status;
            QTest::addRow("vote, %d", status) << poll << "news-answer-0" << status;
        }
    }
    void screenGoneWhileItsOrderRuns()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, press);
        QFETCH(int, status);
        Fix f;
        f.http.Queue(200, page);
        f.host.OpenWork(QStringLiteral("news"), 0, QStringLiteral("الأخبار"));
        f.Settle();
        // The page itself is answered at once, and only the order that follows is held. A hold
        // taken before the page was loaded would stop the test from finding its button.
        auto held = f.http.HoldNext();
        f.Press(press);
        f.owned.reset();
        // A success needs only an empty object, while the refusal carries a code for the client to
        // read.
        held.Set(
            HttpReply { status, status == 200 ? QByteArray("{}") : Json({ { "code", "workers_busy" } }) });
        f.Settle();
        QVERIFY(f.host.Toasts.isEmpty());
        QVERIFY(f.host.Calls.isEmpty());
        QCOMPARE(f.host.WorkPanel(), QStringLiteral("news"));
        // The page and the order are the only requests. A living screen would have read the news
        // again after a successful read order.
        QCOMPARE(f.http.Requests.size(), 2);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void newsText()
    {
        Fix f;
        f.http.Queue(200, Json({ { "kind", "news" }, { "text", "<b>سوق</b> الربيع" } }));
        f.host.OpenWork(QStringLiteral("news"), 0, QStringLiteral("الأخبار"));
        f.Settle();
        auto *body = qobject_cast<QLabel *>(f.W(QStringLiteral("news-body")));
        QVERIFY(body);
        QCOMPARE(body->text(), QStringLiteral("<b>سوق</b> الربيع"));
        // The text comparison alone proves little, as a label returns the string it was given
        // either way. The plain format is what keeps the tags from being rendered, since a label
        // left to itself detects rich text.
        QCOMPARE(body->textFormat(), Qt::PlainText);
        QVERIFY(Classes::Has(body, QStringLiteral("message-body")));

        // Reading it: POST, then the news again, then the village.
        f.http.Queue(200, "{}");
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("world-news")));
        f.http.Queue(200,
            Json({ { "kind", "voting" }, { "title", "أيّ حدث تريدون في الأسبوع القادم؟" },
                { "answers", QJsonArray { "سباق القوافل بين القرى", "بطولة الأبطال", "مهرجان الحصاد" } } }));
        f.Press(QStringLiteral("news-next"));
        QCOMPARE(f.http.Requests.size(), 3);
        QCOMPARE(f.http.Requests[1].Method, QStringLiteral("POST"));
        QCOMPARE(f.http.Requests[1].Path, QStringLiteral("api/v1/news/read"));
        QCOMPARE(f.http.Requests[2].Path, QStringLiteral("api/v1/news"));
        // The village is read again through the host, so it shows up among its calls and not as a
        // fourth request.
        QCOMPARE(f.host.Calls, QStringList { QStringLiteral("ReadVillageAsync") });
        QVERIFY(f.W(QStringLiteral("news-poll")));
        QVERIFY(f.W(QStringLiteral("news-answer-1")));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("world-news-poll")));
    }

    void newsReadFails()
    {
        Fix f;
        f.http.Queue(200, Json({ { "kind", "news" }, { "text", "نص" } }));
        f.host.OpenWork(QStringLiteral("news"), 0, QStringLiteral("الأخبار"));
        f.Settle();
        // The message is empty on purpose of the check below: the toast must still have some text
        // to show.
        f.http.Queue(409, Json({ { "code", "workers_busy" }, { "message", "" } }));
        // The pointer is taken before the press and used after it. That works because a refused
        // order leaves the page as drawn, and it shows that this same button is enabled again.
        auto *next = qobject_cast<QAbstractButton *>(f.W(QStringLiteral("news-next")));
        f.Press(QStringLiteral("news-next"));
        QCOMPARE(f.host.Toasts.size(), 1);
        QVERIFY(!f.host.Toasts[0].isEmpty());
        QVERIFY(next->isEnabled());
        QVERIFY(f.host.Calls.isEmpty());
        QVERIFY(f.W(QStringLiteral("news-body")));
    }

    void newsReadWhileThePanelChanges()
    {
        // The outcome acts whatever is open; the button it re-enables may be gone.
        Fix f;
        f.http.Queue(200, Json({ { "kind", "news" }, { "text", "نص" } }));
        f.host.OpenWork(QStringLiteral("news"), 0, QStringLiteral("الأخبار"));
        f.Settle();
        // Only the read order is held. The overview is opened while it is out, which takes away
        // the button that the outcome would enable again.
        auto held = f.http.HoldNext();
        f.Press(QStringLiteral("news-next"));
        f.host.OpenWork(QStringLiteral("overview"), 0, QStringLiteral("نظرة على القرى"));
        f.Settle();
        held.Set(HttpReply { 500, {} });
        f.Settle();
        // The failure is still reported, once, although its panel is no longer open.
        QCOMPARE(f.host.Toasts.size(), 1);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void votes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("thanked");
        QTest::newRow("counted") << 200 << true;
        QTest::newRow("refused") << 409 << false;
        // A status of 0 with an empty body stands for no answer from the server.
        QTest::newRow("offline") << 0 << false;
    }
    // Whatever becomes of the vote, the panel closes, the village is read again and one toast
    // appears. Only the wording of the toast depends on the outcome.
    void votes()
    {
        QFETCH(int, status);
        QFETCH(bool, thanked);
        Fix f;
        f.http.Queue(200,
            Json({ { "kind", "voting" }, { "title", "<i>سؤال</i>" },
                { "answers", QJsonArray { "أ", "ب", "ج" } } }));
        f.host.OpenWork(QStringLiteral("news"), 0, QStringLiteral("الأخبار"));
        f.Settle();
        // The title contains tags and must come out as typed, like the text of the news.
        QCOMPARE(Fix::Texts(f.W("news-poll"), QStringLiteral("option-name")),
            QStringList { QStringLiteral("<i>سؤال</i>") });
        auto held = f.http.HoldNext();
        f.Press(QStringLiteral("news-answer-2"));
        // The whole poll is disabled while the vote is out, so no other answer can be pressed
        // meanwhile.
        QVERIFY(!f.W(QStringLiteral("news-poll"))->isEnabled());
        held.Set(HttpReply { status, status ? QByteArray("{}") : QByteArray() });
        f.Settle(5000);
        // The answer is sent as its position counted from 0, so 2 is the third one. Request 0 was
        // the read of the page.
        QCOMPARE(f.http.Requests[1].Json().object().value("answer").toInt(), 2);
        QCOMPARE(f.host.Toasts.size(), 1);
        // The comparison gives a bool that must equal the expected one, so the thanks must appear
        // for a counted vote and must not appear otherwise.
        QCOMPARE(f.host.Toasts[0] == QStringLiteral("شكرًا، حُسب صوتك."), thanked);
        QCOMPARE(f.host.WorkPanel(), QString());
        QCOMPARE(f.host.Calls, QStringList { QStringLiteral("ReadVillageAsync") });
    }

    // An explicit "none", a missing kind, an unknown kind and an empty body must end in the same
    // text. The unknown kind brings a text of its own, which must not be shown, and the empty body
    // is not even JSON, yet it does not count as a failed load.
    void nothingNew_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("none") << QByteArray(R"({"kind":"none"})");
        QTest::newRow("missing") << QByteArray("{}");
        QTest::newRow("unknown") << QByteArray(R"({"kind":"quiz","text":"x"})");
        QTest::newRow("no body") << QByteArray();
    }
    void nothingNew()
    {
        QFETCH(QByteArray, reply);
        Fix f;
        f.http.Queue(200, reply);
        f.host.OpenWork(QStringLiteral("news"), 0, QStringLiteral("الأخبار"));
        f.Settle();
        QCOMPARE(Fix::Texts(f.W("work-list"), QStringLiteral("empty")),
            QStringList { QStringLiteral("لا أخبار جديدة.") });
    }

    void pollWithoutAnswers()
    {
        Fix f;
        // The reply has no "answers" at all. The poll is drawn with its title and simply has no
        // buttons.
        f.http.Queue(200, Json({ { "kind", "voting" }, { "title", "سؤال" } }));
        f.host.OpenWork(QStringLiteral("news"), 0, QStringLiteral("الأخبار"));
        f.Settle();
        QVERIFY(f.W(QStringLiteral("news-poll")));
        QVERIFY(!f.W(QStringLiteral("news-answer-0")));
    }

    void failedLoad()
    {
        Fix f;
        // Three failures are queued, so a read that is tried again meets the same status up to the
        // third time. The long wait leaves room for this before the loading line is checked.
        f.http.Queue(503, {});
        f.http.Queue(503, {});
        f.http.Queue(503, {});
        f.host.OpenWork(QStringLiteral("over"), 0, QStringLiteral("نهاية الجولة"));
        f.Settle(5000);
        QVERIFY(f.Loading() != Wait);
        QVERIFY(!f.Loading().isEmpty());
    }

    // The overview's other views over the sample world's villages, and the round's results.
    void pictures()
    {
        // KV_FIXTURES has to be defined as a string literal by the build, because QStringLiteral
        // is applied to it directly.
        QFile file(QStringLiteral(KV_FIXTURES) + QStringLiteral("/sample-world/overview.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray villages = file.readAll();
        Fix f;
        // The position in this array is the number of the view, so it needs one entry for each of
        // the five passes of the loop. The null entry skips view 1, whose picture is taken in
        // troopsAndCulture.
        const char *views[] = { "world-overview-movements", nullptr, "world-overview-stores",
            "world-overview-troops", "world-overview-culture" };
        for (int tab = 0; tab < 5; ++tab) {
            if (!views[tab])
                continue;
            f.OpenOverview(tab, villages);
            // The sample file must contain a village with id 1001. The check makes sure that the
            // picture shows real cards and not an empty or failed page.
            QVERIFY(f.W(QStringLiteral("overview-1001")));
            QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QString::fromLatin1(views[tab])));
        }
        f.http.Queue(200,
            Json({ { "over", true }, { "winner", "سيف الصحراء" }, { "winnerAlliance", "ذئاب" },
                { "topPopulation", "ليلى" }, { "topAttacker", "مروان" }, { "topDefender", "هدى" },
                { "topHero", "ليث" } }));
        f.host.OpenWork(QStringLiteral("over"), 0, QStringLiteral("نهاية الجولة"));
        f.Settle();
        QVERIFY(f.W(QStringLiteral("over-card")));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("world-round-over")));
    }

    void roundResults()
    {
        Fix f;
        // A winner is sent although the round is not over. The flag decides, so the card stays
        // away.
        f.http.Queue(200, Json({ { "over", false }, { "winner", "x" } }));
        f.host.OpenWork(QStringLiteral("over"), 0, QStringLiteral("نهاية الجولة"));
        f.Settle();
        QCOMPARE(Fix::Texts(f.W("work-list"), QStringLiteral("empty")),
            QStringList { QStringLiteral("الجولة مستمرّة.") });
        QVERIFY(!f.W(QStringLiteral("over-card")));

        f.http.Queue(200, Json({ { "over", true }, { "winner", "<b>سيف</b>" }, { "topHero", "ليث" } }));
        f.host.OpenWork(QStringLiteral("over"), 0, QStringLiteral("نهاية الجولة"));
        f.Settle();
        QWidget *card = f.W(QStringLiteral("over-card"));
        QVERIFY(card);
        // No winning alliance was sent, so the sentence keeps its quotation marks with nothing
        // between them.
        QCOMPARE(Fix::Texts(card, QStringLiteral("option-desc")).first(),
            QStringLiteral("بعد أيّام طويلة من الجهد بنى تحالف «» معجزته."));
        QCOMPARE(Fix::LineAt(f.W("over-winner"), 0).first, QStringLiteral("<b>سيف</b>"));
        QCOMPARE(Fix::LineAt(f.W("over-hero"), 0).first, QStringLiteral("ليث"));
        // A result missing from the reply leaves its value empty.
        QCOMPARE(Fix::LineAt(f.W("over-population"), 0).first, QString());
    }
};

// The slots are found through the meta-object, so the moc file below has to be included in this
// source file, where the class with Q_OBJECT is declared.
QTEST_MAIN(WorldPagesTest)
#include "tst_world_pages.moc"
