/*
 * Decides which base URLs may be used and which of two versions is older. IsAllowed takes https
 * for any host, but http only for hosts that IsLocal accepts. IsOlderThan compares what Parse
 * makes of both versions, and Digits reads the numbers for both checks.
 */
#include "ServerAddress.h"

#include <QStringList>
#include <QUrl>

namespace {

// Digits only, no sign or spaces; leading zeros allowed.
std::optional<quint64> Digits(const QString &text, quint64 max)
{
    if (text.isEmpty())
        return std::nullopt;
    quint64 n = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + quint64(c.unicode() - u'0');
        // Checked after each digit, so n cannot wrap around on long input: "256" with a max of 255
        // stops at the 6.
        if (n > max)
            return std::nullopt;
    }
    return n;
}

} // namespace

bool ServerAddress::IsAllowed(const QString &baseUrl)
{
    const QUrl url(baseUrl, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme == QLatin1String("http"))
        return IsLocal(url.host());
    return false;
}

bool ServerAddress::IsLocal(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4)
        return false;
    // Every part must be a number 0-255, or a name such as 192.168.evil.example would pass.
    std::array<quint64, 4> n {};
    for (int i = 0; i < 4; ++i) {
        const auto value = Digits(parts[i], 255);
        if (!value)
            return false;
        n[i] = *value;
    }
    return n[0] == 10 || n[0] == 127 || (n[0] == 172 && n[1] >= 16 && n[1] <= 31)
        || (n[0] == 192 && n[1] == 168);
}

std::optional<std::array<qint32, 3>> ServerAddress::Parse(const QString &version)
{
    const QStringList parts = version.trimmed().split(u'.');
    std::array<qint32, 3> result { 0, 0, 0 };
    // Missing parts stay 0 and parts after the third are not read: "1.2" gives 1, 2, 0.
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        const auto value = Digits(parts[i], 2147483647u);
        if (!value)
            return std::nullopt;
        result[i] = qint32(*value);
    }
    return result;
}

bool ServerAddress::IsOlderThan(const QString &mine, const QString &least)
{
    const auto a = Parse(mine);
    const auto b = Parse(least);
    // A version that cannot be read, on either side, counts as not older.
    if (!a || !b)
        return false;
    // The first differing part decides, as a number: 1.9.0 is older than 1.10.0.
    for (int i = 0; i < 3; ++i)
        if ((*a)[i] != (*b)[i])
            return (*a)[i] < (*b)[i];
    return false;
}
