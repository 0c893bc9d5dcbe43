#pragma once

#include "scene/StageView.h"

#include <optional>
#include <vector>

// A stage of slot transforms seen from above: the painted camera, draw order, the highlight
// pulse, working effects and the level-up burst.
class PaintedStage : public StageView {
public:
    static constexpr int OrderBuildings = 1000;
    static constexpr const char *BaseColor = "_BaseColor";

    // Reads the slots ("slots": node paths), "paintedPitch", "paintedView", "paintedMiddle",
    // "burst" (a node path) and "work" (a template name) from the scene data.
    explicit PaintedStage(std::unique_ptr<SceneData> data);

    double Nearest() const override { return 2.6; }
    int SlotCount() const override { return int(slotNodes.size()); }
    SceneNode *Slot(int index) const override;
    void Frame(double aspect, const ViewRect &free) override;
    // The highlight pulse.
    void FrameStep(double now) override;
    bool Animating() const override;
    // The highlight, the glows and the clouds step at 30 frames a second.
    int StepMs() const override { return 33; }

    // Top of the slot's painted picture: where status bubbles stand.
    Vec3 SlotCrown(int index) const;
    // Moves the pulsing highlight; -1 or an index out of range clears it.
    void HighlightIndex(int index);
    int Lit() const { return _lit; }
    // Sets "_BaseColor" of the slot's active "Picture" renderers.
    void Tint(int index, const Colour &colour);
    void WorkingIndex(int index, bool on);
    // The working effect over a slot index, or null.
    SceneNode *WorkingEffect(int index) const;
    static int Order(const SceneNode *slot);
    SceneNode *Place(const SceneNode *templ, SceneNode *slot, double scale);
    void Burst(SceneNode *slot);
    SceneNode *BurstNode() const { return burst; }

    // Editor values.
    // The slot transforms ("slots" is a Qt keyword).
    std::vector<SceneNode *> slotNodes;
    double paintedPitch = 90;
    Vec2 paintedView { 30, 20 };
    Vec3 paintedMiddle;
    SceneNode *burst = nullptr;
    const SceneNode *work = nullptr;

protected:
    // The one block reused for every tint.
    std::optional<PropertyBlock> Glow;
    std::vector<SceneNode *> _working;
    int _lit = -1;
};
