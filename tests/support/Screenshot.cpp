/*
 * Renders widgets and stage canvases into images, writes them as PNG files named by size, and
 * measures how far two images differ. Saving a widget goes through Grab, which resizes and settles
 * it, and then FileFor, which also makes the folder. Saving at several sizes changes the shared
 * panel scale for each one, then puts back the scale and the widget's size.
 */
#include "Screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include "scene/StageCanvas.h"
#include "ui/Scale.h"

namespace Screenshot {

QString Folder()
{
    const QString dir = QStringLiteral(KV_OUTPUT);
    QDir().mkpath(dir);
    return dir;
}

QImage Grab(QWidget *widget, QSize size)
{
    if (!widget)
        return {};
    widget->resize(size);
    // Only a top-level widget is shown here; a child is resized and drawn without changing its
    // visibility.
    if (widget->isWindow() && !widget->isVisible())
        widget->show();
    // Handling an event or activating a layout can post more events, so one round may leave the
    // widget half laid out.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (QLayout *layout = widget->layout())
            layout->activate();
    }
    return widget->grab().toImage();
}

QString FileFor(const QString &name, QSize size)
{
    return Folder() + QStringLiteral("/%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height());
}

QImage Save(QWidget *widget, const QString &name, QSize size)
{
    const QImage image = Grab(widget, size);
    return !image.isNull() && image.save(FileFor(name, size)) ? image : QImage();
}

bool SaveImage(const QImage &image, const QString &name)
{
    return !image.isNull() && image.save(FileFor(name, image.size()));
}

QImage PaintCanvas(StageCanvas &canvas, QSize size, const QColor &background)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be filled before painting, even when the
    // background is transparent.
    image.fill(background);
    QPainter p(&image);
    canvas.Paint(p, size);
    return image;
}

namespace {

bool SaveSizes(QWidget *widget, const QString &name, std::initializer_list<QSize> sizes)
{
    if (!widget)
        return false;
    // Each size is drawn at the panel scale the game would use there; the test goes on at the
    // size and scale it had.
    const QSize before = widget->size();
    const double scale = Scale::Current();
    bool saved = true;
    for (QSize size : sizes) {
        Scale::SetCurrent(Scale::For(QSizeF(size), Scale::Reference(), Scale::Match()));
        // After the first failure the && skips the remaining saves, but the loop still ends
        // normally, so the scale and size below are restored either way.
        saved = saved && !Save(widget, name, size).isNull();
    }
    Scale::SetCurrent(scale);
    // Called for its resizing and settling at the restored scale; the picture is dropped.
    Grab(widget, before);
    return saved;
}

} // namespace

bool SavePhoneSizes(QWidget *widget, const QString &name)
{
    return SaveSizes(widget, name, { Phone, HalfPhone });
}

bool SaveAllSizes(QWidget *widget, const QString &name)
{
    return SaveSizes(widget, name, { Phone, HalfPhone, Landscape });
}

} // namespace Screenshot

int Screenshot::Difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    // Both sides need this one format, because the loop reads the scan lines as QRgb values with
    // colours not multiplied by alpha.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int most = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        // Pixels (10, 20, 30, 255) and (12, 20, 25, 255) differ by 2, 0, 5 and 0, so they raise
        // the result to at least 5.
        for (int i = 0; i < x.width(); ++i)
            most = std::max({ most, std::abs(qRed(p[i]) - qRed(q[i])), std::abs(qGreen(p[i]) - qGreen(q[i])),
                std::abs(qBlue(p[i]) - qBlue(q[i])), std::abs(qAlpha(p[i]) - qAlpha(q[i])) });
    }
    return most;
}
