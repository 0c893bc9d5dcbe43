/*
 * Checks an API call by the requests it puts on the wire, not by its result. CheckOperation signs
 * in a rig, answers the first request with 401, lets the call finish and then compares the
 * recorded requests with the table row. The two QTest helpers pass only a row index between them,
 * so both must be given the same table.
 */
#include "Conformance.h"

#include "ApiRig.h"

#include <QJsonDocument>
#include <QTest>

void CheckOperation(const OperationCase &c)
{
    ApiRig rig;
    rig.SignIn();
    ScriptedTransport &http = rig.http;

    // The call itself meets this 401. The handler then gives the refresh a new token pair, a2 and
    // r2, and everything else an empty 204.
    http.Queue(401, QByteArrayLiteral(R"({"code":"unauthorized"})"));
    http.SetHandler([](const RecordedRequest &r) {
        if (r.Path == QLatin1String("api/v1/auth/refresh"))
            return HttpReply { 200, QByteArrayLiteral(R"({"accessToken":"a2","refreshToken":"r2"})") };
        return HttpReply { 204, QByteArray() };
    });
    try {
        rig.Finish(c.Call(rig.api, {}));
    } catch (const JsonFormatError &) {
        // Only the request matters here.
    }

    QVERIFY2(!http.Requests.isEmpty(), "no request was sent");
    const RecordedRequest &sent = http.Requests.first();
    QCOMPARE(sent.Method, c.Method);
    QCOMPARE(sent.Path, QStringLiteral("api/v1/") + c.Path);
    QCOMPARE(sent.Header("Authorization"), QByteArray("Bearer a1"));
    if (!c.Body) {
        QVERIFY2(!sent.Body, sent.Body ? sent.Body->constData() : "");
    } else if (*c.Body == "{}") {
        QVERIFY(sent.Body);
        // Compared byte for byte, so even "{ }" would fail here.
        QCOMPARE(*sent.Body, QByteArray("{}"));
    } else {
        QVERIFY(sent.Body);
        QJsonParseError error {};
        // Parsing both sides makes key order and spacing irrelevant: {"a":1,"b":2} equals
        // {"b":2,"a":1}.
        const QJsonDocument expected = QJsonDocument::fromJson(*c.Body, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, "the expected body is not JSON");
        if (sent.Json() != expected)
            QFAIL(qPrintable(QStringLiteral("body %1, expected %2")
                                 .arg(QString::fromUtf8(*sent.Body), QString::fromUtf8(*c.Body))));
    }

    if (c.Refreshes) {
        // The refused call, the refresh, and the resend, which must carry the new token a2 in
        // place of a1.
        QCOMPARE(http.Requests.size(), 3);
        QCOMPARE(http.Requests[1].Path, QStringLiteral("api/v1/auth/refresh"));
        QCOMPARE(http.Requests[2].Path, sent.Path);
        QCOMPARE(http.Requests[2].Header("Authorization"), QByteArray("Bearer a2"));
    } else {
        QCOMPARE(http.Requests.size(), 1);
    }
}

void AddOperationRows(const QList<OperationCase> &table)
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < table.size(); ++i)
        QTest::newRow(table[i].Name) << i;
}

void CheckFetchedOperation(const QList<OperationCase> &table)
{
    QFETCH(int, index);
    CheckOperation(table[index]);
}
