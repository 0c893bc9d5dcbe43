/*
 * Checks that the codec writes compact JSON and reads back ids, nulls and lists.
 */
#include "JsonTextCodec.h"
#include "SessionRecords.h"

#include <QTest>

class TestCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void smoke()
    {
        JsonTextCodec codec;
        LoginRequest r;
        r.Name = QStringLiteral("a");
        r.Password = QStringLiteral("b");
        QCOMPARE(codec.Write(r), QByteArray(R"({"name":"a","password":"b"})"));
        // The id is 2^53 + 1, which a double cannot hold, so rounding would show.
        auto me = codec.Read<MeResponse>(R"({"id":9007199254740993,"allianceId":null,"villages":[{"id":2}]})");
        QCOMPARE(me.Id, 9007199254740993LL);
        QVERIFY(!me.AllianceId);
        QCOMPARE(me.Villages.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
