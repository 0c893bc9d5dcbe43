/*
 * Checks which server addresses may be used, which hosts count as local, and how version texts are
 * read and compared. Each test has a _data method with its rows and a method that runs one row.
 * QTEST compares a result with the column it names, so those column names must match between the
 * two.
 */
#include "ServerAddress.h"

#include <QTest>

class TestServerAddress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isAllowed_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https any host") << "https://game.example.com/" << true;
        QTest::newRow("HTTPS in capitals") << "HTTPS://game.example.com" << true;
        // Plain http passes for local hosts only, and neither the port nor the case of the host
        // changes that.
        QTest::newRow("http localhost with port") << "http://localhost:8080/" << true;
        QTest::newRow("http LOCALHOST") << "http://LOCALHOST/" << true;
        QTest::newRow("http 192.168.1.20") << "http://192.168.1.20/api" << true;
        // The local 172 block runs from 172.16 to 172.31, so the rows test both ends and the
        // neighbours 15 and 32 just outside.
        QTest::newRow("http 172.15.0.1") << "http://172.15.0.1/" << false;
        QTest::newRow("http 172.16.0.1") << "http://172.16.0.1/" << true;
        QTest::newRow("http 172.31.255.1") << "http://172.31.255.1/" << true;
        QTest::newRow("http 172.32.0.1") << "http://172.32.0.1/" << false;
        // Starts like a local address but is a name that could lead anywhere, so matching on a
        // text prefix would wrongly let it through.
        QTest::newRow("http 10.1 with letters") << "http://10.1.evil.example/" << false;
        QTest::newRow("http 192.168 with a name") << "http://192.168.evil.example/" << false;
        QTest::newRow("http 127.0.0.1") << "http://127.0.0.1:5000/" << true;
        QTest::newRow("http 8.8.8.8") << "http://8.8.8.8/" << false;
        QTest::newRow("http public name") << "http://game.example.com/" << false;
        QTest::newRow("ftp localhost") << "ftp://localhost/" << false;
        QTest::newRow("no scheme") << "game.example.com/api" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("garbage") << "::::" << false;
    }
    void isAllowed()
    {
        QFETCH(QString, url);
        QTEST(ServerAddress::IsAllowed(url), "allowed");
    }

    void isLocal_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("local");
        QTest::newRow("leading zeros") << "010.001.0.0" << true;
        QTest::newRow("256 in last part") << "10.0.0.256" << false;
        QTest::newRow("three parts") << "10.0.0" << false;
        QTest::newRow("five parts") << "10.0.0.1.2" << false;
        // A plain number reader may accept a sign or spaces, so these rows demand digits alone in
        // each part.
        QTest::newRow("sign") << "+10.0.0.1" << false;
        QTest::newRow("space") << "10 .0.0.1" << false;
        QTest::newRow("empty part") << "10..0.1" << false;
        QTest::newRow("192.169") << "192.169.0.1" << false;
    }
    void isLocal()
    {
        QFETCH(QString, host);
        QTEST(ServerAddress::IsLocal(host), "local");
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        // Parts that are not given count as 0, so 1.2 reads as 1, 2, 0.
        QTest::newRow("1.2") << "1.2" << true << 1 << 2 << 0;
        QTest::newRow("spaces") << "  2.0.1 " << true << 2 << 0 << 1;
        QTest::newRow("four parts") << "1.2.3.4" << true << 1 << 2 << 3;
        QTest::newRow("one part") << "7" << true << 7 << 0 << 0;
        QTest::newRow("1.2.x") << "1.2.x" << false << 0 << 0 << 0;
        QTest::newRow("1..2") << "1..2" << false << 0 << 0 << 0;
        QTest::newRow("v1") << "v1" << false << 0 << 0 << 0;
        QTest::newRow("+1.0") << "+1.0" << false << 0 << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0 << 0;
        // One more than the largest 32-bit signed value, 2147483647; the whole text is refused,
        // not clamped.
        QTest::newRow("32-bit overflow") << "2147483648" << false << 0 << 0 << 0;
        // Reading stops after three parts, so the x does no harm here, while in 1.2.x it spoils
        // the result.
        QTest::newRow("4th part not read") << "1.2.3.x" << true << 1 << 2 << 3;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const auto v = ServerAddress::Parse(text);
        QCOMPARE(v.has_value(), ok);
        // A refused text has no value to look into, so the a, b and c of those rows are only
        // fillers.
        if (ok) {
            QTEST((*v)[0], "a");
            QTEST((*v)[1], "b");
            QTEST((*v)[2], "c");
        }
    }

    void isOlderThan_data()
    {
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("least");
        QTest::addColumn<bool>("older");
        // The second part decides, 2 against 3, so the 9 after it no longer counts.
        QTest::newRow("1.2.9 < 1.3") << "1.2.9"
                                     << "1.3" << true;
        QTest::newRow("1.3 = 1.3.0") << "1.3"
                                     << "1.3.0" << false;
        QTest::newRow("2.0 > 1.9.9") << "2.0"
                                     << "1.9.9" << false;
        // If either text cannot be read, the answer is false, so neither a build named dev nor an
        // empty minimum is reported as too old.
        QTest::newRow("dev") << "dev"
                             << "1.0" << false;
        QTest::newRow("least unreadable") << "1.0"
                                          << "" << false;
        QTest::newRow("third decides") << "1.0.1"
                                       << "1.0.2" << true;
        // Compared as text, 1.10 would come before 1.9; as numbers, 10 is greater than 9.
        QTest::newRow("numeric, not text") << "1.10"
                                           << "1.9" << false;
    }
    void isOlderThan()
    {
        QFETCH(QString, mine);
        QFETCH(QString, least);
        QTEST(ServerAddress::IsOlderThan(mine, least), "older");
    }
};

QTEST_GUILESS_MAIN(TestServerAddress)
#include "tst_server_address.moc"
