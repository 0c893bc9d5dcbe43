#include "Button.h"

#include <QLayout>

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
