/*
 * Keeps a widget at edges and sizes measured against its parent. Set stores one Placement as a
 * named child object of the widget, so it can be found again and dies with the widget. Apply then
 * turns the edges into a rectangle through Within and Axis. Event filters on the widget and on its
 * current parent run Apply again on a resize, a layout request or a change of parent.
 */
#include "Placement.h"

#include "Scale.h"

#include <QEvent>
#include <QWidget>

#include <cmath>

namespace {
double Resolve(const Length &l, int whole)
{
    // A percentage is taken of the parent's extent, already in window pixels, so no panel scale
    // applies: 25 of 400 gives 100.
    if (l.percent)
        return l.value * whole / 100.0;
    return l.window ? l.value : Scale::Exact(l.value);
}

// One axis: start edge, end edge, size, centring, the parent's extent and the hint.
std::pair<int, int> Axis(const std::optional<Length> &a, const std::optional<Length> &b,
    const std::optional<Length> &size, bool centre, int whole, int hint)
{
    double start = 0, extent = hint;
    if (size)
        extent = Resolve(*size, whole);
    // Two edges without a size stretch the child: 10% and 25% of 400 give start 40 and extent 400
    // - 40 - 100 = 260. With a size as well, the start edge wins and the end edge is ignored.
    if (a && b && !size) {
        start = Resolve(*a, whole);
        extent = whole - start - Resolve(*b, whole);
    } else if (a) {
        start = Resolve(*a, whole);
    } else if (b) {
        start = whole - Resolve(*b, whole) - extent;
    } else if (centre) {
        start = (whole - extent) / 2.0;
    }
    // Edges that overlap give a negative extent, which is held at 0.
    return { int(std::lround(start)), qMax(0, int(std::lround(extent))) };
}
} // namespace

Placement::Placement(QWidget *child, const Edges &edges)
    : QObject(child)
    , _child(child)
    , _edges(edges)
{
    child->installEventFilter(this);
    Watch();
}

void Placement::Set(QWidget *child, const Edges &edges)
{
    if (!child)
        return;
    if (auto *p = Of(child)) {
        p->_edges = edges;
        p->Apply();
        return;
    }
    auto *p = new Placement(child, edges);
    p->setObjectName(QStringLiteral("kv-placement"));
    p->Apply();
}

void Placement::Fill(QWidget *child)
{
    Edges e;
    e.left = e.right = e.top = e.bottom = Length::Px(0);
    Set(child, e);
}

Placement *Placement::Of(const QWidget *child)
{
    // Direct children only, or a placed widget deeper inside would answer for this one.
    return child ? child->findChild<Placement *>(QStringLiteral("kv-placement"), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

bool Placement::IsPlaced(const QWidget *child)
{
    return Of(child) != nullptr;
}

void Placement::Watch()
{
    QWidget *parent = _child->parentWidget();
    if (parent == _watched)
        return;
    // The pointer is null once the old parent is destroyed, so the filter is taken only from a
    // living one.
    if (_watched)
        _watched->removeEventFilter(this);
    _watched = parent;
    if (parent)
        parent->installEventFilter(this);
}

void Placement::Apply()
{
    Watch();
    QWidget *parent = _child->parentWidget();
    if (!parent)
        return;
    _child->setGeometry(
        Within(_edges, parent->size(), _child->sizeHint().expandedTo(_child->minimumSizeHint())));
}

QRect Placement::Within(const Edges &edges, QSize area, QSize hint)
{
    auto [x, w] = Axis(edges.left, edges.right, edges.width, edges.centerX, area.width(), hint.width());
    auto [y, h] = Axis(edges.top, edges.bottom, edges.height, edges.centerY, area.height(), hint.height());
    return QRect(x, y, w, h);
}

bool Placement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _child && event->type() == QEvent::ParentChange) {
        Apply();
    } else if (watched == _watched
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        Apply();
    } else if (watched == _child && event->type() == QEvent::LayoutRequest) {
        Apply();
    }
    return false;
}
