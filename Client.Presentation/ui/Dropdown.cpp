/*
 * Paints a combo box in two passes: the style draws the control without its text, then the picked
 * text is drawn into the edit field, elided to fit.
 */
#include "Dropdown.h"

#include "TextDirection.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

void Dropdown::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QString text = option.currentText;
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (text.isEmpty() || field.isEmpty())
        return;
    const QString shown = fontMetrics().elidedText(text, Qt::ElideRight, field.width());
    // The painter starts in the application's direction; the text reads as every label does.
    painter.setLayoutDirection(TextDirection::Of(shown, layoutDirection()));
    // visualAlignment already turns left into right under right-to-left; AlignAbsolute stops the
    // painter's own direction from mirroring it a second time.
    style()->drawItemText(&painter, field,
        int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter) | Qt::AlignAbsolute),
        palette(), isEnabled(), shown, QPalette::Text);
}
