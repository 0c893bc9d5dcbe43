/*
 * Checks how JsonTextCodec turns records into JSON text and back, first with the small made-up
 * records Inner and Sample, then with real reply records. A text can be read straight from its
 * bytes or through Qt's parsed tree, so several tests give the same text to both readers and
 * compare what Outcome reports. TreeCodec supplies the tree side by switching scanning off. Some
 * tests call kvjson::ScanText directly, so that the byte reader's own success is what they see.
 * The slots share one codec and need no particular order.
 */
#include "JsonTextCodec.h"
#include "MapRecords.h"
#include "MilitaryRecords.h"
#include "SessionRecords.h"
#include "TestAssets.h"
#include "VillageRecords.h"

#include <QFile>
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
    // An unset entry inside a list is written as null so that its neighbours keep their places,
    // whereas an unset optional member is left out of the object.
    QList<std::optional<qint64>> Gaps;
    std::optional<Inner> Nested;
    Inner Always;
    QList<Inner> Items;
    // Starts at -1 so that a test can tell "kept its starting value" from "was set to zero".
    qint64 StartsLow = -1;
    JsonValue Extra;
};
// The tests expect members to be written in this order, each key with its first letter lowered:
// StartsLow becomes startsLow.
KV_RECORD(
    Sample, Name, Flag, Small, Big, Rate, Maybe, Note, Numbers, Gaps, Nested, Always, Items, StartsLow, Extra)

// The same codec reading every text through Qt's tree.
class TreeCodec : public JsonTextCodec {
protected:
    // Forces the tree path, which makes this codec the reference that the scanned reads are
    // compared with.
    bool ScansText() const override { return false; }
};

// What a read gives: the value written back (with whether each string is null), or the error.
template <class T> QString Outcome(const IJsonCodec &codec, const QByteArray &json)
{
    try {
        const std::optional<T> value = codec.ReadNullable<T>(json);
        if (!value)
            return QStringLiteral("none");
        QString out = QString::fromUtf8(codec.Write(*value));
        // Null and empty strings both appear as "" in the written JSON, so the text alone would
        // hide a difference between the readers. The suffix adds one digit, 1 for null, for each
        // of Name, Note and Always.Look; an unset Note counts as 0.
        if constexpr (std::is_same_v<T, Sample>)
            out += QStringLiteral(" null:%1%2%3")
                       .arg(value->Name.isNull())
                       .arg(value->Note ? value->Note->isNull() : false)
                       .arg(value->Always.Look.isNull());
        return out;
    } catch (const JsonFormatError &e) {
        // The cause is part of the outcome, so two readers that both fail must also agree on why.
        return QStringLiteral("error: ") + e.Cause();
    }
}

