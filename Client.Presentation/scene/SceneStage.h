#pragma once

#include "scene/SceneData.h"
#include "scene/SceneNode.h"
#include "scene/math/SceneMath.h"

#include <memory>

// What the canvas draws: a stage object (a node tree, switched on and off as a whole), the
// stage's camera and its per-frame step. The stage owns its scene data.
class SceneStage {
public:
    explicit SceneStage(std::unique_ptr<SceneData> data);
    virtual ~SceneStage();
    SceneStage(const SceneStage &) = delete;
    SceneStage &operator=(const SceneStage &) = delete;

    // The stage object; its position is the stage's position.
    SceneNode &Object() const { return *_data->root; }
    const SceneData &Data() const { return *_data; }
    OrthoCamera &Camera() { return _camera; }
    const OrthoCamera &Camera() const { return _camera; }

    bool Active() const { return _data->root->ActiveSelf(); }
    void SetActive(bool on) { _data->root->SetActive(on); }

    // The per-frame step, run by the canvas while the stage is active (now in seconds).
    virtual void FrameStep(double now) { }
    // Whether the per-frame step has anything to move (the canvas runs its frame clock only
    // then); by default, while an effect plays.
    virtual bool Animating() const;
    // How often the per-frame step runs while it animates, in ms.
    virtual int StepMs() const { return 16; }

protected:
    std::unique_ptr<SceneData> _data;
    OrthoCamera _camera;
};
