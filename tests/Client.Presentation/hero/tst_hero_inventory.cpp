// The inventory tab: the doll, the bag's order, the stash, the item window and its orders.
#include "HeroFixture.h"

#include "ui/Image.h"

namespace {
// Both keys hold the method as well as the path, so one string can script an answer and later be
// compared with the entries of Trail. The village id is part of the key, so a read for another
// village needs a reply of its own, as in stashGoesToTheCurrentVillage.
const QString HeroPath = QStringLiteral("GET hero?villageId=1001");
const QString BagPath = QStringLiteral("GET hero/items");

// Builds one bag entry as the server sends it. The defaults give a single, unworn item of tier 1
// and rarity 1 without an effect; an empty wornIn means that it lies in the bag. After the slot
// come wornIn, count, tier, rarity and effect, so Item(14, 112, ..., "bag", "", 3, 0, 2) is a
// stack of three with tier 0 and rarity 2.
QJsonObject Item(qint64 id, int itemId, const QString &name, const QString &slot,
    const QString &wornIn = QString(), qint64 count = 1, int tier = 1, int rarity = 1,
    const QString &effect = QString())
{
    return QJsonObject { { "id", id }, { "itemId", itemId }, { "name", name }, { "slot", slot },
        { "tier", tier }, { "rarity", rarity }, { "count", count }, { "wornIn", wornIn },
        { "effect", effect } };
}

// Two helmets worn (the second claimant is nowhere), wearables and consumables in the bag.
QJsonObject Bag()
{
    // The list is out of display order on purpose of the order test, and some values lie outside
    // their range: 15 has tier 4 and rarity 7, 16 has rarity -1. Changing an entry here moves
    // expectations in several tests, such as the bag count, the pills and the toasts.
    return QJsonObject {
        { "items",
            QJsonArray {
                Item(11, 2, "خوذة الفارس", "helmet", "helmet"),
                Item(12, 3, "خوذة ثانية", "helmet", "helmet"),
                Item(13, 17, "سيف", "rightHand"),
                Item(14, 112, "دلو", "bag", "", 3, 0, 2),
                Item(15, 89, "درع ثقيل", "body", "", 1, 4, 7, "دفاع +500"),
                Item(16, 77, "ترس", "leftHand", "", 1, 1, -1),
                Item(17, 99, "درع خفيف", "body"),
                Item(18, 106, "مرهم", "bag", "", 1, 0, 0),
            } },
        { "resources", QJsonArray { 0, 0, 0, 250 } },
    };
}

// Lists the order buttons of an item window by object name, with " (off)" added to a disabled one,
// so a single list comparison checks presence, order and state.
QStringList ButtonsIn(QWidget *scope)
{
    QStringList out;
    // The big square and the close button share the name prefix and are left out by name.
    // isVisible is true only when the ancestors are shown too, so the window must be on screen
    // before this is called.
    for (auto *b : scope->findChildren<QAbstractButton *>())
        if (b->objectName().startsWith("hero-item-") && b->objectName() != "hero-item-big"
            && b->objectName() != "hero-item-window-close" && b->isVisible())
            out << b->objectName() + (b->isEnabled() ? "" : " (off)");
    return out;
}
} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name with
// _data. Each test builds its own HeroFix, so scripted answers, toasts and recorded requests do
// not carry over.
class TestHeroInventory : public QObject {
    Q_OBJECT

private slots:
    void dollAndBagOrder()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(BagPath, Bag());
        f.Open("inventory");
        f.Layout();
        // The first item listed for a slot is worn there; the second claimant is nowhere.
        auto *helmet = f.ButtonNamed("hero-slot-helmet");
        QVERIFY(helmet);
        QCOMPARE(helmet->toolTip(), QStringLiteral("خوذة الفارس"));
        // Neither claimant has a bag square: 11 is drawn on the doll, and 12 says it is worn in a
        // slot that is already taken, so it is left out of both places.
        QVERIFY(!f.Q("hero-item-11"));
        QVERIFY(!f.Q("hero-item-12"));
        QVERIFY(!helmet->findChild<QLabel *>("item-count"));
        // Empty slots show their faint picture and take no press.
        auto *shoes = f.Q("hero-slot-shoes");
        // The failed cast proves that an empty slot is not a button at all, rather than a disabled
        // one.
        QVERIFY(shoes && !qobject_cast<QAbstractButton *>(shoes));
        QVERIFY(shoes->testAttribute(Qt::WA_TransparentForMouseEvents));
        auto *faint = shoes->findChild<QWidget *>("item-icon");
        QVERIFY(faint && faint->graphicsEffect());
        QCOMPARE(faint->property("picture").toString(), QStringLiteral("Items/item_97"));
        // Wearables first by slot, then item kind; consumables after.
        const QList<int> order { 15, 17, 16, 13, 18, 14 };
        // The grid runs from right to left, so each centre must lie left of the one before it.
        // Starting at the largest int lets the first square pass. The six squares must share one
        // row, since a wrapped square would jump back to the right.
        int lastX = std::numeric_limits<int>::max();
        for (int id : order) {
            auto *square = f.Q("hero-item-" + QString::number(id));
            QVERIFY2(square, qPrintable(QString::number(id)));
            const int x = f.CentreX(square);
            QVERIFY2(x < lastX, qPrintable(QString::number(id)));
            lastX = x;
        }
        // The count is of entries, not of units: eight items less the two helmets makes six, and
        // the stack of three counts once.
        QCOMPARE(f.TextOf("hero-bag-count"), QStringLiteral("6 غرض"));
        QCOMPARE(f.TextOf("hero-doll-caption"), QStringLiteral("اضغط أيّ غرض لتراه"));
        // A consumable's square has the plain border; a stack shows its count.
        QCOMPARE(f.Q("hero-item-14")->property("rarity").toInt(), 0);
        QCOMPARE(f.Q("hero-item-14")->findChild<QLabel *>("item-count")->text(), QStringLiteral("3"));
        QVERIFY(!f.Q("hero-item-18")->findChild<QLabel *>("item-count"));
        // Rarity and tier clamp: no badge for tier 4, rarity 7 drawn as 3, -1 as 0.
        QVERIFY(!f.Q("hero-item-15")->findChild<QLabel *>("item-tier"));
        QCOMPARE(f.Q("hero-item-15")->property("rarity").toInt(), 3);
        QCOMPARE(f.Q("hero-item-16")->property("rarity").toInt(), 0);
        QCOMPARE(f.Q("hero-item-16")->findChild<QLabel *>("item-tier")->text(), QStringLiteral("I"));
    }

    // Each row names the square to press, whether the hero lives, and the buttons expected in
    // their order.
    void itemWindowButtons_data()
    {
        QTest::addColumn<QString>("square");
        QTest::addColumn<bool>("alive");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("worn") << "hero-slot-helmet" << true << QStringList { "hero-item-off" };
        QTest::newRow("wearable") << "hero-item-13" << true
                                  << QStringList { "hero-item-on", "hero-item-sell" };
        // Death disables putting an item on and nothing else: the other dead-hero rows show that
        // using, selling and taking off stay enabled.
        QTest::newRow("wearable, dead hero")
            << "hero-item-13" << false << QStringList { "hero-item-on (off)", "hero-item-sell" };
        // The use-all button belongs to stacks; the single consumable below gets the same window
        // without it.
        QTest::newRow("stack") << "hero-item-14" << true
                               << QStringList { "hero-item-use", "hero-item-use-all", "hero-item-sell" };
        QTest::newRow("stack, dead hero")
            << "hero-item-14" << false
            << QStringList { "hero-item-use", "hero-item-use-all", "hero-item-sell" };
        QTest::newRow("single consumable")
            << "hero-item-18" << true << QStringList { "hero-item-use", "hero-item-sell" };
        QTest::newRow("worn, dead hero") << "hero-slot-helmet" << false << QStringList { "hero-item-off" };
    }
    void itemWindowButtons()
    {
        QFETCH(QString, square);
        QFETCH(bool, alive);
        QFETCH(QStringList, buttons);
        HeroFix f;
        // A reply built from nullopt has no hero object, which the screen takes as a dead hero.
        f.Reply(HeroPath, alive ? HeroReply() : HeroReply(std::nullopt));
        f.Reply(BagPath, Bag());
        f.Open("inventory");
        if (!alive)
            QCOMPARE(f.TextOf("hero-doll-caption"), QStringLiteral("البطل ميّت"));
        f.Press(square);
        auto *window = f.Q("hero-item-window");
        QVERIFY(window);
        // The layout pass comes before ButtonsIn because that helper skips buttons that are not
        // visible.
        f.Layout();
        QCOMPARE(ButtonsIn(window), buttons);
        // The big square shows, is not pressed and is not faded.
        auto *big = f.ButtonNamed("hero-item-big");
        // The big square is disabled to take no press, and the missing graphics effect shows that
        // being disabled does not dim it.
        QVERIFY(!big->isEnabled());
        QVERIFY(!big->graphicsEffect());
    }

    void itemWindowTexts()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(BagPath, Bag());
        f.Open("inventory");
        f.Press("hero-item-15");
        // Item 15 was sent with rarity 7 and tier 4. The pills clamp both to 3, so the window
        // names tier III although the bag square of the same item carries no tier badge.
        QCOMPARE(HeroFix::Texts(f.Q("hero-item-pills")), (QStringList { "ملحميّ", "الدرجة III" }));
        // The fixture's text has no direction mark. The screen puts U+200E before the signed
        // number, which keeps the plus sign in front of 500 within right-to-left text.
        QCOMPARE(f.TextOf("hero-item-effect"), QStringLiteral("دفاع \u200E+500"));
        f.Press("hero-item-window-close");
        f.Press("hero-item-14");
        // A consumable has one pill with the stack's count in place of rarity and tier, and an
        // item without an effect shows a dash.
        QCOMPARE(HeroFix::Texts(f.Q("hero-item-pills")), QStringList { "مستهلَك · 3" });
        QCOMPARE(f.TextOf("hero-item-effect"), QStringLiteral("—"));
        // This press comes while the window of item 14 is still open, so the next check covers
        // replacing a window and not just opening one.
        f.Press("hero-item-16");
        // A second window of the name replaced the first.
        QCOMPARE(
            f.Q("hero-panel")->findChildren<QWidget *>("hero-item-window", Qt::FindDirectChildrenOnly).size(),
            1);
        // Rarity -1 is clamped to the lowest name, the opposite end from item 15.
        QCOMPARE(HeroFix::Texts(f.Q("hero-item-pills")), (QStringList { "عاديّ", "الدرجة I" }));
    }

    // Each row holds the square, the button, the request expected first, its JSON body and the
    // toast.
    void ordersCloseTheWindowFirst_data()
    {
        QTest::addColumn<QString>("square");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("toast");
        // Taking off names the slot in the body, while the other orders carry the entry's id in
        // the path.
        QTest::newRow("off") << "hero-slot-helmet"
                             << "hero-item-off"
                             << "POST hero/items/unequip" << QJsonObject { { "slot", "helmet" } }
                             << "خُلع خوذة الفارس.";
        QTest::newRow("on") << "hero-item-13"
                            << "hero-item-on"
                            << "POST hero/items/13/equip" << QJsonObject {} << "لُبس سيف.";
        // The body's "id" field carries the number of units to use: 1 here and 3, the whole stack,
        // for use-all below. The item itself is named by the 14 in the path.
        QTest::newRow("use") << "hero-item-14"
                             << "hero-item-use"
                             << "POST hero/items/14/use" << QJsonObject { { "id", 1 } } << "استُعمل دلو.";
        QTest::newRow("use all") << "hero-item-14"
                                 << "hero-item-use-all"
                                 << "POST hero/items/14/use" << QJsonObject { { "id", 3 } } << "استُعمل دلو.";
    }
    void ordersCloseTheWindowFirst()
    {
        QFETCH(QString, square);
        QFETCH(QString, button);
        QFETCH(QString, request);
        QFETCH(QJsonObject, body);
        QFETCH(QString, toast);
        HeroFix f;
        // The order has no scripted answer here, and the fixture lets it succeed; a failure has to
        // be asked for with Refuse.
        f.Reply(HeroPath, HeroReply());
        f.Reply(BagPath, Bag());
        f.Open("inventory");
        f.Press(square);
        // Drops the reads made by opening the sheet, so that the trail begins with the order.
        f.http.Requests.clear();
        f.Press(button);
        QVERIFY(!f.Q("hero-item-window"));
        // After the order the sheet reads the hero and then the bag again, in that sequence. Only
        // the first three requests are compared, so later ones do not matter here.
        QCOMPARE(f.Trail().mid(0, 3), (QStringList { request, HeroPath, BagPath }));
        QCOMPARE(f.Calls("ReadVillageAsync"), 1);
        // Cuts the method off, since LastBody takes it apart from the path: "POST
        // hero/items/13/equip" gives "hero/items/13/equip".
        const QString path = request.section(' ', 1);
        QCOMPARE(f.LastBody("POST", path), body);
        QCOMPARE(f.host.Toasts, QStringList { toast });
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // A count above 2147483647 must survive as a 64-bit number on the square but be capped in the
    // order. Cut to its low 32 bits, 5000000000 would become 705032704 and order the wrong amount.
    void hugeStackSendsTheLargest32BitCount()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(BagPath,
            QJsonObject {
                { "items", QJsonArray { Item(21, 110, "بذور", "bag", "", qint64(5000000000), 0, 0) } } });
        f.Open("inventory");
        QCOMPARE(
            f.Q("hero-item-21")->findChild<QLabel *>("item-count")->text(), QStringLiteral("5,000,000,000"));
        f.Press("hero-item-21");
        f.Press("hero-item-use-all");
        QCOMPARE(f.LastBody("POST", "hero/items/21/use"), (QJsonObject { { "id", 2147483647 } }));
    }

    void failedOrderIsToasted()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(BagPath, Bag());
        // The hero is alive in the scripted read, so the button is enabled and the refusal can
        // come from the server alone. The toast is the server's message, not its code "dead".
        f.Refuse("POST hero/items/13/equip", 409, "dead", "البطل ميّت.");
        f.Open("inventory");
        f.Press("hero-item-13");
        f.Press("hero-item-on");
        QCOMPARE(f.host.Toasts, QStringList { "البطل ميّت." });
        // The window has closed even though the order failed; it is not kept open for another try.
        QVERIFY(!f.Q("hero-item-window"));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void sellSwitchesToTheAuctionsSellPage()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(BagPath, Bag());
        f.Reply("GET hero/auctions", QJsonObject { { "unlocked", true } });
        f.Open("inventory");
        f.Press("hero-item-13");
        f.http.Requests.clear();
        f.Press("hero-item-sell");
        QVERIFY(!f.Q("hero-item-window"));
        QCOMPARE(f.hero.Tab(), QStringLiteral("auction"));
        QCOMPARE(f.hero.AuctionTabKey(), QStringLiteral("sell"));
        // The full trail is compared, and it holds reads only: the sell button moves to the
        // auction's sell page and posts nothing. The bag is read last because that page lists what
        // can be sold.
        QCOMPARE(f.Trail(), (QStringList { HeroPath, "GET hero/auctions", BagPath }));
        QVERIFY(f.Q("auction-sales"));
        QVERIFY(f.Q("sell-13"));
        QVERIFY(!f.Q("sell-11")); // worn
    }

    // The stash appears when there are exactly four amounts and at least one is not zero. Three or
    // five amounts hide it although each of them is 5, so a malformed list is not drawn in part.
    void stash_data()
    {
        QTest::addColumn<QJsonArray>("resources");
        QTest::addColumn<bool>("shown");
        QTest::newRow("one amount") << QJsonArray { 0, 0, 0, 1 } << true;
        QTest::newRow("four zeros") << QJsonArray { 0, 0, 0, 0 } << false;
        QTest::newRow("three amounts") << QJsonArray { 5, 5, 5 } << false;
        QTest::newRow("five amounts") << QJsonArray { 5, 5, 5, 5, 5 } << false;
        QTest::newRow("none") << QJsonArray {} << false;
    }
    void stash()
    {
        QFETCH(QJsonArray, resources);
        QFETCH(bool, shown);
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(BagPath, QJsonObject { { "items", QJsonArray {} }, { "resources", resources } });
        f.Open("inventory");
        // Comparing presence with the flag covers both directions in one line; the texts are read
        // only when there is a stash to read from.
        QCOMPARE(f.Q("hero-stash") != nullptr, shown);
        if (shown)
            QCOMPARE(HeroFix::Texts(f.Q("hero-stash")), (QStringList { "موارد البطل", "0", "0", "0", "1" }));
        // An empty bag: the count, the note and an empty grid.
        QCOMPARE(f.TextOf("hero-bag-count"), QStringLiteral("0 غرض"));
        QVERIFY(HeroFix::Texts(f.Q("hero-bag"))
                    .contains("الحقيبة فارغة. يجد البطل الأغراض في المغامرات، ويشتريها من المزاد."));
        QVERIFY(f.Q("hero-bag-grid"));
    }

    void stashGoesToTheCurrentVillage()
    {
        HeroFix f;
        // The village is changed before the sheet opens, so the first hero read already carries
        // 1002 and needs the reply scripted under that id.
        f.host.SetVillageId(1002);
        f.Reply("GET hero?villageId=1002", HeroReply());
        f.Reply(BagPath, Bag());
        f.Open("inventory");
        f.http.Requests.clear();
        f.Press("hero-stash-take");
        // The id appears both in the order's path and in the reload after it, so a screen that
        // kept to 1001 would fail here.
        QCOMPARE(f.Trail().mid(0, 3),
            (QStringList { "POST hero/resources/1002", "GET hero?villageId=1002", BagPath }));
        QCOMPARE(f.Calls("ReadVillageAsync"), 1);
        QCOMPARE(f.host.Toasts, QStringList { "نُقلت الموارد إلى القرية." });
    }

    void failedBagRead()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        // The hero read succeeds and only the bag is refused. The message then takes the place of
        // the list's content, while the card, drawn from the hero read, stays.
        f.Refuse(BagPath, 403, "forbidden", "لا يمكنك رؤية الحقيبة.");
        f.Open("inventory");
        QCOMPARE(HeroFix::Texts(f.Q("hero-list")), QStringList { "لا يمكنك رؤية الحقيبة." });
        QVERIFY(!f.Q("hero-doll"));
        QVERIFY(f.Q("hero-card"));
    }

    void bagReadRacingAReload()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(BagPath, Bag());
        f.Open("inventory");
        // HoldNext catches the next request to be sent, so it is called before the press that
        // sends it. Despite its name, the variable bag holds the hero read.
        auto bag = f.http.HoldNext(); // the hero read of the reload
        f.Press("hero-tab-inventory");
        // By now the hero read is out, so this hold catches the bag read that follows once the
        // hero is answered.
        auto late = f.http.HoldNext(); // its bag read
        bag.Set(HttpReply { 200, QJsonDocument(HeroReply()).toJson() });
        f.Drain();
        // A QPointer turns null when its widget is deleted, so the check below accepts a list that
        // is already gone as well as one merely detached.
        QPointer<QWidget> oldList = f.Q("hero-list");
        // Another reload rebuilds the sheet while the bag read is out.
        f.Press("hero-tab-inventory");
        QVERIFY(oldList.isNull() || !Element::Attached(oldList));
        // The old bag answer arrives after the newer reload has drawn its own doll. A second doll
        // in the body would mean that the stale answer was drawn too.
        late.Set(HttpReply { 200, QJsonDocument(Bag()).toJson() });
        f.Drain();
        QCOMPARE(f.host.runs.Escaped(), QStringList());
        QCOMPARE(f.Q("hero-body")->findChildren<QWidget *>("hero-doll").size(), 1);
    }

    void itemOrderRacingAClose()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(BagPath, Bag());
        f.Open("inventory");
        f.Press("hero-item-14");
        // The order is on its way when the sheet closes, and it then succeeds. Its follow-up
        // belongs to the closed sheet, so neither the toast nor the village read may happen.
        auto use = f.http.HoldNext();
        f.Press("hero-item-use");
        f.host.CloseSheetScreen();
        use.Set(HttpReply { 200, "{}" });
        f.Drain();
        QCOMPARE(f.host.Toasts, QStringList());
        QCOMPARE(f.Calls("ReadVillageAsync"), 0);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void screenshots()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(BagPath, Bag());
        f.Open("inventory");
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "hero-inventory"));
        // The window is opened after the first set of pictures, so that set shows the bag
        // uncovered and the second shows the window over it.
        f.Press("hero-item-15");
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "hero-item-window"));
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it;
// without that include its Q_OBJECT code would be missing at link time.
QTEST_MAIN(TestHeroInventory)
#include "tst_hero_inventory.moc"
