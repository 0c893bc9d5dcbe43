#pragma once

// Helpers of the record tests: fixture round trips and a client over a scripted transport.

#include "ApiClient.h"
#include "JsonTextCodec.h"
#include "ScriptedTransport.h"
#include "TestAsync.h"
#include "VirtualClock.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

// One record kind of a fixture file: the sample under Name is read as that record and written back.
struct FixtureRecord {
    const char *Name;
    std::function<QByteArray(const IJsonCodec &, const QByteArray &)> RoundTrip;
};

template <class T> FixtureRecord Kind(const char *name)
{
    return { name,
        [](const IJsonCodec &json, const QByteArray &text) { return json.Write(json.Read<T>(text)); } };
}

inline QJsonObject LoadFixture(const QString &file)
{
    QFile f(QStringLiteral(KV_FIXTURES "/") + file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

inline void AddFixtureRows(const QList<FixtureRecord> &kinds)
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < kinds.size(); ++i)
        QTest::newRow(kinds[i].Name) << i;
}

// Every member of the sample must come back with its name, kind and value.
inline void CheckFetchedRoundTrip(const QString &file, const QList<FixtureRecord> &kinds)
{
    QFETCH(int, index);
    const QJsonObject fixture = LoadFixture(file);
    const FixtureRecord &kind = kinds[index];
    QVERIFY2(fixture.contains(QLatin1String(kind.Name)), "no sample in the fixture");
    const QJsonObject sample = fixture.value(QLatin1String(kind.Name)).toObject();
    const QByteArray text = QJsonDocument(sample).toJson(QJsonDocument::Compact);
    QByteArray written;
    try {
        written = kind.RoundTrip(JsonTextCodec(), text);
    } catch (const JsonFormatError &e) {
        QFAIL(qPrintable(e.Cause()));
    }
    const QJsonObject back = QJsonDocument::fromJson(written).object();
    if (back != sample)
        QFAIL(qPrintable(QStringLiteral("wrote %1\nexpected %2")
                             .arg(QString::fromUtf8(written), QString::fromUtf8(text))));
}

// The fixture holds a sample of exactly the listed kinds.
inline void CheckFixtureCovers(const QString &file, const QList<FixtureRecord> &kinds)
{
    const QJsonObject fixture = LoadFixture(file);
    QVERIFY2(!fixture.isEmpty(), "the fixture did not load");
    QStringList listed;
    for (const FixtureRecord &k : kinds)
        listed << QString::fromLatin1(k.Name);
    QStringList keys = fixture.keys();
    listed.sort();
    keys.sort();
    QCOMPARE(keys, listed);
}

// A signed-in client whose transport answers every request with one scripted reply.
struct ApiRig {
    VirtualClock time;
    ScriptedTransport http;
    JsonTextCodec json;
    InMemoryTokenStore tokens;
    ServerClock clock { [this] { return time.MonotonicSeconds(); } };
    ApiClient api { &http, &json, &tokens, &clock };

    ApiRig(int status, QString body)
    {
        TokenResponse session;
        session.AccessToken = QStringLiteral("a1");
        session.RefreshToken = QStringLiteral("r1");
        QCoro::waitFor(api.UseSessionAsync(session, {}));
        http.DefaultReply = HttpReply { status, std::move(body) };
    }

    // Drives the call to its end, failing after a hard wall-clock limit; an exception of the
    // call comes out here (QCoro::waitFor would swallow it and never return).
    template <class T> ApiResult<T> Run(QCoro::Task<ApiResult<T>> task)
    {
        std::optional<ApiResult<T>> out;
        std::exception_ptr error;
        RunToEnd(time, Into(std::move(task), &out, &error));
        if (error)
            std::rethrow_exception(error);
        return std::move(*out);
    }

private:
    template <class T>
    static QCoro::Task<void> Into(
        QCoro::Task<ApiResult<T>> task, std::optional<ApiResult<T>> *out, std::exception_ptr *error)
    {
        try {
            out->emplace(co_await std::move(task));
        } catch (...) {
            *error = std::current_exception();
        }
    }
};
