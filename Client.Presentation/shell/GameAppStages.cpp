// The stages of the application object and the canvas they are drawn on.
#include "shell/GameApp.h"

#include "scene/StageCanvas.h"
#include "village/CentreStage.h"

struct StageSet {
    std::unique_ptr<CentreStage> centre;
    QPointer<StageCanvas> canvas;
    ~StageSet() { delete canvas.data(); } // before the stages it draws
};

void GameApp::MakeStages()
{
    if (_stages)
        return;
    _stages = std::make_shared<StageSet>();
    _stages->centre = CentreStage::Load();
    centre = _stages->centre.get();
    if (_root) {
        _stages->canvas = new StageCanvas(_root);
        _stages->canvas->AddStage(centre);
        _stages->canvas->show();
    }
    StagesOff();
}

void GameApp::StagesOff()
{
    if (centre)
        centre->SetActive(false);
}

StageCanvas *GameApp::Canvas() const
{
    return _stages ? _stages->canvas.data() : nullptr;
}
