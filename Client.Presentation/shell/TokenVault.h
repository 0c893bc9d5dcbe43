#pragma once

#include <QString>

#include <optional>

// Seals and opens the refresh token through the platform's vault.
class TokenVault {
public:
    // The sealed text, or none when the vault gives none; a failure of the bridge passes on.
    static std::optional<QString> Seal(const QString &plain);
    // The plain token, or none when the vault gives none or cannot read the text; any other
    // failure of the bridge passes on.
    static std::optional<QString> Open(const QString &sealedText);
};
