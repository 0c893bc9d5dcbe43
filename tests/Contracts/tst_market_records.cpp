/*
 * Checks the market, gold and coupon records, from plain JSON up to the results the client hands
 * its callers. A table of kinds drives the fixture coverage and round trips, while separate tests
 * pin exact values, starting values and request texts. The last group separates three outcomes of
 * a call: a success whose body says no, a refusal by HTTP status, and a body that cannot be read,
 * which throws.
 */
#include "MarketRecords.h"
#include "RecordFixture.h"

#include <QTest>

namespace {

const char *const File = "market-records.json";

const QList<FixtureRecord> &Kinds()
{
    // Built on the first call and shared afterwards. The round trip fetches an index and looks it
    // up here, so rows and lookups agree only while both use this one list.
    static const QList<FixtureRecord> kinds = {
        Kind<MarketResponse>("MarketResponse"),
        Kind<ResourcePlanResponse>("ResourcePlanResponse"),
        Kind<OfferPageResponse>("OfferPageResponse"),
        Kind<OfferAcceptedResponse>("OfferAcceptedResponse"),
        Kind<NpcPlanResponse>("NpcPlanResponse"),
        Kind<TradeRoutesResponse>("TradeRoutesResponse"),
        Kind<TreasuryResponse>("TreasuryResponse"),
        Kind<PlusResponse>("PlusResponse"),
        Kind<PlusMessageResponse>("PlusMessageResponse"),
        Kind<ResourceSendRequest>("ResourceSendRequest"),
        Kind<NewOfferRequest>("NewOfferRequest"),
        Kind<NpcRequest>("NpcRequest"),
        Kind<TradeRouteRequest>("TradeRouteRequest"),
        Kind<PlusBuyRequest>("PlusBuyRequest"),
        Kind<PlusAutoRequest>("PlusAutoRequest"),
        Kind<ProtectionRequest>("ProtectionRequest"),
        Kind<GoldTransferRequest>("GoldTransferRequest"),
        Kind<CouponRequest>("CouponRequest"),
    };
    return kinds;
}

} // namespace

class TestMarketRecords : public QObject {
    Q_OBJECT

    JsonTextCodec codec;

private Q_SLOTS:
    void fixtureCoversEveryKind() { CheckFixtureCovers(File, Kinds()); }
    void roundTrip_data() { AddFixtureRows(Kinds()); }
    void roundTrip() { CheckFetchedRoundTrip(File, Kinds()); }

    void readsTheMarketByPosition()
    {
        // The sample is written out again with the default indented layout, so the codec also has
        // to cope with line breaks and spaces.
        const QJsonObject sample = LoadFixture(File).value(QLatin1String("MarketResponse")).toObject();
        const MarketResponse m = codec.Read<MarketResponse>(QJsonDocument(sample).toJson());
        QCOMPARE(m.Resources.size(), 4);
        QCOMPARE(m.Resources[0].Amount, 5000000000LL);
        QCOMPARE(m.Resources[3].Amount, -5LL);
        QCOMPARE(m.Coming.size(), 1);
        // This is 2^53 + 1, the first whole number a double cannot hold. If the id passed through
        // a double anywhere on the way it would come back as 9007199254740992.
        QCOMPARE(m.Coming[0].TaskId, 9007199254740993LL);
        QCOMPARE(m.Coming[0].PlayerName, QStringLiteral("تاجر"));
        QVERIFY(m.Going[0].Back);
        QCOMPARE(m.Offers[0].MaxHours, -1LL);
    }

    // A none entry keeps its place as null; the server fills it.
    void npcRequestWritesNoneInPlace()
    {
        NpcRequest r;
        r.Resources = { 100, std::nullopt, 300, 400 };
        QCOMPARE(codec.Write(r), QByteArray(R"({"resources":[100,null,300,400]})"));
        // Zero is a real amount and differs from none: the three empty entries become null while
        // the last is written as 0.
        r.Resources = { std::nullopt, std::nullopt, std::nullopt, 0 };
        QCOMPARE(codec.Write(r), QByteArray(R"({"resources":[null,null,null,0]})"));
    }

    void sendRequestCarriesOnlyTargetResourcesAndRepeat()
    {
        ResourceSendRequest send;
        send.TargetId = 77;
        send.Resources = { 1, 2, 3, 4 };
        // The repeat count was never set, so the 1 is its starting value and is sent anyway.
        QCOMPARE(codec.Write(send), QByteArray(R"({"targetId":77,"resources":[1,2,3,4],"repeat":1})"));
    }

