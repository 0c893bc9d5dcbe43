#include "Label.h"

Label::Label(QWidget *parent)
    : Label(QString(), parent)
{
}

Label::Label(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setText(text);
}
