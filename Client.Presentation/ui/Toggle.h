#pragma once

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
};
