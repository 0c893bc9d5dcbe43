// The auction tab: the purse, the locked house, the buy filter and search, the bid window,
// the sell page, the exchange and the ledger.
#include "HeroFixture.h"

#include <QKeyEvent>

namespace {
// Runs the auction tab against canned HTTP replies and checks the widgets, the requests sent and
// the toasts. A test registers a hero reply and a house reply on its own HeroFix, opens the tab,
// then presses buttons and reads labels by object name. Most expected texts and ids come from the
// same few builders: House() gives the purse and the lock, Offers() the five offers whose prices,
// slots and limits the filter, bid and picture tests count on. Changing a value in a builder
// therefore shifts the expected numbers in several tests at once.
const QString HeroPath = QStringLiteral("GET hero?villageId=1001");
const QString HousePath = QStringLiteral("GET hero/auctions");
const QString BagPath = QStringLiteral("GET hero/items");

// Each offer's item is of its own kind: a helmet, an ointment, a bucket, another helmet, a sword.
qint32 ItemOf(qint64 offerId)
{
    // Ids outside the table fall back to item 2, so offers 7, 41 and 42, built by single tests,
    // all carry the first helmet's item. The item number is not the picture number:
    // pictureFollowsTheKind expects item 2 to show item_1 and item 5 to show item_4.
    static const QHash<qint64, qint32> items { { 1, 2 }, { 2, 113 }, { 3, 112 }, { 4, 5 }, { 5, 16 } };
    return items.value(offerId, 2);
}

// The defaults describe a single piece at 1000 that the player does not lead. Keys without a
// parameter, such as "shown" and "cancellable", are overwritten on the returned object by the test
// that needs another value.
QJsonObject Offer(qint64 id, const QString &name, const QString &slot, qint64 price = 1000, qint64 count = 1,
    bool leading = false, qint64 myMax = 0, const QString &effect = QString())
{
    // The 3600 seconds of "endsIn" are what salesStates reads back as 1:00:00.
    return QJsonObject { { "id", id }, { "itemId", ItemOf(id) }, { "name", name }, { "slot", slot },
        { "tier", 2 }, { "count", count }, { "price", price }, { "endsIn", 3600 }, { "leading", leading },
        { "myMax", myMax }, { "cancellable", true }, { "shown", true }, { "effect", effect } };
}

// An unlocked house with nothing held. It has no "sales", "bids" or "accounting" key; tests of
// those lists add the key themselves or rely on its absence, as the bids check does.
QJsonObject House(const QJsonArray &offers = {}, qint64 silver = 5000)
{
    return QJsonObject { { "silver", silver }, { "gold", 42 }, { "silverHeld", 0 }, { "unlocked", true },
        { "adventuresDone", 12 }, { "offers", offers } };
}

// The offers differ on purpose. Offer 2 is a stack of three with a two-line effect, offer 3 has
// the slot "inventory" that the bag filter must also take, offer 4 has a Latin name for the
// letter-case row, and offer 5 is led with an own limit of 1500 above its price of 1000.
QJsonArray Offers()
{
    return QJsonArray {
        Offer(1, "خوذة الفارس", "helmet"),
        Offer(2, "مرهم", "bag", 50, 3, false, 0, "يشفي 10%\nمرّة في اليوم"),
        Offer(3, "دلو", "inventory", 200),
        Offer(4, "Helmet of Iron", "helmet"),
        Offer(5, "سيف", "rightHand", 1000, 1, true, 1500),
    };
}

// Returns the ids of the offer rows now drawn, as strings in child order, so a comparison checks
// the order as well as the set. The offers list must be on screen, because its pointer is used
// unchecked.
QStringList Listed(HeroFix &f)
{
    QStringList ids;
    // Other widgets inside a row share the "auction-" prefix, so the eight characters are cut and
    // the rest must read as a positive number. "auction-4" leaves "4" and is kept; "auction-bid-4"
    // leaves "bid-4", which converts to 0 and is skipped.
    for (auto *row : f.Q("auction-offers")->findChildren<QWidget *>())
        if (row->objectName().startsWith("auction-") && row->objectName().mid(8).toLongLong() > 0)
            ids << row->objectName().mid(8);
    return ids;
}

// Delivers one half of a keystroke, so that a test can tell what the press does from what the
// release does.
void Key(QWidget *editor, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent event(type, key, mods);
    // sendEvent handles the event before it returns and does not take ownership, which is why an
    // event on the stack will do here; postEvent would need one on the heap.
    QCoreApplication::sendEvent(editor, &event);
}
} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the rows of its "_data" twin.
// Fixtures are built inside the slots, so widgets and replies do not carry over from one row to
// the next.
class TestHeroAuction : public QObject {
    Q_OBJECT

private slots:
    void lockedHouse()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        QJsonObject house = House();
        house["unlocked"] = false;
        house["adventuresDone"] = 4;
        f.Reply(HousePath, house);
        f.Open("auction");
        QVERIFY(f.Q("auction-purse"));
        QVERIFY(f.Q("auction-locked"));
        // The reply gives just the 4 adventures done; against the 10 required, the bar's share is
        // 4 / 10 = 0.4.
        QCOMPARE(f.TextOf("auction-unlock-text"), QStringLiteral("4 / 10 مغامرات"));
        QCOMPARE(f.Q("auction-unlock-fill")->property("share").toDouble(), 0.4);
        // A locked house shows the purse and the progress, but neither the sub-tabs nor the offers
        // are drawn.
        QVERIFY(!f.Q("auction-tabs"));
        QVERIFY(!f.Q("auction-offers"));
    }

    void heldSilverPill_data()
    {
        QTest::addColumn<int>("held");
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
    }
    void heldSilverPill()
    {
        QFETCH(int, held);
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        QJsonObject house = House();
        house["silverHeld"] = held;
        f.Reply(HousePath, house);
        f.Open("auction");
        // The pill is missing altogether at 0, not shown with a zero, and 1 is the smallest amount
        // that brings it up. Its text can therefore be read in the second row alone.
        QCOMPARE(f.Q("auction-held") != nullptr, held >= 1);
        if (held)
            QCOMPARE(f.TextOf("auction-held"), QStringLiteral("محجوزة 1"));
        QCOMPARE(f.TextOf("auction-gold"), QStringLiteral("ذهب 42"));
        QCOMPARE(f.TextOf("auction-silver-amount"), QStringLiteral("5,000"));
    }

    void filter_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("all") << QString() << QString() << QStringList { "1", "2", "3", "4", "5" };
        // The bag kind covers two slots: offer 2 is "bag" and offer 3 is "inventory".
        QTest::newRow("bag takes inventory") << "bag" << QString() << QStringList { "2", "3" };
        QTest::newRow("helmet") << "helmet" << QString() << QStringList { "1", "4" };
        QTest::newRow("search inside a name") << QString() << "الفارس" << QStringList { "1" };
        // The lower-case word matches neither "Helmet of Iron" nor the slot "helmet" of offers 1
        // and 4, which shows that the search reads names and not slots.
        QTest::newRow("letter case matters") << QString() << "helmet" << QStringList {};
        // Both conditions must hold: the kind leaves offers 1 and 4, and the word then leaves 4.
        QTest::newRow("kind and search") << "helmet"
                                         << "Iron" << QStringList { "4" };
    }
    void filter()
    {
        QFETCH(QString, kind);
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(HousePath, House(Offers()));
        f.Open("auction");
        f.Q<TextField>("auction-search")->SetValue(search);
        // Pressing a kind also applies the text waiting in the search field. No Enter is sent
        // here, yet the search rows expect a filtered list.
        f.Press("auction-kind-" + (kind.isEmpty() ? QStringLiteral("all") : kind));
        QCOMPARE(f.hero.AuctionKindKey(), kind);
        QCOMPARE(Listed(f), ids);
        QCOMPARE(f.TextOf("auction-count"), QString::number(ids.size()));
        // Compared as a boolean, so the empty-list text must appear when nothing matches and must
        // be absent when something does.
        QCOMPARE(HeroFix::Texts(f.Q("auction-offers")).contains("لا شيء معروض بهذا الآن."), ids.isEmpty());
        QCOMPARE(HeroFix::Background(
                     f.ButtonNamed("auction-kind-" + (kind.isEmpty() ? QStringLiteral("all") : kind))),
            HeroFix::Css(UiKit::StoreGold));
    }

    void enterOnReleaseOnly()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(HousePath, House(Offers()));
        f.Open("auction");
        auto *field = f.Q<TextField>("auction-search");
        // The blanks around the word are trimmed when the search is applied, and the field then
        // shows the trimmed word too.
        field->SetValue(QStringLiteral("  مرهم "));
        // Typing and pressing filter nothing.
        Key(field->Editor(), QEvent::KeyPress, Qt::Key_Return);
        // Pending work is run first; without this the checks below could pass merely because a
        // wrongly started filter had not finished.
        f.Drain();
        QCOMPARE(f.hero.AuctionSearch(), QString());
        QCOMPARE(Listed(f).size(), 5);
        Key(field->Editor(), QEvent::KeyRelease, Qt::Key_Return);
        f.Drain();
        QCOMPARE(f.hero.AuctionSearch(), QStringLiteral("مرهم"));
        QCOMPARE(Listed(f), QStringList { "2" });
        // The field is looked up afresh after the release, so the check does not depend on the old
        // widget having survived it.
        QCOMPARE(f.Q<TextField>("auction-search")->Value(), QStringLiteral("مرهم"));
        // The keypad's Enter does the same.
        f.Q<TextField>("auction-search")->SetValue(QStringLiteral("دلو"));
        // Qt gives the keypad's key its own code, Key_Enter, apart from the main Key_Return, so
        // both have to be covered.
        Key(f.Q<TextField>("auction-search")->Editor(), QEvent::KeyRelease, Qt::Key_Enter,
            Qt::KeypadModifier);
        f.Drain();
        QCOMPARE(Listed(f), QStringList { "3" });
    }

    void offerRow()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(HousePath, House(Offers()));
        f.Open("auction");
        QCOMPARE(Element::Q<QLabel>(f.Q("auction-1"), "auction-name")->text(), QStringLiteral("خوذة الفارس"));
        // A count above one is appended to the name, while the single piece in offer 1 keeps its
        // bare name.
        QCOMPARE(Element::Q<QLabel>(f.Q("auction-2"), "auction-name")->text(), QStringLiteral("مرهم  ×3"));
        // The line break in the effect becomes a middle dot, which keeps the effect on one line of
        // the row.
        QCOMPARE(Element::Q<QLabel>(f.Q("auction-2"), "auction-effect")->text(),
            QStringLiteral("يشفي 10% · مرّة في اليوم"));
        QCOMPARE(Element::Q<QLabel>(f.Q("auction-5"), "auction-leading")->text(),
            QStringLiteral("أنت المتصدّر · حدّك 1,500"));
        // Leading changes the button's caption from bidding to raising the own limit.
        QCOMPARE(f.TextOf("auction-bid-5"), QStringLiteral("رفع حدّي"));
        QCOMPARE(f.TextOf("auction-bid-1"), QStringLiteral("مزايدة"));
    }

    void bidWindow_data()
    {
        QTest::addColumn<qint64>("offer");
        QTest::addColumn<QString>("start");
        // The window proposes one more than the amount to beat: 1000 + 1 for a price of 1000. When
        // the player leads, the own limit counts instead, so offer 5 starts at 1500 + 1 although
        // its price is also 1000.
        QTest::newRow("price 1000") << qint64(1) << "1001";
        QTest::newRow("leading at 1500") << qint64(5) << "1501";
    }
    void bidWindow()
    {
        QFETCH(qint64, offer);
        QFETCH(QString, start);
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(HousePath, House(Offers()));
        f.Open("auction");
        f.Press("auction-bid-" + QString::number(offer));
        QVERIFY(f.Q("auction-bid-window"));
        auto *field = f.Q<TextField>("auction-max");
        QCOMPARE(field->Value(), start);
        QCOMPARE(field->MaxLength(), 9);
        QStringList steps;
        // A step is a percentage on top of the price, plus one: 1000 + 10% + 1 = 1101, and 1000 +
        // 100% + 1 = 2001. The presses follow one another without adding up, since 25 gives 1251
        // and not a rise on 1101. Both rows expect the same values, so the steps start from the
        // price and not from the own limit.
        for (int p : { 10, 25, 50, 100 }) {
            f.Press("auction-step-" + QString::number(p));
            steps << field->Value();
        }
        QCOMPARE(steps, (QStringList { "1101", "1251", "1501", "2001" }));
    }

    void bidAgainstTheSilver_data()
    {
        QTest::addColumn<qint64>("offer");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<qint64>("max");
        // The purse holds 5000, and a bid of exactly that much is still accepted; the next row
        // goes one over.
        QTest::newRow("all the silver") << qint64(1) << "5000" << true << qint64(5000);
        QTest::newRow("one more") << qint64(1) << "5001" << false << qint64(0);
        // The own limit of 1500 is added to the 5000 in the purse when the player already leads,
        // so the bound is 6500.
        QTest::newRow("leading adds the own limit") << qint64(5) << "6500" << true << qint64(6500);
        QTest::newRow("leading, one more") << qint64(5) << "6501" << false << qint64(0);
        QTest::newRow("group separators read as 0") << qint64(1) << "1,500" << true << qint64(0);
        // The escapes are the Arabic-Indic digits one, two and three, which must reach the server
        // as the plain number 123.
        QTest::newRow("arabic-indic digits") << qint64(1) << "\u0661\u0662\u0663" << true << qint64(123);
    }
    void bidAgainstTheSilver()
    {
        QFETCH(qint64, offer);
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        QFETCH(qint64, max);
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(HousePath, House(Offers()));
        f.Open("auction");
        f.Press("auction-bid-" + QString::number(offer));
        f.Q<TextField>("auction-max")->SetValue(typed);
        f.Press("auction-bid-go");
        const QString path = "hero/auctions/" + QString::number(offer) + "/bid";
        // A refused bid is stopped before any request, so the count has to be 0 and not just the
        // toast different.
        QCOMPARE(f.Sent("POST", path), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(f.LastBody("POST", path), (QJsonObject { { "max", max } }));
            QVERIFY(!f.Q("auction-bid-window"));
            QCOMPARE(f.host.Toasts, QStringList { "سُجّلت مزايدتك." });
        } else {
            QCOMPARE(f.host.Toasts, QStringList { "الفضّة لا تكفي. اصرف ذهبًا من تبويب الصرف." });
            // The window stays open after a refusal, so the amount can be corrected; after an
            // accepted bid it is gone.
            QVERIFY(f.Q("auction-bid-window"));
        }
    }

    void priceNearTheLimit()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        const qint64 top = std::numeric_limits<qint64>::max();
        // Price, own limit and silver all sit at the top of the 64-bit range. One more than the
        // limit would overflow to a negative number, as would the limit added to the silver.
        f.Reply(HousePath, House(QJsonArray { Offer(7, "تاج", "helmet", top - 1, 1, true, top) }, top));
        f.Open("auction");
        f.Press("auction-bid-7");
        // The start stops at the limit (cut to the field's nine characters), never negative.
        const QString start = f.Q<TextField>("auction-max")->Value();
        QVERIFY(!start.startsWith('-'));
        // The largest value, 9223372036854775807, is cut to 922337203 by the field's length.
        QCOMPARE(start, QString::number(top).left(9));
        // Adding 100% would double a price that is already one below the maximum, so this step has
        // to stop at the limit as well.
        f.Press("auction-step-100");
        QCOMPARE(f.Q<TextField>("auction-max")->Value(), QString::number(top).left(9));
        // Silver plus the own limit saturates: a bid of the typed amount passes the check.
        f.Press("auction-bid-go");
        QCOMPARE(f.Sent("POST", "hero/auctions/7/bid"), 1);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // The rows list the expected buttons as "object name:caption". Fixed lots of 5, 10, 30 and 50
    // appear once the stack holds that many: 12 gives 5 and 10, 60 gives all four. Below 5 there
    // is one plain button for a single piece.
    void sellPage_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("wearable") << "helmet" << qint64(1) << QStringList { "sell-go-1:عرض في المزاد" };
        QTest::newRow("stack of 4") << "bag" << qint64(4) << QStringList { "sell-go-1:عرض في المزاد" };
        QTest::newRow("stack of 5") << "bag" << qint64(5) << QStringList { "sell-go-5:بيع 5" };
        QTest::newRow("stack of 12") << "bag" << qint64(12)
                                     << QStringList { "sell-go-5:بيع 5", "sell-go-10:بيع 10" };
        QTest::newRow("stack of 60") << "bag" << qint64(60)
                                     << QStringList { "sell-go-5:بيع 5", "sell-go-10:بيع 10",
                                            "sell-go-30:بيع 30", "sell-go-50:بيع 50" };
    }
    void sellPage()
    {
        QFETCH(QString, slot);
        QFETCH(qint64, count);
        QFETCH(QStringList, buttons);
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        QJsonObject house = House();
        house["sales"] = QJsonArray {};
        f.Reply(HousePath, house);
        f.Reply(BagPath,
            QJsonObject { { "items",
                QJsonArray { QJsonObject { { "id", 31 }, { "itemId", 112 }, { "name", "غرض" },
                                 { "slot", slot }, { "count", count }, { "rarity", 2 } },
                    QJsonObject { { "id", 32 }, { "itemId", 1 }, { "name", "ملبوس" }, { "slot", "helmet" },
                        { "count", 1 }, { "wornIn", "helmet" } } } } });
        f.hero.Open("auction");
        f.Drain();
        f.Press("auction-tab-sell");
        QCOMPARE(f.TextOf("auction-sales-count"), QStringLiteral("0 من 5"));
        QVERIFY(HeroFix::Texts(f.Q("auction-sales")).contains("لا مبيعات قائمة."));
        // Entry 32 differs from 31 by its "wornIn" key, and that keeps it off the sell page.
        QVERIFY(!f.Q("sell-32")); // worn
        // The reply gives rarity 2 in every row, but the tile takes it over for the wearable
        // alone; a bag item reads 0.
        QCOMPARE(f.Q("sell-31")->property("rarity").toInt(), slot == "helmet" ? 2 : 0);
        f.Press("sell-31");
        QStringList shown;
        for (auto *b : f.Q("sell-quantities")->findChildren<QAbstractButton *>())
            shown << b->objectName() + ":" + Button::CaptionOf(b);
        QCOMPARE(shown, buttons);
        // The part before the colon is the object name, so "sell-go-5:بيع 5" gives "sell-go-5" to
        // press.
        const QString first = buttons.first().section(':', 0, 0);
        f.Press(first);
        QVERIFY(!f.Q("auction-sell-window"));
        // The path names the bag entry, 31, while "id" in the body carries the quantity. It is the
        // number left after the eight characters of "sell-go-": pressing "sell-go-5" posts 5.
        QCOMPARE(
            f.LastBody("POST", "hero/auctions/sell/31"), (QJsonObject { { "id", first.mid(8).toInt() } }));
        QCOMPARE(f.host.Toasts, QStringList { "عُرض في المزاد." });
    }

    // Two sales with opposite flags: 41 is not yet shown to buyers but can be cancelled, 42 is
    // shown and cannot. The state text and the cancel button follow separate flags.
    void salesStates()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        QJsonObject hidden = Offer(41, "ترس", "leftHand", 900, 2);
        hidden["shown"] = false;
        QJsonObject fixed = Offer(42, "سيف", "rightHand", 700);
        fixed["cancellable"] = false;
        QJsonObject house = House();
        house["sales"] = QJsonArray { hidden, fixed };
        f.Reply(HousePath, house);
        // The bag request fails with a 500 while the house answers, so the page has to manage with
        // half of its data.
        f.Refuse(BagPath, 500, "", "");
        f.hero.Open("auction");
        f.Drain();
        f.Press("auction-tab-sell");
        QCOMPARE(f.TextOf("auction-sales-count"), QStringLiteral("2 من 5"));
        QCOMPARE(
            Element::Q<QLabel>(f.Q("sale-41"), "sale-state")->text(), QStringLiteral("لم يظهر للمشترين بعد"));
        QCOMPARE(
            Element::Q<QLabel>(f.Q("sale-42"), "sale-state")->text(), QStringLiteral("ينتهي بعد 1:00:00"));
        QVERIFY(f.Q("sale-cancel-41"));
        QVERIFY(!f.Q("sale-cancel-42"));
        // The bag could not be read: the sales alone, without a word.
        QVERIFY(!f.Q("auction-sell-bag"));
        QCOMPARE(f.host.Toasts, QStringList());
        f.Press("sale-cancel-41");
        // Cancelling is a DELETE on the sale's own path, sent once.
        QCOMPARE(f.Sent("DELETE", "hero/auctions/41"), 1);
        QCOMPARE(f.host.Toasts, QStringList { "أُلغي البيع وعاد الغرض إلى الحقيبة." });
    }

    void exchange()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(HousePath, House());
        f.hero.Open("auction");
        f.Drain();
        f.Press("auction-tab-exchange");
        auto *toSilver = f.Q<TextField>("exchange-to-silver-amount");
        QCOMPARE(toSilver->Value(), QStringLiteral("1"));
        QCOMPARE(toSilver->MaxLength(), 6);
        toSilver->SetValue(QStringLiteral("25"));
        f.Press("exchange-to-silver-go");
        // One address serves both directions and "toSilver" tells them apart; the amount is posted
        // under "gold" either way.
        QCOMPARE(f.LastBody("POST", "hero/exchange"), (QJsonObject { { "toSilver", true }, { "gold", 25 } }));
        // The toasts pile up over the two exchanges in this test, so the newest one is compared
        // and not the whole list.
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("صُرف الذهب إلى فضّة."));
        f.Q<TextField>("exchange-to-gold-amount")->SetValue(QStringLiteral("abc"));
        f.Press("exchange-to-gold-go");
        // Text that is not a number is posted as 0.
        QCOMPARE(f.LastBody("POST", "hero/exchange"), (QJsonObject { { "toSilver", false }, { "gold", 0 } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("صُرفت الفضّة إلى ذهب."));
        // An exchange leaves the player on the exchange tab, with its fields still drawn.
        QCOMPARE(f.hero.AuctionTabKey(), QStringLiteral("exchange"));
        QVERIFY(f.Q("exchange-to-gold"));
    }

    void ledger()
    {
        // The ledger's times depend on the time zone, so it is fixed before the fixture is built,
        // and tzset makes the C library read the changed variable. The setting lasts for the rest
        // of the process, including the tests that run after this one.
        qputenv("TZ", "UTC");
        tzset();
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        QJsonObject house = House();
        house["accounting"] = QJsonArray {
            QJsonObject { { "amount", 1250 }, { "reason", "بيع" }, { "at", 1767225600 } },
            QJsonObject { { "amount", 0 }, { "reason", "لا شيء" }, { "at", 1767229200 } },
            QJsonObject { { "amount", -250 }, { "reason", "مزايدة" }, { "at", 1767232800 } },
        };
        f.Reply(HousePath, house);
        f.hero.Open("auction");
        f.Drain();
        f.Press("auction-tab-silver");
        const auto amounts = f.Q("auction-silver")->findChildren<QLabel *>("auction-ledger-amount");
        const auto times = f.Q("auction-silver")->findChildren<QLabel *>("auction-ledger-time");
        // The entry with amount 0 is listed too.
        QCOMPARE(amounts.size(), 3);
        // The left-to-right mark in front keeps the sign on the left of the digits inside
        // right-to-left text. Zero takes neither a sign nor the mark.
        QCOMPARE(amounts[0]->text(), QStringLiteral("\u200E+1,250"));
        QCOMPARE(amounts[1]->text(), QStringLiteral("0"));
        QCOMPARE(amounts[2]->text(), QStringLiteral("\u200E-250"));
        QCOMPARE(Style::Of(amounts[0]).Get("color"), Style::Css(HeroScreen::HealthGreen));
        // Zero counts as a gain for the colour: red is for amounts below zero.
        QCOMPARE(Style::Of(amounts[1]).Get("color"), Style::Css(HeroScreen::HealthGreen));
        QCOMPARE(Style::Of(amounts[2]).Get("color"), Style::Css(HeroScreen::HealthRed));
        QCOMPARE(times[0]->text(), QStringLiteral("01-01 00:00"));
        // The third entry is 7200 seconds after the first, hence two hours later.
        QCOMPARE(times[2]->text(), QStringLiteral("01-01 02:00"));
    }

    void unknownSubTabShowsBuy()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(HousePath, House(Offers()));
        f.hero.Open("auction");
        f.Drain();
        f.Press("auction-tab-bids");
        // The bids list is empty although offer 5 in the same reply is led, so it is not worked
        // out from the offers.
        QVERIFY(HeroFix::Texts(f.Q("auction-bids")).contains("لا مزايدات متصدّرة لك الآن."));
        f.Press("auction-tab-buy");
        QVERIFY(f.Q("auction-offers"));
    }

    void lateRepliesDrawNowhere()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(HousePath, House(Offers()));
        f.Open("auction");
        // A hold must be placed before the action whose request it is to catch. The first catches
        // a request from the sell press; the second is placed before the first is released, so
        // that what follows is caught in turn.
        auto hero = f.http.HoldNext();
        f.Press("auction-tab-sell");
        auto house = f.http.HoldNext();
        hero.Set(HttpReply { 200, QJsonDocument(HeroReply()).toJson() });
        f.Drain();
        f.Press("hero-tab-auction"); // reloads meanwhile
        // By now the tab has been pressed again, so this answer belongs to an older load. The
        // sheet is closed right after, and none of this may let an error escape.
        house.Set(HttpReply { 200, QJsonDocument(House()).toJson() });
        f.Drain();
        f.host.CloseSheetScreen();
        f.Drain();
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // Offers 1 and 4 are both helmets and still need different pictures, so choosing by slot would
    // fail here.
    void pictureFollowsTheKind_data()
    {
        QTest::addColumn<qint64>("offer");
        QTest::addColumn<QString>("picture");
        QTest::newRow("helmet") << qint64(1) << "Items/item_1";
        QTest::newRow("ointment") << qint64(2) << "Items/item_113";
        QTest::newRow("bucket") << qint64(3) << "Items/item_112";
        QTest::newRow("another helmet") << qint64(4) << "Items/item_4";
        QTest::newRow("sword") << qint64(5) << "Items/item_16";
    }
    // The offer's row and its bid window show the picture of the offer's own item.
    void pictureFollowsTheKind()
    {
        QFETCH(qint64, offer);
        QFETCH(QString, picture);
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(HousePath, House(Offers()));
        f.Open("auction");
        const QString row = QStringLiteral("auction-") + QString::number(offer);
        QVERIFY(f.Q(row));
        auto *icon = f.Q(row)->findChild<QWidget *>(QStringLiteral("item-icon"));
        QVERIFY(icon);
        QCOMPARE(icon->property("picture").toString(), picture);
        f.Press(QStringLiteral("auction-bid-") + QString::number(offer));
        // The search is confined to the window, because the icon in the offer's row has the same
        // object name.
        auto *big = f.Q("auction-bid-window")->findChild<QWidget *>(QStringLiteral("item-icon"));
        QVERIFY(big);
        QCOMPARE(big->property("picture").toString(), picture);
        // The shipped picture is shown, not the letter square.
        QVERIFY(!big->findChild<QWidget *>(QStringLiteral("item-letter")));
    }

    void screenshots()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(HousePath, House(Offers()));
        f.Open("auction");
        // Just the saving is checked; the pictures themselves are for looking at.
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "hero-auction"));
        f.Press("auction-bid-5");
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "hero-bid-window"));
    }
};

// Supplies the program's main. The moc file has to be included below because a class with Q_OBJECT
// is defined in this source file and not in a header.
QTEST_MAIN(TestHeroAuction)
#include "tst_hero_auction.moc"
