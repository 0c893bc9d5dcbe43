#include "world/MapViewsScreen.h"

#include "village/IScreenHost.h"

#include <QLabel>
#include <QWidget>

#include "ui/Element.h"

MapViewsScreen::MapViewsScreen(IScreenHost *host)
    : _host(host)
{
}

void MapViewsScreen::OpenCell(qint64 cellId)
{
    _host->OpenWork(QStringLiteral("cell"), cellId, QStringLiteral("الخريطة"));
}

void MapViewsScreen::OpenCrops()
{
    _host->OpenWork(QStringLiteral("cropfinder"), 0, QStringLiteral("باحث القمح"));
    if (auto *sub
        = _host->Root() ? Element::Q<QLabel>(_host->Root(), QStringLiteral("work-subtitle")) : nullptr)
        sub->setText(QStringLiteral("نادي الذهب"));
}

QCoro::Task<void> MapViewsScreen::LoadAsync(QString, qint64)
{
    co_return;
}
