/*
 * Gives a stage a root node even when its data is missing or has none, so that Object() can
 * dereference it unchecked.
 */
#include "scene/SceneStage.h"

SceneStage::SceneStage(std::unique_ptr<SceneData> data)
    : _data(data ? std::move(data) : std::make_unique<SceneData>())
{
    if (!_data->root)
        _data->root = std::make_unique<SceneNode>(QStringLiteral("stage"));
}

SceneStage::~SceneStage() = default;

bool SceneStage::Animating() const
{
    // Effects in switched-off subtrees are left out, so they do not keep the frame clock running.
    for (const ParticleEffect *e : Object().Effects(false))
        if (e->Playing())
            return true;
    return false;
}
