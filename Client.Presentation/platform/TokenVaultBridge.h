#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// The sealing side is missing or broken (no Java class outside Android, a failed call).
class VaultUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The sealing side could not read a sealed text.
class VaultFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's sealing of secrets. Messages of its exceptions never carry the texts.
class ITokenVaultBridge {
public:
    virtual ~ITokenVaultBridge() = default;
    // The sealed text, or none when the platform gives none.
    virtual std::optional<QString> Seal(const QString &plain) = 0;
    // The plain text, or none; throws VaultFormatError for a malformed sealed text.
    virtual std::optional<QString> Open(const QString &sealedText) = 0;
};

// Calls the static methods of the application package's Java class on Android (a malformed
// sealed text is signalled by IllegalArgumentException from "open"); elsewhere every
// call throws VaultUnavailable (nothing can be sealed, so nothing is stored).
class JavaTokenVaultBridge final : public ITokenVaultBridge {
public:
    static constexpr const char *JavaClass = "com/quillstep/kavrolin/TokenVault";
    std::optional<QString> Seal(const QString &plain) override;
    std::optional<QString> Open(const QString &sealedText) override;
};
