/*
 * Treats a widget tree as a tree of elements that can be searched, filled, emptied, hidden and
 * shifted. Searches run depth first and follow Overhang's links, so a widget parented elsewhere is
 * found under its owner. Add goes through Insert, which chooses the way in by the child's
 * placement and the parent's layout. A ScrollView is swapped for its content on the way in, and
 * ParentOf takes the reverse step. The root mark and the shift live as properties on the widgets,
 * so no separate table has to be kept in step.
 */
#include "Element.h"

#include "Box.h"
#include "Classes.h"
#include "FlowLayout.h"
#include "Overhang.h"
#include "Placement.h"
#include "ScrollView.h"

#include <QBoxLayout>
#include <QLayout>

namespace {
constexpr const char *RootMark = "kvUiRoot";
constexpr const char *TranslateProp = "kvTranslate";

// Tests the widget before its children, so the scope itself can be the result and an ancestor wins
// over its descendants.
template <class Pred> QWidget *FirstDepth(QWidget *w, const Pred &pred)
{
    if (!w)
        return nullptr;
    if (pred(w))
        return w;
    for (auto *obj : w->children())
        if (auto *child = qobject_cast<QWidget *>(obj); child && !Overhang::OwnerOf(child))
            if (auto *hit = FirstDepth(child, pred))
                return hit;
    // What hangs over the element's edge is found under the element, not under its host.
    for (QWidget *child : Overhang::Of(w))
        if (auto *hit = FirstDepth(child, pred))
            return hit;
    return nullptr;
}

// The same walk without the early stop; hits are listed with ancestors before their descendants.
template <class Pred> void AllDepth(QWidget *w, const Pred &pred, QList<QWidget *> &out)
{
    if (!w)
        return;
    if (pred(w))
        out.append(w);
    for (auto *obj : w->children())
        if (auto *child = qobject_cast<QWidget *>(obj); child && !Overhang::OwnerOf(child))
            AllDepth(child, pred, out);
    for (QWidget *child : Overhang::Of(w))
        AllDepth(child, pred, out);
}
} // namespace

void Element::MarkRoot(QWidget *root)
{
    if (root)
        root->setProperty(RootMark, true);
}

bool Element::IsRoot(const QWidget *w)
{
    return w && w->property(RootMark).toBool();
}

bool Element::Attached(const QWidget *w)
{
    return RootOf(const_cast<QWidget *>(w)) != nullptr;
}

QWidget *Element::RootOf(QWidget *w)
{
    // Starts at the widget itself, so a root is its own root.
    for (; w; w = w->parentWidget())
        if (IsRoot(w))
            return w;
    return nullptr;
}

QWidget *Element::Q(QWidget *scope, const QString &name)
{
    return FirstDepth(scope, [&](QWidget *w) { return w->objectName() == name; });
}

QWidget *Element::QClass(QWidget *scope, const QString &cls)
{
    return FirstDepth(scope, [&](QWidget *w) { return Classes::Has(w, cls); });
}

QList<QWidget *> Element::QAllClass(QWidget *scope, const QString &cls)
{
    QList<QWidget *> out;
    AllDepth(
        scope, [&](QWidget *w) { return Classes::Has(w, cls); }, out);
    return out;
}

QWidget *Element::ContentOf(QWidget *w)
{
    if (auto *scroll = qobject_cast<ScrollView *>(w))
        return scroll->Content();
    return w;
}

QWidget *Element::ParentOf(const QWidget *child)
{
    QWidget *p = child ? child->parentWidget() : nullptr;
    // Other widgets may sit between the content and its ScrollView, hence the climb. If no
    // ScrollView is found, the plain parent is returned.
    if (p && p->objectName() == QLatin1String("scroll-content"))
        for (QWidget *up = p->parentWidget(); up; up = up->parentWidget())
            if (auto *scroll = qobject_cast<ScrollView *>(up))
                return scroll;
    return p;
}

