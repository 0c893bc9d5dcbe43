#include "Backdrop.h"

#include "Box.h"
#include "Classes.h"
#include "FastProperty.h"
#include "RootWindow.h"
#include "ScrollView.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QMargins>
#include <QGraphicsEffect>
#include <QPainter>
#include <QRegion>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QVarLengthArray>
#include <QWidget>

#include <cmath>
#include <functional>
#include <optional>

namespace {

const FastProperty ClassProp(Classes::Property);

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
    // Where the middle's colour is opaque: how far in from each side it starts, and whether
    // the corners are that colour inside those lines too (else they are left out).
    std::optional<QMargins> solid;
    bool solidCorners = false;
};

// The colour of a look's middle (premultiplied).
QRgb MiddleOf(const Look &look)
{
    const int d = int(look.tiles.devicePixelRatio());
    return look.tiles.pixel(Backdrop::Corner * d, Backdrop::Corner * d);
}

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
    QHash<quint64, QRgb> over; // a see-through colour over an opaque one, as the engine blends it
    bool trimming = false;
};

Store &TheStore()
{
    static Store store;
    return store;
}

// Lets go of the looks, and of the long sheets their keys name, once the store is full. Not
// while painting: a box leaves out of its fill what a box in it is known to cover with its
// look, which must still be known when that box paints. So it is done on the event loop's
// next turn, after the pass.
void Trim(Store &store)
{
    if (store.trimming)
        return;
    store.trimming = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            Store &s = TheStore();
            s.trimming = false;
            if (s.longSheets.size() >= MostLongSheets) {
                // Looks keyed by the addresses let go go with them.
                s.longSheets.clear();
                s.looks.clear();
                s.copies.clear();
                s.copyBytes = 0;
            } else if (s.looks.size() >= MostLooks) {
                s.looks.clear();
            }
        },
        Qt::QueuedConnection);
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
        if (store.longSheets.size() >= MostLongSheets)
            Trim(store);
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
        key += ClassProp.Read(at).toString();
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
void Compose(QPainter &p, const QRect &r, const Look &look, const QRegion &covered = QRegion(),
    std::optional<QRgb> middleColour = std::nullopt)
{
    const QImage &tiles = look.tiles;
    const int d = int(tiles.devicePixelRatio());
    const int m = Backdrop::Corner;
    const QRect middle = r.adjusted(m, m, -m, -m);
    const QRgb inside = MiddleOf(look);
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
    const QColor colour = QColor::fromRgba(qUnpremultiply(middleColour.value_or(inside)));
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

// How many lines from the outside in differ from the middle's colour.
int Depth(const QVarLengthArray<QRgb, 64> &lines, QRgb inside)
{
    int depth = int(lines.size());
    while (depth > 0 && lines[depth - 1] == inside)
        --depth;
    return depth;
}

// Where a look with edges of lines is its middle's opaque colour: the part inside the lines
// that differ from it, less any corner that is not that colour all through inside them.
void FindSolid(Look &look)
{
    const QImage &tiles = look.tiles;
    const int d = int(tiles.devicePixelRatio());
    const int m = Backdrop::Corner;
    const QRgb inside = MiddleOf(look);
    if (!look.edges || qAlpha(inside) != 255)
        return;
    const Edges &e = *look.edges;
    const int top = Depth(e.top, inside), bottom = Depth(e.bottom, inside);
    const int left = Depth(e.left, inside), right = Depth(e.right, inside);
    const auto up = [d](int lines) { return (lines + d - 1) / d; };
    look.solid = QMargins(up(left), up(top), up(right), up(bottom));
    // The corners, in device pixels of the tiles, inside the lines that differ.
    const int size = tiles.width(), far = size - m * d;
    const QRect corners[] = { QRect(left, top, m * d - left, m * d - top),
        QRect(far, top, m * d - right, m * d - top), QRect(left, far, m * d - left, m * d - bottom),
        QRect(far, far, m * d - right, m * d - bottom) };
    look.solidCorners = true;
    for (const QRect &c : corners)
        for (int y = c.top(); y <= c.bottom() && look.solidCorners; ++y)
            for (int x = c.left(); x <= c.right(); ++x)
                if (tiles.pixel(x, y) != inside) {
                    look.solidCorners = false;
                    break;
                }
}

Look Learn(QWidget *w, const QStyleOption &opt, int dpr)
{
    const QImage probe = Drawn(w, opt, QSize(Probe, Probe), dpr);
    const QImage check = Drawn(w, opt, Check, dpr);
    if (Empty(probe) && Empty(check))
        return Look { true, true, false, {}, {}, {}, false };
    QImage tiles = Blank(QSize(Tiled, Tiled), dpr);
    {
        QPainter p(&tiles);
        Stretch(p, QRect(0, 0, Tiled, Tiled), probe);
    }
    Look look { true, false, false, std::move(tiles), {}, {}, false };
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
            FindSolid(look);
            return look;
        }
    }
    return Look { true, false, false, {}, {}, {}, false };
}

