/*
 * Finds text that is hard to read by measuring a rendered picture of the widgets. ShortOf grabs
 * root once, then for each label or button takes the ink from the palette and the background from
 * Fill, which samples the picture. Translucent ink is first blended by Over; the Ratio of the two
 * colours, built on Luminance, is then held against Needed.
 */
#include "Contrast.h"

#include "ui/Classes.h"
#include "ui/Scale.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <cmath>

namespace Contrast {

namespace {
double Channel(double c)
{
    // Turns an sRGB channel into linear light, which luminance needs: 0.5 becomes about 0.21.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The colour that fills most of a box of the picture: the mean of the pixels in the most
// common bin of 16 steps a channel, and the share of the box it fills.
std::pair<QColor, double> Fill(const QImage &picture, const QRect &box)
{
    QHash<int, int> bins;
    // Keeps pixel() inside the picture. An empty box leaves the loops unrun and best at -1, which
    // returns share 0 before any division.
    const QRect r = box.intersected(picture.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // The top four bits of each channel form a 12-bit key: (250, 128, 16) gives 15, 8, 1,
            // so 0xF81.
            ++bins[(qRed(p) >> 4) << 8 | (qGreen(p) >> 4) << 4 | (qBlue(p) >> 4)];
        }
    int best = -1, count = 0;
    for (auto it = bins.cbegin(); it != bins.cend(); ++it)
        if (it.value() > count) {
            best = it.key();
            count = it.value();
        }
    if (best < 0)
        return { QColor(), 0 };
    // A second pass averages only the winning bin, so glyph pixels in other bins do not tint the
    // background.
    double red = 0, green = 0, blue = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (((qRed(p) >> 4) << 8 | (qGreen(p) >> 4) << 4 | (qBlue(p) >> 4)) == best) {
                red += qRed(p);
                green += qGreen(p);
                blue += qBlue(p);
            }
        }
    return { QColor(int(red / count), int(green / count), int(blue / count)),
        double(count) / (r.width() * r.height()) };
}
} // namespace

double Luminance(const QColor &c)
{
    return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

double Ratio(const QColor &a, const QColor &b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Over(const QColor &top, const QColor &under)
{
    // The alpha of under is ignored and the result is opaque: half-transparent black over white
    // gives mid grey.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
        float(top.greenF() * a + under.greenF() * (1 - a)), float(top.blueF() * a + under.blueF() * (1 - a)));
}

double Needed(double referencePx, bool bold)
{
    // At 20 px, bold text needs 3.0 and regular text 4.5.
    return referencePx >= 24 || (bold && referencePx >= 18.66) ? 3.0 : 4.5;
}

QString Finding::Describe() const
{
    return QStringLiteral("%1 \"%2\": %3 on %4 is %5, needs %6")
        .arg(who, text, ink.name(), back.name())
        .arg(ratio, 0, 'f', 2)
        .arg(needed, 0, 'f', 1);
}

QList<Finding> ShortOf(QWidget *root, QWidget *scope)
{
    QList<Finding> out;
    const QImage picture = root->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Descendants only: root or scope itself is not judged.
    QList<QWidget *> all = (scope ? scope : root)->findChildren<QWidget *>();
    for (QWidget *w : all) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            text = button->text();
        if (text.trimmed().isEmpty() || !w->isVisibleTo(root) || !w->isEnabled())
            continue;
        const QColor ink = w->palette().color(QPalette::Normal, w->foregroundRole());
        if (ink.alpha() == 0)
            continue; // a text faded out on purpose
        const QRect box(w->mapTo(root, w->contentsRect().topLeft()), w->contentsRect().size());
        // The visible region is in the widget's own coordinates, so it is moved into root's before
        // it trims the box. Parts clipped away by a parent then do not count as background.
        const auto [back, share]
            = Fill(picture, box & w->visibleRegion().boundingRect().translated(w->mapTo(root, QPoint())));
        // Also drops an empty box, whose share is 0.
        if (share < 0.34)
            continue;
        const QColor seen = ink.alpha() < 255 ? Over(ink, back) : ink;
        // Large text is defined at the reference scale, so a 48 px font at scale 2 counts as 24. A
        // font set in points reports no pixel size and is converted instead: 12 pt gives 16 px.
        const double px = w->font().pixelSize() > 0 ? w->font().pixelSize() / Scale::Current()
                                                    : w->font().pointSizeF() * 4 / 3;
        const double needed = Needed(px, w->font().bold());
        const double ratio = Ratio(seen, back);
        if (ratio < needed) {
            const QString who = w->objectName().isEmpty() ? Classes::List(w).join(u' ') : w->objectName();
            out.append({ who, text, seen, back, ratio, needed });
        }
    }
    return out;
}

} // namespace Contrast
