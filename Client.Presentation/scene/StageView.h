#pragma once

#include "scene/SceneStage.h"
#include "scene/math/StageMath.h"

// The base of every stage: its camera, zoom and look point with the pan limit, the floor, slot
// anchors, and the contract each stage implements.
class StageView : public SceneStage {
public:
    static constexpr double MostNear = 4;

    explicit StageView(std::unique_ptr<SceneData> data);

    // ---- the contract, in slot order ----
    virtual double Nearest() const { return MostNear; }
    virtual int SlotCount() const = 0;
    virtual double Reach() const { return reach; }
    // Expects 0 <= index < SlotCount().
    virtual SceneNode *Slot(int index) const = 0;
    // Fits the camera: aspect is the screen's width over its height, free the rectangle (in
    // viewport fractions, y from the bottom) that the UI leaves free.
    virtual void Frame(double aspect, const ViewRect &free) = 0;

    OrthoCamera &View() { return _camera; }
    const OrthoCamera &View() const { return _camera; }
    double Near() const { return _near; }
    double Nearness() const { return _near; }
    Vec3 Look() const { return _look; }
    Vec3 LookAt() const { return _look; }
    // Look point = (x, 0, z) of the value, then Hold.
    void LookAt(const Vec3 &look);
    double MostNearHere() const { return Nearest(); }
    // Zoom 1 below 1, else the smaller of near and Nearest(); then Hold.
    void Nearer(double near);
    void Move(const Vec3 &by);
    void Home();
    // Keeps the look point within Reach() * (1 - 1 / zoom) of the rest position.
    void Hold();
    // Where the ray meets the floor (the horizontal plane through the stage object).
    bool Floor(const Ray &ray, Vec3 &point) const;
    // World position of Slot(index) plus (0, lift, -front); zero for an index out of range.
    Vec3 SlotTop(int index) const;

    // Destroys every child of the slot, the last first.
    static void Clear(SceneNode *slot);
    // Copies the template under the slot at the local origin, no rotation, uniform scale, active.
    static SceneNode *Copy(const SceneNode *templ, SceneNode *slot, double scale);

    // Editor values.
    double reach = 5;
    double lift = 1.2;
    double front = 0.5;

protected:
    double _near = 1;
    Vec3 _look;
};
