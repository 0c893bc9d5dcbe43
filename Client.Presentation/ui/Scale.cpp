/*
 * Keeps UI lengths in reference pixels and turns them into window pixels at one process-wide
 * scale. The setters write a length into a Lengths record, a child object of the widget, and apply
 * that whole record at once. SetCurrent stores a new scale and sends every widget through Rescale,
 * which applies the record, the inline style and the placement again. Each pass starts from the
 * reference values and not from the widget's present size, so rounding doesn't build up. AdoptTree
 * fills the records from a tree whose sizes were set directly on the widgets.
 */
#include "Scale.h"

#include "FastProperty.h"
#include "Image.h"
#include "Placement.h"
#include "Style.h"

#include <QApplication>
#include <QLayout>
#include <QRegularExpression>
#include <QWidget>

#include <cmath>
#include <optional>

namespace {
// The scale starts at 1, so lengths applied before the first SetCurrent come out at their
// reference size and are redone once it runs.
struct Panel {
    QSizeF reference { 1080, 1920 };
    double match = 0.5;
    double scale = 1.0;
};

Panel &State()
{
    static Panel panel;
    return panel;
}

// The margins of the element's inline style (Style keeps its properties in "kvInline") in
// reference pixels. "left" and "right" are the sides on the screen, under right to left too.
QMarginsF InlineMargins(const QWidget *w)
{
    static const FastProperty inlineMap("kvInline");
    const auto map = inlineMap.Read(w).toMap();
    if (map.isEmpty())
        return {};
    // A missing key or a value that isn't a plain number or "px" length counts as 0: "12.5px"
    // gives 12.5, "2em" gives 0.
    const auto side = [&](const char *name) {
        QString v = map.value(QLatin1String(name)).toString();
        if (v.endsWith(QLatin1String("px")))
            v.chop(2);
        return v.toDouble();
    };
    return QMarginsF(side("margin-left"), side("margin-top"), side("margin-right"), side("margin-bottom"));
}

// The reference lengths set on one element, kept beside it.
class Lengths : public QObject {
public:
    explicit Lengths(QWidget *w)
        : QObject(w)
    {
        setObjectName(QStringLiteral("kv-lengths"));
    }
    // Lengths has no Q_OBJECT of its own, so the type alone would match other QObject children;
    // the name is what picks out the record.
    static Lengths *Of(const QWidget *w)
    {
        return w ? w->findChild<Lengths *>(QStringLiteral("kv-lengths"), Qt::FindDirectChildrenOnly)
                 : nullptr;
    }
    // Keeps one record per widget. The widget must not be null; the setters check that first.
    static Lengths *Make(QWidget *w)
    {
        auto *l = Of(w);
        return l ? l : new Lengths(w);
    }
    // An empty optional means the length was never set, and Apply leaves that property alone. A
    // stored 0 is a real value.
    std::optional<double> minW, minH, maxW, maxH, spacing, font;
    std::optional<QMarginsF> margins;
    std::optional<QString> sheet;

    void Apply(QWidget *w) const
    {
        // A size is the element's box; its style-sheet margins lie outside it, but Qt counts
        // them inside the widget's rectangle, so they are added (each as the sheet scales it).
        const QMarginsF m = InlineMargins(w);
        // Length and margins are rounded one by one, to match the margins in the scaled sheet. At
        // scale 0.5, 101 with margins of 5 and 5 gives 51 + 3 + 3 = 57, where rounding the sum
        // would give 56. Negative margins can't take the result below 0.
        const auto across = [&](double length) {
            return qMax(0, Scale::Px(length) + Scale::Px(m.left()) + Scale::Px(m.right()));
        };
        const auto down = [&](double length) {
            return qMax(0, Scale::Px(length) + Scale::Px(m.top()) + Scale::Px(m.bottom()));
        };
        if (minW)
            w->setMinimumWidth(across(*minW));
        if (minH)
            w->setMinimumHeight(down(*minH));
        if (maxW)
            w->setMaximumWidth(across(*maxW));
        if (maxH)
            w->setMaximumHeight(down(*maxH));
        // Margins and spacing set before the widget has a layout wait in the record until an Apply
        // finds one.
        if (auto *layout = w->layout()) {
            if (margins)
                layout->setContentsMargins(Scale::Px(margins->left()), Scale::Px(margins->top()),
                    Scale::Px(margins->right()), Scale::Px(margins->bottom()));
            if (spacing)
                layout->setSpacing(qMax(0, Scale::Px(*spacing)));
        }
        if (sheet) {
            const QString scaled = Scale::Sheet(*sheet);
            // Setting a style sheet makes Qt polish the widget again even when the text is the
            // same, so an unchanged one is skipped.
            if (scaled != w->styleSheet())
                w->setStyleSheet(scaled);
        }
        if (font) {
            QFont f = w->font();
            f.setPixelSize(qMax(1, Scale::Px(*font)));
            w->setFont(f);
        }
    }
};
} // namespace

