#include "Backdrop.h"

#include "Box.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QGraphicsEffect>
#include <QPainter>
#include <QRegion>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QVarLengthArray>
#include <QWidget>

#include <cmath>

namespace {

constexpr int Probe = 2 * Backdrop::Corner + 1;
// The look is kept with its middle lines stretched to one tile, and painted from whole tiles:
// copies of unscaled pieces, which the engine does on this thread.
constexpr int Tile = 96;
constexpr int Tiled = 2 * Backdrop::Corner + Tile;
// Qt hands a fill of 96 lines or more to its thread pool.
constexpr int Band = 64;
// Drawn by the style and by the tiles at this size, the two must match for the tiles to be
// used: wide enough for a tile and a half, high enough for one and a part.
constexpr QSize Check(2 * Backdrop::Corner + Tile + Tile / 2 + 7, 2 * Backdrop::Corner + Tile + 29);
constexpr int MostLooks = 256;
constexpr int MostBevels = 128;
constexpr qsizetype MostBevelBytes = 8 << 20;
// A sheet this long is named by its address, and held so that no other text takes the address
// while looks drawn under it are kept; a shorter one is named by its text.
constexpr qsizetype LongSheet = 512;
constexpr int MostLongSheets = 8;
constexpr int MostShortSheets = 256;

struct Look {
    bool learnt = false; // a look seen once is drawn by the style: most are never seen again
    bool blank = false;
    bool opaque = false; // the tiles have no see-through pixel
    QImage tiles; // Tiled x Tiled, kept for a look that stretches
};

struct Sheet {
    QString text;
    QSet<QString> ids; // the ids its selectors name
};

// A button's bevel at one size: drawn by the style once seen again, then copied.
struct Bevel {
    bool learnt = false;
    bool blank = false;
    QImage image;
};

struct Store {
    QHash<const void *, Sheet> longSheets;
    QHash<QString, QSet<QString>> shortSheets;
    QHash<QString, Look> looks;
    QHash<QString, Bevel> bevels;
    qsizetype bevelBytes = 0;
};

Store &TheStore()
{
    static Store store;
    return store;
}

QSet<QString> Ids(const QString &text)
{
    static const QRegularExpression id(QStringLiteral("#([A-Za-z0-9_-]+)"));
    QSet<QString> ids;
    for (auto m = id.globalMatch(text); m.hasNext();)
        ids.insert(m.next().captured(1));
    return ids;
}

// Adds what names the sheet to the key; the ids it names.
QSet<QString> Name(QString &key, const QString &sheet)
{
    Store &store = TheStore();
    if (sheet.size() < LongSheet) {
        // By its length too: sheets hold braces, and two sheets must not read as one.
        key += QString::number(sheet.size());
        key += QLatin1Char('{');
        key += sheet;
        auto it = store.shortSheets.constFind(sheet);
        if (it == store.shortSheets.constEnd()) {
            if (store.shortSheets.size() >= MostShortSheets)
                store.shortSheets.clear();
            it = store.shortSheets.insert(sheet, Ids(sheet));
        }
        return *it;
    }
    key += QLatin1Char('@');
    key += QString::number(quintptr(sheet.constData()), 16);
    auto it = store.longSheets.constFind(sheet.constData());
    if (it == store.longSheets.constEnd()) {
        if (store.longSheets.size() >= MostLongSheets) {
            // Looks keyed by the addresses let go go with them.
            store.longSheets.clear();
            store.looks.clear();
            store.bevels.clear();
            store.bevelBytes = 0;
        }
        it = store.longSheets.insert(sheet.constData(), Sheet { sheet, Ids(sheet) });
    }
    return it->ids;
}

void Hex(QString &key, quint64 n)
{
    key += QString::number(n, 16);
    key += QLatin1Char(',');
}

// What the style sheets select a widget's rules on.
QString KeyOf(const QWidget *w, const QStyleOption &opt, int dpr)
{
    QString key;
    key.reserve(160);
    Hex(key, uint(opt.state));
    Hex(key, uint(opt.direction));
    Hex(key, uint(dpr));
    Hex(key, opt.palette.color(w->backgroundRole()).rgba());
    Hex(key, opt.palette.color(w->foregroundRole()).rgba());
    QVarLengthArray<QSet<QString>, 4> ids;
    if (const QString app = qApp->styleSheet(); !app.isEmpty())
        ids.append(Name(key, app));
    QVarLengthArray<const QWidget *, 16> chain;
    for (const QWidget *at = w; at; at = at->parentWidget()) {
        chain.append(at);
        if (const QString own = at->styleSheet(); !own.isEmpty())
            ids.append(Name(key, own));
        if (at->isWindow())
            break;
    }
    for (const QWidget *at : chain) {
        key += QLatin1String(at->metaObject()->className());
        key += QLatin1Char('[');
        key += at->property("class").toString();
        key += QLatin1Char(']');
        const QString name = at->objectName();
        if (!name.isEmpty())
            for (const auto &named : ids)
                if (named.contains(name)) {
                    key += QLatin1Char('#');
                    key += name;
                    break;
                }
        key += QLatin1Char('<');
    }
    return key;
}

QImage Blank(QSize size, int dpr)
{
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

QImage Drawn(QWidget *w, const QStyleOption &opt, QSize size, int dpr)
{
    QImage image = Blank(size, dpr);
    QPainter p(&image);
    QStyleOption at = opt;
    at.rect = QRect(QPoint(), size);
    w->style()->drawPrimitive(QStyle::PE_Widget, &at, &p, w);
    return image;
}

// The probe at the rectangle's size: corners as they are, edges and middle stretched from the
// probe's middle line.
void Stretch(QPainter &p, const QRect &r, const QImage &probe)
{
    const int d = int(probe.devicePixelRatio());
    const int m = Backdrop::Corner;
    const int xs[] = { r.left(), r.left() + m, r.right() + 1 - m };
    const int ws[] = { m, r.width() - 2 * m, m };
    const int ys[] = { r.top(), r.top() + m, r.bottom() + 1 - m };
    const int hs[] = { m, r.height() - 2 * m, m };
    const int from[] = { 0, m * d, (m + 1) * d };
    const int span[] = { m * d, d, m * d };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            if (ws[col] > 0 && hs[row] > 0)
                p.drawImage(QRect(xs[col], ys[row], ws[col], hs[row]), probe,
                    QRect(from[col], from[row], span[col], span[row]));
}

// Along one side: the first corner, whole tiles of the middle (the last one cut), the other
// corner; where each piece goes, how long it is and where it is taken from in the tiles.
struct Piece {
    int at;
    int length;
    int from;
};
QVarLengthArray<Piece, 32> Pieces(int start, int length)
{
    const int m = Backdrop::Corner;
    QVarLengthArray<Piece, 32> pieces;
    pieces.append(Piece { start, m, 0 });
    for (int at = start + m; at < start + length - m; at += Tile)
        pieces.append(Piece { at, std::min(Tile, start + length - m - at), m });
    pieces.append(Piece { start + length - m, m, m + Tile });
    return pieces;
}

// The tiles at the rectangle's size. The middle is one colour: filled, in bands short enough
// that the engine fills them on this thread, where nothing covers it.
void Compose(QPainter &p, const QRect &r, const QImage &tiles, const QRegion &covered = QRegion())
{
    const int d = int(tiles.devicePixelRatio());
    const int m = Backdrop::Corner;
    const QRect middle = r.adjusted(m, m, -m, -m);
    const QRgb inside = tiles.pixel(m * d, m * d);
    const auto columns = Pieces(r.left(), r.width());
    const auto rows = Pieces(r.top(), r.height());
    for (const Piece &row : rows)
        for (const Piece &col : columns) {
            const QRect to(col.at, row.at, col.length, row.length);
            if (!middle.contains(to))
                p.drawImage(to, tiles, QRect(col.from * d, row.from * d, col.length * d, row.length * d));
        }
    if (qAlpha(inside) == 0 || middle.isEmpty())
        return;
    const QColor colour = QColor::fromRgba(qUnpremultiply(inside));
    for (const QRect &open : QRegion(middle).subtracted(covered)) {
        const int band = colour.alpha() == 255 ? open.height() : Band;
        for (int y = open.top(); y <= open.bottom(); y += band)
            p.fillRect(QRect(open.left(), y, open.width(), std::min(band, open.bottom() + 1 - y)), colour);
    }
}

template <class Test> bool Every(const QImage &image, const Test &test)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (!test(line[x]))
                return false;
    }
    return true;
}

