#pragma once

// Fixture round trips of record families, and a client that answers with one scripted reply.

#include "RecordTestKit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <QCoro/QCoroTask>

#include <functional>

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

inline QJsonObject LoadFixture(const char *file)
{
    return QJsonDocument::fromJson(recordkit::Fixture(file)).object();
}

inline void AddFixtureRows(const QList<FixtureRecord> &kinds)
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < kinds.size(); ++i)
        QTest::newRow(kinds[i].Name) << i;
}

// Every member of the sample must come back with its name, kind and value.
inline void CheckFetchedRoundTrip(const char *file, const QList<FixtureRecord> &kinds)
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
inline void CheckFixtureCovers(const char *file, const QList<FixtureRecord> &kinds)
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

// A client whose transport answers every request with one scripted reply.
struct OneReply : ApiRig {
    OneReply(int status, QString body) { http.DefaultReply = HttpReply { status, body.toUtf8() }; }

    template <class T> ApiResult<T> Run(QCoro::Task<ApiResult<T>> task)
    {
        return recordkit::Finish(std::move(task));
    }
};
