#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// The element tree over widgets: an element's name is its objectName, its parent is
// its parent widget, and it is attached while a UI root is among its ancestors.
class Element {
public:
    // Marks a widget as a UI root (the application's root window, or a test's).
    static void MarkRoot(QWidget *root);
    static bool IsRoot(const QWidget *w);
    // Whether the widget is a UI root or has one among its ancestors.
    static bool Attached(const QWidget *w);
    // The nearest UI root at or above the widget, or nullptr.
    static QWidget *RootOf(QWidget *w);

    static QString Name(const QWidget *w) { return w ? w->objectName() : QString(); }

    // First element at or below scope (depth first, in child order) by name or class.
    static QWidget *Q(QWidget *scope, const QString &name);
    static QWidget *QClass(QWidget *scope, const QString &cls);
    static QList<QWidget *> QAllClass(QWidget *scope, const QString &cls);
    template <class T> static T *Q(QWidget *scope, const QString &name)
    {
        return qobject_cast<T *>(Q(scope, name));
    }

    // Appends child as the last child of parent: into parent's layout (with the child's
    // grow factor), into a scroll view's content, or placed absolutely when the child
    // carries a placement.
    static void Add(QWidget *parent, QWidget *child);
    // Inserts child at index among parent's laid-out children (past the end appends).
    static void Insert(QWidget *parent, int index, QWidget *child);
    // Index of the child among its parent's laid-out children, or -1.
    static int IndexOf(const QWidget *child);
    // The parent that Add targets when given w (a scroll view's content, else w).
    static QWidget *ContentOf(QWidget *w);
    // The element a child was added to (skipping a scroll view's internals).
    static QWidget *ParentOf(const QWidget *child);

    // Detaches the element at once and deletes it from the event loop.
    static void Remove(QWidget *w);
    // Removes every child element of parent.
    static void Clear(QWidget *parent);

    // Shown or hidden; a hidden element takes no space.
    static void SetDisplayed(QWidget *w, bool shown);
    static bool Displayed(const QWidget *w);
    // Presses pass through the element to what lies beneath.
    static void IgnorePointer(QWidget *w, bool ignore = true);

    // Sideways/downward offset from the laid-out position (for shakes and nudges).
    static void SetTranslate(QWidget *w, int dx, int dy);
    static QPoint Translate(const QWidget *w);
};
