#pragma once

#include <QString>
#include <QTextOption>

// How the kit lays out a text of either direction in an element: a text with letters follows
// the element's layout direction; a text with none ("(14|-9)", "-250", "1:02:05") reads left to
// right wherever it stands, its place in the box still following the layout. Labels, button
// captions and drawn rows all lay out their text through it, so each draws the same ink.
namespace TextDirection {
// True when no character of the text has a strong direction: digits, signs, brackets, spaces.
bool Neutral(const QString &text);
// The direction the text is laid out in under the layout direction.
Qt::LayoutDirection Of(const QString &text, Qt::LayoutDirection layout);
// The option that lays out the text: its direction, its alignment (as the layout direction
// places it) and whether it wraps.
QTextOption Option(Qt::LayoutDirection layout, Qt::Alignment align, bool wrap, const QString &text);
} // namespace TextDirection
