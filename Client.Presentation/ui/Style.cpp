/*
 * Builds the inline style sheet of one widget from a property map kept on the widget itself, so
 * separate Style objects for the same widget share their settings. The style-sheet setters go
 * through Set, which edits the map and has Apply rebuild, scale and install the whole sheet.
 * Sizes, insets and spacing go to Scale, grow factors to Grow and positions to Placement. The map
 * stays in reference pixels, and Refresh builds the sheet from it again at a new scale.
 */
#include "Style.h"

#include "Box.h"
#include "FastProperty.h"
#include "Scale.h"

#include <QLabel>
#include <QLayout>
#include <QVariantMap>

#include <atomic>
#include <cmath>

namespace {
constexpr const char *MapProp = "kvInline";
constexpr const char *IdProp = "kvStyleId";

// Two decimals with the trailing zeros cut: 12.50 becomes 12.5 and 100.00 becomes 100. The test
// for a point stops the loop there, so 100 isn't cut down to 1.
QString Number(double v)
{
    QString s = QString::number(v, 'f', 2);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}
} // namespace

QString Style::Px(double v)
{
    return Number(v) + QStringLiteral("px");
}

// The alpha is written as a percentage: 128 of 255 comes out as 50.2%.
QString Style::Css(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4%)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(Number(c.alphaF() * 100.0));
}

Style &Style::Set(const QString &property, const QString &value)
{
    if (!_w)
        return *this;
    // This is a copy of the map, so the change has to be written back before Apply reads the
    // property again.
    auto map = _w->property(MapProp).toMap();
    if (value.isEmpty())
        map.remove(property);
    else
        map.insert(property, value);
    _w->setProperty(MapProp, map);
    Apply();
    if (property.startsWith(QLatin1String("margin")))
        Scale::Rescale(_w); // a size set before keeps its box, the margins outside
    return *this;
}

QString Style::Get(const QString &property) const
{
    return _w ? _w->property(MapProp).toMap().value(property).toString() : QString();
}

// Needs a live widget; Set and Refresh check for one. The id is given once and kept, and it is set
// before the sheet because the sheet's selector matches on it.
void Style::Apply()
{
    static std::atomic<qulonglong> next { 0 };
    QString id = _w->property(IdProp).toString();
    if (id.isEmpty()) {
        id = QString::number(++next);
        _w->setProperty(IdProp, id);
    }
    const auto map = _w->property(MapProp).toMap();
    QString body;
    // The map runs in key order, whatever order the setters were called in, so equal settings give
    // equal text for the comparison below. A shorthand such as "margin" also comes before
    // "margin-left", which then overrides it.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        body += QStringLiteral("%1: %2; ").arg(it.key(), it.value().toString());
    // The selector keeps the declarations on this element, off its children.
    const QString sheet = body.isEmpty()
        ? QString()
        : QStringLiteral("*[kvStyleId=\"%1\"] { %2}").arg(id, Scale::Sheet(body));
    if (sheet != _w->styleSheet())
        _w->setStyleSheet(sheet);
}

void Style::Refresh(QWidget *w)
{
    static const FastProperty map(MapProp);
    // An empty map is skipped because Apply would then clear a sheet that was set on the widget by
    // other means.
    if (w && !map.Read(w).toMap().isEmpty())
        Style(w).Apply();
}

Style &Style::FontSize(double px)
{
    return Set(QStringLiteral("font-size"), Px(px));
}
Style &Style::Bold(bool on)
{
    return Set(QStringLiteral("font-weight"), on ? QStringLiteral("bold") : QStringLiteral("normal"));
}
Style &Style::Colour(const QColor &c)
{
    return Set(QStringLiteral("color"), Css(c));
}
Style &Style::Background(const QColor &c)
{
    return Set(QStringLiteral("background-color"), Css(c));
}

Style &Style::Radius(double tl, double tr, double br, double bl)
{
    Set(QStringLiteral("border-top-left-radius"), Px(tl));
    Set(QStringLiteral("border-top-right-radius"), Px(tr));
    Set(QStringLiteral("border-bottom-right-radius"), Px(br));
    return Set(QStringLiteral("border-bottom-left-radius"), Px(bl));
}

Style &Style::BorderWidth(double top, double right, double bottom, double left)
{
    // Without a border style Qt draws no border, whatever its width.
    Set(QStringLiteral("border-style"), QStringLiteral("solid"));
    Set(QStringLiteral("border-top-width"), Px(top));
    Set(QStringLiteral("border-right-width"), Px(right));
    Set(QStringLiteral("border-bottom-width"), Px(bottom));
    return Set(QStringLiteral("border-left-width"), Px(left));
}

Style &Style::BorderColour(const QColor &c)
{
    return Set(QStringLiteral("border-color"), Css(c));
}

Style &Style::Padding(double top, double right, double bottom, double left)
{
    Set(QStringLiteral("padding-top"), Px(top));
    Set(QStringLiteral("padding-right"), Px(right));
    Set(QStringLiteral("padding-bottom"), Px(bottom));
    return Set(QStringLiteral("padding-left"), Px(left));
}

Style &Style::Margin(double top, double right, double bottom, double left)
{
    Set(QStringLiteral("margin-top"), Px(top));
    Set(QStringLiteral("margin-right"), Px(right));
    Set(QStringLiteral("margin-bottom"), Px(bottom));
    return Set(QStringLiteral("margin-left"), Px(left));
}

Style &Style::MinHeight(double px)
{
    // Goes into the style sheet, unlike MinSize, which records a widget minimum through Scale.
    return Set(QStringLiteral("min-height"), Px(px));
}

Style &Style::Width(double px)
{
    // The -1 leaves the other side free. A null widget is ignored by the Scale setters.
    Scale::FixedSize(_w, px, -1);
    return *this;
}

Style &Style::Height(double px)
{
    Scale::FixedSize(_w, -1, px);
    return *this;
}

Style &Style::Size(double width, double height)
{
    Scale::FixedSize(_w, width, height);
    return *this;
}

Style &Style::MinSize(double width, double height)
{
    Scale::MinimumSize(_w, width, height);
    return *this;
}

Style &Style::MaxSize(double width, double height)
{
    Scale::MaximumSize(_w, width, height);
    return *this;
}

Style &Style::Inset(double top, double right, double bottom, double left)
{
    // The parameters run clockwise from the top, as in a style sheet, while QMarginsF starts at
    // the left.
    Scale::Margins(_w, QMarginsF(left, top, right, bottom));
    return *this;
}

Style &Style::Spacing(double px)
{
    Scale::Spacing(_w, px);
    return *this;
}

Style &Style::Grow(int factor)
{
    ::Grow::Set(_w, factor);
    return *this;
}

Style &Style::NoShrink()
{
    ::Grow::NoShrink(_w);
    return *this;
}

Style &Style::Place(const Edges &edges)
{
    Placement::Set(_w, edges);
    return *this;
}

Style &Style::Fill()
{
    Placement::Fill(_w);
    return *this;
}

Style &Style::Wrap(bool on)
{
    // Does nothing on an element that isn't a QLabel.
    if (auto *l = qobject_cast<QLabel *>(_w.data()))
        l->setWordWrap(on);
    return *this;
}
