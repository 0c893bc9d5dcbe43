// The stages of the application object and the canvas they are drawn on.
#include "shell/GameApp.h"

#include "scene/StageCanvas.h"
#include "village/CentreStage.h"
#include "village/VillageStage.h"
#include "world/MapStage.h"

struct StageSet {
    std::unique_ptr<VillageStage> village;
    std::unique_ptr<CentreStage> centre;
    std::unique_ptr<MapStage> map;
    QPointer<StageCanvas> canvas;
    ~StageSet() { delete canvas.data(); } // before the stages it draws
};

void GameApp::MakeStages()
{
    if (_stages)
        return;
    _stages = std::make_shared<StageSet>();
    _stages->village = VillageStage::Load();
    village = _stages->village.get();
    _stages->centre = CentreStage::Load();
    centre = _stages->centre.get();
    _stages->map = MapStage::Load();
    map = _stages->map.get();
    if (_root) {
        _stages->canvas = new StageCanvas(_root);
        _stages->canvas->AddStage(village);
        _stages->canvas->AddStage(centre);
        _stages->canvas->AddStage(map);
        _stages->canvas->lower(); // beneath the view that is already there
        _stages->canvas->show();
    }
    StagesOff();
}

void GameApp::StagesOff()
{
    if (village)
        village->SetActive(false);
    if (centre)
        centre->SetActive(false);
    if (map)
        map->SetActive(false);
}

StageCanvas *GameApp::Canvas() const
{
    return _stages ? _stages->canvas.data() : nullptr;
}
