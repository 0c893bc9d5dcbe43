/*
 * Saves, loads and clears one token, held both in memory and, sealed, in the preferences. A flag
 * decides which copy a load trusts: the memory copy wins until its sealed form has been saved. The
 * task methods do their work synchronously and ignore the stop token.
 */
#include "shell/PrefsTokenStore.h"

#include "platform/Platform.h"
#include "shell/TokenVault.h"

#include <exception>

namespace {
QString K(const char *key)
{
    return QString::fromLatin1(key);
}
} // namespace

void PrefsTokenStore::Keep(const QString &token)
{
    // Set before anything that can throw, so after a failed seal or save Load still returns this
    // token.
    _thisRunOnly = token;
    _runCopyIsNewer = true;
    try {
        auto &prefs = Platform::Preferences();
        const std::optional<QString> sealed = TokenVault::Seal(token);
        if (sealed)
            prefs.SetString(K(SealedKey), *sealed);
        else
            prefs.Remove(K(SealedKey));
        prefs.Save();
        // Only a stored sealed form of this very token may be read back in its place.
        _runCopyIsNewer = !sealed.has_value();
    } catch (const std::exception &) {
        // Swallowed without a word: the message may come from the vault.
    }
}

std::optional<QString> PrefsTokenStore::Load()
{
    try {
        auto &prefs = Platform::Preferences();
        const QString older = prefs.GetString(K(Key));
        // An unsealed value from the older key is moved over once: removed, then kept again in
        // sealed form.
        if (!older.isEmpty()) {
            prefs.Remove(K(Key));
            Keep(older);
            return older;
        }
        if (_runCopyIsNewer && _thisRunOnly)
            return _thisRunOnly;
        const QString sealed = prefs.GetString(K(SealedKey));
        if (!sealed.isEmpty()) {
            std::optional<QString> opened = TokenVault::Open(sealed);
            if (!opened) {
                // A value that will not open is dropped, so later loads do not try it again.
                prefs.Remove(K(SealedKey));
                prefs.Save();
            }
            return opened;
        }
    } catch (const std::exception &) {
    }
    return _thisRunOnly;
}

void PrefsTokenStore::Clear()
{
    // Memory is cleared first, so it is empty even if the preferences throw.
    _thisRunOnly.reset();
    _runCopyIsNewer = false;
    try {
        auto &prefs = Platform::Preferences();
        prefs.Remove(K(Key));
        prefs.Remove(K(SealedKey));
        prefs.Save();
    } catch (const std::exception &) {
    }
}

QCoro::Task<std::optional<QString>> PrefsTokenStore::LoadAsync(std::stop_token)
{
    co_return Load();
}

QCoro::Task<void> PrefsTokenStore::SaveAsync(QString refreshToken, std::stop_token)
{
    Keep(refreshToken);
    co_return;
}

QCoro::Task<void> PrefsTokenStore::ClearAsync(std::stop_token)
{
    Clear();
    co_return;
}
