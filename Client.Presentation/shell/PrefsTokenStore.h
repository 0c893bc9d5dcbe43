#pragma once

#include "ITokenStore.h"

#include <QString>

#include <optional>

// Keeps the refresh token sealed in the stored preferences, and a copy for the run.
// Never fails towards its caller; nothing of a token is ever logged.
class PrefsTokenStore final : public ITokenStore {
public:
    static constexpr const char *Key = "kv.session"; // older, unsealed form
    static constexpr const char *SealedKey = "kv.session.sealed"; // the sealed token

    QCoro::Task<std::optional<QString>> LoadAsync(std::stop_token ct) override;
    QCoro::Task<void> SaveAsync(QString refreshToken, std::stop_token ct) override;
    QCoro::Task<void> ClearAsync(std::stop_token ct) override;

private:
    void Keep(const QString &token);
    std::optional<QString> Load();
    void Clear();

    std::optional<QString> _thisRunOnly;
    // The last token kept in this run did not reach the stored sealed value, so an older one
    // there must not win over the copy of the run.
    bool _runCopyIsNewer = false;
};
