#include "shell/EntryStage.h"

#include "kit/Picture.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Placement.h"
#include "ui/Scale.h"

#include <QApplication>
#include <QLineF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

// How far past what a pose shows a layer's picture is kept, in reference pixels: more than the
// drift and a lean go, so the part is made once for the view's life.
constexpr double FarSlack = 16;
constexpr double NearSlack = 32;

// The kept window while it holds what is needed, else what is needed with the slack; within
// the picture.
QRect Keep(const QRect &kept, const QRect &needed, int slack, QSize picture)
{
    const QRect all(QPoint(0, 0), picture);
    const QRect need = needed.intersected(all);
    if (need.isEmpty() || (!kept.isEmpty() && kept.contains(need)))
        return kept.isEmpty() ? need : kept;
    return need.adjusted(-slack, -slack, slack, slack).intersected(all);
}

} // namespace

bool EntryStage::Open(QWidget *screen)
{
    if (!screen)
        return false;
    auto scene = Picture::Load(QStringLiteral("Entry/scene"));
    if (!scene)
        return false;
    Classes::Add(screen, QStringLiteral("entry-live"));
    auto riders = Picture::Load(QStringLiteral("Entry/riders"));
    new EntryStage(screen, std::move(scene), std::move(riders));
    return true;
}

EntryStage::EntryStage(QWidget *screen, std::shared_ptr<Picture> scene, std::shared_ptr<Picture> riders)
    : QWidget(screen)
    , _screen(screen)
    , _far(std::move(scene))
    , _near(std::move(riders))
{
    setObjectName(QStringLiteral("entry-back"));
    Classes::Set(this, QStringLiteral("entry-back"));
    Element::IgnorePointer(this);
    setAttribute(Qt::WA_NoSystemBackground);
    Placement::Fill(this);
    lower(); // behind the view's content
    show();
    // Pointer moves over the screen or anything inside it, before they reach their target.
    qApp->installEventFilter(this);
    _timer = ElementTimer::Every(
        screen, TickMs,
        [guard = QPointer<EntryStage>(this)] {
            if (!guard)
                return false;
            guard->Tick();
            return true;
        },
        TickMs);
    Cover();
    // The pictures are rendered meanwhile for the box the window gives, which the screen fills
    // once it is laid out: the first frame then only draws them.
    const QSizeF view(screen->window()->size());
    if (const auto art = EntryStageModel::Cover(view)) {
        Windows(*art, CurrentPose(), view);
        _far->Prepare(art->size().toSize(), _farWindow);
        if (const auto near = NearBox(*art))
            _near->Prepare(near->size().toSize(), _nearWindow);
    }
}

EntryStage::~EntryStage()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void EntryStage::Cover()
{
    if (!_screen)
        return;
    const auto box = EntryStageModel::Cover(QSizeF(_screen->size()));
    if (!box)
        return;
    _art = box;
    _stale = true;
    update();
}

EntryStage::Pose EntryStage::CurrentPose() const
{
    const double k = Scale::Current();
    return Pose { _model.FarScale(), _model.FarShift() * k, _model.NearShift() * k };
}

double EntryStage::Moved(const Pose &from, const Pose &to) const
{
    if (!_art)
        return 0;
    // The far layer scales about the art's centre: the visible corner farthest from it moves most.
    const QPointF centre = _art->center() + to.far;
    double reach = 0;
    for (const QPointF corner :
        { QPointF(0, 0), QPointF(width(), 0), QPointF(0, height()), QPointF(width(), height()) })
        reach = std::max(reach, QLineF(centre, corner).length());
    const double far = std::abs(to.farScale - from.farScale) * reach + QLineF(from.far, to.far).length();
    const double near = QLineF(from.near, to.near).length();
    return std::max(far, near) * devicePixelRatioF();
}

QRegion EntryStage::SparkRegion() const
{
    const double k = Scale::Current();
    QRegion region;
    for (const auto &ember : _model.Embers()) {
        if (ember.Opacity() <= 0 || ember.Size() <= 0)
            continue;
        const QRectF box(ember.At() * k, QSizeF(ember.Size(), ember.Size()) * k);
        region += box.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    return region;
}

void EntryStage::Tick()
{
    if (!_screen)
        return;
    // Sparks and shifts move in reference pixels; the art box covers the window as it is.
    _model.Tick(Scale::ReferenceSize(_screen));
    if (_stale || Moved(_drawn, CurrentPose()) >= RedrawAfterPixels) {
        _stale = true;
        update();
        return;
    }
    const QRegion sparks = SparkRegion();
    update(_sparks + sparks);
    _sparks = sparks;
}

void EntryStage::resizeEvent(QResizeEvent *)
{
    Cover();
}

bool EntryStage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && _screen && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w == _screen || _screen->isAncestorOf(w)) {
            const auto *move = static_cast<QMouseEvent *>(event);
            const QPointF at = _screen->mapFromGlobal(move->globalPosition());
            _model.PointerAt(at, QSizeF(_screen->size()));
        }
    }
    return false;
}

