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

// The outcome of one server call; made only by Success and Fail.
template <class T> class ApiResult {
public:
    static ApiResult Success(std::optional<T> value)
    {
        ApiResult r;
        r._value = std::move(value);
        r._failure = ApiFailure::None;
        r._status = 200;
        return r;
    }
    static ApiResult Fail(
        ApiFailure failure, QString code, int status, QString message, int retryAfterSeconds)
    {
        ApiResult r;
        r._failure = failure;
        r._code = std::move(code);
        r._status = status;
        r._message = std::move(message);
        r._retryAfterSeconds = retryAfterSeconds;
        return r;
    }
    // The same failure over another reply type.
    template <class U> static ApiResult FailLike(const ApiResult<U> &other)
    {
        return Fail(
            other.Failure(), other.Code(), other.Status(), other.Message(), other.RetryAfterSeconds());
    }

    // Only for containers and waits that need a default: reads as a call without an answer.
    ApiResult() = default;

    const std::optional<T> &Value() const { return _value; }
    ApiFailure Failure() const { return _failure; }
    const QString &Code() const { return _code; }
    int Status() const { return _status; }
    const QString &Message() const { return _message; }
    int RetryAfterSeconds() const { return _retryAfterSeconds; }
    bool Ok() const { return _failure == ApiFailure::None; }

private:
    std::optional<T> _value;
    ApiFailure _failure = ApiFailure::Offline;
    QString _code;
    int _status = 0;
    QString _message;
    int _retryAfterSeconds = 0;
};
