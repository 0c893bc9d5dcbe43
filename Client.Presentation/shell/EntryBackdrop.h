#pragma once

#include <QWidget>

#include <memory>

class Picture;

// The still backdrop of an entry screen: one picture that covers the screen, its bottom on
// the screen's bottom and its 62 % point on the screen's 62 % point.
class EntryStill : public QWidget {
    Q_OBJECT
public:
    static constexpr double AcrossAt = 0.62;

    EntryStill(QWidget *screen, std::shared_ptr<Picture> picture);
    ~EntryStill() override;

    // Where the picture lands in a screen of that size.
    static QRectF Place(QSizeF screen, QSizeF picture);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::shared_ptr<Picture> _picture;
};