bool Empty(const QImage &image)
{
    return Every(image, [](QRgb px) { return px == 0; });
}

Look Learn(QWidget *w, const QStyleOption &opt, int dpr)
{
    const QImage probe = Drawn(w, opt, QSize(Probe, Probe), dpr);
    const QImage check = Drawn(w, opt, Check, dpr);
    if (Empty(probe) && Empty(check))
        return Look { true, true, false, {} };
    QImage tiles = Blank(QSize(Tiled, Tiled), dpr);
    {
        QPainter p(&tiles);
        Stretch(p, QRect(0, 0, Tiled, Tiled), probe);
    }
    QImage composed = Blank(Check, dpr);
    {
        QPainter p(&composed);
        Compose(p, QRect(QPoint(), Check), tiles);
    }
    if (composed != check)
        return Look { true, false, false, {} };
    const bool opaque = Every(tiles, [](QRgb px) { return qAlpha(px) == 255; });
    return Look { true, false, opaque, std::move(tiles) };
}

// What boxes in the widget paint over with a look known to cover it: its large children, as
// plain boxes paint themselves (no effect on them, no background of the style's), whole or, where
// only the middle is opaque (round corners, a see-through border), their middle.
QRegion Covered(const QWidget *w, int dpr, const Store &store)
{
    QRegion covered;
    const qint64 least = qint64(w->width()) * w->height() / 4;
    for (const QObject *o : w->children()) {
        const auto *child = qobject_cast<const QWidget *>(o);
        if (!child || child->metaObject() != &Box::staticMetaObject || !child->isVisible()
            || child->isWindow() || child->graphicsEffect() || child->testAttribute(Qt::WA_StyledBackground)
            || child->width() < Probe || child->height() < Probe
            || qint64(child->width()) * child->height() < least)
            continue;
        QStyleOption opt;
        opt.initFrom(child);
        const auto it = store.looks.constFind(KeyOf(child, opt, dpr));
        if (it == store.looks.constEnd() || !it->learnt || it->tiles.isNull())
            continue;
        const int m = Backdrop::Corner;
        if (it->opaque)
            covered += child->geometry();
        else if (qAlpha(it->tiles.pixel(m * dpr, m * dpr)) == 255)
            covered += child->geometry().adjusted(m, m, -m, -m);
    }
    return covered;
}

} // namespace

