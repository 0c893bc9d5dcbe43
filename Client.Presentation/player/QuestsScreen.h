#pragma once

#include "PlayerRecords.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class PanelRegistry;
class IHostServices;
class IScreenHost;
class ISheetScreens;
class IVillageContext;
class QLabel;
class QWidget;

// The task guide, the sheet screen "quests": one reply of the server drawn at a time.
class QuestsScreen : public QObject {
    Q_OBJECT
public:
    explicit QuestsScreen(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);

    // Opens (or refills) the sheet and asks for the guide, with the answer when one is given.
    void Open(std::optional<QString> answer);
    QCoro::Task<void> LoadQuestAsync(std::optional<QString> answer);

    void DrawQuest(QWidget *body, const GuideResponse &g);
    void DrawQuestList(QWidget *body, const GuideResponse &g);
    // A gold button that sends the answer it is given at the moment of the tap.
    QWidget *QuestButton(
        const QString &name, const QString &text, std::function<std::optional<QString>()> answer);
    static QWidget *QuestEmpty(const QString &title, const QString &text);
    void QuestCountdown(QLabel *label, qint64 seconds);

private:
    IHostServices *_host;
    ISheetScreens *_sheets;
    IVillageContext *_village;
    // Monotonic seconds of the last reopening a countdown made; none yet.
    std::optional<double> _lastReopen;
};
