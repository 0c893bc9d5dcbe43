/*
 * Draws short texts in equal columns, with each text's one-line width measured ahead of layout and
 * painting. Remeasure() fills _natural in step with _facts, and Fits() then decides for
 * heightForWidth() and paintEvent() alike whether a fact takes one line or wraps. The two must
 * agree on column width and flags, or painted text could outgrow the height asked for.
 */
#include "FactRow.h"

#include "Scale.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int Unbounded = 1 << 20;
}

FactRow::FactRow(const QStringList &facts, QWidget *parent)
    : DrawnRow(18, parent)
    , _facts(facts)
{
    Remeasure();
}

void FactRow::SetFacts(const QStringList &facts)
{
    _facts = facts;
    Remeasure();
}

void FactRow::Remeasure()
{
    const QFontMetrics fm(font());
    _natural.clear();
    for (const QString &fact : _facts)
        _natural.append(fm.horizontalAdvance(fact));
    updateGeometry();
    update();
}

int FactRow::Flags() const
{
    // The side is already chosen for the reading direction, so AlignAbsolute keeps Qt from
    // mirroring it a second time.
    const Qt::Alignment side = RightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
    return int(side | Qt::AlignAbsolute | Qt::AlignVCenter) | Qt::TextWordWrap;
}

int FactRow::ColumnWidth(int width) const
{
    const int n = int(_facts.size());
    // Width 101 with 3 facts and a gap of 8 gives (101 - 16) / 3 = 28, the spare pixel staying at
    // the reading end; a width smaller than the gaps gives 0.
    return n ? qMax(0, (width - (n - 1) * ItemGap()) / n) : 0;
}

int FactRow::FactHeight(int fact, int columnWidth) const
{
    const QFontMetrics fm(font());
    if (Fits(fact, columnWidth))
        return fm.height();
    return fm.boundingRect(QRect(0, 0, qMax(1, columnWidth), Unbounded), Flags(), _facts[fact]).height();
}

QList<QRect> FactRow::Columns(int width, int height) const
{
    QList<QRect> out;
    const int column = ColumnWidth(width);
    const int gap = ItemGap();
    const bool rtl = RightToLeft();
    for (int i = 0; i < _facts.size(); ++i) {
        const int x = i * (column + gap);
        // Right to left at width 100, column 28 and gap 8, the columns start at 72, 36 and 0.
        out.append(QRect(rtl ? width - x - column : x, 0, column, height));
    }
    return out;
}

QSize FactRow::sizeHint() const
{
    // As wide as the widest fact in every column, on one line.
    int widest = 0;
    for (const int natural : _natural)
        widest = std::max(widest, natural);
    const int n = int(_facts.size());
    const int width = n ? n * widest + (n - 1) * ItemGap() : 0;
    return QSize(width, n ? QFontMetrics(font()).height() : 0);
}

QSize FactRow::minimumSizeHint() const
{
    // Zero width lets the row shrink freely, since facts wrap.
    return QSize(0, _facts.isEmpty() ? 0 : QFontMetrics(font()).height());
}

int FactRow::heightForWidth(int width) const
{
    const int column = ColumnWidth(width);
    int height = 0;
    for (int i = 0; i < _facts.size(); ++i)
        height = std::max(height, FactHeight(i, column));
    return height;
}

void FactRow::paintEvent(QPaintEvent *)
{
    if (_facts.isEmpty())
        return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QList<QRect> columns = Columns(width(), height());
    for (int i = 0; i < _facts.size(); ++i) {
        // A fact that fits is drawn on one line, without laying it out for wrapping.
        const int flags = Fits(i, columns[i].width()) ? Flags() & ~Qt::TextWordWrap : Flags();
        DrawItemText(p, columns[i], flags, _facts[i]);
    }
}
