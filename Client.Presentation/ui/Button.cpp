#include "Button.h"

#include "Backdrop.h"
#include "TextDirection.h"

#include <QLayout>
#include <QPainter>
#include <QStyleOptionButton>

Button::Button(QWidget *parent)
    : Button(QString(), parent)
{
}

Button::Button(const QString &caption, QWidget *parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    SetCaption(caption);
}

QString Button::CaptionOf(const QAbstractButton *b)
{
    if (!b)
        return {};
    QString t = b->text();
    QString out;
    out.reserve(t.size());
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('&') && i + 1 < t.size())
            ++i;
        out.append(t[i]);
    }
    return out;
}

void Button::SetCaptionOf(QAbstractButton *b, const QString &caption)
{
    if (b)
        b->setText(Escape(caption));
}

// A button laid out around child content takes the size its content needs.
QSize Button::sizeHint() const
{
    QSize s = QPushButton::sizeHint();
    if (layout())
        s = s.expandedTo(layout()->sizeHint());
    return s;
}

QSize Button::minimumSizeHint() const
{
    QSize s = QPushButton::minimumSizeHint();
    if (layout())
        s = s.expandedTo(layout()->minimumSize());
    return s;
}

// As the style draws a push button (bevel, caption, focus frame), with the bevel copied once
// the same look has been drawn at the same size before. The caption is laid out as a label lays
// out its text: a painter on its own follows the application's direction, not the button's.
void Button::paintEvent(QPaintEvent *)
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    QPainter p(this);
    p.setLayoutDirection(TextDirection::Of(Caption(), layoutDirection()));
    if (!Backdrop::PaintBevel(this, opt, p)) {
        style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
        return;
    }
    QStyleOptionButton caption = opt;
    caption.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    style()->drawControl(QStyle::CE_PushButtonLabel, &caption, &p, this);
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &opt, this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}
