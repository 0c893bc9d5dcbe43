/*
 * Holds what self-drawing rows share: the gap between items, a size policy whose height depends on
 * the width, and the response to font and direction changes.
 */
#include "DrawnRow.h"

#include "Scale.h"
#include "TextDirection.h"

#include <QEvent>
#include <QPainter>

DrawnRow::DrawnRow(int spacing, QWidget *parent)
    : QWidget(parent)
    , _spacing(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DrawnRow::SetSpacing(int reference)
{
    // A negative gap counts as 0.
    _spacing = qMax(0, reference);
    updateGeometry();
    update();
}

int DrawnRow::ItemGap() const
{
    return Scale::Px(_spacing);
}

void DrawnRow::DrawItemText(QPainter &p, const QRect &box, int flags, const QString &text) const
{
    // A painter on its own follows the application's direction, not the element's.
    p.setLayoutDirection(TextDirection::Of(text, layoutDirection()));
    p.drawText(box, flags, text);
}

void DrawnRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new font changes the items' widths, so they are measured again; a new direction only moves
    // them, so a repaint will do.
    if (event->type() == QEvent::FontChange)
        Remeasure();
    else if (event->type() == QEvent::LayoutDirectionChange)
        update();
}
