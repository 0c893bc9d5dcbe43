#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Style classes: space-separated words in the dynamic property "class", matched by the
// theme with attribute selectors such as [class~="open"]. A change re-polishes the widget;
// its descendants too when a style sheet above it names the class on an ancestor
// ("[class~="x"] QLabel").
// The style sheet reads "class" and "styleSheet" by name on every element it styles and on each
// of its ancestors; the kit's own elements declare both, so that the name is found at once
// instead of after every property of every base class.
class Classes {
public:
    static constexpr const char *Property = "class";

    static QStringList List(const QWidget *w);
    static bool Has(const QWidget *w, const QString &cls);
    static void Add(QWidget *w, const QString &cls);
    static void Remove(QWidget *w, const QString &cls);
    static void Toggle(QWidget *w, const QString &cls);
    static void Enable(QWidget *w, const QString &cls, bool on);
    // Replaces every class (space-separated words).
    static void Set(QWidget *w, const QString &classes);
    // Re-applies the style sheet to the widget and everything below it.
    static void Repolish(QWidget *w);
    // The classes a sheet's selectors name on an ancestor of the element they style.
    static QStringList AncestorClasses(const QString &sheet);

private:
    static void Store(QWidget *w, const QStringList &list, const QStringList &changed);
    static void RepolishSelf(QWidget *w);
};
