#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

enum class ApiFailure : std::int32_t {
    None = 0,
    Offline = 1, // no answer
    SignedOut = 2, // 401, or the token refresh did not succeed
    Refused = 3, // any other status below 500 that is not 2xx
    Server = 4, // 500 and above
};

// What every server call ends with, whatever its reply: the failure and the server's words.
class ApiOutcome {
public:
    // A success without a reply body.
    static ApiOutcome Done()
    {
        ApiOutcome r;
        r._failure = ApiFailure::None;
        r._status = 200;
        return r;
    }
    static ApiOutcome Failed(
        ApiFailure failure, QString code, int status, QString message, int retryAfterSeconds)
    {
        ApiOutcome r;
        r.SetFailure(failure, std::move(code), status, std::move(message), retryAfterSeconds);
        return r;
    }

    // Any outcome in the untyped form of the order routines: the reply dropped, no retry delay.
    static ApiOutcome Plain(const ApiOutcome &result)
    {
        if (result.Ok())
            return Done();
        return Failed(result.Failure(), result.Code(), result.Status(), result.Message(), 0);
    }

    // Only for containers and waits that need a default: reads as a call without an answer.
    ApiOutcome() = default;

    ApiFailure Failure() const { return _failure; }
    const QString &Code() const { return _code; }
    int Status() const { return _status; }
    const QString &Message() const { return _message; }
    int RetryAfterSeconds() const { return _retryAfterSeconds; }
    bool Ok() const { return _failure == ApiFailure::None; }

protected:
    void SetFailure(ApiFailure failure, QString code, int status, QString message, int retryAfterSeconds)
    {
        _failure = failure;
        _code = std::move(code);
        _status = status;
        _message = std::move(message);
        _retryAfterSeconds = retryAfterSeconds;
    }
    void SetSuccess()
    {
        _failure = ApiFailure::None;
        _status = 200;
    }

private:
    ApiFailure _failure = ApiFailure::Offline;
    QString _code;
    int _status = 0;
    QString _message;
    int _retryAfterSeconds = 0;
};

// The outcome of one server call with its reply; made only by Success and Fail.
template <class T> class ApiResult : public ApiOutcome {
public:
    static ApiResult Success(std::optional<T> value)
    {
        ApiResult r;
        r._value = std::move(value);
        r.SetSuccess();
        return r;
    }
    static ApiResult Fail(
        ApiFailure failure, QString code, int status, QString message, int retryAfterSeconds)
    {
        ApiResult r;
        r.SetFailure(failure, std::move(code), status, std::move(message), retryAfterSeconds);
        return r;
    }
    // The same failure over another reply type.
    static ApiResult FailLike(const ApiOutcome &other)
    {
        return Fail(
            other.Failure(), other.Code(), other.Status(), other.Message(), other.RetryAfterSeconds());
    }

    // Only for containers and waits that need a default: reads as a call without an answer.
    ApiResult() = default;

    const std::optional<T> &Value() const { return _value; }

private:
    std::optional<T> _value;
};