// True for a box that paints itself as every box does (not a kind of its own that paints more).
bool PlainBox(const QWidget *w)
{
    const QMetaObject *kind = w->metaObject();
    return (kind == &Box::staticMetaObject || kind == &RootWindow::staticMetaObject)
        && !w->testAttribute(Qt::WA_StyledBackground);
}

// Where a box with the look paints one opaque colour, in the box's coordinates.
QRegion SolidPart(const Look &look, const QRect &box)
{
    const int m = Backdrop::Corner;
    if (look.opaque)
        return QRegion(box);
    if (look.solid) {
        QRegion solid(box.marginsRemoved(*look.solid));
        if (!look.solidCorners)
            for (const QPoint &c : { box.topLeft(), QPoint(box.right() + 1 - m, box.top()),
                     QPoint(box.left(), box.bottom() + 1 - m),
                     QPoint(box.right() + 1 - m, box.bottom() + 1 - m) })
                solid -= QRect(c, QSize(m, m));
        return solid;
    }
    if (qAlpha(MiddleOf(look)) == 255)
        return QRegion(box.adjusted(m, m, -m, -m));
    return {};
}

// A look of the store's for the widget, learnt now if it was not: for widgets that are not
// boxes, whose looks Paint does not see.
const Look &LookOf(QWidget *w, int dpr, Store &store)
{
    QStyleOption opt;
    opt.initFrom(w);
    const QString key = KeyOf(w, opt, dpr);
    auto it = store.looks.find(key);
    if (it == store.looks.end() || !it->learnt) {
        if (store.looks.size() >= MostLooks)
            Trim(store);
        it = store.looks.insert(key, Learn(w, opt, dpr));
    }
    return *it;
}

// True when the widget paints nothing of its own: a box whose look is blank, a bare widget (a
// scroll view's viewport) or a frameless scroll view whose background is blank.
bool PaintsNothing(QWidget *w, int dpr, Store &store)
{
    if (w->autoFillBackground() || w->graphicsEffect())
        return false;
    const QMetaObject *kind = w->metaObject();
    if (PlainBox(w)) {
        QStyleOption opt;
        opt.initFrom(w);
        const auto it = store.looks.constFind(KeyOf(w, opt, dpr));
        return it != store.looks.constEnd() && it->learnt && it->blank;
    }
    if (kind == &QWidget::staticMetaObject)
        return !w->testAttribute(Qt::WA_StyledBackground);
    if (kind == &ScrollView::staticMetaObject) {
        const auto *view = static_cast<const ScrollView *>(w);
        if (view->frameShape() != QFrame::NoFrame || view->horizontalScrollBar()->isVisible())
            return false;
        return !w->testAttribute(Qt::WA_StyledBackground) || LookOf(w, dpr, store).blank;
    }
    return false;
}

// True when the painter paints the widget where it sits in its window, as a pass that paints
// the window does (not the widget alone), and puts plain colours down as they are.
bool WholePass(const QWidget *w, const QPainter &p, int dpr)
{
    return p.opacity() >= 1.0 && p.compositionMode() == QPainter::CompositionMode_SourceOver
        && p.deviceTransform().map(QPointF(0, 0)) == QPointF(w->mapTo(w->window(), QPoint()) * dpr);
}

// The opaque colour painted under the rectangle (the widget's own coordinates) before the
// widget paints, when it is known: the widgets above it up to the first that paints paint
// nothing, nothing painted before it reaches the rectangle, and that widget's look is one
// opaque colour all under it.
std::optional<QRgb> Beneath(const QWidget *w, QRect r, int dpr, Store &store)
{
    for (const QWidget *at = w; !r.isEmpty();) {
        QWidget *parent = at->parentWidget();
        if (at->isWindow() || !parent || at->graphicsEffect())
            return std::nullopt;
        r.translate(at->pos());
        r &= parent->rect();
        // What the parent paints before this one, over the rectangle.
        for (const QObject *o : parent->children()) {
            if (o == at)
                break;
            const auto *sibling = qobject_cast<const QWidget *>(o);
            if (sibling && !sibling->isWindow() && sibling->isVisible() && sibling->geometry().intersects(r))
                return std::nullopt;
        }
        if (PaintsNothing(parent, dpr, store)) {
            at = parent;
            continue;
        }
        if (!PlainBox(parent) || parent->graphicsEffect() || parent->width() < Probe
            || parent->height() < Probe)
            return std::nullopt;
        QStyleOption opt;
        opt.initFrom(parent);
        const auto it = store.looks.constFind(KeyOf(parent, opt, dpr));
        if (it == store.looks.constEnd() || !it->learnt || it->tiles.isNull()
            || !QRegion(r).subtracted(SolidPart(*it, parent->rect())).isEmpty())
            return std::nullopt;
        return MiddleOf(*it);
    }
    return std::nullopt;
}

