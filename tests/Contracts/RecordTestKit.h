#pragma once

// Helpers of the record tests: fixtures, an ApiClient over a scripted transport, and a
// bounded wait for its calls.

#include "ApiClient.h"
#include "JsonTextCodec.h"
#include "ScriptedTransport.h"
#include "TestAsync.h"

#include <QFile>
#include <QtGlobal>

namespace recordkit {

inline QByteArray Fixture(const char *name)
{
    QFile file(QStringLiteral(KV_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// One ApiClient over a scripted transport.
struct Rig {
    VirtualClock time;
    ScriptedTransport http;
    JsonTextCodec json;
    InMemoryTokenStore tokens;
    ServerClock clock { [this] { return time.MonotonicSeconds(); } };
    ApiClient api { &http, &json, &tokens, &clock };
};

// The scripted transport answers at once, so a call that is not done soon never will be.
template <class T> T Finish(QCoro::Task<T> task)
{
    return RunReal(std::move(task), 2000);
}

} // namespace recordkit
