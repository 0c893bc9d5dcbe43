#pragma once

#include "Scale.h"

#include <QCheckBox>

// An on/off switch with an optional caption.
class Toggle : public QCheckBox {
    Q_OBJECT
public:
    explicit Toggle(QWidget *parent = nullptr)
        : Toggle(QString(), parent)
    {
    }
    explicit Toggle(const QString &caption, QWidget *parent = nullptr)
        : QCheckBox(parent)
    {
        setText(QString(caption).replace(QLatin1Char('&'), QLatin1String("&&")));
        setCursor(Qt::PointingHandCursor);
    }
    bool On() const { return isChecked(); }
    void SetOn(bool on) { setChecked(on); }

    // Room after the caption, so a switch in a row keeps clear of the next one's box.
    static constexpr double TrailingGap = 28;
    QSize sizeHint() const override { return WithGap(QCheckBox::sizeHint()); }
    QSize minimumSizeHint() const override { return WithGap(QCheckBox::minimumSizeHint()); }

private:
    QSize WithGap(QSize size) const
    {
        if (!text().isEmpty())
            size.rwidth() += Scale::Px(TrailingGap);
        return size;
    }
};
