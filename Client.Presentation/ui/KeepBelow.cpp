/*
 * Sets a box's top from the bottoms of its visible anchors. Place does the whole calculation, at
 * construction and again from eventFilter; it first calls Watch, which puts the filter on the
 * parent and on anchors found since the last run. The result goes out through Placement, with the
 * box's other edges kept.
 */
#include "ui/KeepBelow.h"

#include "ui/Element.h"
#include "ui/Scale.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

KeepBelow::KeepBelow(QWidget *box, QStringList anchors, Length gap, std::optional<Length> least)
    : QObject(box)
    , _box(box)
    , _names(std::move(anchors))
    , _gap(gap)
    , _least(least)
{
    box->installEventFilter(this);
    if (QWidget *parent = box->parentWidget())
        parent->installEventFilter(this);
    Place();
}

void KeepBelow::Watch()
{
    QWidget *root = _box ? Element::RootOf(_box) : nullptr;
    if (!root)
        return;
    if (QWidget *parent = _box->parentWidget(); parent && !_watched.contains(parent)) {
        parent->installEventFilter(this);
        _watched.append(parent);
    }
    for (const QString &name : _names)
        if (QWidget *anchor = Element::Q(root, name); anchor && !_watched.contains(anchor)) {
            anchor->installEventFilter(this);
            _watched.append(anchor);
        }
}

void KeepBelow::Place()
{
    QWidget *box = _box;
    QWidget *parent = box ? box->parentWidget() : nullptr;
    QWidget *root = box ? Element::RootOf(box) : nullptr;
    if (!parent || !root || _placing)
        return;
    Watch();
    auto px = [](const Length &l, double whole) {
        // At a parent height of 600, 10 percent gives 60; a window length is taken as it is and
        // others are scaled.
        return l.percent ? whole * l.value / 100 : l.window ? l.value : Scale::Exact(l.value);
    };
    double top = _least ? px(*_least, parent->height()) : 0;
    const double gap = px(_gap, parent->height());
    for (const QString &name : _names) {
        QWidget *anchor = Element::Q(root, name);
        if (!anchor || anchor == box || !anchor->isVisibleTo(anchor->window()) || anchor->height() <= 0)
            continue;
        // Through global coordinates, since an anchor may have another parent than the box.
        const QPoint bottom = parent->mapFromGlobal(anchor->mapToGlobal(QPoint(0, anchor->height())));
        top = std::max(top, bottom.y() + gap);
    }
    Edges e = Placement::Of(box) ? Placement::Of(box)->Current() : Edges {};
    // Under half a pixel of change counts as settled and writes nothing.
    if (e.top && e.top->window && std::abs(e.top->value - top) < 0.5)
        return;
    e.top = Length::Win(top);
    // Set can move the box and so send events back to eventFilter; the flag stops that recursion.
    _placing = true;
    Placement::Set(box, e);
    _placing = false;
}

bool KeepBelow::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        // The box's own moves, resizes and hiding do not change the result.
        if (watched != _box || e->type() == QEvent::Show || e->type() == QEvent::ParentChange)
            Place();
        break;
    case QEvent::ChildAdded:
        if (watched != _box)
            Place();
        break;
    default:
        break;
    }
    return false;
}
