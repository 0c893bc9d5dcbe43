#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class IScreenHost;

// The map's work panels: the cell card "cell" (the cell id in the slot) and the crop finder.
class MapViewsScreen {
public:
    explicit MapViewsScreen(IScreenHost *host);

    void OpenCell(qint64 cellId);
    void OpenCrops();
    QCoro::Task<void> LoadAsync(QString panel, qint64 slot);

private:
    IScreenHost *_host;
};
