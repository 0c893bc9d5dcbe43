// The hero's routes: the hero sheet, the items, the adventures and the auction house. The
// data file "hero" gives the starting state ("serve": "living", "dead" or "reviving"; the
// auction house is locked with "unlocked": false); every order changes what the next read
// returns.
#include "SampleWorld.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <memory>

namespace {
// Keeps the whole hero state as one JSON object, loaded once when the routes are added and changed
// in memory from then on. Handlers take a copy of a section, check and edit it, then store it back
// through setHero, setBag or setHouse; an early error return simply drops the copy. Items move
// between the bag and the auction sales, and silver is shown by both the auctions and the
// adventures, so the auction setter updates the two together.
struct HeroWorld {
    QJsonObject data;
    QJsonObject hero() const { return data["living"].toObject(); }
};

// Takes the list by value and returns the shortened copy, so the caller must store the result.
// Just the first entry with the id goes. When none matches, the list comes back unchanged and
// taken is not written, which is why callers pass an empty object and test it with isEmpty.
QJsonArray Remove(QJsonArray list, qint64 id, QJsonObject *taken = nullptr)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].toObject()["id"].toInteger() == id) {
            if (taken)
                *taken = list[i].toObject();
            list.removeAt(i);
            break;
        }
    }
    return list;
}

// An empty slot is not in the list, so an item that was not found is refused just like one that
// cannot be worn.
bool Wearable(const QString &slot)
{
    static const QStringList wear { "helmet", "body", "shoes", "rightHand", "leftHand", "horse" };
    return wear.contains(slot);
}
} // namespace

