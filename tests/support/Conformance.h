#pragma once

#include "ApiClient.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// One row of the operations table: a call with fixed arguments and the request it must make.
struct OperationCase {
    const char *Name;
    std::function<QCoro::Task<void>(ApiClient &, std::stop_token)> Call;
    QString Method;
    QString Path; // after "api/v1/", with the query
    std::optional<QByteArray> Body; // none: no body; "{}": that literal; else compared as parsed JSON
    bool Refreshes = true; // a 401 starts the token refresh and one resend
};

// Wraps any ApiClient call into the table's form: Op([](ApiClient &a, auto ct) { return a.XAsync(1, ct); })
template <class F> std::function<QCoro::Task<void>(ApiClient &, std::stop_token)> Op(F f)
{
    return [f](ApiClient &api, std::stop_token ct) -> QCoro::Task<void> { co_await f(api, ct); };
}

// Runs the call against a scripted transport (first answer 401) and checks method, path, body,
// bearer token and the refresh rule with QTest macros.
void CheckOperation(const OperationCase &c);

// Registers the rows as QTest data ("index" column) and checks the fetched one; call from a
// test's _data() and body functions respectively.
void AddOperationRows(const QList<OperationCase> &table);
void CheckFetchedOperation(const QList<OperationCase> &table);
