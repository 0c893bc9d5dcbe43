#include "Classes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>

#include <QStyle>
#include <QWidget>

QStringList Classes::List(const QWidget *w)
{
    if (!w)
        return {};
    return w->property(Property).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool Classes::Has(const QWidget *w, const QString &cls)
{
    return List(w).contains(cls);
}

void Classes::Add(QWidget *w, const QString &cls)
{
    auto list = List(w);
    if (!w || cls.isEmpty() || list.contains(cls))
        return;
    list.append(cls);
    Store(w, list);
}

void Classes::Remove(QWidget *w, const QString &cls)
{
    auto list = List(w);
    if (!w || !list.removeAll(cls))
        return;
    Store(w, list);
}

void Classes::Toggle(QWidget *w, const QString &cls)
{
    Enable(w, cls, !Has(w, cls));
}

void Classes::Enable(QWidget *w, const QString &cls, bool on)
{
    if (on)
        Add(w, cls);
    else
        Remove(w, cls);
}

void Classes::Set(QWidget *w, const QString &classes)
{
    if (!w)
        return;
    QStringList list;
    for (const auto &c : classes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!list.contains(c))
            list.append(c);
    Store(w, list);
}

void Classes::Store(QWidget *w, const QStringList &list)
{
    w->setProperty(Property, list.join(QLatin1Char(' ')));
    Repolish(w);
}

void Classes::Repolish(QWidget *w)
{
    if (!w)
        return;
    // An unpolished widget picks the style sheet up when it is first shown.
    if (!w->testAttribute(Qt::WA_WState_Polished) && !w->isVisible())
        return;
    const auto again = [](QWidget *x) {
        x->style()->unpolish(x);
        x->style()->polish(x);
        // Frames (boxes, labels) take the new margin, border and padding as contents margins.
        if (qobject_cast<QFrame *>(x)) {
            QEvent changed(QEvent::StyleChange);
            QCoreApplication::sendEvent(x, &changed);
        }
    };
    again(w);
    for (auto *child : w->findChildren<QWidget *>())
        if (child->testAttribute(Qt::WA_WState_Polished))
            again(child);
    w->update();
}
