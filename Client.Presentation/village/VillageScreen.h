#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <stop_token>

class ApiClient;
class CentreStage;
class LiveChannel;
class MapStage;
class VillageStage;

// The in-game screen. For now it opens the village view and takes the live words.
class VillageScreen : public QObject {
    Q_OBJECT

public:
    using Work = std::function<QCoro::Task<void>()>;

    VillageScreen(ApiClient *api, QWidget *root, VillageStage *stage, CentreStage *centre, MapStage *map,
        std::function<void(const QString &)> show, std::function<void(Work)> run,
        std::function<void()> signOut, std::stop_token ct, LiveChannel *live, std::function<void()> reenter);

    // Opens the village view; called once.
    void Start();
    QCoro::Task<void> OpenAsync();
    // The live channel's word handler.
    void OnLive(const QString &word);
    // The village view is in the UI.
    bool Shown() const;

private:
    ApiClient *_api;
    QPointer<QWidget> _root;
    VillageStage *_stage;
    CentreStage *_centre;
    MapStage *_map;
    std::function<void(const QString &)> _show;
    std::function<void(Work)> _run;
    std::function<void()> _signOut;
    std::stop_token _ct;
    std::function<void()> _reenter;
    QPointer<QWidget> _view;
};
