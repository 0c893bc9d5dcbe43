/*
 * Chooses direction and alignment for a text by looking for a strongly directed character; an
 * empty text counts as neutral.
 */
#include "TextDirection.h"

#include <QStyle>

bool TextDirection::Neutral(const QString &text)
{
    for (const QChar ch : text) {
        switch (ch.direction()) {
        case QChar::DirL:
        case QChar::DirR:
        case QChar::DirAL:
            return false;
        default:
            break;
        }
    }
    return true;
}

Qt::LayoutDirection TextDirection::Of(const QString &text, Qt::LayoutDirection layout)
{
    return Neutral(text) ? Qt::LeftToRight : layout;
}

QTextOption TextDirection::Option(
    Qt::LayoutDirection layout, Qt::Alignment align, bool wrap, const QString &text)
{
    const bool neutral = Neutral(text);
    // Neutral text runs left to right, so Qt wouldn't mirror its alignment. It is mirrored here
    // instead: under right to left, AlignLeft becomes AlignRight.
    QTextOption o(neutral ? QStyle::visualAlignment(layout, align) | Qt::AlignAbsolute : align);
    o.setTextDirection(neutral ? Qt::LeftToRight : layout);
    o.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return o;
}
