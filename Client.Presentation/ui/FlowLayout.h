#pragma once

#include <QLayout>
#include <QList>

// Children side by side from the reading start (the right under right-to-left),
// wrapping onto further rows when the width runs out. As in a wrapping flex row, each
// line shares its room left over among the children that grow (Grow::Set), or else
// spreads it between them when the flow says so; a child may take a share of the
// flow's width (Percent).
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget *parent = nullptr);
    ~FlowLayout() override;

    // The room of a line that no child grows into: left at the line's end, or between them.
    void SetSpaceBetween(bool on);
    // A child as wide as this percentage of the flow's inner width.
    static void Percent(QWidget *child, double percent);

    void addItem(QLayoutItem *item) override;
    void insertWidget(int index, QWidget *w);
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

private:
    int Arrange(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> _items;
    bool _spaceBetween = false;
    // The last height asked for, until a child or the flow changes.
    mutable int _hfwWidth = -1;
    mutable int _hfwHeight = 0;
};