// Gives an empty array when the file can't be opened; repliesAreScanned turns that into a failure
// with its check for an empty text.
QByteArray BenchOverview()
{
    QFile file(QStringLiteral(KV_FIXTURES "/../../bench/fixtures/village-overview-large.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
        // This is 2^53 + 1, which a double can't hold: a write that passed through double would
        // end in 992 instead of 993.
        s.Big = 9007199254740993LL;
        s.Rate = 12.5;
        s.Gaps = { 100, std::nullopt, 300 };
        s.Always.Look = QStringLiteral("a");
        s.Items = { Inner { 3, {} } };
        // An untyped member holding an explicit null is written as null, while the unset Maybe,
        // Note and Nested are missing from the expected text.
        s.Extra.Value = QJsonValue(QJsonValue::Null);
        QCOMPARE(codec.Write(s),
            QByteArray("{\"name\":\"قرية \\\"1\\\"\\n\",\"flag\":true,\"small\":-7,\"big\":9007199254740993,"
                       R"("rate":12.5,"numbers":[],"gaps":[100,null,300],"always":{"level":0,"look":"a"},)"
                       R"("items":[{"level":3,"look":""}],"startsLow":-1,"extra":null})"));
    }

    void writesSetOptionalsAndDoublesInvariant()
    {
        Sample s;
        // Being set is what counts, not the value: zero and a null string inside a set optional
        // must still be written, as 0 and "".
        s.Maybe = 0;
        s.Note = QString();
        s.Rate = 0.1;
        s.Nested = Inner { 1, QStringLiteral("x") };
        const QByteArray out = codec.Write(s);
        // Matching the three members as one piece also checks that they stand next to each other
        // in order, and that 0.1 is written in its short form.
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

        // A null for a plain member acts like a missing one, so startsLow stays -1 instead of
        // becoming 0. The unknown member holds nested values to show that it is skipped whole.
        const Sample b = codec.Read<Sample>(
            R"({"name":null,"startsLow":null,"nested":null,"always":null,"items":null,"unknown":{"x":[1]}})");
        QCOMPARE(b.Name, QString());
        QCOMPARE(b.StartsLow, -1);
        QVERIFY(!b.Nested);
    }

    void readsEveryKind()
    {
        // Small takes the largest 32-bit value, big lies just outside the range where doubles hold
        // each integer, and rate is given as an integer although its member is a double. The
        // nested records leave out members, which is allowed.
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
        // A list with a single unset entry must come back with size 1; dropping the null would
        // give an empty list.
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
        // One more than 2147483647, the largest qint32, so it must be refused instead of wrapping
        // to a negative number.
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
            // Reached only if Read returns normally, which means that the bad text was accepted.
            QFAIL("read without an error");
        } catch (const JsonFormatError &e) {
            // The message is the same fixed sentence for each row; the detail is kept apart in
            // Cause(), which only has to be non-empty here.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The answer could not be read."));
            QVERIFY(!e.Cause().isEmpty());
        }
    }

    void nullDocumentGivesNone()
    {
        // A null document is a valid answer meaning "no value", so it gives an empty optional and
        // no error, with or without spaces around it.
        QVERIFY(!codec.ReadNullable<Sample>("null"));
        QVERIFY(!codec.ReadNullable<Sample>("  null "));
    }

    void bareArraysAndUntyped()
    {
        // The top level need not be a record: a list and a lone number are read by the same call.
        const auto list = codec.Read<QList<Inner>>(R"([{"level":1},{"level":2}])");
        QCOMPARE(list.size(), 2);
        QCOMPARE(codec.Write(list), QByteArray(R"([{"level":1,"look":""},{"level":2,"look":""}])"));
        const auto any = codec.Read<JsonValue>(R"(42)");
        QCOMPARE(any.Value.toInteger(), 42);
    }

    // Texts read straight from the bytes give exactly what the tree gives, error or value.
    void scannedReadsMatchTheTree_data()
    {
        QTest::addColumn<QByteArray>("json");
        const auto row = [](const char *name, const QByteArray &json) { QTest::newRow(name) << json; };
        // Uses the limits of both integer widths: the smallest qint32 and the largest qint64.
        row("every kind",
            R"({"name":"ب","flag":true,"small":-2147483648,"big":9223372036854775807,"rate":3,)"
            R"("maybe":5,"note":"n","numbers":[1,2],"gaps":[1,null,3],"nested":{"level":2},)"
            R"("always":{"look":"l"},"items":[{"level":1},{}],"startsLow":4})");
        row("out of order, spaced", " \r\n\t{ \"startsLow\" : 7 ,\n\"name\" : \"x\" , \"flag\" : false } \n");
        row("nulls keep starting values", R"({"name":null,"startsLow":null,"nested":null,"items":[null]})");
        // The skipped part holds escaped quotes, in a key as well, so a skipper that stopped at
        // the first quote would lose its place and miss the small member after it.
        row("unknown members skipped",
            "{\"u\":{\"a\":[1,-2.5e3,true,null,\"\\u0041\\n\",{\"b\\\"c\":{}}]},\"small\":1,\"v\":[[[]]],"
            "\"w\":0.5}");
        row("empty strings", R"({"name":"","note":"","always":{"look":""}})");
        row("escapes", "{\"name\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u0627\\u00e9\\ud83d\\ude00\"}");
        row("raw four-byte text", "{\"name\":\"\xf0\x9f\x98\x80 \xd8\xa8\"}");
        row("lone high surrogate", R"({"name":"\ud83d"})");
        row("lone low surrogate", R"({"name":"\ude00x"})");
        row("escaped nul", R"({"name":"a\u0000b"})");
        row("escaped key naming a field", R"({"n\u0061me":"x"})");
        row("duplicate member", R"({"small":1,"small":2})");
        row("duplicate null member", R"({"small":3,"small":null})");
        row("duplicate unknown member", R"({"u":1,"u":2,"small":4})");
        row("duplicate nested member", R"({"items":[{"level":1,"level":2}]})");
        // 2.0 and 1e3 have whole values, 2 and 1000, unlike the 1.5 of the next row.
        row("whole number as fraction", R"({"small":2.0,"big":1e3})");
        row("fraction for integer", R"({"big":1.5})");
        // 2^63, one past the largest qint64. The next row gives an even larger integer to a double
        // member, where the size alone is no obstacle.
        row("integer past 64 bits", R"({"big":9223372036854775808})");
        row("integer past 64 bits as rate", R"({"rate":92233720368547758080})");
        row("negative zero", R"({"big":-0,"rate":-0.0})");
        row("negative zero forms", R"({"rate":-0e3,"gaps":[-0.000,-0E-2]})");
        row("rates", R"({"rate":0.1})");
        row("rate exponent", R"({"rate":-1.25E-3})");
        // The number is beyond the range of a double but sits in an unknown member, so it checks
        // that skipped numbers are judged as the tree judges them.
        row("overflowing number", R"({"u":1e400})");
        row("underflowing number", R"({"u":1e-400})");
        row("leading zero", R"({"small":01})");
        row("bare fraction point", R"({"rate":1.})");
        row("plus sign", R"({"small":+1})");
        row("32-bit overflow", R"({"small":2147483648})");
        row("string for number", R"({"small":"5"})");
        row("number for bool", R"({"flag":1})");
        row("wrong item kind", R"({"numbers":[1,"2"]})");
        row("list for record", R"({"nested":[]})");
        row("untyped member", R"({"extra":{"k":[true]},"small":1})");
        row("trailing garbage", R"({"small":1} x)");
        row("two values", R"({} {})");
        row("truncated", R"({"name":"a","items":[{"level":1})");
        row("trailing comma", R"({"small":1,})");
        row("missing colon", R"({"small" 1})");
        row("byte order mark first", "\xef\xbb\xbf{\"small\":1}");
        row("byte order mark in text", "{\"name\":\"\xef\xbb\xbfx\"}");
        // The lead byte c3 calls for a continuation byte, and 28 is not one. The next rows hold an
        // overlong form of "/", the surrogate U+D800 and the non-character U+FFFF.
        row("invalid UTF-8", "{\"name\":\"\xc3\x28\"}");
        row("overlong UTF-8", "{\"name\":\"\xc0\xaf\"}");
        row("encoded surrogate", "{\"name\":\"\xed\xa0\x80\"}");
        row("non-character", "{\"name\":\"\xef\xbf\xbf\"}");
        row("raw control character", "{\"name\":\"a\tb\"}");
        // The object takes 11 bytes, and the explicit length of 12 keeps the zero byte after it;
        // without a length the text would end before that byte.
        row("nul byte outside text", QByteArray("{\"small\":1}\0", 12));
        // Two depths of nesting, 60 and 200 lists inside one object, so that a depth limit in one
        // reader but not in the other would show up.
        row("nested unknown member", "{\"u\":" + QByteArray(60, '[') + QByteArray(60, ']') + ",\"small\":1}");
        row("deep unknown member", "{\"u\":" + QByteArray(200, '[') + QByteArray(200, ']') + ",\"small\":1}");
        row("bare true", "true");
        row("bare null", " null ");
        row("array for record", "[1,2]");
        row("empty", "");
    }
    void scannedReadsMatchTheTree()
    {
        QFETCH(QByteArray, json);
        // Compares value with value or cause with cause. A row therefore doesn't say whether its
        // text is good or bad, only that both readers agree.
        QCOMPARE(Outcome<Sample>(codec, json), Outcome<Sample>(TreeCodec(), json));
    }

    // Today's rule, kept: of a member given twice, the last one counts.
    void duplicateMembersTakeTheLast()
    {
        const Sample s = codec.Read<Sample>(R"({"small":1,"name":"a","small":2,"name":"b"})");
        QCOMPARE(s.Small, 2);
        QCOMPARE(s.Name, QStringLiteral("b"));
        // The later null doesn't leave the earlier 3 in place: the member ends at its starting
        // value, 0.
        QCOMPARE(codec.Read<Sample>(R"({"small":3,"small":null})").Small, 0);
    }

    // The replies the client reads are taken from the bytes, and read as the tree reads them.
    void repliesAreScanned_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Picks the record type to read: 0 for VillageOverviewResponse, 1 for MapWindowResponse.
        QTest::addColumn<int>("kind");
        QTest::newRow("large overview") << BenchOverview() << 0;
        QTest::newRow("overview") << TestAssets::Fixture(QStringLiteral("village-overview.json")) << 0;
        QTest::newRow("sample overview")
            << TestAssets::Fixture(QStringLiteral("sample-world/overview.json")) << 0;
        QTest::newRow("map window") << TestAssets::Fixture(QStringLiteral("map-window.json")) << 1;
    }
    void repliesAreScanned()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, kind);
        QVERIFY(!json.isEmpty());
        // The null pointer passed in carries only the type T and is not dereferenced. A failed
        // QVERIFY returns from this lambda alone, not from the test slot, so code added after the
        // calls would still run.
        const auto check = [&](auto *record) {
            using T = std::remove_pointer_t<decltype(record)>;
            std::optional<T> scanned;
            // Asks the scanner directly, so the test fails if it gives up on a real reply, even
            // when the tree could read that reply.
            QVERIFY(kvjson::ScanText(json, scanned));
            QVERIFY(scanned);
            const QString tree = Outcome<T>(TreeCodec(), json);
            QVERIFY(!tree.startsWith(QStringLiteral("error")));
            QCOMPARE(QString::fromUtf8(codec.Write(*scanned)), tree);
        };
        if (kind == 0)
            check(static_cast<VillageOverviewResponse *>(nullptr));
        else
            check(static_cast<MapWindowResponse *>(nullptr));
    }

    // A list past its record's bound keeps its first entries; the rest are passed over unread
    // (a wrong kind there is no error), with one log line per list, whichever reader reads it.
    void listsAreCutToTheirBounds_data()
    {
        QTest::addColumn<int>("reader");
        QTest::newRow("scanned") << 0;
        QTest::newRow("tree") << 1;
        QTest::newRow("scanner gives up after the cut") << 2;
    }
    void listsAreCutToTheirBounds()
    {
        QFETCH(int, reader);
        // Builds 2500 villages with ids 0 to 2499, then two entries of the wrong kind, "x" and
        // [1]: 2502 in total. With a bound of 2000 the last one kept has id 1999, and the wrong
        // kinds lie in the part passed over.
        QByteArray json = R"({"id":1001,"frame":{"villages":[)";
        for (int i = 0; i < 2500; ++i)
            json += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) + "}";
        json += R"(,"x",[1]],"links":[]},"builds":[)";
        for (int i = 0; i < 100; ++i)
            json += (i ? "," : "") + QByteArray(R"({"taskId":)") + QByteArray::number(i) + "}";
        json += R"(],"movements":[null,{"kind":"attack"}])";
        // The repeated member makes the scanner give up only after the villages have already been
        // cut once, so a log line written during the scan would show up twice.
        json += reader == 2 ? R"(,"gold":1,"gold":2})" : "}";

        // Static because a message handler is a plain function pointer, so the lambda can capture
        // nothing. It outlives each row and must be cleared.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { lines.append(text); });
        const TreeCodec tree;
        const IJsonCodec &chosen = reader == 1 ? static_cast<const IJsonCodec &>(tree) : codec;
        std::optional<VillageOverviewResponse> v;
        bool scanned = false;
        if (reader == 0)
            scanned = kvjson::ScanText(json, v);
        else
            v = chosen.ReadNullable<VillageOverviewResponse>(json);
        // Restored before the checks, since a failing check returns at once and would leave the
        // capturing handler installed.
        qInstallMessageHandler(before);

        // True only for the direct scan; the other two rows go through ReadNullable and leave the
        // flag false.
        QCOMPARE(scanned, reader == 0);
        QVERIFY(v);
        QCOMPARE(v->Frame.Villages.size(), 2000);
        QCOMPARE(v->Frame.Villages.last().Id, 1999);
        QCOMPARE(v->Builds.size(), 100);
        // The null entry still counts, which keeps the attack at index 1.
        QCOMPARE(v->Movements.size(), 2);
        QCOMPARE(v->Movements[1].Kind, QStringLiteral("attack"));
        QCOMPARE(v->Gold, reader == 2 ? 2 : 0);
        QCOMPARE(
            lines, QStringList { QStringLiteral("the reply lists 2502 villages - keeping the first 2000") });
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
        // The unset Device is left out of the request altogether, and appears as soon as it is
        // set.
        QCOMPARE(codec.Write(login), QByteArray(R"({"name":"n","password":"p"})"));
        login.Device = QStringLiteral("Pixel 7");
        QCOMPARE(codec.Write(login), QByteArray(R"({"name":"n","password":"p","device":"Pixel 7"})"));
        // Plain numbers are written even at zero; only unset optionals are left out.
        QCOMPARE(codec.Write(RespawnRequest {}), QByteArray(R"({"tribeId":0,"quarterId":0})"));
    }
};

QTEST_GUILESS_MAIN(TestJsonCodec)
#include "tst_json_codec.moc"
