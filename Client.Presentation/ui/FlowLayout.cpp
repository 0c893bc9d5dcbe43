#include "FlowLayout.h"

#include <QStyle>
#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

FlowLayout::~FlowLayout()
{
    while (auto *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items.append(item);
}

void FlowLayout::insertWidget(int index, QWidget *w)
{
    addChildWidget(w);
    auto *item = new QWidgetItem(w);
    if (index < 0 || index > _items.size())
        index = int(_items.size());
    _items.insert(index, item);
    invalidate();
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const
{
    return Arrange(QRect(0, 0, width, 0), false);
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
    int x = 0, y = area.y(), rowHeight = 0;
    for (auto *item : _items) {
        if (item->isEmpty())
            continue;
        QSize s = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        // A card whose content wraps (a flow inside it) is as tall as its width needs.
        if (item->hasHeightForWidth())
            s.setHeight(qMax(s.height(), item->heightForWidth(qMin(s.width(), area.width()))));
        if (x > 0 && x + s.width() > area.width()) {
            x = 0;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        if (apply) {
            const int left = rtl ? area.right() + 1 - x - s.width() : area.x() + x;
            item->setGeometry(QRect(QPoint(left, y), s));
        }
        x += s.width() + gap;
        rowHeight = qMax(rowHeight, s.height());
    }
    return y + rowHeight - rect.y() + m.bottom();
}
