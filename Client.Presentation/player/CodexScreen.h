#pragma once

#include "PlayerRecords.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class PanelRegistry;
class IHostServices;
class IScreenHost;
class ISheetScreens;
class QWidget;

// The game guide book: the server's troops, buildings and text pages laid out on the sheet
// screen "codex". The book is read once per opening of the sheet.
class CodexScreen {
public:
    struct HelpTab {
        QString key;
        QString title;
        QString icon;
    };
    static const QList<HelpTab> HelpTabs;

    explicit CodexScreen(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);

    void Open(int tab, int sub);
    void Reopen();
    QCoro::Task<void> LoadCodexAsync();
    void DrawCodex(QWidget *body, const HelpResponse &book);

    // Builders of the book's page.
    QWidget *SubTabs(const QStringList &names);
    QWidget *TribeBanner(const HelpTribeState &tribe);
    QWidget *HelpTroop(const HelpTroopState &troop);
    QWidget *HelpBuilding(const HelpBuildingState &building);
    QWidget *MedalsBanner(qint64 seconds);
    QWidget *CodexCard(
        const QString &name, const QString &title, const QString &icon, const std::optional<QPixmap> &art);
    QWidget *Tiles();
    QWidget *Tile(const QString &name, const QString &value, const QColor &colour);
    QWidget *CodexLabel(const QString &text);
    QWidget *CodexFoot(const QString &first, const QString &needs, const QString &description);

    int Tab() const { return _helpTab; }
    int Sub() const { return _helpSub; }

private:
    IHostServices *_host;
    ISheetScreens *_sheets;
    std::optional<HelpResponse> _helpBook;
    // Device realtime seconds when the book was read.
    double _helpBookAt = 0;
    qint32 _helpTab = 0;
    qint32 _helpSub = 0;
    // Lives exactly as long as this screen: what coroutines hold to see it.
    QObject _life;
};
