/*
 * Drives the tabs for other players' offers and for the player's own against a fake HTTP server,
 * and checks the cards drawn, the requests sent and the toasts shown. Helper functions build the
 * JSON replies, and AnswerAll puts a handler in front of the fixture's own replies so that each
 * read of the offer list gets one fixed page. The tests then open a panel, press its controls by
 * object name and compare the recorded query strings, which show the filter and page state the
 * screen keeps. Replies have to be set before the panel is opened or the button is pressed, as
 * that is what sends the request.
 */
#include "MarketFixture.h"

#include "Screenshot.h"
#include "TestAssets.h"

namespace {
// The path without the "api/v1/" prefix. Recorded requests carry the prefix, so AnswerAll and
// Queries add it before they compare.
const QString OffersBase = QStringLiteral("villages/1001/buildings/23/market/offers");
const QString AcceptPath = QStringLiteral("POST villages/1001/buildings/23/market/offers/11/accept");

// An offer of 1,500 of resource 4 for 1,200 of resource 1. Just the fields that decide between an
// accept button, a reason and neither are left to the caller. The 3725 seconds are 3600 + 120 + 5,
// drawn as 1:02:05.
QJsonObject Offer(qint64 id, bool canAccept, const QString &status)
{
    return QJsonObject { { "id", id }, { "offerResource", 4 }, { "offerAmount", 1500 }, { "wantResource", 1 },
        { "wantAmount", 1200 }, { "playerId", 5 }, { "playerName", "Ali" }, { "villageId", 9 },
        { "seconds", 3725 }, { "allianceOnly", false }, { "canAccept", canAccept }, { "status", status } };
}

// One page of the list; the page number counts from zero. Its three offers cover the three endings
// of a card: 11 can be accepted, 12 cannot and says why, 13 cannot and gives no reason.
QJsonObject Page(int page, int pages, bool filters = true)
{
    return QJsonObject { { "page", page }, { "pages", pages }, { "filters", filters },
        { "offers",
            QJsonArray { Offer(11, true, {}), Offer(12, false, "بعيد جدًّا"), Offer(13, false, {}) } } };
}

// One of the player's own offers as the market reply lists it. A maxHours of zero or below stands
// for no time limit, as own_offer_cards checks with 0 and -1.
QJsonObject Own(qint64 id, bool ally, qint64 maxHours)
{
    return QJsonObject { { "id", id }, { "giveResource", 1 }, { "giveAmount", 1000 }, { "wantResource", 4 },
        { "wantAmount", 800 }, { "merchants", 2 }, { "allianceOnly", ally }, { "maxHours", maxHours } };
}

// Every offer-list read answers the same page.
void AnswerAll(MarketFix &f, const QJsonObject &page)
{
    // The page is captured by value because the handler outlives this call, and the fixture by
    // reference because the handler is kept in its own http member. Only GETs are caught: the POST
    // that accepts an offer begins with the same path and has to reach f.replies.
    f.http.SetHandler([&f, page](const RecordedRequest &r) {
        if (r.Method == QLatin1String("GET") && r.Path.startsWith(QStringLiteral("api/v1/") + OffersBase))
            return HttpReply { 200, QJsonDocument(page).toJson() };
        return f.replies.Answer(r);
    });
}

// Returns what follows the list's path in each recorded read, in the order sent, such as
// "?page=0&give=2". A plain first read with no parameters would give an empty string, so the
// entries also count the reads.
QStringList Queries(const MarketFix &f)
{
    QStringList out;
    for (const auto &r : f.http.Requests)
        if (r.Method == QLatin1String("GET") && r.Path.startsWith(QStringLiteral("api/v1/") + OffersBase))
            out << r.Path.mid(QStringLiteral("api/v1/").size() + OffersBase.size());
    return out;
}
} // namespace

class MarketOffersTest : public QObject {
    Q_OBJECT

private slots:
    void offer_cards()
    {
        MarketFix f;
        AnswerAll(f, Page(0, 1));
        f.Open(QStringLiteral("market-offers"));
        QVERIFY(Classes::Has(f.W(QStringLiteral("market-tab-market-offers")), QStringLiteral("selected")));
        QVERIFY(!MarketFix::Texts(f.W(QStringLiteral("work-list"))).contains(QStringLiteral("التجار")));
        // QStringList::contains compares whole strings, so the title must match exactly, with both
        // spaces and the number of offers in the reply.
        QVERIFY(MarketFix::Texts(f.W(QStringLiteral("work-list")))
                    .contains(QStringLiteral("العروض المتاحة  (3)")));
        const QStringList first = MarketFix::Texts(f.W(QStringLiteral("offer-11")));
        // The full list in drawing order. It has no entry for the accept button although this
        // offer has one, so the count of seven further down means a card with no extra text.
        QCOMPARE(
            first, (QStringList { "Ali", "يعطي", "1,500 القمح", "يطلب", "1,200 الخشب", "المدّة", "1:02:05" }));
        // The reply has allianceOnly false and the class is still expected, so it does not follow
        // that flag.
        QVERIFY(Element::QClass(f.W(QStringLiteral("offer-11")), QStringLiteral("ally")));
        QVERIFY(!f.W(QStringLiteral("offer-accept-12")));
        QVERIFY(MarketFix::Texts(f.W(QStringLiteral("offer-12"))).contains(QStringLiteral("بعيد جدًّا")));
        // As many texts as on offer 11: with no reason given, no empty status line is added.
        QCOMPARE(MarketFix::Texts(f.W(QStringLiteral("offer-13"))).size(), 7);
        // With a single page the pager is left out altogether, not drawn disabled.
        QVERIFY(!f.W(QStringLiteral("offer-previous")));
        QVERIFY(!f.W(QStringLiteral("offer-next")));
    }

