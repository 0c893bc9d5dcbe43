#pragma once

#include "Placement.h"

#include <QObject>
#include <QPointer>

class QWidget;

// A child that stands partly outside the element it belongs to (a bar hanging under a button,
// a mark on its corner): Qt clips a widget to its parent, so the child lives in a host, an
// ancestor of its owner, drawn over the host's other children, and is placed against the
// owner's rectangle as a placed child is against its parent. It follows the owner's moves,
// sizes and visibility, is found under the owner (Element::Q) and goes with it.
class Overhang : public QObject {
    Q_OBJECT
public:
    // Hangs child on owner inside host (an ancestor of owner); edges are against the owner.
    static void Set(QWidget *child, QWidget *owner, QWidget *host, const Edges &edges);
    // The overhanging child of that owner with that name, or null.
    static QWidget *Find(const QWidget *owner, const QString &name);
    // The children hanging on owner.
    static QList<QWidget *> Of(const QWidget *owner);
    // Shows or hides an overhanging child as its own display: it is seen only while its owner
    // is seen too. Any other widget is shown or hidden.
    static void Show(QWidget *child, bool on);
    // Whether the child is to be shown (for a widget that does not hang: not hidden itself).
    static bool Wanted(const QWidget *child);
    // The edges the child hangs by (nothing for a widget that does not hang).
    static const Edges *EdgesOf(const QWidget *child);
    static void SetEdges(QWidget *child, const Edges &edges);
    // The owner a child hangs on, or null.
    static QWidget *OwnerOf(const QWidget *child);

    void Apply();
    ~Overhang() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Overhang(QWidget *child, QWidget *owner, QWidget *host, const Edges &edges);
    static Overhang *Hanging(const QWidget *child);
    void Watch();
    QPointer<QWidget> _child;
    QPointer<QWidget> _owner;
    QPointer<QWidget> _host;
    QList<QPointer<QWidget>> _watched;
    Edges _edges;
    bool _wanted = true;
    bool _applying = false;
};
