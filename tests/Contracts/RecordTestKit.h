#pragma once

// Helpers of the record tests: fixtures, an ApiClient over a scripted transport, and a
// bounded wait for its calls.

#include "ApiClient.h"
#include "JsonTextCodec.h"
#include "ScriptedTransport.h"
#include "VirtualClock.h"

#include <QFile>
#include <QtGlobal>

#include <exception>
#include <optional>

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

// The scripted transport answers at once, so a call that is not done now never will be.
template <class T> T Finish(QCoro::Task<T> task)
{
    if (!task.isReady())
        qFatal("the call did not finish");
    // ApiResult has no default value, which waitFor needs, and waitFor never returns when the
    // task throws: catch inside and rethrow here.
    std::optional<T> out;
    std::exception_ptr error;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            out.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
    }());
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

} // namespace recordkit
