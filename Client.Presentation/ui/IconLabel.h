#pragma once

#include "Label.h"

#include <QPixmap>

#include <optional>

// A one-line label with a picture on its leading side: one element where a picture and its
// text would be three (a box, an image and a label). The picture is a square of Side reference
// pixels, Gap pixels before the label's own padding, centred in the label's height; without a
// picture the room stays, so amounts line up.
class IconLabel : public Label {
    Q_OBJECT
public:
    static constexpr double Side = 26;
    static constexpr double Gap = 4;

    explicit IconLabel(const QString &text, QWidget *parent = nullptr);
    void SetPicture(const std::optional<QPixmap> &picture);
    bool HasPicture() const { return !_picture.isNull(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    int Leading() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap _picture;
};
