#pragma once

#include <QPixmap>
#include <QString>

#include <optional>

class IScreenHost;

// The hero sheet screen "hero".
class HeroScreen {
public:
    explicit HeroScreen(IScreenHost *host);

    // Opens the sheet on the tab (unless it is open already) and reloads it.
    void Open(const QString &tab);
    QString Tab() const { return _tab; }
    // The hero picture of a look code, or the tribe's picture when it is missing.
    static std::optional<QPixmap> LookArt(const QString &look, qint32 tribeId);

private:
    IScreenHost *_host;
    QString _tab = QStringLiteral("attributes");
};
