#pragma once

#include <QString>

#include <array>
#include <optional>

// The start-up checks of the base address and of the client's version.
class ServerAddress {
public:
    static bool IsAllowed(const QString &baseUrl);
    static bool IsLocal(const QString &host);
    static bool IsOlderThan(const QString &mine, const QString &least);
    static std::optional<std::array<qint32, 3>> Parse(const QString &version);
};
