#pragma once

#include <QWidget>

class QPainter;

// An element that draws a row of small items itself (ChipRow, FactRow), where elements of its
// own for each would each be matched against the theme as they join the tree. The theme sets
// its font, its colours and the gap between its items (qproperty-spacing, reference pixels);
// it measures its items again when its font changes, and is as high as its width needs.
class DrawnRow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int spacing READ Spacing WRITE SetSpacing)
    // Declared here for the style sheet's sake (see Classes.h).
    Q_PROPERTY(QString class MEMBER _classes)
    Q_PROPERTY(QString styleSheet READ styleSheet WRITE setStyleSheet)
public:
    int Spacing() const { return _spacing; }
    void SetSpacing(int reference);
    bool hasHeightForWidth() const override { return true; }

protected:
    DrawnRow(int spacing, QWidget *parent);
    // Measures the items for the current font; called on a change of font.
    virtual void Remeasure() = 0;
    // The gap between items in window pixels.
    int ItemGap() const;
    bool RightToLeft() const { return layoutDirection() == Qt::RightToLeft; }
    // Draws an item's text in its box (QPainter::drawText flags) in the direction a label lays
    // the same text out in (TextDirection).
    void DrawItemText(QPainter &p, const QRect &box, int flags, const QString &text) const;
    void changeEvent(QEvent *event) override;

private:
    int _spacing;
    QString _classes;
};
