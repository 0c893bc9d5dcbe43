#pragma once

#include "Clock.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include "scene/math/SceneMath.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Renderer;
class SceneStage;

// The one painted canvas of the stages: it covers exactly the root, beneath the views, and
// draws the active stage's active renderers in ascending sorting order (ties by creation
// order). After a change or a frame step it repaints only the boxes of what was drawn
// differently (the whole canvas when the camera, the size or the stage changed); a frame clock
// on the clock service drives the active stage's per-frame step while it animates, at the
// stage's pace (16 ms unless it asks for another).
class StageCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int FrameMs = 16;
    // How often a step that changed only playing effects (a slow glow) repaints: 15 times a
    // second, and the widgets over a glow with it.
    static constexpr int EffectFrameMs = 66;
    // An item that looked different this lately counts as changing.
    static constexpr double LiveSeconds = 1.0;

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
    // How many items the last refresh looked at.
    int Relooked() const { return _relooked; }
    // Whether the picture of the unchanging items below the changing ones is held.
    bool Cached() const { return !_cache.isNull(); }
    qint64 CachedBytes() const { return _cache.sizeInBytes(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend struct CanvasHook;
    // An item's place in the drawing order.
    using Rank = std::pair<int, unsigned long long>;
    // What one drawn item looked like: its box on the canvas (a line's boxes along it) and a
    // digest of what it drew, and when it last looked different other than by a camera move.
    struct Look {
        const void *item;
        QRect box;
        size_t digest;
        bool effect;
        Rank rank;
        double changed;
        std::vector<QRect> parts;
    };
    struct Pass;
    // The active stage's items in drawing order: collected again after a change of shape (or,
    // with orders, of an item's order or switch), else moved where their nodes changed.
    Pass &Items(SceneStage *stage, bool orders = false);
    // Draws the items of a pass ranked from on (and below to, when given) that meet the area
    // (all of it when empty).
    void PaintItems(QPainter &painter, const Pass &pass, QSize size, const QRegion &area, Rank from,
        std::optional<Rank> to = std::nullopt);
    // The picture of the items below the lowest that changes, drawn once while they stay as
    // they are: a step repaints its damage from it and draws the changing items over it.
    bool CacheUsable(const SceneStage *stage) const;
    void DropCache();
    // Whether the canvas says it paints every pixel of what it is asked to opaquely: only while
    // it copies the kept picture of the stage and that picture has no see-through pixel.
    void CoverBeneath(bool on);
    // Copies the boxes of the region from the kept picture.
    void CopyCache(QPainter &p, const QRegion &region);
    void Wake();
    // The stage last looked at lets go of its pictures' rasters once it is no longer shown,
    // before the one shown now draws (a paint may come before the refresh that sees the change).
    void ReleaseHidden(const SceneStage *shown);
    // Repaints the boxes of what looks different since the last refresh, and starts the frame
    // clock when the active stage animates.
    void Refresh();
    QPointer<QWidget> _root;
    std::vector<SceneStage *> _stages;
    TimerHandle _frames;
    int _framesMs = FrameMs;
    int _paints = 0;
    int _relooked = 0;
    bool _painting = false;
    bool _refreshQueued = false;
    bool _dirty = false;
    // The looks of the last refresh, by item, and what they were seen through.
    std::vector<Look> _looks;
    const SceneStage *_lookedAt = nullptr;
    const SceneStage *_released = nullptr; // the hidden stage last let go of
    OrthoCamera _lookedThrough;
    double _effectsPaintedAt = -1;
    std::unique_ptr<Pass> _pass;
    QSize _lookedSize;
    // The lowest rank that changed lately (none when nothing did), and the picture of what lies
    // below it; valid while nothing below it changed and the camera, size and stage hold.
    std::optional<Rank> _live;
    QImage _cache;
    bool _cacheValid = false;
    bool _cameraMoved = true;
};
