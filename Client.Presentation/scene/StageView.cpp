/*
 * Holds a stage's zoom and look point within limits, and fills and empties its slots. LookAt, Move
 * and Nearer each end in Hold; Home needs no such call, as its rest values meet the limit. Hold
 * depends on the zoom, so Nearer stores that first: with a reach of 5, zoom 2 allows 2.5 units of
 * pan and zoom 1 none.
 */
#include "scene/StageView.h"

StageView::StageView(std::unique_ptr<SceneData> data)
    : SceneStage(std::move(data))
{
    reach = _data->Number(QStringLiteral("reach"), reach);
    lift = _data->Number(QStringLiteral("lift"), lift);
    front = _data->Number(QStringLiteral("front"), front);
}

void StageView::LookAt(const Vec3 &look)
{
    _look = { look.x, 0, look.z };
    Hold();
}

void StageView::Nearer(double near)
{
    _near = StageMath::Nearer(near, Nearest());
    Hold();
}

void StageView::Move(const Vec3 &by)
{
    _look += by;
    Hold();
}

void StageView::Home()
{
    _near = 1;
    _look = {};
}

void StageView::Hold()
{
    _look = StageMath::Hold(_look, Reach(), _near);
}

bool StageView::Floor(const Ray &ray, Vec3 &point) const
{
    return StageMath::Floor(ray, Object().WorldPosition().y, point);
}

Vec3 StageView::SlotTop(int index) const
{
    if (index < 0 || index >= SlotCount() || !Slot(index))
        return {};
    return StageMath::SlotTop(Slot(index)->WorldPosition(), lift, front);
}

void StageView::Clear(SceneNode *slot)
{
    if (slot)
        slot->ClearChildren();
}

SceneNode *StageView::Copy(const SceneNode *templ, SceneNode *slot, double scale)
{
    if (!templ || !slot)
        return nullptr;
    auto copy = templ->Copy();
    copy->SetLocalPosition({});
    copy->SetLocalRotation(Quat::Identity());
    copy->SetLocalScale({ scale, scale, scale });
    copy->SetActive(true);
    // The slot owns the copy from here on, so the returned pointer must not be used after Clear on
    // that slot.
    return slot->AddChild(std::move(copy));
}
