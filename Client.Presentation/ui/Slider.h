/*
 * Fixes a QSlider to the horizontal and can start it with a range and value.
 */
#pragma once

#include <QSlider>

// A horizontal slider over whole numbers.
class Slider : public QSlider {
    Q_OBJECT
public:
    explicit Slider(QWidget *parent = nullptr)
        : QSlider(Qt::Horizontal, parent)
    {
    }
    Slider(int low, int high, int value, QWidget *parent = nullptr)
        : Slider(parent)
    {
        // The range goes first because setValue clamps to it: 150 would otherwise stop at the
        // default 99.
        setRange(low, high);
        setValue(value);
    }
};
