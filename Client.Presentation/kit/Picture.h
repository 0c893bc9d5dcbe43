#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

#include <future>
#include <memory>

class QSvgRenderer;

// A picture asset drawn at the size it is shown at: vector pictures are rendered anew for
// each size, bitmaps scaled; the last size (and window of it) is cached.
class Picture {
public:
    // Null when the asset is missing or unreadable.
    static std::shared_ptr<Picture> Load(const QString &path);
    ~Picture();

    QSizeF Size() const { return _size; }
    QPixmap At(QSize size);
    // The window of the picture at a size (in its pixels, clipped to it): a picture drawn far
    // larger than the screen is kept only where it can be seen. Null when nothing is left.
    QPixmap Part(QSize size, QRect window);
    // Starts rendering a vector picture at a size (a window of it; all of it when empty) on
    // another thread, for a later At or Part of the same; nothing for a bitmap or what is
    // cached or on the way.
    void Prepare(QSize size, QRect window = {});

private:
    Picture() = default;
    static QImage Render(QSvgRenderer &svg, QSize size, QRect window);
    // The window clipped to the picture at that size; all of it when empty.
    static QRect Clip(QSize size, QRect window);
    QString _file;
    std::unique_ptr<QSvgRenderer> _svg;
    std::future<QImage> _prepared;
    QSize _preparedSize;
    QRect _preparedWindow;
    QPixmap _bitmap;
    QSizeF _size;
    QPixmap _cached;
    QSize _cachedSize;
    QRect _cachedWindow;
};