Scale *Scale::Notifier()
{
    // The application object is read once, at the first call, so it has to exist by then to become
    // the parent.
    static auto *notifier = new Scale(QCoreApplication::instance());
    return notifier;
}

// Stores the panel and signals the change; the scale itself stays as it is until SetCurrent is
// called. The match is clamped before the comparison, so 1.5 over a stored 1 is no change.
void Scale::SetPanel(QSizeF reference, double match)
{
    auto &s = State();
    if (reference.width() <= 0 || reference.height() <= 0)
        return;
    match = qBound(0.0, match, 1.0);
    if (reference == s.reference && std::abs(match - s.match) < 1e-6)
        return;
    s.reference = reference;
    s.match = match;
    emit Notifier()->PanelChanged();
}

QSizeF Scale::Reference()
{
    return State().reference;
}

double Scale::Match()
{
    return State().match;
}

// Blends the two ratios by their logarithms, so halving one side and doubling the other cancel out
// at match 0.5. A 540x1920 window against 1080x1920 at 0.5 gives the square root of 0.5 × 1, about
// 0.707.
double Scale::For(QSizeF window, QSizeF reference, double match)
{
    // Written as negated tests so that NaN is caught along with zero and negative sizes.
    if (!(window.width() > 0) || !(window.height() > 0) || !(reference.width() > 0)
        || !(reference.height() > 0))
        return 1.0;
    const double byWidth = std::log(window.width() / reference.width());
    const double byHeight = std::log(window.height() / reference.height());
    return std::exp(byWidth + (byHeight - byWidth) * qBound(0.0, match, 1.0));
}

double Scale::Current()
{
    return State().scale;
}

void Scale::SetCurrent(double scale)
{
    if (!(scale > 0) || !std::isfinite(scale) || std::abs(scale - State().scale) < 1e-9)
        return;
    // The new scale must be stored before the loop, since Px reads it through Current. Changed is
    // emitted after the loop, when the widgets already have their new lengths.
    State().scale = scale;
    const auto widgets = QApplication::allWidgets();
    for (QWidget *w : widgets)
        Rescale(w);
    emit Notifier()->Changed(scale);
}

// Halves round away from zero: at scale 0.5, 5 gives 3 and -5 gives -3. At 0.3, a length of 1
// would round to 0 and is kept at 1, so thin borders don't vanish.
int Scale::Px(double reference)
{
    if (reference == 0 || !std::isfinite(reference))
        return 0;
    const long r = std::lround(reference * Current());
    if (r == 0)
        return reference > 0 ? 1 : -1;
    return int(qBound(-16777215L, r, 16777215L));
}

// The divisor can't be zero: the scale starts at 1 and SetCurrent turns down values that aren't
// positive.
double Scale::ToReference(double window)
{
    return window / Current();
}

QSizeF Scale::ReferenceSize(const QWidget *w)
{
    // The default QSizeF is -1 by -1, which callers can tell from a laid-out size.
    if (!w)
        return {};
    return QSizeF(ToReference(w->width()), ToReference(w->height()));
}

QString Scale::Sheet(const QString &referenceSheet)
{
    // A picture's url is passed over whole: a folder may be named like a length.
    static const QRegularExpression length(QStringLiteral("url\\([^)]*\\)|(-?\\d+(?:\\.\\d+)?)px\\b"));
    QString out;
    out.reserve(referenceSheet.size());
    qsizetype at = 0;
    auto it = length.globalMatch(referenceSheet);
    while (it.hasNext()) {
        const auto m = it.next();
        // Group 1 is empty when the url branch matched. "at" is not moved, so the url is copied
        // unchanged with the next stretch of text.
        if (m.capturedLength(1) == 0)
            continue;
        out += QStringView(referenceSheet).mid(at, m.capturedStart() - at);
        // A radius rounds down: half a size that rounded down would be larger than the scaled
        // size's half, and the style then draws the box square.
        const QStringView before = QStringView(referenceSheet).left(m.capturedStart());
        // The declaration starts after the last ";" or "{". With neither, lastIndexOf gives -1 and
        // the text is taken from position 0, as for the first property of a body from Style. At
        // scale 0.5 a radius of 5px becomes 2px, while other lengths of 5px become 3px.
        const qsizetype property
            = std::max(before.lastIndexOf(QLatin1Char(';')), before.lastIndexOf(QLatin1Char('{')));
        const bool radius = before.mid(property + 1).contains(QLatin1String("radius"));
        const double reference = m.captured(1).toDouble();
        const int px
            = radius && reference > 0 ? std::max(1, int(std::floor(reference * Current()))) : Px(reference);
        out += QString::number(px) + QStringLiteral("px");
        at = m.capturedEnd();
    }
    out += QStringView(referenceSheet).mid(at);
    return out;
}

