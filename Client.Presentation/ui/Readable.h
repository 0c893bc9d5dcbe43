#pragma once

#include "ApiResult.h"
#include "IJsonCodec.h"

#include <QCoro/QCoroTask>

// A success whose body could not be read is a failure of the server: a view that awaits a reply
// through Readable ends the step on its failure path, worded as a server error
// (FailureText::Describe(ApiFailure::Server, "")), instead of letting the exception escape.
template <class T> QCoro::Task<ApiResult<T>> Readable(QCoro::Task<ApiResult<T>> call)
{
    std::optional<ApiResult<T>> result;
    try {
        result.emplace(co_await std::move(call));
    } catch (const JsonFormatError &e) {
        // what() only: the reader's cause can quote the body, which may hold tokens.
        result.emplace(
            ApiResult<T>::Fail(ApiFailure::Server, QString(), 200, QString::fromUtf8(e.what()), 0));
    }
    co_return std::move(*result);
}

// A server failure made of a success the client could not use (unreadable, or without what it
// must hold): the server did answer 200, so what the player typed is kept.
template <class T> bool Unusable(const ApiResult<T> &result)
{
    return result.Failure() == ApiFailure::Server && result.Status() == 200;
}

// A sign-in's answer that holds no access token reads as an unusable success.
template <class T> ApiResult<T> RequireToken(ApiResult<T> result, bool holdsToken)
{
    if (result.Ok() && !holdsToken)
        return ApiResult<T>::Fail(ApiFailure::Server, QString(), 200, QStringLiteral("no access token"), 0);
    return result;
}
