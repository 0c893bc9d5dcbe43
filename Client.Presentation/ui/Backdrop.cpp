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
#include <functional>
#include <optional>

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
constexpr int MostCopies = 128;
constexpr qsizetype MostCopyBytes = 8 << 20;
// A sheet this long is named by its address, and held so that no other text takes the address
// while looks drawn under it are kept; a shorter one is named by its text.
constexpr qsizetype LongSheet = 512;
constexpr int MostLongSheets = 8;
constexpr int MostShortSheets = 256;

// Along an edge between the corners every line is one colour: the top and bottom edges'
// rows and the side edges' columns, in device pixels from the outside in.
struct Edges {
    QVarLengthArray<QRgb, 64> top, bottom, left, right;
};

struct Look {
    bool learnt = false; // a look seen once is drawn by the style: most are never seen again
    bool blank = false;
    bool opaque = false; // the tiles have no see-through pixel
    QImage tiles; // Tiled x Tiled, kept for a look that stretches
    std::optional<Edges> edges; // where the edges are lines of one colour each
};

struct Sheet {
    QString text;
    QSet<QString> ids; // the ids its selectors name
};

// A drawing of the style's at one size (a button's bevel, a scroll bar at rest): drawn by the
// style once seen again, then copied.
struct Copy {
    bool learnt = false;
    bool blank = false;
    QImage image;
};

