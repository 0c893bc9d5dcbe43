#pragma once

#include "DrawnRow.h"

#include <QStringList>

// Short facts side by side in even columns, drawn by one element where a row of labels would be
// a box and a label each. The first column is at the reading start; a fact wraps within its
// column (only then is it laid out at the column's width) and the row is as high as its tallest
// fact, each fact centred in that height.
class FactRow : public DrawnRow {
    Q_OBJECT
public:
    explicit FactRow(const QStringList &facts = {}, QWidget *parent = nullptr);

    void SetFacts(const QStringList &facts);
    const QStringList &Facts() const { return _facts; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void Remeasure() override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The facts' columns at this width, from the reading start.
    QList<QRect> Columns(int width, int height) const;
    int ColumnWidth(int width) const;
    int FactHeight(int fact, int columnWidth) const;
    // True when the fact fits its column on one line.
    bool Fits(int fact, int columnWidth) const { return _natural.value(fact) <= columnWidth; }
    int Flags() const;

    QStringList _facts;
    // Each fact's width on one line, for the current font.
    QList<int> _natural;
};
