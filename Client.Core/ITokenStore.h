#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stop_token>

// Keeps the refresh token between runs.
class ITokenStore {
public:
    virtual ~ITokenStore() = default;
    // The kept refresh token; none or "" when there is none.
    virtual QCoro::Task<std::optional<QString>> LoadAsync(std::stop_token ct) = 0;
    virtual QCoro::Task<void> SaveAsync(QString refreshToken, std::stop_token ct) = 0;
    virtual QCoro::Task<void> ClearAsync(std::stop_token ct) = 0;
};

class InMemoryTokenStore final : public ITokenStore {
public:
    QCoro::Task<std::optional<QString>> LoadAsync(std::stop_token) override
    {
        co_return std::optional<QString>(_token);
    } // a copy: QCoro moves from lvalues
    QCoro::Task<void> SaveAsync(QString refreshToken, std::stop_token) override
    {
        _token = std::move(refreshToken);
        co_return;
    }
    QCoro::Task<void> ClearAsync(std::stop_token) override
    {
        _token.reset();
        co_return;
    }

private:
    std::optional<QString> _token;
};