void SampleWorld::AddHeroRoutes()
{
    // Captured by value in the handlers, directly or through the small helpers below, so they all
    // work on one state that outlives this function.
    auto w = std::make_shared<HeroWorld>();
    w->data = Load("hero");
    // Returns a copy: edits to it are lost unless they go back through setBag.
    const auto bag = [w] { return w->data["bag"].toObject(); };
    const auto setBag = [w](const QJsonObject &b) { w->data["bag"] = b; };
    const auto house = [w] { return w->data["auctions"].toObject(); };
    // Silver is stored twice, in the auctions and in the adventures. Writing the auctions past
    // this setter would leave the adventures page showing an old balance.
    const auto setHouse = [w](const QJsonObject &h) {
        w->data["auctions"] = h;
        QJsonObject a = w->data["adventures"].toObject();
        a["silver"] = h["silver"];
        w->data["adventures"] = a;
    };
    const auto setHero = [w](const QJsonObject &h) { w->data["living"] = h; };

    OnPlayer("GET", "/api/v1/hero", [w](const Request &, const QString &, const QStringList &) {
        QJsonObject reply { { "homeVillageId", w->data["homeVillageId"] },
            { "homeVillageName", w->data["homeVillageName"] }, { "look", w->data["look"] },
            { "away", w->data["away"] } };
        // The reply carries exactly one of revive, revivingSeconds or hero. Any value other than
        // dead or reviving counts as living.
        const QString serve = w->data["serve"].toString();
        if (serve == "dead")
            reply["revive"] = w->data["dead"].toObject()["revive"];
        else if (serve == "reviving")
            reply["revivingSeconds"] = w->data["reviving"].toObject()["revivingSeconds"];
        else
            reply["hero"] = w->hero();
        return Ok(reply);
    });
    OnPlayer(
        "POST", "/api/v1/hero/points", [w, setHero](const Request &r, const QString &, const QStringList &) {
            QJsonObject h = w->hero();
            const qint64 points = h["points"].toInteger();
            if (points < 1)
                return Error(409, "no_points", "لا نقاط لتوزيعها.");
            const QJsonObject body = Body(r);
            static const QHash<QString, QString> fields { { "strength", "strengthPoints" },
                { "attack-bonus", "attackBonusPoints" }, { "defence-bonus", "defenceBonusPoints" },
                { "resources", "resourcePoints" } };
            // An unknown name gives an empty string from the lookup, which the next check turns
            // into an error before any point is spent.
            const QString field = fields.value(body["on"].toString());
            if (field.isEmpty())
                return Error(400, "bad_request", "صفة غير معروفة.");
            // Without the all flag, one point is spent per request. With 5 points left, all moves
            // 5 and leaves 0.
            const qint64 spend = body["all"].toBool() ? points : 1;
            h[field] = h[field].toInteger() + spend;
            h["points"] = points - spend;
            // The derived values are worked out from the new totals rather than increased, so they
            // cannot drift: 10 attack points give 2 percent and 10 strength points give 1000
            // fighting strength.
            h["attackBonusPercent"] = h["attackBonusPoints"].toInteger() * 0.2;
            h["defenceBonusPercent"] = h["defenceBonusPoints"].toInteger() * 0.2;
            h["fightingStrength"] = h["strengthPoints"].toInteger() * 100;
            setHero(h);
            return NoContent();
        });
    OnPlayer("POST", "/api/v1/hero/resource-kind",
        [w, setHero](const Request &r, const QString &, const QStringList &) {
            QJsonObject h = w->hero();
            const int kind = Body(r)["id"].toInt();
            h["resourceKind"] = kind;
            // Kind 0 spreads the output over the four resources, while another kind puts four
            // times as much on one. With 10 resource points that is 30, 30, 30, 30 for kind 0 and
            // 0, 120, 0, 0 for kind 2, the same total of 120.
            const qint64 each = h["resourcePoints"].toInteger() * 3;
            QJsonArray production;
            for (int id = 1; id <= 4; ++id)
                production.append(kind == 0 ? each : (kind == id ? each * 4 : 0));
            h["production"] = production;
            setHero(h);
            return NoContent();
        });
    OnPlayer(
        "PUT", "/api/v1/hero/name", [w, setHero](const Request &r, const QString &, const QStringList &) {
            const QString name = Body(r)["name"].toString().trimmed();
            // The length is taken after trimming, so surrounding blanks do not count towards the
            // 20 characters.
            if (name.isEmpty() || name.size() > 20)
                return Error(400, "bad_name", "الاسم غير مقبول.");
            QJsonObject h = w->hero();
            h["name"] = name;
            setHero(h);
            return NoContent();
        });
    OnPlayer("PUT", "/api/v1/hero/look", [w](const Request &r, const QString &, const QStringList &) {
        w->data["look"] = Body(r)["look"].toString();
        return NoContent();
    });
    OnPlayer("POST", "/api/v1/hero/revive/{}", [w](const Request &, const QString &, const QStringList &) {
        // A hero who is already reviving is refused as well, so a repeated order gets a conflict.
        // The path argument plays no part.
        if (w->data["serve"].toString() != "dead")
            return Error(409, "not_dead", "البطل حيّ.");
        w->data["serve"] = "reviving";
        return NoContent();
    });

    OnPlayer("GET", "/api/v1/hero/items",
        [bag](const Request &, const QString &, const QStringList &) { return Ok(bag()); });
    OnPlayer("POST", "/api/v1/hero/items/{}/equip",
        [bag, setBag](const Request &, const QString &, const QStringList &args) {
            QJsonObject b = bag();
            QJsonArray items = b["items"].toArray();
            const qint64 id = args.value(0).toLongLong();
            QString slot;
            // A first pass finds the item's slot, because the second pass needs it to clear items
            // that may stand earlier in the list.
            for (const auto &v : items)
                if (v.toObject()["id"].toInteger() == id)
                    slot = v.toObject()["slot"].toString();
            if (!Wearable(slot))
                return Error(409, "not_wearable", "لا يُلبس هذا.");
            // Wearing and taking off happen in one pass, which keeps one item per slot. Equipping
            // helmet 2 while helmet 1 is worn empties wornIn on 1 and sets it on 2.
            for (int i = 0; i < items.size(); ++i) {
                QJsonObject item = items[i].toObject();
                if (item["id"].toInteger() == id)
                    item["wornIn"] = slot;
                else if (item["wornIn"].toString() == slot)
                    item["wornIn"] = "";
                items[i] = item;
            }
            b["items"] = items;
            setBag(b);
            return NoContent();
        });
    OnPlayer("POST", "/api/v1/hero/items/unequip",
        [bag, setBag](const Request &r, const QString &, const QStringList &) {
            const QString slot = Body(r)["slot"].toString();
            QJsonObject b = bag();
            QJsonArray items = b["items"].toArray();
            for (int i = 0; i < items.size(); ++i) {
                QJsonObject item = items[i].toObject();
                // An empty wornIn means the item lies in the bag. Nothing is reported when the
                // slot was already free.
                if (item["wornIn"].toString() == slot)
                    item["wornIn"] = "";
                items[i] = item;
            }
            b["items"] = items;
            setBag(b);
            return NoContent();
        });
    OnPlayer("POST", "/api/v1/hero/items/{}/use",
        [bag, setBag](const Request &r, const QString &, const QStringList &args) {
            QJsonObject b = bag();
            QJsonArray items = b["items"].toArray();
            const qint64 id = args.value(0).toLongLong();
            // The request's id field holds the amount here, while the item comes from the path. A
            // missing or negative amount counts as 1.
            const qint64 n = std::max<qint64>(1, Body(r)["id"].toInteger());
            for (int i = 0; i < items.size(); ++i) {
                QJsonObject item = items[i].toObject();
                if (item["id"].toInteger() != id)
                    continue;
                // Using 2 of 5 leaves a row of 3; using 5 or more removes the row, so a count of 0
                // is never left behind by this step.
                const qint64 left = item["count"].toInteger() - n;
                if (left > 0) {
                    item["count"] = left;
                    items[i] = item;
                } else {
                    items.removeAt(i);
                }
                // The loop must stop here, as removeAt has moved the later rows down by one. An id
                // that matches no row leaves the bag as it was.
                break;
            }
            b["items"] = items;
            setBag(b);
            return NoContent();
        });
    OnPlayer("POST", "/api/v1/hero/resources/{}",
        [bag, setBag](const Request &, const QString &, const QStringList &) {
            QJsonObject b = bag();
            // Empties the four amounts at once, whichever resource the path names.
            b["resources"] = QJsonArray { 0, 0, 0, 0 };
            setBag(b);
            return NoContent();
        });

    OnPlayer("GET", "/api/v1/hero/adventures", [w](const Request &, const QString &, const QStringList &) {
        return Ok(w->data["adventures"].toObject());
    });
    OnPlayer("POST", "/api/v1/hero/adventures/{}/send/{}",
        [w](const Request &, const QString &, const QStringList &args) {
            QJsonObject a = w->data["adventures"].toObject();
            QJsonObject taken;
            // The removal happens on a local copy, so the not_found answer below leaves the stored
            // adventures as they were.
            a["open"] = Remove(a["open"].toArray(), args.value(0).toLongLong(), &taken);
            if (taken.isEmpty())
                return Error(404, "not_found", "لا مغامرة بهذا الرقم.");
            taken["state"] = 1;
            // The way back takes as long as the way out: a trip of 600 seconds arrives in 600 and
            // is back in 1200.
            taken["arriveIn"] = taken["tripSeconds"];
            taken["backIn"] = taken["tripSeconds"].toInteger() * 2;
            QJsonArray recent = a["recent"].toArray();
            // Prepended, so the newest trip comes first in the recent list.
            recent.prepend(taken);
            a["recent"] = recent;
            w->data["adventures"] = a;
            // The hero sheet reads this flag, so the next GET of the hero shows him as away.
            w->data["away"] = true;
            return NoContent();
        });

    OnPlayer("GET", "/api/v1/hero/auctions",
        [house](const Request &, const QString &, const QStringList &) { return Ok(house()); });
    OnPlayer("POST", "/api/v1/hero/auctions/{}/bid",
        [house, setHouse](const Request &r, const QString &, const QStringList &args) {
            QJsonObject h = house();
            const qint64 id = args.value(0).toLongLong();
            const qint64 max = Body(r)["max"].toInteger();
            QJsonArray offers = h["offers"].toArray();
            for (int i = 0; i < offers.size(); ++i) {
                QJsonObject o = offers[i].toObject();
                if (o["id"].toInteger() != id)
                    continue;
                // The maximum must be above the price, not equal to it: at a price of 50 the
                // lowest accepted bid is 51.
                if (max <= o["price"].toInteger())
                    return Error(409, "bid_too_low", "المزايدة أقلّ من السعر.");
                if (max > h["silver"].toInteger() + o["myMax"].toInteger())
                    return Error(409, "not_enough_silver", "الفضّة لا تكفي.");
                // While leading, the earlier maximum counts as already held, so just the
                // difference moves from silver to silverHeld. Raising 50 to 80 takes 30 more; a
                // first bid of 80 takes the full 80.
                const qint64 before = o["leading"].toBool() ? o["myMax"].toInteger() : 0;
                o["leading"] = true;
                o["myMax"] = max;
                // The price rises by one whatever the maximum is, so a high bid does not drive it
                // up to its own limit.
                o["price"] = o["price"].toInteger() + 1;
                offers[i] = o;
                h["offers"] = offers;
                h["silver"] = h["silver"].toInteger() - (max - before);
                h["silverHeld"] = h["silverHeld"].toInteger() + (max - before);
                // The earlier entry goes before the new one is added, so bidding again on an
                // auction leaves one row for it in the bids, with the current price and maximum.
                h["bids"] = Remove(h["bids"].toArray(), id);
                QJsonArray bids = h["bids"].toArray();
                bids.append(o);
                h["bids"] = bids;
                setHouse(h);
                return NoContent();
            }
            return Error(404, "not_found", "انتهى هذا المزاد.");
        });
    OnPlayer("POST", "/api/v1/hero/auctions/sell/{}",
        [bag, setBag, house, setHouse](const Request &r, const QString &, const QStringList &args) {
            QJsonObject h = house();
            QJsonArray sales = h["sales"].toArray();
            // Checked before the bag is read, so a sixth sale is refused without touching the
            // item.
            if (sales.size() >= 5)
                return Error(409, "too_many_sales", "لا أكثر من 5 مبيعات.");
            QJsonObject b = bag();
            QJsonObject item;
            QJsonArray items = Remove(b["items"].toArray(), args.value(0).toLongLong(), &item);
            // An empty item means the id was not in the bag. A worn item must be taken off first;
            // as the shortened list is not stored yet, it stays where it was.
            if (item.isEmpty() || !item["wornIn"].toString().isEmpty())
                return Error(409, "cannot_sell", "لا يُباع هذا.");
            // The request's id field is again an amount. For a stack of 5, asking for 0 sells 1
            // and asking for 9 sells 5.
            const qint64 n = std::clamp<qint64>(Body(r)["id"].toInteger(), 1, item["count"].toInteger());
            // Remove took the whole row, so the unsold part has to be put back. Selling 2 of 5
            // appends a row of 3 under the old id, at the end of the bag.
            if (item["count"].toInteger() > n) {
                QJsonObject rest = item;
                rest["count"] = item["count"].toInteger() - n;
                items.append(rest);
            }
            b["items"] = items;
            setBag(b);
            // Static, so the counter carries on between requests and is shared by all sample
            // worlds in the process. Tests should read a sale's id from the reply instead of
            // expecting 901.
            static qint64 next = 900;
            // The price is 100 silver per piece, so 2 pieces are listed at 200. The row's old id
            // is kept in bagRow for a later cancel.
            sales.append(QJsonObject { { "id", ++next }, { "itemId", item["itemId"] },
                { "name", item["name"] }, { "slot", item["slot"] }, { "tier", item["tier"] }, { "count", n },
                { "price", 100 * n }, { "endsIn", 86400 }, { "cancellable", true }, { "shown", false },
                { "effect", item["effect"] }, { "bagRow", item["id"] } });
            h["sales"] = sales;
            setHouse(h);
            return NoContent();
        });
    OnPlayer("DELETE", "/api/v1/hero/auctions/{}",
        [bag, setBag, house, setHouse](const Request &, const QString &, const QStringList &args) {
            QJsonObject h = house();
            QJsonObject sale;
            h["sales"] = Remove(h["sales"].toArray(), args.value(0).toLongLong(), &sale);
            // One answer covers both an unknown sale and one that may not be cancelled. The
            // shortened list is still local here, so the sale stays listed.
            if (sale.isEmpty() || !sale["cancellable"].toBool())
                return Error(409, "cannot_cancel", "لا يمكن إلغاء هذا البيع.");
            setHouse(h);
            QJsonObject b = bag();
            QJsonArray items = b["items"].toArray();
            // The item gets back the bag id it had before the sale. A sale without a bagRow, such
            // as one that came from the data file without that key, uses its own id instead.
            items.append(QJsonObject { { "id", sale["bagRow"].toInteger() ? sale["bagRow"] : sale["id"] },
                { "itemId", sale["itemId"] }, { "name", sale["name"] }, { "slot", sale["slot"] },
                { "tier", sale["tier"] }, { "rarity", 0 }, { "count", sale["count"] }, { "wornIn", "" },
                { "effect", sale["effect"] } });
            b["items"] = items;
            setBag(b);
            return NoContent();
        });
    OnPlayer("POST", "/api/v1/hero/exchange",
        [house, setHouse](const Request &r, const QString &, const QStringList &) {
            QJsonObject h = house();
            const QJsonObject body = Body(r);
            const qint64 gold = body["gold"].toInteger();
            if (gold < 1)
                return Error(400, "bad_amount", "اكتب عددًا من الذهب.");
            // The two directions have different rates: 3 gold bring 300 silver, but buying 3 gold
            // costs 600. The amount in the request is in gold both ways.
            if (body["toSilver"].toBool()) {
                if (gold > h["gold"].toInteger())
                    return Error(409, "not_enough_gold", "الذهب لا يكفي.");
                h["gold"] = h["gold"].toInteger() - gold;
                h["silver"] = h["silver"].toInteger() + gold * 100;
            } else {
                if (gold * 200 > h["silver"].toInteger())
                    return Error(409, "not_enough_silver", "الفضّة لا تكفي.");
                h["silver"] = h["silver"].toInteger() - gold * 200;
                h["gold"] = h["gold"].toInteger() + gold;
            }
            // Going through the setter also carries the new silver balance over to the adventures.
            setHouse(h);
            return NoContent();
        });
}
