#pragma once

#include "Clock.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "scene/math/SceneMath.h"

#include <memory>
#include <vector>

class Renderer;
class SceneStage;

// The one painted canvas of the stages: it covers exactly the root, beneath the views, and
// draws the active stage's active renderers in ascending sorting order (ties by creation
// order). After a change or a frame step it repaints only the boxes of what was drawn
// differently (the whole canvas when the camera, the size or the stage changed); a 16 ms frame
// clock on the clock service drives the active stage's per-frame step while it animates.
class StageCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int FrameMs = 16;
    // How often a step that changed only playing effects (a slow glow) repaints.
    static constexpr int EffectFrameMs = 33;

    explicit StageCanvas(QWidget *root);
    ~StageCanvas() override;

    // A stage it may draw (not owned; it must outlive the canvas or be dropped first).
    void AddStage(SceneStage *stage);
    void DropStage(SceneStage *stage);
    // The first active stage, or null.
    SceneStage *ActiveStage() const;

    // Draws the active stage into a target of that size (the viewport is the whole target),
    // or only what meets the area of it when one is given.
    void Paint(QPainter &painter, QSize size, const QRect &area = QRect());
    // One per-frame step of the active stage at the clock's now.
    void Step();
    // Sizes the canvas to the root and puts it beneath the views.
    void Cover();
    bool FrameClockRunning() const { return _frames.Active(); }
    int Paints() const { return _paints; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend struct CanvasHook;
    // What one drawn item looked like: its box on the canvas and a digest of what it drew.
    struct Look {
        const void *item;
        QRect box;
        size_t digest;
        bool effect;
    };
    struct Pass;
    // The active stage's items in drawing order, collected again after a change.
    const Pass &Items(SceneStage *stage);
    void Wake();
    // Repaints the boxes of what looks different since the last refresh, and starts the frame
    // clock when the active stage animates.
    void Refresh();
    QPointer<QWidget> _root;
    std::vector<SceneStage *> _stages;
    TimerHandle _frames;
    int _paints = 0;
    bool _painting = false;
    bool _refreshQueued = false;
    bool _dirty = false;
    // The looks of the last refresh, by item, and what they were seen through.
    std::vector<Look> _looks;
    const SceneStage *_lookedAt = nullptr;
    OrthoCamera _lookedThrough;
    double _effectsPaintedAt = -1;
    std::unique_ptr<Pass> _pass;
    QSize _lookedSize;
};
