#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

#include <memory>

class QSvgRenderer;

// A picture asset drawn at the size it is shown at: vector pictures are rendered anew for
// each size, bitmaps scaled; the last size is cached.
class Picture {
public:
    // Null when the asset is missing or unreadable.
    static std::shared_ptr<Picture> Load(const QString &path);
    ~Picture();

    QSizeF Size() const { return _size; }
    QPixmap At(QSize size);

private:
    Picture() = default;
    std::unique_ptr<QSvgRenderer> _svg;
    QPixmap _bitmap;
    QSizeF _size;
    QPixmap _cached;
};
