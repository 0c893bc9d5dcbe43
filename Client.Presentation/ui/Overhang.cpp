/*
 * Places a child widget inside a host so that it tracks an owner deeper in the same tree. One
 * helper object, parented to the owner, serves the hanging; the child carries a pointer to it in a
 * dynamic property, through which the static calls find it. New edges, a new wanted flag and the
 * watched widgets' events lead to Apply, which derives geometry and visibility afresh.
 */
#include "Overhang.h"

#include <QEvent>
#include <QWidget>

namespace {
constexpr const char *HangProp = "kvOverhang";
} // namespace

Overhang::Overhang(QWidget *child, QWidget *owner, QWidget *host, const Edges &edges)
    : QObject(owner)
    , _child(child)
    , _owner(owner)
    , _host(host)
    , _edges(edges)
{
    setObjectName(QStringLiteral("kv-overhang"));
    child->setProperty(HangProp, QVariant::fromValue<QObject *>(this));
    child->setParent(host);
    child->installEventFilter(this);
    Watch();
}

Overhang::~Overhang()
{
    // The child goes with its owner.
    if (_child) {
        // If the child died first, _child is null and this is skipped. Clearing the property keeps
        // Hanging from returning this object while the child is being deleted.
        _child->removeEventFilter(this);
        _child->setProperty(HangProp, QVariant());
        delete _child.data();
    }
}

Overhang *Overhang::Hanging(const QWidget *child)
{
    // An unset property yields a null pointer, which the cast passes on as null.
    return child ? qobject_cast<Overhang *>(child->property(HangProp).value<QObject *>()) : nullptr;
}

void Overhang::Set(QWidget *child, QWidget *owner, QWidget *host, const Edges &edges)
{
    if (!child || !owner || !host || !host->isAncestorOf(owner))
        return;
    if (Overhang *h = Hanging(child); h && h->_owner == owner && h->_host == host) {
        h->_edges = edges;
        h->Apply();
        return;
    }
    // Read before the constructor reparents the child, since setParent hides it. A new widget
    // reports hidden too, so it counts as unwanted only if it was hidden explicitly.
    const bool wanted = !child->isHidden() || !child->testAttribute(Qt::WA_WState_ExplicitShowHide);
    auto *h = new Overhang(child, owner, host, edges);
    h->_wanted = wanted;
    child->raise();
    h->Apply();
}

QWidget *Overhang::Find(const QWidget *owner, const QString &name)
{
    for (QWidget *w : Of(owner))
        if (w->objectName() == name)
            return w;
    return nullptr;
}

QList<QWidget *> Overhang::Of(const QWidget *owner)
{
    QList<QWidget *> out;
    if (!owner)
        return out;
    for (QObject *o : owner->children())
        if (auto *h = qobject_cast<Overhang *>(o); h && h->_child)
            out.append(h->_child);
    return out;
}

void Overhang::Show(QWidget *child, bool on)
{
    if (!child)
        return;
    if (Overhang *h = Hanging(child)) {
        h->_wanted = on;
        h->Apply();
    } else if (child->isHidden() == on) {
        child->setVisible(on);
    }
}

bool Overhang::Wanted(const QWidget *child)
{
    if (const Overhang *h = Hanging(child))
        return h->_wanted;
    return child && !child->isHidden();
}

const Edges *Overhang::EdgesOf(const QWidget *child)
{
    const Overhang *h = Hanging(child);
    return h ? &h->_edges : nullptr;
}

void Overhang::SetEdges(QWidget *child, const Edges &edges)
{
    if (Overhang *h = Hanging(child)) {
        h->_edges = edges;
        h->Apply();
    }
}

QWidget *Overhang::OwnerOf(const QWidget *child)
{
    const Overhang *h = Hanging(child);
    return h ? h->_owner.data() : nullptr;
}

void Overhang::Watch()
{
    for (const QPointer<QWidget> &w : std::as_const(_watched))
        if (w)
            w->removeEventFilter(this);
    _watched.clear();
    // The owner's place in the host shifts when any widget between them moves, so each one is
    // watched.
    for (QWidget *w = _owner; w && w != _host; w = w->parentWidget()) {
        w->installEventFilter(this);
        _watched.append(w);
    }
    if (_host) {
        _host->installEventFilter(this);
        _watched.append(_host);
    }
}

void Overhang::Apply()
{
    if (_applying || !_child || !_owner || !_host)
        return;
    _applying = true;
    const bool under = _host->isAncestorOf(_owner);
    // Tested first because mapTo below needs the host to be an ancestor. isVisibleTo ignores
    // whether the host itself is on screen yet.
    const bool seen = _wanted && under && _owner->isVisibleTo(_host);
    if (seen) {
        const QPoint at = _owner->mapTo(_host, QPoint(0, 0));
        // Within works from the owner's size alone; a result at (0, 40) for an owner at (20, 30)
        // in the host lands at (20, 70).
        const QRect rect = Placement::Within(
            _edges, _owner->size(), _child->sizeHint().expandedTo(_child->minimumSizeHint()))
                               .translated(at);
        if (_child->geometry() != rect)
            _child->setGeometry(rect);
    }
    // Equal means out of step: hidden though it should be seen, or not hidden though it should
    // not.
    if (_child->isHidden() == seen)
        _child->setVisible(seen);
    _applying = false;
}

bool Overhang::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // A reparented owner or ancestor changes the chain up to the host, so the filters are laid
        // anew.
        if (watched != _child)
            Watch();
        Apply();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // The child's own moves and shows are skipped, as Apply itself causes them.
        if (watched != _child)
            Apply();
        break;
    case QEvent::LayoutRequest:
        // The child's size hint changed (its text): the host hears of it.
        if (watched == _child || watched == _host)
            Apply();
        break;
    default:
        break;
    }
    return false;
}