bool Backdrop::Paint(QWidget *w, QPainter &p, const QBrush *under)
{
    QStyleOption opt;
    opt.initFrom(w);
    const auto fillUnder = [&] {
        const auto mode = p.compositionMode();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(w->rect(), *under);
        p.setCompositionMode(mode);
    };
    const auto byTheStyle = [&] {
        if (under)
            fillUnder();
        w->style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, w);
        return false;
    };
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int dpr = int(std::lround(ratio));
    if (dpr < 1 || std::abs(ratio - dpr) > 1e-6 || p.transform().type() > QTransform::TxTranslate
        || w->width() < Probe || w->height() < Probe)
        return byTheStyle();
    Store &store = TheStore();
    const QString key = KeyOf(w, opt, dpr);
    auto it = store.looks.find(key);
    if (it == store.looks.end()) {
        if (store.looks.size() >= MostLooks)
            store.looks.clear();
        store.looks.insert(key, Look());
        return byTheStyle();
    }
    if (!it->learnt)
        it = store.looks.insert(key, Learn(w, opt, dpr));
    if (!it->blank && it->tiles.isNull())
        return byTheStyle();
    if (under && !it->opaque)
        fillUnder();
    if (!it->blank)
        Compose(p, w->rect(), it->tiles, Covered(w, dpr, store));
    return it->opaque;
}

bool Backdrop::PaintBevel(QWidget *button, const QStyleOptionButton &opt, QPainter &p)
{
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int dpr = int(std::lround(ratio));
    if (dpr < 1 || std::abs(ratio - dpr) > 1e-6 || p.transform().type() > QTransform::TxTranslate
        || (opt.features & QStyleOptionButton::HasMenu) || opt.rect.isEmpty())
        return false;
    Store &store = TheStore();
    QString key = KeyOf(button, opt, dpr);
    key += QLatin1String("|bevel,");
    Hex(key, uint(opt.features));
    Hex(key, uint(opt.rect.width()));
    Hex(key, uint(opt.rect.height()));
    auto it = store.bevels.find(key);
    if (it == store.bevels.end()) {
        if (store.bevels.size() >= MostBevels || store.bevelBytes >= MostBevelBytes) {
            store.bevels.clear();
            store.bevelBytes = 0;
        }
        store.bevels.insert(key, Bevel());
        return false;
    }
    if (!it->learnt) {
        QImage image = Blank(opt.rect.size(), dpr);
        {
            QPainter on(&image);
            QStyleOptionButton at = opt;
            at.rect = QRect(QPoint(), opt.rect.size());
            button->style()->drawControl(QStyle::CE_PushButtonBevel, &at, &on, button);
        }
        const bool blank = Empty(image);
        if (!blank)
            store.bevelBytes += image.sizeInBytes();
        it = store.bevels.insert(key, Bevel { true, blank, blank ? QImage() : std::move(image) });
    }
    if (!it->blank)
        p.drawImage(opt.rect.topLeft(), it->image);
    return true;
}

int Backdrop::Looks()
{
    return int(TheStore().looks.size());
}

void Backdrop::Forget()
{
    Store &store = TheStore();
    store.looks.clear();
    store.bevels.clear();
    store.bevelBytes = 0;
    store.longSheets.clear();
    store.shortSheets.clear();
}