struct Store {
    QHash<const void *, Sheet> longSheets;
    QHash<QString, QSet<QString>> shortSheets;
    QHash<QString, Look> looks;
    QHash<QString, Copy> copies;
    qsizetype copyBytes = 0;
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
            store.copies.clear();
            store.copyBytes = 0;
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

// Fills the rectangle with one colour; a see-through one in bands short enough that the engine
// fills them on this thread.
void FillBanded(QPainter &p, const QRectF &r, const QColor &colour)
{
    const qreal step = colour.alpha() == 255 ? r.height() : qreal(Band);
    for (qreal y = r.top(); y < r.bottom(); y += step)
        p.fillRect(QRectF(r.left(), y, r.width(), std::min(step, r.bottom() - y)), colour);
}

// One edge as lines of one colour each, runs of a colour as one fill: from the outside in,
// along the edge (a row for the top and bottom, a column for the sides). Band gives the
// rectangle of the lines from at, n lines deep.
template <class Band> void Lines(QPainter &p, const QVarLengthArray<QRgb, 64> &lines, int d, const Band &band)
{
    for (int at = 0; at < lines.size();) {
        int end = at + 1;
        while (end < lines.size() && lines[end] == lines[at])
            ++end;
        if (qAlpha(lines[at]) != 0)
            FillBanded(
                p, band(qreal(at) / d, qreal(end - at) / d), QColor::fromRgba(qUnpremultiply(lines[at])));
        at = end;
    }
}

// The tiles at the rectangle's size. The middle is one colour: filled, in bands short enough
// that the engine fills them on this thread, where nothing covers it. Edges of lines are filled
// line by line, the rest copied in pieces.
void Compose(QPainter &p, const QRect &r, const Look &look, const QRegion &covered = QRegion())
{
    const QImage &tiles = look.tiles;
    const int d = int(tiles.devicePixelRatio());
    const int m = Backdrop::Corner;
    const QRect middle = r.adjusted(m, m, -m, -m);
    const QRgb inside = tiles.pixel(m * d, m * d);
    const auto columns = Pieces(r.left(), r.width());
    const auto rows = Pieces(r.top(), r.height());
    const bool lines = look.edges.has_value() && !middle.isEmpty();
    for (const Piece &row : rows)
        for (const Piece &col : columns) {
            const QRect to(col.at, row.at, col.length, row.length);
            if (middle.contains(to))
                continue;
            // With lines, only the corners are copied.
            const bool corner = (col.from != m) && (row.from != m);
            if (lines && !corner)
                continue;
            p.drawImage(to, tiles, QRect(col.from * d, row.from * d, col.length * d, row.length * d));
        }
    if (lines) {
        const Edges &e = *look.edges;
        const qreal x0 = middle.left(), w = middle.width(), y0 = middle.top(), h = middle.height();
        Lines(p, e.top, d, [&](qreal at, qreal n) { return QRectF(x0, r.top() + at, w, n); });
        Lines(p, e.bottom, d, [&](qreal at, qreal n) { return QRectF(x0, r.bottom() + 1 - at - n, w, n); });
        Lines(p, e.left, d, [&](qreal at, qreal n) { return QRectF(r.left() + at, y0, n, h); });
        Lines(p, e.right, d, [&](qreal at, qreal n) { return QRectF(r.right() + 1 - at - n, y0, n, h); });
    }
    if (qAlpha(inside) == 0 || middle.isEmpty())
        return;
    const QColor colour = QColor::fromRgba(qUnpremultiply(inside));
    for (const QRect &open : QRegion(middle).subtracted(covered))
        FillBanded(p, QRectF(open), colour);
}

// The edges of the tiles as lines, when each edge line is one colour all along.
std::optional<Edges> EdgeLines(const QImage &tiles)
{
    const int d = int(tiles.devicePixelRatio());
    const int m = Backdrop::Corner * d;
    const int far = (Backdrop::Corner + Tile) * d; // where the far edge starts
    Edges e;
    for (int i = 0; i < m; ++i) {
        const QRgb top = tiles.pixel(m, i), bottom = tiles.pixel(m, far + m - 1 - i);
        const QRgb left = tiles.pixel(i, m), right = tiles.pixel(far + m - 1 - i, m);
        for (int k = m; k < far; ++k)
            if (tiles.pixel(k, i) != top || tiles.pixel(k, far + m - 1 - i) != bottom
                || tiles.pixel(i, k) != left || tiles.pixel(far + m - 1 - i, k) != right)
                return std::nullopt;
        e.top.append(top);
        e.bottom.append(bottom);
        e.left.append(left);
        e.right.append(right);
    }
    return e;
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
        return Look { true, true, false, {}, {} };
    QImage tiles = Blank(QSize(Tiled, Tiled), dpr);
    {
        QPainter p(&tiles);
        Stretch(p, QRect(0, 0, Tiled, Tiled), probe);
    }
    Look look { true, false, false, std::move(tiles), {} };
    // Put together with lines where the edges are lines, else from pieces, as the style draws it.
    for (const bool lines : { true, false }) {
        look.edges = lines ? EdgeLines(look.tiles) : std::nullopt;
        if (lines && !look.edges)
            continue;
        QImage composed = Blank(Check, dpr);
        {
            QPainter p(&composed);
            Compose(p, QRect(QPoint(), Check), look);
        }
        if (composed == check) {
            look.opaque = Every(look.tiles, [](QRgb px) { return qAlpha(px) == 255; });
            return look;
        }
    }
    return Look { true, false, false, {}, {} };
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
        Compose(p, w->rect(), *it, Covered(w, dpr, store));
    return it->opaque;
}

namespace {

// Paints what draw paints of the widget at its rectangle, copied once the same look has been
// drawn at the same size and with the same extra (what else the drawing depends on) before.
bool PaintCopied(QWidget *w, const QStyleOption &opt, QPainter &p, const QString &extra,
    const std::function<void(QPainter &, const QRect &)> &draw)
{
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int dpr = int(std::lround(ratio));
    if (dpr < 1 || std::abs(ratio - dpr) > 1e-6 || p.transform().type() > QTransform::TxTranslate
        || opt.rect.isEmpty())
        return false;
    Store &store = TheStore();
    QString key = KeyOf(w, opt, dpr);
    key += extra;
    Hex(key, uint(opt.rect.width()));
    Hex(key, uint(opt.rect.height()));
    auto it = store.copies.find(key);
    if (it == store.copies.end()) {
        if (store.copies.size() >= MostCopies || store.copyBytes >= MostCopyBytes) {
            store.copies.clear();
            store.copyBytes = 0;
        }
        store.copies.insert(key, Copy());
        return false;
    }
    if (!it->learnt) {
        QImage image = Blank(opt.rect.size(), dpr);
        {
            QPainter on(&image);
            draw(on, QRect(QPoint(), opt.rect.size()));
        }
        const bool blank = Empty(image);
        if (!blank)
            store.copyBytes += image.sizeInBytes();
        it = store.copies.insert(key, Copy { true, blank, blank ? QImage() : std::move(image) });
    }
    if (!it->blank)
        p.drawImage(opt.rect.topLeft(), it->image);
    return true;
}

} // namespace

bool Backdrop::PaintBevel(QWidget *button, const QStyleOptionButton &opt, QPainter &p)
{
    if (opt.features & QStyleOptionButton::HasMenu)
        return false;
    QString extra = QStringLiteral("|bevel,");
    Hex(extra, uint(opt.features));
    return PaintCopied(button, opt, p, extra, [&](QPainter &on, const QRect &r) {
        QStyleOptionButton at = opt;
        at.rect = r;
        button->style()->drawControl(QStyle::CE_PushButtonBevel, &at, &on, button);
    });
}

bool Backdrop::PaintScrollBar(QWidget *bar, const QStyleOptionSlider &opt, QPainter &p)
{
    QString extra = QStringLiteral("|bar,");
    for (const qint64 n :
        { qint64(opt.orientation), qint64(opt.minimum), qint64(opt.maximum), qint64(opt.pageStep),
            qint64(opt.singleStep), qint64(opt.sliderPosition), qint64(opt.sliderValue),
            qint64(opt.upsideDown), qint64(opt.subControls), qint64(opt.activeSubControls) })
        Hex(extra, quint64(n));
    return PaintCopied(bar, opt, p, extra, [&](QPainter &on, const QRect &r) {
        QStyleOptionSlider at = opt;
        at.rect = r;
        bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &at, &on, bar);
    });
}

int Backdrop::Looks()
{
    return int(TheStore().looks.size());
}

void Backdrop::Forget()
{
    Store &store = TheStore();
    store.looks.clear();
    store.copies.clear();
    store.copyBytes = 0;
    store.longSheets.clear();
    store.shortSheets.clear();
}
