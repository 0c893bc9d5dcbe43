#pragma once

// Finds the shown texts of a laid-out tree that the player cannot read whole.

#include "ui/Label.h"

#include <QAbstractScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace LayoutProbe {

// The label's name or, without one, its text, for a failure message.
inline QString Describe(const Label *label)
{
    const QString name = label->objectName().isEmpty() ? label->text() : label->objectName();
    return name + QStringLiteral(" (") + QString::number(label->width()) + QLatin1Char('x')
        + QString::number(label->height()) + QLatin1Char(')');
}

// The first ancestor below root (up to the nearest scroll view, whose content may scroll out
// of sight) whose box the widget's box leaves; null when it lies inside all of them.
inline QWidget *ClippedBy(QWidget *w, QWidget *root)
{
    for (QWidget *a = w->parentWidget(); a && a != root; a = a->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea *>(a->parentWidget()))
            return nullptr; // a scroll view's viewport
        const QRect box(w->mapTo(a, QPoint(0, 0)), w->size());
        // A pixel of rounding either way is no cut.
        if (!a->rect().adjusted(-1, -1, 1, 1).contains(box))
            return a;
    }
    return nullptr;
}

// Every shown label under root whose text is cut: a one-line label that elides, a wrapping label
// shorter than its lines at its width, or a label that reaches outside an ancestor's box.
inline QStringList CutLabels(QWidget *root)
{
    QStringList cut;
    for (auto *label : root->findChildren<Label *>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || label->width() <= 0)
            continue;
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (label->height() + 1 < needed)
                cut << Describe(label) + QStringLiteral(" needs height ") + QString::number(needed);
        } else if (label->ShownText() != Label::Cut(label->text())) {
            cut << Describe(label) + QStringLiteral(" elided to ") + label->ShownText();
        }
        if (QWidget *clip = ClippedBy(label, root))
            cut << Describe(label) + QStringLiteral(" cut by ") + clip->objectName() + QLatin1Char(' ')
                    + clip->metaObject()->className();
    }
    return cut;
}

} // namespace LayoutProbe
