/*
 * Passes text to the platform's vault and turns one failure, a format error on opening, into none.
 */
#include "shell/TokenVault.h"

#include "platform/Platform.h"

std::optional<QString> TokenVault::Seal(const QString &plain)
{
    return Platform::Vault().Seal(plain);
}

std::optional<QString> TokenVault::Open(const QString &sealedText)
{
    try {
        return Platform::Vault().Open(sealedText);
    } catch (const VaultFormatError &) {
        return std::nullopt;
    }
}
