#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <future>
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
    // Starts rendering a vector picture at a size on another thread, for a later At of that
    // size; nothing for a bitmap or the size already cached or on the way.
    void Prepare(QSize size);

private:
    Picture() = default;
    static QImage Render(QSvgRenderer &svg, QSize size);
    QString _file;
    std::unique_ptr<QSvgRenderer> _svg;
    std::future<QImage> _prepared;
    QSize _preparedSize;
    QPixmap _bitmap;
    QSizeF _size;
    QPixmap _cached;
};
