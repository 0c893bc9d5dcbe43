// The hero sheet's builders, its item pictures and the picture of a look.
#include "HeroItemIcons.h"
#include "HeroLayout.h"
#include "HeroPaint.h"
#include "HeroScreen.h"

#include "kit/UiKit.h"
#include "ui/Assets.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "ui/FlowLayout.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/Scale.h"
#include "ui/Style.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {
// The filled share of a bar, clipped to the track's rounded ends.
class BarFill final : public QWidget {
public:
    // The share only goes into a property here and does not size anything. The painted width comes
    // from the percentage placement that Bar sets on this widget.
    BarFill(double share, const QColor &tint)
        : _tint(tint)
    {
        setProperty("share", share);
        setProperty("tint", tint);
    }

protected:
    // Draws the track's whole rounded outline in this widget's own coordinates and fills only the
    // part that overlaps it. On a track 200 wide and 20 high, a 5% fill is 10 wide at x 190, so
    // the outline starts at -190 and the fill follows the curve of the right end instead of
    // showing square corners.
    void paintEvent(QPaintEvent *) override
    {
        auto *track = parentWidget();
        if (!track)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF whole(QPointF(-x(), -y()), QSizeF(track->size()));
        const double r = whole.height() / 2;
        QPainterPath ends;
        ends.addRoundedRect(whole, r, r);
        QPainterPath own;
        own.addRect(QRectF(rect()));
        p.fillPath(ends.intersected(own), _tint);
    }

private:
    QColor _tint;
};

// Takes the colour by value, so shared constants such as Bronze keep their own alpha.
QColor WithAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// A disabled action shows faded: its inline style would otherwise look the same.
void FadeWhenDisabled(QWidget *w)
{
    const auto apply = [w] {
        // Setting a null effect makes Qt delete the installed one, so no pointer to the fade is
        // kept. The check in the other branch keeps a repeated call from building a second effect.
        if (w->isEnabled()) {
            w->setGraphicsEffect(nullptr);
        } else if (!w->graphicsEffect()) {
            auto *fade = new QGraphicsOpacityEffect(w);
            fade->setOpacity(0.45);
            w->setGraphicsEffect(fade);
        }
    };
    new hero::EventWatch(w, QEvent::EnabledChange, apply);
}

// Text starts at the right, as under a right-to-left root, whatever script it opens with
// (a label otherwise aligns a text that begins with digits or Latin to the left).
void StartAligned(QLabel *label)
{
    // AlignAbsolute stops Qt from mirroring AlignRight to the left when the layout direction is
    // right-to-left.
    label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
}

// The first user-perceived character of a text (never half a surrogate pair).
QString FirstGrapheme(const QString &text)
{
    if (text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    // The finder returns -1 when it has no further boundary, and one code unit is taken then. An
    // emoji stored as two QChars has its boundary at 2, so both halves are kept.
    return end > 0 ? text.left(end) : text.left(1);
}
} // namespace

