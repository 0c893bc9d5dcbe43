#pragma once

#include "MapRecords.h"
#include "MilitaryRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class PanelRegistry;
class IHostServices;
class INavigation;
class IScreenHost;
class IVillageContext;
class IWorkSheet;
class QAbstractButton;
class QWidget;

// The map's work panels: the cell card "cell" (the cell id in the slot) and the crop finder.
class MapViewsScreen : public QObject {
public:
    explicit MapViewsScreen(IScreenHost *host);
    // Its work panels: their keys, loaders and back rules.
    static void Register(PanelRegistry &panels);
    ~MapViewsScreen() override;
    MapViewsScreen(const MapViewsScreen &) = delete;
    MapViewsScreen &operator=(const MapViewsScreen &) = delete;

    void OpenCell(qint64 cellId);
    void OpenCrops();
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

    void DrawCell(const CellCardResponse &cell);
    void DrawCrops();
    // Draws only into results, and only while the crop finder is open.
    QCoro::Task<void> SearchCropsAsync(
        QPointer<QAbstractButton> search, QPointer<QWidget> results, CropfinderRequest request);
    static QAbstractButton *OptionButton(
        const QString &name, const QString &text, bool enabled, std::function<void()> clicked);

private:
    QWidget *Find(const QString &name) const;

    IHostServices *_host;
    IWorkSheet *_work;
    IVillageContext *_village;
    INavigation *_nav;
};
