/*
 * A scene file's slots are turned into a stage whose places are addressed by index. The
 * constructor reads slots, camera values and effects from the scene data, and the methods then
 * work on those nodes. HighlightIndex chooses the lit slot, which FrameStep tints anew on each
 * step, while WorkingIndex keeps at most one effect per slot in _working. Draw order comes from
 * the slot's depth, so pictures, their additions and effects stack consistently.
 */
#include "scene/PaintedStage.h"

#include <algorithm>
#include <cmath>

PaintedStage::PaintedStage(std::unique_ptr<SceneData> data)
    : StageView(std::move(data))
{
    // An index is a position in the filtered list: if the second of three paths names no node, the
    // third slot gets index 1.
    for (SceneNode *slot : _data->Nodes(QStringLiteral("slots")))
        if (slot) // a path that names no node is left out
            slotNodes.push_back(slot);
    // Each member is passed as its own fallback, so a value missing from the scene keeps the
    // default from the header.
    paintedPitch = _data->Number(QStringLiteral("paintedPitch"), paintedPitch);
    paintedView = _data->Pair(QStringLiteral("paintedView"), paintedView);
    paintedMiddle = _data->Triple(QStringLiteral("paintedMiddle"), paintedMiddle);
    burst = _data->Node(_data->Text(QStringLiteral("burst")));
    // Without a burst path the pointer is null whatever the lookup returned, and Burst then does
    // nothing.
    if (_data->Text(QStringLiteral("burst")).isEmpty())
        burst = nullptr;
    work = _data->Template(_data->Text(QStringLiteral("work")));
}

SceneNode *PaintedStage::Slot(int index) const
{
    return index >= 0 && index < SlotCount() ? slotNodes[size_t(index)] : nullptr;
}

void PaintedStage::Frame(double aspect, const ViewRect &free)
{
    const OrthoCamera before = _camera;
    StageMath::FramePainted(_camera, aspect, free,
        { paintedPitch, paintedView, Object().WorldPosition(), paintedMiddle, _look, _near });
    // Framing runs on every layout pass: an unchanged camera repaints nothing.
    if (!(_camera == before))
        SceneNode::Changed();
}

void PaintedStage::FrameStep(double now)
{
    if (_lit < 0)
        return;
    // Moves the sine from -1..1 to 0..1. At now = 0, x is 0.5 and the tint is 1.14, 1.11, 1.025;
    // the peak of 1.28, 1.22, 1.05 gives a warm glow. One pulse takes about 1.26 units of now.
    const double x = std::clamp((std::sin(5 * now) + 1) / 2, 0.0, 1.0);
    Tint(_lit, { 1 + 0.28 * x, 1 + 0.22 * x, 1 + 0.05 * x, 1 });
}

bool PaintedStage::Animating() const
{
    return _lit >= 0 || StageView::Animating();
}

namespace {

bool IsPicture(const Renderer *r)
{
    return r->Node() && r->Node()->name == QLatin1String("Picture");
}

} // namespace

Vec3 PaintedStage::SlotCrown(int index) const
{
    const SceneNode *slot = Slot(index);
    if (!slot)
        return {};
    for (const Renderer *r : slot->Renderers(false))
        if (r->Type() == Renderer::Kind::Quad && r->enabled && IsPicture(r)) {
            const SceneNode *n = r->Node();
            // Measured along the picture's own up direction, so it follows a tilted picture: a
            // world height scale of 2 puts the point 0.72 above the node. A slot with no enabled
            // picture uses the fixed height below.
            return n->WorldPosition() + n->Up() * (n->LossyScale().y * 0.36);
        }
    return slot->WorldPosition() + Vec3 { 0, 1.4, 0 };
}

void PaintedStage::HighlightIndex(int index)
{
    if (index == _lit)
        return;
    // The old slot goes back to white before _lit changes, because FrameStep tints only the
    // current one and would leave it glowing.
    if (_lit >= 0)
        Tint(_lit, Colour { 1, 1, 1, 1 });
    _lit = index >= 0 && index < SlotCount() ? index : -1;
    SceneNode::Changed();
}

void PaintedStage::Tint(int index, const Colour &colour)
{
    SceneNode *slot = Slot(index);
    if (!slot)
        return;
    if (!Glow)
        Glow.emplace();
    for (Renderer *r : slot->Renderers(false))
        if (r->Type() == Renderer::Kind::Quad && r->enabled && IsPicture(r)) {
            // One block serves all renderers, so each renderer's own values are read in before the
            // colour is replaced and written back.
            r->GetPropertyBlock(*Glow);
            Glow->SetColor(BaseColor, colour);
            r->SetPropertyBlock(*Glow);
        }
}

// Repeating a call with the same state changes nothing: an effect is added only where none is
// recorded and removed only where one is.
void PaintedStage::WorkingIndex(int index, bool on)
{
    if (!work || index < 0 || index >= SlotCount())
        return;
    if (int(_working.size()) != SlotCount())
        _working.assign(size_t(SlotCount()), nullptr);
    SceneNode *&entry = _working[size_t(index)];
    if (on && !entry) {
        SceneNode *slot = slotNodes[size_t(index)];
        auto copy = work->Copy();
        copy->SetActive(true);
        // The effect becomes a child of the stage object, not of the slot, and _working holds only
        // a plain pointer. That entry must be cleared when the child is removed.
        SceneNode *effect = Object().AddChild(std::move(copy));
        effect->SetWorldPosition(slot->WorldPosition() + Vec3 { 0, 0.3, 0 });
        // One above the slot's picture, so the effect is drawn over its own building.
        const int order = Order(slot) + 1;
        for (Renderer *r : effect->Renderers())
            r->sortingOrder = order;
        for (ParticleEffect *e : effect->Effects())
            e->sortingOrder = order;
        effect->PlayEffects();
        entry = effect;
    } else if (!on && entry) {
        Object().RemoveChild(entry);
        entry = nullptr;
    }
}

SceneNode *PaintedStage::WorkingEffect(int index) const
{
    return index >= 0 && index < int(_working.size()) ? _working[size_t(index)] : nullptr;
}

int PaintedStage::Order(const SceneNode *slot)
{
    return slot ? StageMath::Order(slot->LocalPosition().z) : OrderBuildings;
}

SceneNode *PaintedStage::Place(const SceneNode *templ, SceneNode *slot, double scale)
{
    SceneNode *copy = Copy(templ, slot, scale);
    if (!copy)
        return nullptr;
    const int order = Order(slot);
    // The picture takes the slot's order and every other renderer of the copy goes one above it.
    for (Renderer *r : copy->Renderers())
        r->sortingOrder = IsPicture(r) ? order : order + 1;
    return copy;
}

void PaintedStage::Burst(SceneNode *slot)
{
    if (!burst || !slot)
        return;
    // There is a single burst node, moved to wherever it is needed; a second burst takes it away
    // from the first slot.
    burst->SetWorldPosition(slot->WorldPosition() + Vec3 { 0, 0.4, 0 });
    burst->PlayEffects();
}
