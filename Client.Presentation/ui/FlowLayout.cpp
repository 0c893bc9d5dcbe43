/*
 * Lays items out in wrapping rows, with one routine for both measuring and placing. Arrange()
 * sizes each item through ItemSize(), collects a line until the next item would overflow it, then
 * closes the line; heightForWidth() runs it without applying, setGeometry() runs it for real, so
 * both break lines at the same points. The measured height is cached for one width, and whatever
 * changes the items or their sizes must reset that cache through invalidate() or takeAt().
 */
#include "FlowLayout.h"

#include "Box.h"
#include "FastProperty.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace {
constexpr const char *PercentProp = "kvFlowPercent";
const FastProperty Percent(PercentProp);

// The child's size in a line of the given inner width.
QSize ItemSize(QLayoutItem *item, int width)
{
    QSize s = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
    if (auto *w = item->widget()) {
        const QVariant pct = Percent.Read(w);
        // A percentage replaces the bounded width, so the item's minimum and maximum widths no
        // longer apply: 50 percent of 301 gives 150.
        if (pct.isValid())
            s.setWidth(qMax(0, int(width * pct.toDouble() / 100.0)));
    }
    // A card whose content wraps (a flow inside it) is as tall as its width needs.
    if (item->hasHeightForWidth())
        s.setHeight(qMax(s.height(), item->heightForWidth(qMin(s.width(), width))));
    return s;
}
} // namespace

FlowLayout::FlowLayout(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt() returns nullptr once the list is empty, which ends the
    // loop.
    while (auto *item = takeAt(0))
        delete item;
}

void FlowLayout::SetSpaceBetween(bool on)
{
    _spaceBetween = on;
    invalidate();
}

void FlowLayout::Percent(QWidget *child, double percent)
{
    if (!child)
        return;
    child->setProperty(PercentProp, percent);
    // The percentage is only a property on the child, so the parent's layout has to be told that
    // its cached height is stale.
    if (auto *p = child->parentWidget())
        if (auto *l = p->layout())
            l->invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
    invalidate();
}

void FlowLayout::insertWidget(int index, QWidget *w)
{
    // Added as QLayout adds a widget, with an item that keeps its sizes until the widget changes.
    addWidget(w);
    // addWidget() has put the new item last through addItem(); it moves only when index names an
    // earlier place, so a negative or too large index leaves it at the end.
    if (index >= 0 && index < _items.size() - 1)
        _items.move(_items.size() - 1, index);
    invalidate();
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    _hfwWidth = -1;
    return _items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    if (width != _hfwWidth) {
        // The zero height of this rectangle does not matter, as Arrange() reads only its width and
        // position.
        _hfwHeight = Arrange(QRect(0, 0, width, 0), false);
        _hfwWidth = width;
    }
    return _hfwHeight;
}

void FlowLayout::invalidate()
{
    _hfwWidth = -1;
    QLayout::invalidate();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (auto *item : _items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const auto m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row as wide as everything, the usual hint of a flow.
    int w = 0, h = 0;
    for (auto *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        w += s.width() + (w ? spacing() : 0);
        h = qMax(h, s.height());
    }
    const auto m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom()).expandedTo(minimumSize());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int FlowLayout::Arrange(const QRect &rect, bool apply) const
{
    const auto m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    const int gap = qMax(0, spacing());
    const bool rtl = parentWidget() ? parentWidget()->isRightToLeft() : false;
    struct Cell {
        QLayoutItem *item;
        QSize size;
    };
    int y = area.y();
    QList<Cell> line;
    int used = 0;
    // Closes the current line at y and returns its height, or 0 for an empty line. Items keep
    // their own heights and share the row's top edge.
    const auto place = [&]() {
        if (line.isEmpty())
            return 0;
        int rowHeight = 0;
        int grow = 0;
        for (const auto &cell : line) {
            rowHeight = qMax(rowHeight, cell.size.height());
            if (auto *w = cell.item->widget())
                grow += qMax(0, Grow::Of(w));
        }
        if (apply) {
            const int room = qMax(0, area.width() - used);
            int x = 0;
            int given = 0, growSeen = 0;
            for (int i = 0; i < line.size(); ++i) {
                QSize s = line[i].size;
                if (grow > 0) {
                    if (auto *w = line[i].item->widget(); w && Grow::Of(w) > 0) {
                        growSeen += Grow::Of(w);
                        // Shares are differences of running totals, so rounding loses no pixel:
                        // room 10 among three items of grow 1 gives 3, 3 and 4.
                        const int share = room * growSeen / grow - given;
                        given += share;
                        s.setWidth(s.width() + share);
                    }
                } else if (_spaceBetween && line.size() > 1 && i > 0) {
                    // The same running total for the gaps: room 11 between three items adds 5,
                    // then 6.
                    const int share = room * i / int(line.size() - 1) - room * (i - 1) / int(line.size() - 1);
                    x += share;
                }
                // QRect::right() is the last pixel inside the area, hence the 1 to reach its outer
                // edge.
                const int left = rtl ? area.right() + 1 - x - s.width() : area.x() + x;
                line[i].item->setGeometry(QRect(QPoint(left, y), s));
                x += s.width() + gap;
            }
        }
        line.clear();
        used = 0;
        return rowHeight;
    };
    for (auto *item : _items) {
        if (item->isEmpty())
            continue;
        const QSize s = ItemSize(item, area.width());
        // At width 300 with gap 10, two items of 150 need 310 and wrap. The first item of a line
        // is taken whatever its width, so an oversized one gets a row to itself.
        if (!line.isEmpty() && used + gap + s.width() > area.width())
            y += place() + gap;
        used += (line.isEmpty() ? 0 : gap) + s.width();
        line.append({ item, s });
    }
    const int lastHeight = place();
    // y started below the top margin, so margins of 4 around one row of 20 give 28.
    return y + lastHeight - rect.y() + m.bottom();
}
