#pragma once

#include "ApiResult.h"
#include "Panels.h"

#include <QColor>
#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

class QSlider;
class QWidget;

// The fixed vocabulary of the in-game shell (failures are worded by FailureText). VillageScreen
// derives from it; the feature screens, which sit below the village screen, read it as
// VillageTables.
struct VillageTables {
    // Resource names by resource id minus 1.
    static const QStringList ResourceNames;
    // Building panel key -> caption of the field sheet's panel button and the work subtitle.
    static const QMap<QString, QString> PanelButtons;
    static const QMap<QString, QString> MarketTitles;
    static const QMap<QString, QString> WarTitles;
    // Drawer tabs in display order and their titles.
    static const QStringList Tabs;
    static const QMap<QString, QString> Titles;

    struct MovementRow {
        QString direction, kind, title, icon;
    };
    static const QList<MovementRow> MovementOrder;
    // Field or building item id -> icon name under "Kavrolin/Icons/".
    static const QHash<qint32, QString> KindIcons;
    static const std::array<float, 4> RingAngles;
    static const std::array<float, 4> PortraitRingAngles;
    static const QColor BubbleBuild;
    static const QColor BubbleAttack;
    // (title, body) of the credits sheet.
    static const QList<QPair<QString, QString>> Credits;

    static constexpr qint32 RallySlot = 39;
    static constexpr double RereadSeconds = 60;
    // The least time between two reloads that countdowns reaching zero start: the village's own
    // clocks, its work panels' rows, the store's countdowns and the task guide's.
    static constexpr double CountdownReloadGap = 5;
    static constexpr float DragStart = 14;
    static constexpr float NamesUpTo = 2.6f;
    static constexpr float FrameMs = 16;
    static constexpr float LevelMarkMinWidth = 46;
    static constexpr float RingTitleReach = 52;
    static constexpr QLatin1StringView ArmyTabs { "army-tabs" };
    static constexpr QLatin1StringView RingName { "hero-ring" };
    static constexpr QLatin1StringView VillageListName { "village-list" };

    // Panel keys (the building keys are those of Panels).
    static constexpr QLatin1StringView AlliancePanel { "alliance" };
    static constexpr QLatin1StringView AllianceEventsPanel { "alliance-events" };
    static constexpr QLatin1StringView AllianceReportsPanel { "alliance-reports" };
    static constexpr QLatin1StringView AllianceOptionsPanel { "alliance-options" };
    static constexpr QLatin1StringView AllianceRolePanel { "alliance-role" };
    static constexpr QLatin1StringView AllianceBonusesPanel { "alliance-bonuses" };
    static constexpr QLatin1StringView AllianceChartsPanel { "alliance-charts" };
    static constexpr QLatin1StringView BroadcastsPanel { "broadcasts" };
    static constexpr QLatin1StringView ChatPanel { "chat" };
    static constexpr QLatin1StringView NotifyPanel { "notify" };
    static constexpr QLatin1StringView GuidePanel { "guide" };
    static constexpr QLatin1StringView HelpPanel { "help" };
    static constexpr QLatin1StringView CellPanel { "cell" };
    static constexpr QLatin1StringView CropPanel { "cropfinder" };
    static constexpr QLatin1StringView OffersPanel { "market-offers" };
    static constexpr QLatin1StringView OwnPanel { "market-own" };
    static constexpr QLatin1StringView NpcPanel { "market-npc" };
    static constexpr QLatin1StringView RoutesPanel { "market-routes" };
    static constexpr QLatin1StringView ArtefactPanel { "treasury-artefact" };
    static constexpr QLatin1StringView ProfilePanel { "profile" };
    static constexpr QLatin1StringView ProfileEditPanel { "profile-edit" };
    static constexpr QLatin1StringView ProfileSettingsPanel { "profile-settings" };
    static constexpr QLatin1StringView MessagesPanel { "messages" };
    static constexpr QLatin1StringView MessagePanel { "message" };
    static constexpr QLatin1StringView WritePanel { "message-write" };
    static constexpr QLatin1StringView ReportsPanel { "reports" };
    static constexpr QLatin1StringView ReportPanel { "report" };
    static constexpr QLatin1StringView StatisticsPanel { "statistics" };
    static constexpr QLatin1StringView SendPanel { "send" };
    static constexpr QLatin1StringView FarmsPanel { "farms" };
    static constexpr QLatin1StringView SimulatorPanel { "simulator" };
    static constexpr QLatin1StringView BackPanel { "back" };
    static constexpr QLatin1StringView NewsPanel { "news" };
    static constexpr QLatin1StringView OverPanel { "over" };
    static constexpr QLatin1StringView OverviewPanel { "overview" };
    static constexpr QLatin1StringView PlusPanel { "plus" };
    static constexpr QLatin1StringView BannedPanel { "banned" };

    // Building slots are 32-bit on the wire; a work slot is a 64-bit value (clamped).
    static qint32 Slot32(qint64 slot);

    // The picture "Classic/" + name, or none.
    static std::optional<QPixmap> ClassicIcon(const QString &name);
    // A count row (class "train-row"): the count label, the slider named name from 0 to max (at
    // most 2147483647) starting at start, and the link all that sets the maximum.
    static QWidget *SliderRow(
        const QString &name, qint64 max, qint64 start, const QString &all, QSlider *&slider);
    // A titled count slider from 0 to max with a link that sets the maximum; added to parent.
    static QSlider *CountRow(
        QWidget *parent, const QString &name, const QString &title, qint64 max, qint64 start);
};