// Indexed directly by tier, so the empty entry at 0 keeps tier 1 on "I". ItemIcon checks the range
// before it reads the list.
const QStringList HeroScreen::TierMarks
    = { QString(), QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III") };

// ---- look pictures ----

bool HeroScreen::IsLook(const QString &look)
{
    // The size test must come first, because the indexing below needs three characters. "m21" and
    // "f33" pass; "M21", "m41" and "f2" do not.
    if (look.size() != 3)
        return false;
    const auto digit = [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('3'); };
    return (look[0] == QLatin1Char('m') || look[0] == QLatin1Char('f')) && digit(look[1]) && digit(look[2]);
}

// The default look replaces only a malformed code. A well-formed code whose picture is absent goes
// straight to the tribe's art, and that result may be empty too.
std::optional<QPixmap> HeroScreen::LookArt(const QString &look, qint32 tribeId)
{
    // Only a valid code reaches the asset path.
    const QString code = IsLook(look) ? look : DefaultLook;
    if (auto art = Assets::Texture(QStringLiteral("Hero/hero_") + code, QSize(512, 512)))
        return art;
    return UiKit::TribeArt(tribeId);
}

// ---- builders ----

QWidget *HeroScreen::Panel(const QString &name)
{
    auto *panel = Box::Column();
    panel->setObjectName(name);
    Style style = Style::Of(panel);
    style.Background(PanelBack);
    UiKit::Rounded(style, 18);
    UiKit::Border(style, 2, WithAlpha(Bronze, 0.35));
    UiKit::Pad(style, 16, 18);
    style.Set(QStringLiteral("margin-bottom"), Style::Px(14));
    return panel;
}

Label *HeroScreen::Title(const QString &text, double size)
{
    auto *label = new Label(text);
    StartAligned(label);
    Element::IgnorePointer(label);
    Style::Of(label).FontSize(size).Bold().Colour(UiKit::StoreGold).Wrap();
    return label;
}

// Without a colour the text takes StoreInk. Wrapping is on by default, so a caller that needs a
// single line must turn it off, as ResourceChip does.
Label *HeroScreen::Text(const QString &text, double size, const std::optional<QColor> &colour)
{
    auto *label = new Label(text);
    StartAligned(label);
    Element::IgnorePointer(label);
    Style::Of(label).FontSize(size).Colour(colour.value_or(UiKit::StoreInk)).Wrap();
    return label;
}

// The gap is the margin below the row, not the space between its children. Zero or less sets no
// margin.
Box *HeroScreen::Row(double gap)
{
    auto *row = Box::Row();
    row->SetCrossAlignment(Qt::AlignVCenter);
    if (gap > 0)
        Style::Of(row).Set(QStringLiteral("margin-bottom"), Style::Px(gap));
    return row;
}

// Takes up the free space of the row it is put in, which pushes the widgets added after it to the
// far end.
QWidget *HeroScreen::Spacer()
{
    auto *spacer = new QWidget;
    Element::IgnorePointer(spacer);
    Grow::Set(spacer, 1);
    return spacer;
}

// Builds three layers: the track, the fill laid over its right end and the centred text on top.
// Rounding and font follow the height: 20 gives a radius of 10 and a font size of 12.4.
QWidget *HeroScreen::Bar(
    const QString &name, const QString &text, double share, const QColor &tint, double height)
{
    auto *track = new QWidget;
    track->setObjectName(name);
    track->setAttribute(Qt::WA_StyledBackground);
    Style style = Style::Of(track);
    style.Height(int(std::lround(height))).Background(PanelDeep);
    UiKit::Rounded(style, height / 2);
    UiKit::Border(style, 1, WithAlpha(Qt::white, 0.12));
    style.Set(QStringLiteral("margin-top"), Style::Px(8));
    // A share that is no number fills nothing.
    const double clamped = std::isfinite(share) ? std::clamp(share, 0.0, 1.0) : 0.0;
    auto *fill = new BarFill(clamped, tint);
    fill->setObjectName(name + QStringLiteral("-fill"));
    Element::IgnorePointer(fill);
    // Only the right edge is pinned and the left stays unset, so the bar grows from right to left.
    // A share of 0.25 gives a width of 25%, and 1.4 has already been clamped to 100%.
    Edges edges;
    edges.right = edges.top = edges.bottom = Length::Px(0);
    edges.width = Length::Pct(clamped * 100);
    Placement::Set(fill, edges);
    Element::Add(track, fill);
    auto *label = new OutlineLabel(text, 0.6, QColor::fromRgbF(0, 0, 0, 0.8f));
    label->setObjectName(name + QStringLiteral("-text"));
    Element::IgnorePointer(label);
    label->setAlignment(Qt::AlignCenter);
    Style::Of(label).FontSize(height * 0.62).Bold().Colour(Qt::white);
    Placement::Fill(label);
    // Added after the fill so that the text is stacked above it and stays readable at any share.
    Element::Add(track, label);
    return track;
}

Button *HeroScreen::GoldAction(const QString &name, const QString &text, std::function<void()> click)
{
    auto *b = new Button(text);
    b->setObjectName(name);
    UiKit::GoldButton(b);
    Style style = Style::Of(b);
    style.FontSize(20);
    UiKit::Pad(style, 10, 22);
    // Calling an empty std::function throws, so an action without a handler is checked for here.
    // The connection holds a copy of the handler, and whatever it captures, until the button is
    // destroyed.
    QObject::connect(b, &QPushButton::clicked, b, [click] {
        if (click)
            click();
    });
    FadeWhenDisabled(b);
    return b;
}

// Works like GoldAction, including the empty handler check and the fading, but with a chip's look
// and slightly smaller type and padding.
Button *HeroScreen::QuietAction(const QString &name, const QString &text, std::function<void()> click)
{
    auto *b = new Button(text);
    b->setObjectName(name);
    UiKit::Chip(b, WithAlpha(Qt::white, 0.08), UiKit::StoreInk);
    Style style = Style::Of(b);
    style.FontSize(19);
    UiKit::Pad(style, 9, 18);
    QObject::connect(b, &QPushButton::clicked, b, [click] {
        if (click)
            click();
    });
    FadeWhenDisabled(b);
    return b;
}

Label *HeroScreen::Pill(const QString &text, const QColor &background, const std::optional<QColor> &ink)
{
    auto *pill = new Label(text);
    Element::IgnorePointer(pill);
    // Maximum makes the size hint the upper limit, so the coloured background hugs the text
    // instead of stretching across a row.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    Style style = Style::Of(pill);
    style.FontSize(17).Bold().Colour(ink.value_or(QColor(Qt::white))).Background(background);
    UiKit::Rounded(style, 12);
    UiKit::Pad(style, 3, 12);
    return pill;
}

QWidget *HeroScreen::ResourceChip(qint32 resourceId, const QString &text, double size)
{
    auto *row = Row(0);
    Style::Of(row).Set(QStringLiteral("margin-left"), Style::Px(14));
    auto *icon = new Image;
    Element::IgnorePointer(icon);
    Scale::FixedSize(icon, size, size);
    // Without art the icon stays blank but keeps its fixed size, so the text beside it does not
    // shift.
    if (auto art = UiKit::ResourceArt(resourceId))
        icon->SetPixmap(*art);
    Element::Add(row, icon);
    auto *label = Text(text, 19);
    // Undoes the wrapping that Text switched on; a chip's figure has to stay on one line.
    label->setWordWrap(false);
    Style::Of(label).Set(QStringLiteral("margin-right"), Style::Px(6));
    Element::Add(row, label);
    return row;
}

QWidget *HeroScreen::SilverCoin(double size)
{
    auto *coin = new Image;
    coin->setObjectName(QStringLiteral("silver-coin"));
    Element::IgnorePointer(coin);
    Scale::FixedSize(coin, size, size);
    Grow::NoShrink(coin);
    coin->SetSource(QStringLiteral("Items/icon_silver"));
    return coin;
}

QWidget *HeroScreen::ResourceIconBox(double size)
{
    auto *box = new Image;
    Element::IgnorePointer(box);
    Scale::FixedSize(box, size, size);
    // The picture is always that of resource 4, whichever tile asks for it.
    if (auto art = UiKit::ResourceArt(4))
        box->SetPixmap(*art);
    return box;
}

QWidget *HeroScreen::StatTile(qint32 icon, const QString &title, const QString &value)
{
    auto *tile = Box::Row();
    tile->setObjectName(QStringLiteral("hero-stat"));
    tile->SetCrossAlignment(Qt::AlignVCenter);
    // Two tiles at 48% take 96% of a line, which leaves 4% between them and no room for a third.
    FlowLayout::Percent(tile, 48);
    Style style = Style::Of(tile);
    style.Set(QStringLiteral("margin-bottom"), Style::Px(8)).Background(PanelDeep);
    UiKit::Rounded(style, 12);
    UiKit::Pad(style, 8, 10);
    // An icon of zero or less means the general resource picture. Otherwise tier 0 keeps the badge
    // away, and the title supplies the letter if the item has no picture.
    Element::Add(tile, icon <= 0 ? ResourceIconBox(38) : ItemIcon(icon, 0, 38, title));
    auto *column = Box::Column();
    Style::Of(column).Set(QStringLiteral("margin-right"), Style::Px(8));
    // Ignored drops the column's width hint, so a long title or value wraps within the width left
    // over instead of widening the tile.
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Grow::Set(column, 1);
    Element::Add(column, Text(title, 14, UiKit::StoreDim));
    auto *figure = Text(value, 21);
    figure->setObjectName(QStringLiteral("hero-stat-value"));
    Style::Of(figure).Bold();
    Element::Add(column, figure);
    Element::Add(tile, column);
    return tile;
}

// ---- item pictures ----

QWidget *HeroScreen::ItemIcon(qint32 itemId, qint32 tier, double size, const QString &name)
{
    auto *box = new Image;
    box->setObjectName(QStringLiteral("item-icon"));
    Element::IgnorePointer(box);
    Scale::FixedSize(box, size, size);
    Grow::NoShrink(box);
    // An item that is not in the table uses its own id as the picture number, so an unlisted 40
    // gives "Items/item_40".
    const qint32 picture = HeroItemIcons::Of.value(itemId, itemId);
    const QString path = QStringLiteral("Items/item_") + QString::number(picture);
    // Set before the lookup, so the property names the wanted picture even when the letter is
    // shown in its place.
    box->setProperty("picture", path);
    if (Assets::Exists(path))
        box->SetSource(path);
    // Asks the box rather than repeating the Exists test, so a picture that exists but did not
    // load also falls back to the letter. An empty name shows "?".
    if (!box->HasPicture()) {
        Style style = Style::Of(box);
        style.Background(QColor::fromRgbF(1, 1, 1, 0.08f));
        UiKit::Rounded(style, size / 5);
        const QString first = FirstGrapheme(name);
        auto *letter = new Label(first.isEmpty() ? QStringLiteral("?") : first);
        letter->setObjectName(QStringLiteral("item-letter"));
        Element::IgnorePointer(letter);
        letter->setAlignment(Qt::AlignCenter);
        Style::Of(letter).FontSize(size / 2.4).Colour(UiKit::StoreDim);
        Placement::Fill(letter);
        Element::Add(box, letter);
    }
    // The range check also guards the index into TierMarks; any other tier simply gets no badge.
    if (tier >= 1 && tier <= 3) {
        auto *badge = new Label(TierMarks[tier]);
        badge->setObjectName(QStringLiteral("item-tier"));
        Element::IgnorePointer(badge);
        badge->setAlignment(Qt::AlignCenter);
        Style style = Style::Of(badge);
        // The floor of 12 applies up to a size of 66: an icon of 38 would give about 6.9 and gets
        // 12, while one of 110 gets 20.
        style.FontSize(std::max(12.0, size / 5.5))
            .Bold()
            .Colour(UiKit::StoreDark)
            .Background(UiKit::StoreGold);
        style.Set(QStringLiteral("padding-left"), Style::Px(5))
            .Set(QStringLiteral("padding-right"), Style::Px(5));
        UiKit::Rounded(style, 6);
        // Over the bottom right corner; kept inside the box, which clips its children.
        Edges edges;
        edges.right = edges.bottom = Length::Px(0);
        Placement::Set(badge, edges);
        Element::Add(box, badge);
    }
    return box;
}
