// The sample world's hero: its reads and how each order changes the next read.
#include "ApiRig.h"
#include "SampleWorld.h"

#include <QtTest>

namespace {
// A client that reads the sample world's fixtures and is logged in by its constructor, so a test
// can send orders at once. Each test makes its own World and therefore starts from the same state.
struct World : SampleWorldClient {
    World()
        : SampleWorldClient(QStringLiteral(KV_FIXTURES "/sample-world"))
    {
        LogInDemo();
    }
};
} // namespace

class TestHeroSampleWorld : public QObject {
    Q_OBJECT

private slots:
    void livingHeroAndItsOrders()
    {
        World w;
        auto hero = w.Call(w.api.HeroScreenAsync(1001, {}));
        QVERIFY(hero.Ok() && hero.Value() && hero.Value()->Hero);
        // A hero below full health must have healing time left, so the two values are checked
        // together.
        QVERIFY(hero.Value()->Hero->Health < 100 && hero.Value()->Hero->HealSeconds > 0);
        const qint64 points = hero.Value()->Hero->Points;
        // At least one point is needed, or the order below would have nothing to spend. The next
        // read must then show exactly one fewer.
        QVERIFY(points >= 1);
        QVERIFY(w.Call(w.api.SpendHeroPointsAsync("attack-bonus", false, {})).Ok());
        hero = w.Call(w.api.HeroScreenAsync(1001, {}));
        QCOMPARE(hero.Value()->Hero->Points, points - 1);
        QVERIFY(w.Call(w.api.ChooseHeroLookAsync("f13", {})).Ok());
        QCOMPARE(w.Call(w.api.HeroScreenAsync(1001, {})).Value()->Look, QStringLiteral("f13"));
    }

    void equipChangesTheBag()
    {
        World w;
        auto bag = w.Call(w.api.HeroBagAsync({}));
        QVERIFY(bag.Ok() && bag.Value());
        // Two items claim the helmet slot; a wearable, a consumable stack and a stash lie in the bag.
        int helmets = 0;
        // The comparison adds 0 or 1, which counts the items that claim the helmet slot.
        for (const auto &i : bag.Value()->Items)
            helmets += i.WornIn == "helmet";
        QCOMPARE(helmets, 2);
        // Equipping names only the item; the world works out the slot itself, and the next bag
        // read shows item 14 on the body.
        QVERIFY(w.Call(w.api.EquipAsync(14, {})).Ok());
        bag = w.Call(w.api.HeroBagAsync({}));
        const auto it = std::find_if(bag.Value()->Items.cbegin(), bag.Value()->Items.cend(),
            [](const HeroBagItemState &i) { return i.Id == 14; });
        QCOMPARE(it->WornIn, QStringLiteral("body"));
        QVERIFY(w.Call(w.api.UseItemAsync(19, 10, {})).Ok());
        QVERIFY(w.Call(w.api.TakeHeroResourcesAsync(1001, {})).Ok());
        bag = w.Call(w.api.HeroBagAsync({}));
        // Taking the stash leaves four zeros and not an empty list, so the shape of the answer
        // stays the same.
        QCOMPARE(bag.Value()->Resources, (QList<qint64> { 0, 0, 0, 0 }));
    }

    void bidExchangeAndSend()
    {
        World w;
        auto house = w.Call(w.api.AuctionsAsync({}));
        QVERIFY(house.Ok() && house.Value()->Unlocked);
        const qint64 silver = house.Value()->Silver;
        QVERIFY(w.Call(w.api.BidAsync(701, 500, {})).Ok());
        QVERIFY(w.Call(w.api.ExchangeAsync(true, 2, {})).Ok());
        house = w.Call(w.api.AuctionsAsync({}));
        // The maximum bid of 500 is taken from the silver at once, and exchanging 2 adds 200, so
        // the balance ends 300 lower.
        QCOMPARE(house.Value()->Silver, silver - 500 + 200);
        QVERIFY(std::any_of(house.Value()->Bids.cbegin(), house.Value()->Bids.cend(),
            [](const AuctionLineState &b) { return b.Id == 701 && b.Leading && b.MyMax == 500; }));
        // An exchange in the other direction that exceeds the balance is refused.
        QVERIFY(!w.Call(w.api.ExchangeAsync(false, 1000000, {})).Ok());
        QVERIFY(w.Call(w.api.SellItemAsync(19, 5, {})).Ok());
        // The three sales include the one just placed.
        QCOMPARE(w.Call(w.api.AuctionsAsync({})).Value()->Sales.size(), 3);
        QVERIFY(w.Call(w.api.SendAdventureAsync(501, 1001, {})).Ok());
        auto adventures = w.Call(w.api.AdventuresAsync(1001, {}));
        // The adventure sent leaves two open and stands first among the recent ones, in state 1.
        QCOMPARE(adventures.Value()->Open.size(), 2);
        QCOMPARE(adventures.Value()->Recent.first().State, 1);
    }
};

QTEST_MAIN(TestHeroSampleWorld)
#include "tst_hero_sample_world.moc"