    // Each reply says page 1 of 3, whatever page was asked for. So "next" asks for 2 and
    // "previous" for 0, counted from the reply and not from the last request. A changed filter
    // goes back to page 0, and a filter that is not set is left out of the query.
    void query_follows_filters_toggle_and_pager()
    {
        MarketFix f;
        AnswerAll(f, Page(1, 3));
        f.Open(QStringLiteral("market-offers"));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("offer-previous"))->isEnabled());
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("offer-next"))->isEnabled());
        f.Press(QStringLiteral("offer-next")); // from the reply's page 1
        f.Press(QStringLiteral("offer-give-2"));
        QVERIFY(Classes::Has(f.W(QStringLiteral("offer-give-2")), QStringLiteral("selected")));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("offer-give-0")), QStringLiteral("selected")));
        f.Press(QStringLiteral("offer-next"));
        f.Press(QStringLiteral("offer-want-4"));
        // The click goes straight to the toggle, so the events that send and answer the read are
        // pumped by hand.
        f.W<Toggle>(QStringLiteral("offer-even"))->click();
        f.Pump();
        f.Press(QStringLiteral("offer-previous"));
        f.Press(QStringLiteral("offer-give-0"));
        f.Press(QStringLiteral("offer-want-4")); // the selected one again: the first page, same filter
        // Nine reads for the opening and eight presses. After "offer-next" the query has page=2,
        // and the next filter press puts it back to page=0 while keeping the filters chosen
        // before. Choosing 0 for "give" drops that parameter and leaves "want" and "even" in
        // place.
        QCOMPARE(Queries(f),
            (QStringList { "?page=0", "?page=2", "?page=0&give=2", "?page=2&give=2", "?page=0&give=2&want=4",
                "?page=0&give=2&want=4&even=true", "?page=0&give=2&want=4&even=true",
                "?page=0&want=4&even=true", "?page=0&want=4&even=true" }));
        QCOMPARE(f.Text(QStringLiteral("offer-give-0")), QStringLiteral("الكل"));
        QCOMPARE(f.Text(QStringLiteral("offer-want-3")), QStringLiteral("الحديد"));
    }

    // The first and the last of three pages. The button that would leave the range stays on the
    // card but is disabled.
    void pager_ends_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::newRow("first") << 0 << false << true;
        QTest::newRow("last") << 2 << true << false;
    }
    void pager_ends()
    {
        QFETCH(int, page);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        MarketFix f;
        AnswerAll(f, Page(page, 3));
        f.Open(QStringLiteral("market-offers"));
        QCOMPARE(f.W<QAbstractButton>(QStringLiteral("offer-previous"))->isEnabled(), previous);
        QCOMPARE(f.W<QAbstractButton>(QStringLiteral("offer-next"))->isEnabled(), next);
        // The label counts from one: page 0 reads "1/3" and page 2 reads "3/3".
        QVERIFY(
            MarketFix::Texts(f.W(QStringLiteral("work-list"))).contains(QString::number(page + 1) + "/3"));
    }

    // The reply may switch the filter card off. The filter chosen earlier outlives the reopening
    // and is still sent, so hiding the card does not clear it.
    void no_filter_card_but_filters_still_sent()
    {
        MarketFix f;
        AnswerAll(f, Page(0, 1));
        f.Open(QStringLiteral("market-offers"));
        f.Press(QStringLiteral("offer-want-3"));
        AnswerAll(f, Page(0, 1, false));
        f.Open(QStringLiteral("market-offers"));
        QVERIFY(!f.W(QStringLiteral("offer-filters")));
        QCOMPARE(Queries(f).last(), QStringLiteral("?page=0&want=3"));
    }

    // The toast is worded from the reply to the accept request: the player gets 1,500 of resource
    // 4 and gives 1,200 of resource 1. Afterwards the village is read once and the list again.
    void accept()
    {
        MarketFix f;
        AnswerAll(f, Page(1, 3));
        f.Answer(AcceptPath,
            QJsonObject { { "playerName", "Ali" }, { "getResource", 4 }, { "getAmount", 1500 },
                { "giveResource", 1 }, { "giveAmount", 1200 } });
        f.Open(QStringLiteral("market-offers"));
        f.Press(QStringLiteral("offer-give-4"));
        f.Press(QStringLiteral("offer-next"));
        // Taken just before the press, so that reads caused by opening and filtering do not count.
        const int reads = f.VillageReads();
        f.Press(QStringLiteral("offer-accept-11"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("قبلت عرض Ali: تصلك 1,500 القمح مقابل 1,200 الخشب."));
        QCOMPARE(f.VillageReads(), reads + 1);
        // The last entry repeats the query before it: the list is read again at the page and
        // filter the player was on, not from page 0.
        QCOMPARE(
            Queries(f), (QStringList { "?page=0", "?page=0&give=4", "?page=2&give=4", "?page=2&give=4" }));
    }

    // A refusal shows the server's message and reads the list again, since the offer may be gone.
    // The village is not read, because nothing in it has changed.
    void refused_accept_reads_the_list_only()
    {
        MarketFix f;
        AnswerAll(f, Page(0, 1));
        f.Refuse(AcceptPath, 409, QStringLiteral("gone"), QStringLiteral("العرض لم يعد قائمًا."));
        f.Open(QStringLiteral("market-offers"));
        const int reads = f.VillageReads();
        f.Press(QStringLiteral("offer-accept-11"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("العرض لم يعد قائمًا."));
        QCOMPARE(f.VillageReads(), reads);
        QCOMPARE(Queries(f).size(), 2);
    }

    // The refusal arrives after the panel was opened again or after the player went to another
    // tab. In the first case it is still shown; in the second it is dropped and the new tab stays.
    void accept_race_data()
    {
        QTest::addColumn<bool>("redraw");
        QTest::newRow("redrawn") << true;
        QTest::newRow("switched") << false;
    }
    void accept_race()
    {
        QFETCH(bool, redraw);
        MarketFix f;
        AnswerAll(f, Page(0, 1));
        // Needed by the "switched" row, where the own offers are opened while the accept request
        // is still pending.
        f.Answer(QStringLiteral("GET villages/1001/buildings/23/market"), MarketJson());
        f.Open(QStringLiteral("market-offers"));
        const int toasts = f.host.Toasts.size();
        // Holds the next request to be sent, so nothing may send one between this line and the
        // press. The later Open is answered as usual, which lets it overtake the accept.
        auto hold = f.http.HoldNext();
        f.Press(QStringLiteral("offer-accept-11"));
        f.Open(redraw ? QStringLiteral("market-offers") : QStringLiteral("market-own"));
        hold.Set(HttpReply { 409, QByteArrayLiteral("{\"code\":\"gone\",\"message\":\"x\"}") });
        f.Pump();
        QCOMPARE(f.host.Toasts.size(), toasts + (redraw ? 1 : 0));
        QCOMPARE(f.host.WorkPanel(), redraw ? QStringLiteral("market-offers") : QStringLiteral("market-own"));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // ---- own offers ----

    void own_offer_cards()
    {
        MarketFix f;
        f.Answer(QStringLiteral("GET villages/1001/buildings/23/market"),
            MarketJson(
                { { "offers", QJsonArray { Own(1, false, 0), Own(2, true, 6), Own(3, false, -1) } } }));
        f.Answer(QStringLiteral("DELETE villages/1001/buildings/23/market/own/2"), QJsonObject {});
        f.Open(QStringLiteral("market-own"));
        QVERIFY(MarketFix::Texts(f.W(QStringLiteral("work-list"))).contains(QStringLiteral("عروضك  (3)")));
        QVERIFY(MarketFix::Texts(f.W(QStringLiteral("own-1")))
                    .contains(QStringLiteral("1,000 الخشب  ⇐  800 القمح")));
        QVERIFY(MarketFix::Texts(f.W(QStringLiteral("own-1")))
                    .contains(QStringLiteral("التجار 2  ·  للجميع  ·  بلا حدّ")));
        QVERIFY(MarketFix::Texts(f.W(QStringLiteral("own-2")))
                    .contains(QStringLiteral("التجار 2  ·  التحالف فقط  ·  6 ساعة")));
        // Joined into one string, since the words searched for are only a part of a longer label.
        QVERIFY(MarketFix::Texts(f.W(QStringLiteral("own-3"))).join('|').contains(QStringLiteral("بلا حدّ")));
        // The cancel button has to sit in the card's heading, so it is looked up inside that
        // element and not in the whole card.
        QVERIFY(Element::Q(Element::QClass(f.W(QStringLiteral("own-2")), QStringLiteral("option-head")),
            QStringLiteral("own-cancel-2")));
        const int reads = f.VillageReads();
        f.Press(QStringLiteral("own-cancel-2"));
        QCOMPARE(f.To(QStringLiteral("DELETE"), MarketFix::Base + QStringLiteral("market/own/2")).size(), 1);
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("حُذف العرض وعادت موارده."));
        QCOMPARE(f.VillageReads(), reads + 1);
    }

    // The dropdown columns hold indexes from zero and the body holds resource ids from one, so
    // index 2 is sent as resource 3. Text that is blank or not a number is sent as 0.
    void own_offer_request_data()
    {
        QTest::addColumn<QStringList>("typed"); // give amount, want amount, hours
        QTest::addColumn<int>("give");
        QTest::addColumn<int>("want");
        QTest::addColumn<bool>("limit");
        QTest::addColumn<bool>("ally");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("defaults") << QStringList { "", "", "2" } << 0 << 1 << false << false
                                  << QJsonObject { { "giveResource", 1 }, { "giveAmount", 0 },
                                         { "wantResource", 2 }, { "wantAmount", 0 }, { "maxHours", 0 },
                                         { "allianceOnly", false } };
        // Arabic-Indic digits are read as a number, so the first amount becomes 100. The typed 9
        // hours are not sent while the limit is off: maxHours is 0.
        QTest::newRow("limit off ignores hours")
            << QStringList { "١٠٠", "abc", "9" } << 2 << 3 << false << true
            << QJsonObject { { "giveResource", 3 }, { "giveAmount", 100 }, { "wantResource", 4 },
                   { "wantAmount", 0 }, { "maxHours", 0 }, { "allianceOnly", true } };
        QTest::newRow("limit on") << QStringList { "500", "400", "6" } << 3 << 0 << true << false
                                  << QJsonObject { { "giveResource", 4 }, { "giveAmount", 500 },
                                         { "wantResource", 1 }, { "wantAmount", 400 }, { "maxHours", 6 },
                                         { "allianceOnly", false } };
        // A limit with no hours is sent as 0, the same value as no limit. The row also has one
        // resource on both sides, which the form sends as chosen.
        QTest::newRow("limit on, hours blank")
            << QStringList { "1", "1", "" } << 0 << 0 << true << false
            << QJsonObject { { "giveResource", 1 }, { "giveAmount", 1 }, { "wantResource", 1 },
                   { "wantAmount", 1 }, { "maxHours", 0 }, { "allianceOnly", false } };
    }
    void own_offer_request()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, give);
        QFETCH(int, want);
        QFETCH(bool, limit);
        QFETCH(bool, ally);
        QFETCH(QJsonObject, body);
        MarketFix f;
        f.Answer(QStringLiteral("GET villages/1001/buildings/23/market"), MarketJson());
        f.Open(QStringLiteral("market-own"));
        // The form starts with two different resources, so the defaults alone make an exchange of
        // one for another.
        QCOMPARE(f.W<Dropdown>(QStringLiteral("own-give"))->Index(), 0);
        QCOMPARE(f.W<Dropdown>(QStringLiteral("own-want"))->Index(), 1);
        QCOMPARE(f.Text(QStringLiteral("own-hours")), QStringLiteral("2"));
        f.Type(QStringLiteral("own-give-amount"), typed[0]);
        f.Type(QStringLiteral("own-want-amount"), typed[1]);
        f.Type(QStringLiteral("own-hours"), typed[2]);
        f.W<Dropdown>(QStringLiteral("own-give"))->SetIndex(give);
        f.W<Dropdown>(QStringLiteral("own-want"))->SetIndex(want);
        f.W<Toggle>(QStringLiteral("own-limit"))->SetOn(limit);
        f.W<Toggle>(QStringLiteral("own-ally"))->SetOn(ally);
        f.Press(QStringLiteral("own-make"));
        const auto sent = f.To(QStringLiteral("POST"), MarketFix::Base + QStringLiteral("market/own"));
        // Exactly one request, and its body is compared as a whole, so an extra or missing key
        // fails as well as a wrong value.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].Json().object(), body);
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("عُرض في السوق."));
    }

    void screenshot()
    {
        // Declared before the fixture, so the assets are in place before the panel is built and
        // are released after it.
        TestAssets assets;
        MarketFix f;
        AnswerAll(f, Page(1, 3));
        f.Open(QStringLiteral("market-offers"));
        f.Press(QStringLiteral("offer-give-4"));
        QVERIFY(Screenshot::SavePhoneSizes(f.Root(), QStringLiteral("market-offers")));
    }
};

QTEST_MAIN(MarketOffersTest)
#include "tst_market_offers.moc"
