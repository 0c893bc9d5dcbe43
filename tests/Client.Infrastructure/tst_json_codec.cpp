#include "JsonTextCodec.h"
#include "SessionRecords.h"

#include <QTest>

namespace {

struct Inner {
    qint32 Level = 0;
    QString Look;
};
KV_RECORD(Inner, Level, Look)

// One member of every kind the wire uses.
struct Sample {
    QString Name;
    bool Flag = false;
    qint32 Small = 0;
    qint64 Big = 0;
    double Rate = 0;
    std::optional<qint64> Maybe;
    std::optional<QString> Note;
    QList<qint64> Numbers;
    QList<std::optional<qint64>> Gaps;
    std::optional<Inner> Nested;
    Inner Always;
    QList<Inner> Items;
    qint64 StartsLow = -1;
    JsonValue Extra;
};
KV_RECORD(
    Sample, Name, Flag, Small, Big, Rate, Maybe, Note, Numbers, Gaps, Nested, Always, Items, StartsLow, Extra)

} // namespace

class TestJsonCodec : public QObject {
    Q_OBJECT

    JsonTextCodec codec;

private Q_SLOTS:
    void writesInDeclarationOrderLeavingOutNone()
    {
        Sample s;
        s.Name = QStringLiteral("قرية \"1\"\n");
        s.Flag = true;
        s.Small = -7;
        s.Big = 9007199254740993LL;
        s.Rate = 12.5;
        s.Gaps = { 100, std::nullopt, 300 };
        s.Always.Look = QStringLiteral("a");
        s.Items = { Inner { 3, {} } };
        s.Extra.Value = QJsonValue(QJsonValue::Null);
        QCOMPARE(codec.Write(s),
            QByteArray("{\"name\":\"قرية \\\"1\\\"\\n\",\"flag\":true,\"small\":-7,\"big\":9007199254740993,"
                       R"("rate":12.5,"numbers":[],"gaps":[100,null,300],"always":{"level":0,"look":"a"},)"
                       R"("items":[{"level":3,"look":""}],"startsLow":-1,"extra":null})"));
    }

    void writesSetOptionalsAndDoublesInvariant()
    {
        Sample s;
        s.Maybe = 0;
        s.Note = QString();
        s.Rate = 0.1;
        s.Nested = Inner { 1, QStringLiteral("x") };
        const QByteArray out = codec.Write(s);
        QVERIFY(out.contains(R"("rate":0.1,"maybe":0,"note":"")"));
        QVERIFY(out.contains(R"("nested":{"level":1,"look":"x"})"));
    }

    void emptyObjectAndNullsKeepStartingValues()
    {
        const Sample a = codec.Read<Sample>(R"({})");
        QCOMPARE(a.StartsLow, -1);
        QVERIFY(!a.Nested);
        QVERIFY(!a.Maybe);
        QVERIFY(a.Items.isEmpty());

        const Sample b = codec.Read<Sample>(
            R"({"name":null,"startsLow":null,"nested":null,"always":null,"items":null,"unknown":{"x":[1]}})");
        QCOMPARE(b.Name, QString());
        QCOMPARE(b.StartsLow, -1);
        QVERIFY(!b.Nested);
    }

    void readsEveryKind()
    {
        const Sample s = codec.Read<Sample>(
            R"({"name":"ب","flag":true,"small":2147483647,"big":-9007199254740993,"rate":3,)"
            R"("maybe":5,"note":"n","numbers":[1,2],"gaps":[1,null,3],"nested":{"level":2},)"
            R"("always":{"look":"l"},"items":[{"level":1},{"level":2}],"startsLow":4,"extra":{"k":[true]}})");
        QCOMPARE(s.Name, QStringLiteral("ب"));
        QCOMPARE(s.Small, 2147483647);
        QCOMPARE(s.Big, -9007199254740993LL);
        QCOMPARE(s.Rate, 3.0);
        QCOMPARE(s.Maybe, std::optional<qint64>(5));
        QCOMPARE(s.Gaps.size(), 3);
        QVERIFY(!s.Gaps[1]);
        QCOMPARE(*s.Gaps[2], 3);
        QCOMPARE(s.Nested->Level, 2);
        QCOMPARE(s.Always.Look, QStringLiteral("l"));
        QCOMPARE(s.Items.size(), 2);
        QCOMPARE(s.StartsLow, 4);
        QVERIFY(s.Extra.Value.isObject());
    }

