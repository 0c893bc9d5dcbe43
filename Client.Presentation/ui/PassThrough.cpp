/*
 * Masks a container down to the rectangles of its shown buttons and labels, so the mouse reaches
 * whatever lies behind the rest. A helper parented to the container filters the events of its
 * whole widget tree and recomputes the mask on a later turn of the event loop.
 */
#include "PassThrough.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QEvent>
#include <QLabel>
#include <QRegion>
#include <QTimer>
#include <QWidget>

PassThrough::PassThrough(QWidget *container)
    : QObject(container)
    , _container(container)
{
    setObjectName(QStringLiteral("kv-pass-through"));
    // With this attribute on, Qt would withhold mouse events from the children too, buttons
    // included.
    container->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    Watch(container);
    Mask();
}

void PassThrough::Set(QWidget *container)
{
    if (container && !IsSet(container))
        new PassThrough(container);
}

bool PassThrough::IsSet(const QWidget *container)
{
    // Direct children only: a nested container's helper must not count as this one's.
    return container
        && container->findChild<PassThrough *>(QStringLiteral("kv-pass-through"), Qt::FindDirectChildrenOnly);
}

void PassThrough::Watch(QWidget *w)
{
    w->installEventFilter(this);
    for (QObject *child : w->children())
        if (auto *c = qobject_cast<QWidget *>(child))
            Watch(c);
}

void PassThrough::Mask()
{
    if (_masking)
        return;
    _masking = true;
    QRegion region;
    for (QAbstractButton *b : _container->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(_container) && !b->testAttribute(Qt::WA_TransparentForMouseEvents))
            region += QRect(b->mapTo(_container, QPoint()), b->size());
    // The mask also bounds what is drawn: a caption beside a button keeps its place in it.
    for (QLabel *l : _container->findChildren<QLabel *>())
        if (l->isVisibleTo(_container))
            region += QRect(l->mapTo(_container, QPoint()), l->size());
    // An empty mask would mean none at all.
    if (region.isEmpty())
        region = QRect(-2, -2, 1, 1);
    // With nothing to show, the region is one pixel outside the container, so nothing is drawn or
    // hit.
    if (_container->mask() != region)
        _container->setMask(region);
    _masking = false;
}

void PassThrough::Later()
{
    // Once per turn of the event loop, and never while the tree is being taken apart.
    if (_pending)
        return;
    _pending = true;
    // Having this as context drops the call if the helper dies first. The flag is cleared before
    // Mask, so a later change can queue another run.
    QTimer::singleShot(0, this, [this] {
        _pending = false;
        Mask();
    });
}

bool PassThrough::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        // A child may still be under construction here, so whether it is a button or label is left
        // to Mask.
        if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            Watch(w);
        Later();
        break;
    case QEvent::ChildRemoved:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        Later();
        break;
    default:
        break;
    }
    return false;
}