void Element::Add(QWidget *parent, QWidget *child)
{
    Insert(parent, -1, child);
}

void Element::Insert(QWidget *parent, int index, QWidget *child)
{
    if (!parent || !child)
        return;
    parent = ContentOf(parent);
    // A placed child stays out of the parent's layout, so the index has no effect; it is raised
    // above its siblings instead.
    if (Placement::IsPlaced(child)) {
        child->setParent(parent);
        child->raise();
        child->show();
        if (auto *p = Placement::Of(child))
            p->Apply();
        return;
    }
    QLayout *layout = parent->layout();
    if (!layout) {
        child->setParent(parent);
        child->show();
        return;
    }
    // Read before inserting, because the layout reparents the child and that hides it. A new
    // widget also reports hidden, so the second test picks out those hidden by an explicit call;
    // only they stay hidden below.
    const bool wasHidden = child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        const auto *b = qobject_cast<Box *>(parent);
        const Qt::Alignment align = b ? b->CrossAlignment() : Qt::Alignment();
        // With three items, both -1 and 5 become 3, the end.
        if (index < 0 || index > box->count())
            index = box->count();
        box->insertWidget(index, child, Grow::Of(child), align);
    } else if (auto *flow = qobject_cast<FlowLayout *>(layout)) {
        flow->insertWidget(index, child);
    } else {
        layout->addWidget(child);
    }
    child->setVisible(!wasHidden);
}

int Element::IndexOf(const QWidget *child)
{
    if (!child || !child->parentWidget() || !child->parentWidget()->layout())
        return -1;
    // Counts layout items, not child widgets, and is -1 for a child the layout does not hold.
    return child->parentWidget()->layout()->indexOf(child);
}

void Element::Remove(QWidget *w)
{
    if (!w)
        return;
    w->hide();
    if (auto *p = w->parentWidget())
        if (auto *l = p->layout())
            l->removeWidget(w);
    // Detached at once, so searches and layouts no longer meet it, but deleted only from the event
    // loop, so a widget can be removed from within its own event handler.
    w->setParent(nullptr);
    w->deleteLater();
}

void Element::Clear(QWidget *parent)
{
    parent = ContentOf(parent);
    if (!parent)
        return;
    const QObjectList children = parent->children(); // Remove changes the list
    // Child widgets that are windows of their own, such as dialogs, are kept.
    for (auto *obj : children)
        if (auto *w = qobject_cast<QWidget *>(obj))
            if (!w->isWindow())
                Remove(w);
}

void Element::SetDisplayed(QWidget *w, bool shown)
{
    if (w)
        w->setVisible(shown);
}

bool Element::Displayed(const QWidget *w)
{
    // Looks at the widget's own state: inside a hidden parent it still counts as displayed unless
    // it was hidden itself.
    return w && !w->isHidden();
}

void Element::IgnorePointer(QWidget *w, bool ignore)
{
    if (w)
        w->setAttribute(Qt::WA_TransparentForMouseEvents, ignore);
}

void Element::SetTranslate(QWidget *w, int dx, int dy)
{
    if (!w)
        return;
    // The old shift is taken off before the new one is added, so calls replace each other: at x
    // 100 with a shift of 10, a new shift of 25 gives 115.
    const QPoint old = Translate(w);
    const QPoint now(dx, dy);
    w->setProperty(TranslateProp, now);
    if (now.isNull()) {
        // Back to rest: let the parent's layout put it where it belongs.
        if (auto *p = w->parentWidget(); p && p->layout()) {
            // Without invalidate, activate would do nothing on a layout that is already up to
            // date.
            p->layout()->invalidate();
            p->layout()->activate();
            return;
        }
    }
    w->move(w->pos() - old + now);
}

QPoint Element::Translate(const QWidget *w)
{
    // An unset property reads as (0, 0), so the first shift needs no special case.
    return w ? w->property(TranslateProp).toPoint() : QPoint();
}
