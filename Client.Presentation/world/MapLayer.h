#pragma once

#include "MapRecords.h"
#include "scene/math/SceneMath.h"
#include "world/MapGestures.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FeatureScreens;
class IHostServices;
class INavigation;
class IVillageContext;
class IWorkSheet;
class MapStage;
class QAbstractButton;
class QLabel;
class QWidget;
class ScreenHostBase;

// The world map over the village view: its touch surface, cell names and bar, the window it
// reads and draws, its gestures, the tap menu of a cell and the cell actions. Its widgets live
// only while it is shown.
class MapLayer final : public QObject, private MapGestureHost {
public:
    // What only the screen that shows the map knows: its village stages.
    struct Stages {
        // The village stages step aside for the map: inactive, their badges hidden.
        std::function<void()> aside;
        // Closes the village stages' tap menu.
        std::function<void()> closeMenu;
        // The view's placement pass; it places the map while the map is shown.
        std::function<void()> place;
    };

    MapLayer(ScreenHostBase &host, FeatureScreens &screens, MapStage *map, Stages stages);
    ~MapLayer() override;

    // Makes the gesture machine and routes the view's empty middle to the map; once for each
    // village view. The widgets are made when the layer is shown.
    void MakeMap();
    void ShowMapLayer(bool on);
    void PlaceMap(int width, int height);
    // The view's placement pass, which places the map while it is shown.
    void Place() override;
    QAbstractButton *MapButton(const QString &name, const QString &text, std::function<void()> clicked);
    // Runs LoadMapAsync through the run delegate.
    void FetchMap(
        std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell = std::nullopt);
    // Asks for the window around the centre or cell (none: the server's choice) and draws the newest reply.
    QCoro::Task<void> LoadMapAsync(
        std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell = std::nullopt);
    void DrawMap(const MapWindowResponse &window);
    static void MapShieldMark(QWidget *label, bool shielded);

    // Opens the tap menu of a map cell at a position on the root.
    void MapTapMenu(qint64 cellId, QPointF at);
    static QAbstractButton *TapButton(const QString &name, const QString &text, bool primary);
    // Closes the open tap menu, of the map or of a village stage.
    void CloseTapMenu();
    QWidget *TapMenuShown() const { return _tapMenu; }
    // A cell card's action: the send form, the market or the farm list.
    void Act(const CellCardResponse &cell, const QString &kind);
    // Back from a sent order: to the map cell it came from while the map is shown, else the rally point.
    void ReturnAfterSend();

    // The map camera's ray through a root position (after placing the stage).
    Ray MapRay(QPointF position);
    void MapDown(int pointer, QPointF position);
    void MapMove(int pointer, QPointF position);
    void MapUp(int pointer, QPointF position);
    void MapCancel(int pointer);
    void MapWheel(double deltaY);
    double Spread() const;
    void EndDrag(bool released, QPointF position);
    void ZoomBy(double factor);
    MapGestures &Gestures() { return *_gestures; }

    bool InMap() const { return _inMap; }
    std::optional<qint64> MapX() const { return _mapX; }
    std::optional<qint64> MapY() const { return _mapY; }

private:
    // The gesture machine's view of the layer.
    bool HasWindow() const override;
    bool Ground(Vec2 position, Vec3 &point) override;
    double Zoom() const override;
    void SetZoom(double level) override;
    void SetSlide(const Vec3 &slide) override;
    void Fetch(long long dx, long long dy) override;
    void Tap(Vec2 position) override;
    void CloseMenu() override { CloseTapMenu(); }

    // The touch surface, its names and the bar, while the layer is shown.
    void MakeWidgets();
    void DropWidgets();
    // The cell names and the centre of a window.
    void DrawNames(const MapWindowResponse &window);

    IHostServices *_host;
    IWorkSheet *_work;
    IVillageContext *_village;
    INavigation *_nav;
    // The view's elements by name.
    ScreenHostBase &_view;
    FeatureScreens &_screens;
    MapStage *_map;
    Stages _stages;

    bool _inMap = false;
    QPointer<QWidget> _tapMenu;
    std::optional<qint64> _mapX;
    std::optional<qint64> _mapY;
    std::optional<MapWindowResponse> _mapWindow;
    qint32 _mapAsked = 0;
    std::vector<QPointer<QLabel>> _mapLabels;
    QPointer<QWidget> _mapTouch;
    QPointer<QWidget> _mapBar;
    // What the bar's coordinate fields held when the bar went.
    QString _typedX, _typedY;
    std::unique_ptr<MapGestures> _gestures;
    // The layout, camera and board the names were last placed for (empty: place them again).
    std::vector<double> _placedFor;
};