// Adds what boxes in the widget (at offset, within clip, in the painted widget's coordinates)
// paint over with an opaque colour: large boxes that paint themselves as plain boxes (no
// effect on them, no background of the style's), where their look is opaque or, in a pass over
// the whole window, where their see-through middle lies over one opaque colour. What lies
// between is painted before them and does not matter.
void AddCovered(QRegion &covered, const QWidget *w, QPoint offset, QRect clip, qint64 least, int depth,
    bool whole, int dpr, Store &store)
{
    const int m = Backdrop::Corner;
    for (const QObject *o : w->children()) {
        const auto *child = qobject_cast<const QWidget *>(o);
        if (!child || !child->isVisible() || child->isWindow() || child->graphicsEffect()
            || !child->updatesEnabled())
            continue;
        const QRect at = child->geometry().translated(offset) & clip;
        if (qint64(at.width()) * at.height() < least)
            continue;
        if (PlainBox(child) && child->width() >= Probe && child->height() >= Probe) {
            QStyleOption opt;
            opt.initFrom(child);
            const auto it = store.looks.constFind(KeyOf(child, opt, dpr));
            if (it != store.looks.constEnd() && it->learnt && !it->tiles.isNull()) {
                // Read before Beneath, which may learn a look and move the entries.
                QRegion solid = SolidPart(*it, child->rect());
                const QRgb inside = MiddleOf(*it);
                const QRect middle = child->rect().adjusted(m, m, -m, -m);
                if (solid.isEmpty() && whole && qAlpha(inside) != 0 && Beneath(child, middle, dpr, store))
                    solid = middle;
                solid = solid.translated(child->pos() + offset) & at;
                covered += solid;
                if (solid == QRegion(at))
                    continue;
            }
        }
        if (depth > 0 && child->mask().isEmpty())
            AddCovered(covered, child, child->pos() + offset, at, least, depth - 1, whole, dpr, store);
    }
}

// What boxes in the widget paint over with a look known to cover it.
QRegion Covered(const QWidget *w, bool whole, int dpr, Store &store)
{
    QRegion covered;
    const qint64 least = qint64(w->width()) * w->height() / 16;
    AddCovered(covered, w, QPoint(), w->rect(), least, 8, whole, dpr, store);
    return covered;
}

// A see-through colour over an opaque one, as the engine blends the two.
QRgb Over(QRgb colour, QRgb under, Store &store)
{
    const quint64 key = (quint64(colour) << 32) | under;
    if (const auto it = store.over.constFind(key); it != store.over.constEnd())
        return *it;
    // Wide enough to be blended as a long line is.
    QImage line(256, 1, QImage::Format_ARGB32_Premultiplied);
    line.fill(under);
    {
        QPainter p(&line);
        p.fillRect(line.rect(), QColor::fromRgba(qUnpremultiply(colour)));
    }
    const QRgb blended = line.pixel(128, 0);
    if (store.over.size() >= MostLooks)
        store.over.clear();
    store.over.insert(key, blended);
    return blended;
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
            Trim(store);
        store.looks.insert(key, Look());
        return byTheStyle();
    }
    if (!it->learnt)
        it = store.looks.insert(key, Learn(w, opt, dpr));
    if (!it->blank && it->tiles.isNull())
        return byTheStyle();
    if (under && !it->opaque)
        fillUnder();
    if (it->blank)
        return it->opaque;
    // Finding what is covered may learn other looks, which moves the store's entries.
    const Look look = *it;
    const bool whole = WholePass(w, p, dpr);
    const QRegion covered = Covered(w, whole, dpr, store);
    // A see-through middle over one opaque colour is filled with the two blended: filling an
    // opaque colour is much cheaper than blending one.
    const int m = Corner;
    const QRgb inside = MiddleOf(look);
    std::optional<QRgb> middle;
    if (whole && qAlpha(inside) != 0 && qAlpha(inside) != 255) {
        const QRect open = QRegion(w->rect().adjusted(m, m, -m, -m)).subtracted(covered).boundingRect();
        if (const auto below = Beneath(w, open, dpr, store))
            middle = Over(inside, *below, store);
    }
    Compose(p, w->rect(), look, covered, middle);
    return look.opaque;
}

bool Backdrop::PaintsNothing(QWidget *w)
{
    const qreal ratio = w->devicePixelRatioF();
    const int dpr = int(std::lround(ratio));
    return dpr >= 1 && std::abs(ratio - dpr) <= 1e-6 && PlainBox(w) && ::PaintsNothing(w, dpr, TheStore());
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
