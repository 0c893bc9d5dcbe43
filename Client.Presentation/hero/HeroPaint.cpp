/*
 * Draws two widgets by hand where a style sheet would not do: a rounded, tinted picture frame and
 * text with outlined glyphs. The setters of the first only store values and ask for a repaint or a
 * new size; the work happens in its paint event, which lays down the back colour, the picture and
 * the border in that order. The picture goes through an image of its own so that tinting cannot
 * touch the back colour. The label lays its text out again as glyph paths, aligns them itself, and
 * strokes before it fills.
 */
#include "HeroPaint.h"

#include "ui/Scale.h"
#include "ui/TextDirection.h"

#include <QPainter>
#include <QPainterPath>
#include <QGlyphRun>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>

HeroArt::HeroArt(
    int size, double radius, double border, const QColor &borderColour, const QColor &back, QWidget *parent)
    : QWidget(parent)
    , _size(size)
    , _radius(radius)
    , _border(border)
    , _borderColour(borderColour)
    , _back(back)
{
    Scale::FixedSize(this, size, size);
}

// An empty optional clears the picture, and the frame then shows just its back colour and border.
void HeroArt::SetPicture(const std::optional<QPixmap> &picture)
{
    _picture = picture ? *picture : QPixmap();
    update();
}

void HeroArt::SetTint(const QColor &tint)
{
    _tint = tint;
    update();
}

void HeroArt::SetOverhang(int px)
{
    // A negative overhang counts as zero. The width stays at the frame size, which lets the paint
    // event take the frame from the width alone: size 240 with overhang 26 gives a widget of 240
    // by 266 and a frame still 240 square.
    _overhang = qMax(0, px);
    Scale::FixedSize(this, _size, _size + _overhang);
}

void HeroArt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The frame is the widget's width square; lengths are reference pixels.
    const QRectF frame(0, 0, width(), width());
    const double radius = Scale::Exact(_radius);
    const double border = Scale::Exact(_border);
    QPainterPath round;
    round.addRoundedRect(frame, radius, radius);
    p.fillPath(round, _back);
    if (!_picture.isNull()) {
        const QSizeF natural = _picture.deviceIndependentSize();
        // Expanding keeps the proportions and covers the whole frame. A 200 by 400 picture in a
        // 240 square becomes 240 by 480, and the target starts at y = -120, so 120 is cropped at
        // the top and at the bottom.
        const QSizeF cover = natural.scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(
            QPointF((frame.width() - cover.width()) / 2, (frame.height() - cover.height()) / 2), cover);
        const qreal dpr = devicePixelRatioF();
        // Sized in device pixels to stay sharp on scaled displays, and at least 1 by 1 because a
        // painter cannot open an empty image.
        QImage layer(
            (frame.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        {
            QPainter lp(&layer);
            lp.setRenderHint(QPainter::Antialiasing);
            lp.setRenderHint(QPainter::SmoothPixmapTransform);
            lp.setClipPath(round);
            lp.drawPixmap(target, _picture, QRectF(_picture.rect()));
            // Multiplying by white changes nothing, so the tint steps are skipped for it.
            if (_tint.isValid() && _tint != QColor(Qt::white)) {
                lp.setCompositionMode(QPainter::CompositionMode_Multiply);
                lp.fillPath(round, QColor(_tint.red(), _tint.green(), _tint.blue()));
                // Multiply leaves the plain tint colour where the picture is transparent. Keeping
                // only what the picture's own alpha covers removes it again, and the back colour
                // shows through there.
                lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                lp.drawPixmap(target, _picture, QRectF(_picture.rect()));
            }
        }
        p.drawImage(frame, layer);
    }
    if (border > 0) {
        QPen pen(_borderColour, border);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path. Moving the path in by half the border keeps the stroke
        // inside the frame; a border of 4 moves it by 2 and takes 2 off the radius.
        const double inset = border / 2;
        p.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset), qMax(0.0, radius - inset),
            qMax(0.0, radius - inset));
    }
}

OutlineLabel::OutlineLabel(const QString &text, double outline, const QColor &outlineColour, QWidget *parent)
    : Label(text, parent)
    , _outline(outline)
    , _outlineColour(outlineColour)
{
}

void OutlineLabel::paintEvent(QPaintEvent *event)
{
    if (_outline <= 0 || text().isEmpty()) {
        Label::paintEvent(event);
        return;
    }
    // Shaped and ordered as the label would draw it (right to left under the root), then
    // taken glyph by glyph as outlines.
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setTextDirection(TextDirection::Of(text(), layoutDirection()));
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    // Wide enough that the text is not wrapped; just this one line is created, and anything broken
    // off it would not be drawn.
    line.setLineWidth(1e6);
    layout.endLayout();
    QPainterPath path;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun &run : runs) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            path.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i]));
    }
    const double width = line.naturalTextWidth();
    const QRect area = contentsRect();
    double x = area.left();
    // Turns leading and trailing alignment into real left and right for the layout direction,
    // since x is computed by hand below.
    const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), alignment());
    if (a & Qt::AlignHCenter)
        x = area.left() + (area.width() - width) / 2;
    else if (a & Qt::AlignRight)
        x = area.right() + 1 - width;
    double y = area.top();
    if (alignment() & Qt::AlignVCenter)
        y = area.top() + (area.height() - line.height()) / 2;
    else if (alignment() & Qt::AlignBottom)
        y = area.bottom() + 1 - line.height();
    // The runs start where the line does; the glyph positions already hold the baseline.
    path.translate(x - line.x(), y - line.y());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline lies around the glyphs: stroke twice its width, then fill over it.
    p.strokePath(
        path, QPen(_outlineColour, Scale::Exact(_outline) * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, palette().color(foregroundRole()));
}
