#pragma once

#include <QPixmap>
#include <QWidget>

// A picture that covers its element, cropped at the sides that do not fit; presses pass through it.
class CoverPicture final : public QWidget {
public:
    explicit CoverPicture(QPixmap pixmap, double opacity = 1);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPixmap _pixmap;
    double _opacity;
};