// A negative side keeps what was recorded before: (100, -1) followed by (-1, 40) leaves a minimum
// of 100 by 40.
void Scale::MinimumSize(QWidget *w, double width, double height)
{
    if (!w)
        return;
    auto *l = Lengths::Make(w);
    if (width >= 0)
        l->minW = width;
    if (height >= 0)
        l->minH = height;
    l->Apply(w);
}

void Scale::MaximumSize(QWidget *w, double width, double height)
{
    if (!w)
        return;
    auto *l = Lengths::Make(w);
    if (width >= 0)
        l->maxW = width;
    if (height >= 0)
        l->maxH = height;
    l->Apply(w);
}

void Scale::FixedSize(QWidget *w, double width, double height)
{
    MinimumSize(w, width, height);
    MaximumSize(w, width, height);
}

void Scale::Margins(QWidget *w, const QMarginsF &reference)
{
    if (!w)
        return;
    Lengths::Make(w)->margins = reference;
    Lengths::Of(w)->Apply(w);
}

void Scale::Spacing(QWidget *w, double reference)
{
    if (!w)
        return;
    Lengths::Make(w)->spacing = reference;
    Lengths::Of(w)->Apply(w);
}

void Scale::FontPixels(QWidget *w, double reference)
{
    if (!w)
        return;
    Lengths::Make(w)->font = reference;
    Lengths::Of(w)->Apply(w);
}

void Scale::Rescale(QWidget *w)
{
    if (!w)
        return;
    // Style::Set calls Rescale for margins, but Refresh goes to Style::Apply, which doesn't call
    // back here, so the two don't loop.
    if (auto *l = Lengths::Of(w))
        l->Apply(w);
    Style::Refresh(w);
    if (auto *p = Placement::Of(w))
        p->Apply();
    if (qobject_cast<Image *>(w))
        w->updateGeometry(); // its size hint is a reference size
}

void Scale::OwnSheet(QWidget *w, const QString &referenceSheet)
{
    if (!w)
        return;
    // This writes the same styleSheet property as Style's inline properties, so on one widget the
    // sheet applied last replaces the other.
    Lengths::Make(w)->sheet = referenceSheet;
    Lengths::Of(w)->Apply(w);
}

void Scale::AdoptTree(QWidget *tree)
{
    if (!tree)
        return;
    QList<QWidget *> all = tree->findChildren<QWidget *>();
    all.prepend(tree);
    for (QWidget *w : all) {
        // Read before the size setters below, because they create a record and would make this
        // widget look recorded already.
        const bool recorded = Lengths::Of(w) != nullptr;
        const QSize min = w->minimumSize();
        const QSize max = w->maximumSize();
        if (min.width() > 0 || min.height() > 0)
            MinimumSize(w, min.width() > 0 ? min.width() : -1, min.height() > 0 ? min.height() : -1);
        if (max.width() < QWIDGETSIZE_MAX || max.height() < QWIDGETSIZE_MAX)
            MaximumSize(w, max.width() < QWIDGETSIZE_MAX ? max.width() : -1,
                max.height() < QWIDGETSIZE_MAX ? max.height() : -1);
        // A Box records its own inset and spacing; other layouts come as the file gave them.
        if (auto *layout = w->layout(); layout && !recorded) {
            const QMargins m = layout->contentsMargins();
            if (!m.isNull())
                Margins(w, QMarginsF(m));
            if (layout->spacing() > 0)
                Spacing(w, layout->spacing());
        }
        if (w->font().resolveMask() & QFont::SizeResolved) {
            const QFont f = w->font();
            // The pixel size is -1 for a font given in points; those convert at 96 pixels to 72
            // points, so 12pt becomes 16.
            const double px = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * 4.0 / 3.0;
            if (px > 0)
                FontPixels(w, px);
        }
        // With a sheet on record, the widget holds its scaled form, and recording that would scale
        // it twice.
        if (!w->styleSheet().isEmpty() && !(Lengths::Of(w) && Lengths::Of(w)->sheet))
            OwnSheet(w, w->styleSheet());
    }
}