std::optional<QRectF> EntryStage::NearBox(const QRectF &art) const
{
    // The riders' proportions at the art's, 2 % past each side, 1 % below.
    if (!_near)
        return std::nullopt;
    const auto pct = EntryStageModel::NearHeightPercent(_near->Size());
    if (!pct)
        return std::nullopt;
    const double h = art.height() * *pct / 100.0;
    return QRectF(
        art.left() - 0.02 * art.width(), art.bottom() + 0.01 * art.height() - h, art.width() * 1.04, h);
}

QTransform EntryStage::FarTransform(const QRectF &art, const Pose &pose)
{
    const QPointF centre = art.center();
    QTransform t;
    t.translate(pose.far.x(), pose.far.y());
    t.translate(centre.x(), centre.y());
    t.scale(pose.farScale, pose.farScale);
    t.translate(-centre.x(), -centre.y());
    return t;
}

void EntryStage::Windows(const QRectF &art, const Pose &pose, QSizeF view)
{
    const QSize farSize = art.size().toSize();
    if (farSize != _windowsFor) {
        _farWindow = QRect();
        _nearWindow = QRect();
        _windowsFor = farSize;
    }
    const double k = Scale::Current();
    const QRectF shown(QPointF(0, 0), view);
    // The far layer is sampled smoothly: a pixel past what is shown on each side.
    const QRect farNeed = FarTransform(art, pose)
                              .inverted()
                              .mapRect(shown)
                              .translated(-art.topLeft())
                              .toAlignedRect()
                              .adjusted(-2, -2, 2, 2);
    _farWindow = Keep(_farWindow, farNeed, int(std::ceil(FarSlack * k)), farSize);
    if (const auto near = NearBox(art)) {
        const QPoint at = near->translated(pose.near).topLeft().toPoint();
        _nearWindow = Keep(_nearWindow, shown.toAlignedRect().translated(-at), int(std::ceil(NearSlack * k)),
            near->size().toSize());
    }
}

void EntryStage::PaintScene(QPainter &p, const Pose &pose)
{
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF art = *_art;
    Windows(art, pose, QSizeF(size()));

    // Far layer: breathing scale about the art's centre, drift and lean; its window drawn where
    // it lies in the art, at one picture pixel to one art pixel.
    const QPixmap far = _far->Part(art.size().toSize(), _farWindow);
    if (!far.isNull()) {
        p.save();
        p.setTransform(FarTransform(art, pose), true);
        p.drawPixmap(QRectF(art.topLeft() + QPointF(_farWindow.topLeft()), QSizeF(_farWindow.size())), far,
            QRectF(QPointF(0, 0), QSizeF(far.size())));
        p.restore();
    }

    if (auto near = NearBox(art)) {
        near->translate(pose.near);
        // On whole pixels the layer is copied, not resampled (it moves a pixel at a time).
        const QPixmap pix = _near->Part(near->size().toSize(), _nearWindow);
        if (!pix.isNull())
            p.drawPixmap(near->topLeft().toPoint() + _nearWindow.topLeft(), pix);
    }

    // Shades: the top, the bottom and the side where the content starts.
    PaintShades(p, layoutDirection() == Qt::RightToLeft);
}

void EntryStage::PaintShades(QPainter &p, bool rtl) const
{
    const QRectF all = rect();
    QLinearGradient top(0, 0, 0, all.height() * 0.3);
    top.setColorAt(0, QColor(10, 7, 14, 170));
    top.setColorAt(1, QColor(10, 7, 14, 0));
    p.fillRect(QRectF(0, 0, all.width(), all.height() * 0.3), top);
    QLinearGradient bottom(0, all.height(), 0, all.height() * 0.6);
    bottom.setColorAt(0, QColor(10, 7, 14, 200));
    bottom.setColorAt(1, QColor(10, 7, 14, 0));
    p.fillRect(QRectF(0, all.height() * 0.6, all.width(), all.height() * 0.4), bottom);
    const double sideW = all.width() * 0.45;
    const double sx = rtl ? all.width() - sideW : 0;
    QLinearGradient side(rtl ? all.width() : 0, 0, rtl ? all.width() - sideW : sideW, 0);
    side.setColorAt(0, QColor(10, 7, 14, 150));
    side.setColorAt(1, QColor(10, 7, 14, 0));
    p.fillRect(QRectF(sx, 0, sideW, all.height()), side);
}

void EntryStage::paintEvent(QPaintEvent *)
{
    if (!_art || size().isEmpty())
        return;
    if (_stale) {
        _drawn = CurrentPose();
        _stale = false;
        ++_sceneRenders;
    }
    QPainter p(this);
    // The painter is clipped to what needs repainting: a spark step draws a few small boxes.
    PaintScene(p, _drawn);

    // Sparks.
    const double k = Scale::Current();
    p.setPen(Qt::NoPen);
    for (const auto &ember : _model.Embers()) {
        if (ember.Opacity() <= 0 || ember.Size() <= 0)
            continue;
        const QRectF box(ember.At() * k, QSizeF(ember.Size(), ember.Size()) * k);
        QRadialGradient glow(box.center(), box.width() / 2);
        glow.setColorAt(0, QColor(255, 226, 150));
        glow.setColorAt(0.4, QColor(255, 160, 60, 200));
        glow.setColorAt(1, QColor(255, 120, 30, 0));
        p.setOpacity(ember.Opacity());
        p.setBrush(glow);
        p.drawEllipse(box);
    }
    p.setOpacity(1);
    _sparks = SparkRegion();
}
