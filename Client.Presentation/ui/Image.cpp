/*
 * Shows one picture inside an element, either a parsed SVG or a pixmap, since each setter drops
 * the other kind first. SetSource and SetPixmap choose the picture; paintEvent paints the styled
 * background and then passes the picture to Fit. Fit draws it at device resolution, tints it and
 * keeps the result in a cache shared by all elements, which the static Paint uses too.
 */
#include "Image.h"

#include "Assets.h"
#include "Scale.h"

#include <QCache>
#include <QHash>
#include <QPainter>
#include <QStyleOption>
#include <QSvgRenderer>

namespace {

// Each picture file is read once; a card of icons shows the same few again and again.
std::shared_ptr<QSvgRenderer> Svg(const QString &file)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> read;
    if (const auto it = read.constFind(file); it != read.constEnd())
        return *it;
    auto svg = std::make_shared<QSvgRenderer>(file);
    if (!svg->isValid())
        svg.reset();
    if (read.size() >= 256)
        read.clear(); // the elements keep what they show
    // A file that did not parse is kept as null, so it is not read again on each call.
    read.insert(file, svg);
    return svg;
}

// Pictures drawn at a size and tint, by what they were drawn from; the cost is in kilobytes.
QCache<QString, QImage> &Drawn()
{
    static QCache<QString, QImage> drawn(1024);
    return drawn;
}

} // namespace

Image::Image(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
}

Image::~Image() = default;

void Image::SetSource(const QString &path)
{
    if (path == _source && HasPicture())
        return; // the theme sets it again on every polish
    _source = path;
    _svg.reset();
    _pixmap = QPixmap();
    const QString file = Assets::File(path);
    _file.clear();
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        _svg = Svg(file);
        _file = file;
    } else if (auto pix = Assets::Texture(path)) {
        _pixmap = *pix;
    }
    update();
}

void Image::SetPixmap(const QPixmap &pixmap)
{
    // Without this, asking for the old path again would look unchanged to SetSource, as HasPicture
    // is true, and this pixmap would stay.
    _source.clear();
    _file.clear();
    _svg.reset();
    _pixmap = pixmap;
    update();
}

void Image::SetTint(const QColor &tint)
{
    _tint = tint;
    update();
}

QSize Image::sizeHint() const
{
    // A picture's own size is in reference pixels.
    if (!_pixmap.isNull()) {
        const QSizeF size = _pixmap.deviceIndependentSize();
        return QSize(Scale::Px(size.width()), Scale::Px(size.height()));
    }
    return QSize(Scale::Px(32), Scale::Px(32));
}

void Image::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    if (!HasPicture() || width() <= 0 || height() <= 0)
        return;
    if (_svg)
        Fit(p, rect(), QSizeF(_svg->defaultSize()), _file, _tint,
            [this](QPainter &lp, const QRectF &inner) { _svg->render(&lp, inner); });
    else
        Paint(p, rect(), _pixmap, _tint);
}

void Image::Paint(QPainter &p, const QRectF &box, const QPixmap &pixmap, const QColor &tint)
{
    if (pixmap.isNull())
        return;
    // The cache key changes when the pixmap's content does, so an older drawing is not reused.
    Fit(p, box, pixmap.deviceIndependentSize(), QString::number(pixmap.cacheKey()), tint,
        [&pixmap](
            QPainter &lp, const QRectF &inner) { lp.drawPixmap(inner, pixmap, QRectF(pixmap.rect())); });
}

void Image::Fit(QPainter &p, const QRectF &box, QSizeF natural, const QString &source, const QColor &tint,
    const std::function<void(QPainter &, const QRectF &)> &render)
{
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    if (natural.isEmpty())
        natural = QSizeF(1, 1);
    // A 40x20 picture in a 100x100 box becomes 100x50, placed 25 below the top.
    const QSizeF fit = natural.scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(
        QPointF(box.left() + (box.width() - fit.width()) / 2, box.top() + (box.height() - fit.height()) / 2),
        fit);
    // At least one pixel each way, as a null image cannot be painted on.
    const QSize pixels = (fit * dpr).toSize().expandedTo(QSize(1, 1));
    const QString key = QStringLiteral("%1|%2x%3|%4|%5")
                            .arg(source)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(dpr)
                            .arg(tint.isValid() ? tint.rgba() : 0u);
    const qreal opacity = p.opacity();
    // The tint's alpha goes into the painter's opacity; the layer itself is multiplied with the
    // opaque colour.
    if (tint.isValid())
        p.setOpacity(opacity * tint.alphaF());
    if (const QImage *drawn = Drawn().object(key)) {
        p.drawImage(target, *drawn);
        p.setOpacity(opacity);
        return;
    }
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    const QRectF inner(QPointF(0, 0), fit);
    {
        // This scope ends the painter before the layer is read.
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::SmoothPixmapTransform);
        render(lp, inner);
    }
    if (tint.isValid()) {
        // Multiply by the tint (white pictures take its colour), then keep the shape.
        QImage tinted = layer;
        QPainter tp(&tinted);
        tp.setCompositionMode(QPainter::CompositionMode_Multiply);
        tp.fillRect(inner, QColor(tint.red(), tint.green(), tint.blue()));
        // Multiplying also fills the transparent parts with the tint; the untinted layer's alpha
        // cuts them out again.
        tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tp.drawImage(inner, layer);
        tp.end();
        layer = tinted;
    }
    // The cache owns the copy and deletes it at once if it costs more than the whole limit, so
    // layer is drawn below, not the cached image. A picture under 1 KB counts as 1.
    Drawn().insert(key, new QImage(layer), std::max<qsizetype>(1, layer.sizeInBytes() / 1024));
    p.drawImage(target, layer);
    p.setOpacity(opacity);
}