    void requestStartingValues()
    {
        // An untouched route already means one delivery every 24 hours, starting at minute 0, and
        // all of it is written out.
        QCOMPARE(codec.Write(TradeRouteRequest {}),
            QByteArray(
                R"({"toVillageId":0,"deliveries":1,"repeatHours":24,"startMinute":0,"arrive":false})"));
        QCOMPARE(codec.Write(GoldTransferRequest {}), QByteArray(R"({"gold":0})"));
        QCOMPARE(codec.Write(CouponRequest {}), QByteArray("{}"));
    }

    void replyStartingValues()
    {
        // Null for a list gives an empty list and null for a number gives 0, so callers need no
        // separate null case.
        const MarketResponse m = codec.Read<MarketResponse>(R"({"resources":null,"gold":null})");
        QVERIFY(m.Resources.isEmpty());
        QCOMPARE(m.Gold, 0LL);
        const NpcPlanResponse plan = codec.Read<NpcPlanResponse>("{}");
        QVERIFY(plan.Code.isEmpty());
        QVERIFY(plan.Message.isEmpty());
        QVERIFY(!codec.Read<PlusMessageResponse>("{}").Done);
    }

    // Two replies carry a refusal inside a success; the call itself succeeded.
    void refusalInsideSuccess_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("exchange refused")
            << QStringLiteral(R"({"code":"not_enough_gold","message":"لا ذهب"})") << true
            << QStringLiteral("لا ذهب");
        // This body has no message, so the expected text is empty. The empty code is what marks
        // the exchange as possible.
        QTest::newRow("exchange possible") << QStringLiteral(R"({"code":"","cost":3})") << false << QString();
    }
    void refusalInsideSuccess()
    {
        QFETCH(QString, body);
        QFETCH(bool, refused);
        QFETCH(QString, message);
        OneReply rig(200, body);
        const auto result = rig.Run(rig.api.NpcPreviewAsync(7, 28, {}, {}));
        QVERIFY(result.Ok());
        QCOMPARE(result.Status(), 200);
        QVERIFY(result.Value());
        // Ok is true for both rows, so the code is the only sign of a refusal: "not_enough_gold"
        // gives true, an empty code gives false. Callers that test Ok alone would miss it.
        QCOMPARE(!result.Value()->Code.isEmpty(), refused);
        QCOMPARE(result.Value()->Message, message);
    }

    void transferAndCouponNotDone()
    {
        {
            // The server answers 200 although no gold moved, so done has to be read as well as Ok.
            OneReply rig(200, QStringLiteral(R"({"done":false,"message":"اسم غير معروف"})"));
            const auto result = rig.Run(rig.api.TransferGoldAsync({}, {}));
            QVERIFY(result.Ok());
            QVERIFY(!result.Value()->Done);
            QCOMPARE(result.Value()->Message, QStringLiteral("اسم غير معروف"));
        }
        {
            // Any caller relying on exactly 200 would be wrong here: 201 also counts as success.
            OneReply rig(201, QStringLiteral(R"({"done":true,"message":"تم"})"));
            const auto result = rig.Run(rig.api.RedeemCouponAsync(QStringLiteral("X"), {}));
            QVERIFY(result.Ok());
            QVERIFY(result.Value()->Done);
        }
        {
            // A coupon the server refuses outright is a failed result, not a reply.
            OneReply rig(409, QStringLiteral(R"({"code":"conflict","message":"مستخدم"})"));
            const auto result = rig.Run(rig.api.RedeemCouponAsync(QStringLiteral("X"), {}));
            QCOMPARE(result.Failure(), ApiFailure::Refused);
            QVERIFY(!result.Value());
            QCOMPARE(result.Code(), QStringLiteral("conflict"));
        }
    }

    void unreadableRepliesThrow_data()
    {
        // Each body breaks one rule of the reader. 4294967296 is 2^32, one more than 32 bits can
        // hold, and must not wrap round to 0; "5" is not turned into a number, and 1.5 is not
        // rounded to a count. The truncated body lacks only its closing brace.
        QTest::addColumn<QString>("body");
        QTest::newRow("list is an object") << QStringLiteral(R"({"resources":{}})");
        QTest::newRow("number is text") << QStringLiteral(R"({"merchants":"5"})");
        QTest::newRow("32-bit slot out of range") << QStringLiteral(R"({"slot":4294967296})");
        QTest::newRow("fraction for a count") << QStringLiteral(R"({"free":1.5})");
        QTest::newRow("truncated") << QStringLiteral(R"({"slot":2)");
        QTest::newRow("not JSON") << QStringLiteral("<html>");
    }
    void unreadableRepliesThrow()
    {
        QFETCH(QString, body);
        // The status is 200 in every row, so the exception can only come from reading the body.
        OneReply rig(200, body);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, rig.Run(rig.api.MarketAsync(7, 28, {})));
    }
};

// These tests need an event loop for the client calls but no windows, so the guiless main is
// enough.
QTEST_GUILESS_MAIN(TestMarketRecords)
#include "tst_market_records.moc"
