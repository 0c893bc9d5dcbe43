#pragma once

#include "Clock.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class Renderer;
class SceneStage;

// The one painted canvas of the stages: it covers exactly the root, beneath the views, and
// draws the active stage's active renderers in ascending sorting order (ties by creation
// order). It repaints only when something changed or an animation runs; a 16 ms frame clock
// on the clock service drives the active stage's per-frame step while it animates.
class StageCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int FrameMs = 16;

    explicit StageCanvas(QWidget *root);
    ~StageCanvas() override;

    // A stage it may draw (not owned; it must outlive the canvas or be dropped first).
    void AddStage(SceneStage *stage);
    void DropStage(SceneStage *stage);
    // The first active stage, or null.
    SceneStage *ActiveStage() const;

    // Draws the active stage into a target of that size (the viewport is the whole target).
    void Paint(QPainter &painter, QSize size);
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
    void Wake();
    // Starts the frame clock when the active stage animates.
    void StartFrames();
    QPointer<QWidget> _root;
    std::vector<SceneStage *> _stages;
    TimerHandle _frames;
    int _paints = 0;
    bool _painting = false;
    bool _checkPending = false;
};