    void roundTrips()
    {
        Sample s;
        s.Name = QStringLiteral("x\ty");
        s.Big = -1;
        s.Gaps = { std::nullopt };
        s.Nested = Inner { 9, QStringLiteral("z") };
        const Sample back = codec.Read<Sample>(codec.Write(s));
        QCOMPARE(back.Name, s.Name);
        QCOMPARE(back.Big, s.Big);
        QCOMPARE(back.Nested->Look, QStringLiteral("z"));
        QCOMPARE(back.Gaps.size(), 1);
    }

    void unreadableTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("garbage") << QByteArray("<html>oops</html>");
        QTest::newRow("truncated") << QByteArray(R"({"name":"a","items":[{"level":1})");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("string for number") << QByteArray(R"({"small":"5"})");
        QTest::newRow("number for string") << QByteArray(R"({"name":5})");
        QTest::newRow("fraction for integer") << QByteArray(R"({"big":1.5})");
        QTest::newRow("32-bit overflow") << QByteArray(R"({"small":2147483648})");
        QTest::newRow("number for bool") << QByteArray(R"({"flag":1})");
        QTest::newRow("object for list") << QByteArray(R"({"items":{}})");
        QTest::newRow("list for record") << QByteArray(R"({"nested":[]})");
        QTest::newRow("wrong item kind") << QByteArray(R"({"numbers":[1,"2"]})");
        QTest::newRow("array for record") << QByteArray(R"([1,2])");
        QTest::newRow("bare string") << QByteArray(R"("text")");
    }
    void unreadableTexts()
    {
        QFETCH(QByteArray, json);
        try {
            codec.Read<Sample>(json);
            QFAIL("read without an error");
        } catch (const JsonFormatError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The answer could not be read."));
            QVERIFY(!e.Cause().isEmpty());
        }
    }

    void nullDocumentGivesNone()
    {
        QVERIFY(!codec.ReadNullable<Sample>("null"));
        QVERIFY(!codec.ReadNullable<Sample>("  null "));
    }

    void bareArraysAndUntyped()
    {
        const auto list = codec.Read<QList<Inner>>(R"([{"level":1},{"level":2}])");
        QCOMPARE(list.size(), 2);
        QCOMPARE(codec.Write(list), QByteArray(R"([{"level":1,"look":""},{"level":2,"look":""}])"));
        const auto any = codec.Read<JsonValue>(R"(42)");
        QCOMPARE(any.Value.toInteger(), 42);
    }

    void sessionRecordsStartAsGiven()
    {
        const MeResponse me = codec.Read<MeResponse>("{}");
        QVERIFY(!me.AllianceName);
        QVERIFY(!me.AllianceId);
        QVERIFY(!me.SelectedVillageId);
        LoginRequest login;
        login.Name = QStringLiteral("n");
        login.Password = QStringLiteral("p");
        QCOMPARE(codec.Write(login), QByteArray(R"({"name":"n","password":"p"})"));
        login.Device = QStringLiteral("Pixel 7");
        QCOMPARE(codec.Write(login), QByteArray(R"({"name":"n","password":"p","device":"Pixel 7"})"));
        QCOMPARE(codec.Write(RespawnRequest {}), QByteArray(R"({"tribeId":0,"quarterId":0})"));
    }
};

QTEST_GUILESS_MAIN(TestJsonCodec)
#include "tst_json_codec.moc"
