#include "DrawnRow.h"

#include "Scale.h"

#include <QEvent>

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
    _spacing = qMax(0, reference);
    updateGeometry();
    update();
}

int DrawnRow::ItemGap() const
{
    return Scale::Px(_spacing);
}

void DrawnRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Remeasure();
    else if (event->type() == QEvent::LayoutDirectionChange)
        update();
}
