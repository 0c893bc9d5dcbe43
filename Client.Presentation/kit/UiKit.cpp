/*
 * Turns game values into short texts and assembles styled Qt widgets for screens, either from
 * class names that a style sheet resolves or from inline Style calls. Small private helpers do the
 * shared work: labelled boxes, two-digit fields and decimal rounding feed the public formatters
 * and builders. Nothing is kept between calls except constant colours and icon names; what a
 * widget must remember lives in its click closures or child objects. Long lists take another path:
 * Feed attaches a ListFeed to the list, which builds one batch at once and further ones from
 * events posted to itself, until it runs out, the list is redrawn, or FinishFeed drains it.
 */
#include "kit/UiKit.h"

#include "ui/Assets.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/ChipRow.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/FactRow.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/ScrollView.h"
#include "ui/Tap.h"
#include "ui/TextField.h"

#include <QCoreApplication>
#include <QEvent>
#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

Label *ClassLabel(const QString &text, const QString &cls)
{
    auto *l = new Label(text);
    Classes::Set(l, cls);
    return l;
}

// A card's own box, before its title goes in.
Box *OptionBox(const QString &name)
{
    auto *card = Box::Column();
    card->setObjectName(name);
    Classes::Set(card, QStringLiteral("option"));
    return card;
}

// Two digits with the sign in front, as "00" formats a negative value.
QString TwoDigits(qint64 v)
{
    // Padding is applied to the magnitude, so the sign never uses up one of the two digits: -5
    // gives "-05". Longer values are not cut.
    const QString digits = QString::number(v < 0 ? -v : v).rightJustified(2, QLatin1Char('0'));
    return v < 0 ? QStringLiteral("-") + digits : digits;
}

// v (v >= 0) to 15 significant digits, then to one decimal, half away from zero.
QString Tenths(double v)
{
    // Rounding works on the decimal text, because the binary value may sit just under a half. 4.35
    // is stored slightly low, yet its 15-digit text is "4.35": whole 4, first decimal 3, second
    // decimal 5, so 43 tenths become 44 and the result is "4.4".
    const QString s = QString::number(v, 'g', 15);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    qint64 whole = (dot < 0 ? s : s.left(dot)).toLongLong();
    const QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    qint64 tenths = whole * 10 + (frac.isEmpty() ? 0 : frac[0].digitValue());
    if (frac.size() > 1 && frac[1].digitValue() >= 5)
        ++tenths;
    // Counting in tenths lets a carry run into the whole part: 19.96 gives 199, rounded up to 200,
    // and is written "20" with no trailing zero.
    if (tenths % 10 == 0)
        return QString::number(tenths / 10);
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

QString Floor(double v)
{
    // Format 'f' with no decimals keeps large values out of exponent notation.
    return QString::number(std::floor(v), 'f', 0);
}
} // namespace

QColor UiKit::Rgba(double r, double g, double b, double a)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

QColor UiKit::WithAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// These constants are filled during static initialisation, in the order written here. Static
// objects in other source files must not read them while they are being initialised themselves,
// since the order between files is not fixed.
const QColor UiKit::StoreDark = Rgba(0.14, 0.11, 0.08, 1);
const QColor UiKit::StoreDim = Rgba(0.78, 0.72, 0.62, 0.9);
const QColor UiKit::StoreGold = Rgba(0.98, 0.8, 0.35, 1);
const QColor UiKit::StoreGreen = Rgba(0.45, 0.85, 0.45, 1);
const QColor UiKit::StoreInk = Rgba(0.96, 0.93, 0.86, 1);
// ResourceRow pairs these names with amounts by position and caps its loop at 4, so the length of
// this list and that cap have to change together.
const QStringList UiKit::ResourceIcons = { QStringLiteral("icon-wood"), QStringLiteral("icon-clay"),
    QStringLiteral("icon-iron"), QStringLiteral("icon-crop") };

// ---- Formatters ----

QString UiKit::N(qint64 n)
{
    // The C locale leaves out group separators by default. Clearing that option gives "1,250" for
    // 1250, whatever language the device uses.
    QLocale c = QLocale::c();
    c.setNumberOptions(c.numberOptions() & ~QLocale::OmitGroupSeparator);
    return c.toString(n);
}

// Shortens by magnitude and puts the sign back last. Below 1000 the fraction is dropped; above
// that the value is scaled to K, M or B, with one decimal while the scaled value is under 100. So
// 12345 becomes 12.345 and then "12.3K", and 1500000 becomes "1.5M".
QString UiKit::Short(double value)
{
    // Infinity and NaN have no digits to work with, so they are shown as zero.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double a = std::fabs(value);
    QString text;
    if (a < 1000) {
        text = Floor(a);
    } else {
        double v;
        QChar unit;
        if (a < 1'000'000) {
            v = a / 1000;
            unit = QLatin1Char('K');
        } else if (a < 1'000'000'000) {
            v = a / 1'000'000;
            unit = QLatin1Char('M');
        } else {
            v = a / 1'000'000'000;
            unit = QLatin1Char('B');
        }
        // From 100 upward the scaled value is floored, not rounded, so 999999 reads "999K" and
        // never "1000K". Under 100 it is rounded, so 99960 reads "100K".
        text = (v < 100 ? Tenths(v) : Floor(v)) + unit;
    }
    // The minus is U+2212 here, while OneDecimal and N use the ASCII hyphen, so code comparing or
    // parsing these texts must expect both.
    return value < 0 ? QString(QChar(0x2212)) + text : text;
}

QString UiKit::OneDecimal(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Beyond 15 significant digits there are no tenths left to write.
    if (std::fabs(value) >= 1e14)
        return QString::number(value, 'f', 0);
    const QString text = Tenths(std::fabs(value));
    // The sign is decided after rounding: -0.04 rounds to "0" and is written without a minus.
    return value < 0 && text != QLatin1String("0") ? QStringLiteral("-") + text : text;
}

// Writes h:mm:ss with hours that do not roll over into days: 3725 gives "1:02:05" and 90000 gives
// "25:00:00".
QString UiKit::Duration(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 - hours * 60;
    const qint64 rest = seconds % 60;
    return QStringLiteral("%1:%2:%3").arg(QString::number(hours), TwoDigits(minutes), TwoDigits(rest));
}

QString UiKit::Coords(qint64 x, qint64 y)
{
    return QStringLiteral("(%1|%2)").arg(QString::number(x), QString::number(y));
}

// Parses a typed whole number, first mapping Arabic-Indic and Persian digits to ASCII, so "٤٢"
// gives 42. Empty text, separators, decimals and values outside the qint64 range all give no
// value, which callers can tell apart from a typed 0.
std::optional<qint64> UiKit::Number(const QString &text)
{
    QString t = text.trimmed();
    for (auto &ch : t) {
        const char16_t u = ch.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            ch = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            ch = QChar(u'0' + (u - 0x06F0));
    }
    // The pattern admits ASCII digits only, so it has to run after the mapping above. Digits of
    // other scripts are refused.
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]+$"));
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern does not limit the length, so a number too large for qint64 is caught only by
    // ok.
    const qint64 v = t.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<QPixmap> UiKit::ResourceArt(int id)
{
    return Assets::Texture(QStringLiteral("Classic/resource-") + QString::number(id), QSize(96, 96));
}

std::optional<QPixmap> UiKit::TribeArt(qint32 tribeId)
{
    return Assets::Texture(QStringLiteral("Classic/tribe-") + QString::number(tribeId));
}

// ---- Class-styled builders ----

QWidget *UiKit::Line(const QString &name, const QString &value, const std::optional<QString> &tone,
    const std::optional<QPixmap> &icon)
{
    auto *line = Box::Row();
    Classes::Set(line, QStringLiteral("line"));
    if (tone)
        Classes::Add(line, *tone);
    // The name takes the spare width so that the value is pushed to the other end. With an icon,
    // both the head row and the name inside it must grow, otherwise the value would move up beside
    // the name.
    auto *nameLabel = ClassLabel(name, QStringLiteral("line-name"));
    if (icon) {
        auto *head = Box::Row();
        Classes::Set(head, QStringLiteral("line-head"));
        auto *image = new Image;
        Classes::Set(image, QStringLiteral("line-icon"));
        image->SetPixmap(*icon);
        Element::Add(head, image);
        Element::Add(head, nameLabel);
        Grow::Set(head, 1);
        Element::Add(line, head);
    } else {
        Grow::Set(nameLabel, 1);
        Element::Add(line, nameLabel);
    }
    Element::Add(line, ClassLabel(value, QStringLiteral("line-value")));
    return line;
}

QWidget *UiKit::Link(const QString &name, const QString &value, std::function<void()> clicked)
{
    // The line is built without a value and its label is then found by the class "line-value".
    // Line must keep giving that class to a Label, because the result is used without a null test.
    QWidget *line = Line(name, QString());
    auto *valueLabel = qobject_cast<Label *>(Element::QClass(line, QStringLiteral("line-value")));
    valueLabel->setText(value);
    // Without a value the line stays plain: no link class, and clicked is dropped. With one, the
    // whole line reacts to the tap, not just the value.
    if (!value.isEmpty()) {
        Classes::Add(valueLabel, QStringLiteral("link"));
        Tap::On(line, std::move(clicked));
    }
    return line;
}

QWidget *UiKit::Card(const QString &name, const QString &title, QWidget *&head)
{
    Box *card = OptionBox(name);
    auto *h = Box::Row();
    Classes::Set(h, QStringLiteral("option-head"));
    auto *titleLabel = ClassLabel(title, QStringLiteral("option-name"));
    Grow::Set(titleLabel, 1);
    Element::Add(h, titleLabel);
    Element::Add(card, h);
    // The head row is handed out so that the caller can add more beside the title. It already
    // belongs to the card and must not be deleted or added elsewhere.
    head = h;
    return card;
}

QWidget *UiKit::Card(const QString &name, const QString &title)
{
    // Nothing joins the title: it stands in the card without a head row around it.
    Box *card = OptionBox(name);
    Element::Add(card, ClassLabel(title, QStringLiteral("option-name")));
    return card;
}

Label *UiKit::Note(const QString &text)
{
    return ClassLabel(text, QStringLiteral("option-desc"))->Wrap();
}
Label *UiKit::Reason2(const QString &text)
{
    return ClassLabel(text, QStringLiteral("option-reason"))->Wrap();
}
Label *UiKit::Fact(const QString &text)
{
    return ClassLabel(text, QStringLiteral("option-fact"))->Wrap();
}
QWidget *UiKit::Facts(const QStringList &facts)
{
    auto *row = new FactRow(facts);
    Classes::Set(row, QStringLiteral("option-facts"));
    return row;
}
Label *UiKit::Empty(const QString &text)
{
    return ClassLabel(text, QStringLiteral("empty"))->Wrap();
}

// Adds the title with its count straight to the list, as in "title  (3)". The count is whatever
// the caller passes and is not checked against what follows; zero also adds an empty-state line,
// so the caller adds none.
void UiKit::Section(QWidget *list, const QString &title, int count)
{
    Element::Add(list,
        ClassLabel(title + QStringLiteral("  (") + QString::number(count) + QStringLiteral(")"),
            QStringLiteral("war-section")));
    if (count == 0)
        Element::Add(list, Empty(QStringLiteral("لا شيء.")));
}

QWidget *UiKit::CostRow(const QList<CostState> &cost, bool spread)
{
    auto *row = new ChipRow;
    Classes::Set(row, QStringLiteral("cost-row"));
    row->SetSpread(spread);
    FillCost(row, cost);
    return row;
}

void UiKit::FillCost(QWidget *row, const QList<CostState> &cost)
{
    // A null row, or a widget that is not a ChipRow, is left alone.
    auto *chips = qobject_cast<ChipRow *>(row);
    if (!chips)
        return;
    QList<ChipRow::Chip> list;
    list.reserve(cost.size());
    // A resource without art still gets its chip, with a null pixmap, so the amount is not lost.
    // The last field is inverted: it is set when the player does not have enough.
    for (const auto &c : cost)
        list.append({ ResourceArt(c.Id).value_or(QPixmap()), N(c.Amount), !c.Enough });
    chips->SetChips(std::move(list));
}

TextField *UiKit::Input(const QString &name, const QString &label, const QString &value)
{
    auto *field = new TextField;
    field->setObjectName(name);
    field->SetLabel(label);
    field->SetMaxLength(20);
    field->SetValue(value);
    Classes::Set(field, QStringLiteral("field war-field"));
    return field;
}

// Takes the setup of Input, then replaces its limit of 20 characters with 64, so the second
// SetMaxLength has to come after that call.
TextField *UiKit::Secret(const QString &name, const QString &label)
{
    auto *field = Input(name, label, QString());
    field->SetPassword(true);
    field->SetMaxLength(64);
    return field;
}

// Adds a pager to the list, or nothing when there are fewer than two pages. page counts from 0
// while the label counts from 1: page 0 of 3 shows "1/3", disables the back button and moves on
// with go(1).
void UiKit::Pages(QWidget *list, int page, int pages, std::function<void(int)> go)
{
    if (pages < 2)
        return;
    auto *tabs = Box::Row();
    Classes::Set(tabs, QStringLiteral("war-tabs"));
    auto *back = new Button(QStringLiteral("«"));
    Classes::Set(back, QStringLiteral("war-tab"));
    back->setEnabled(page > 0);
    // The page number is captured when the pager is built, so the list has to be drawn again after
    // go for the buttons and label to follow. go is called without a test and must be set.
    QObject::connect(back, &QPushButton::clicked, back, [go, page] { go(page - 1); });
    auto *on = new Button(QStringLiteral("»"));
    Classes::Set(on, QStringLiteral("war-tab"));
    on->setEnabled(page + 1 < pages);
    QObject::connect(on, &QPushButton::clicked, on, [go, page] { go(page + 1); });
    Element::Add(tabs, back);
    Element::Add(tabs, new Label(QString::number(page + 1) + QLatin1Char('/') + QString::number(pages)));
    Element::Add(tabs, on);
    Element::Add(list, tabs);
}

// ---- Inline-styled builders ----

Label *UiKit::Heading(const QString &text)
{
    auto *l = new Label(text);
    Element::IgnorePointer(l);
    Style::Of(l)
        .FontSize(24)
        .Bold()
        .Colour(StoreGold)
        .Margin(8, 0, 12, 0)
        .BorderWidth(0, 0, 1, 0)
        .BorderColour(WithAlpha(StoreGold, 0.25))
        .Set(QStringLiteral("padding-bottom"), Style::Px(6));
    return l;
}

Label *UiKit::Dim(const QString &text)
{
    auto *l = new Label(text);
    Style::Of(l).FontSize(20).Colour(StoreDim).Wrap();
    return l;
}

Label *UiKit::ActiveTag(const QString &text)
{
    auto *l = new Label(text);
    Element::IgnorePointer(l);
    l->setAlignment(Qt::AlignCenter);
    Style::Of(l)
        .FontSize(21)
        .Bold()
        .Colour(Rgba(0.08, 0.2, 0.08, 1))
        .Background(StoreGreen)
        .Radius(26)
        .Padding(12, 22, 12, 22);
    return l;
}

Image *UiKit::Icon(const QString &icon, double size, const QColor &tint)
{
    auto *image = new Image;
    Element::IgnorePointer(image);
    Classes::Set(image, icon);
    Style::Of(image).Size(size, size);
    image->SetTint(tint);
    return image;
}

Box *UiKit::Grid()
{
    return Box::Flow();
}

QWidget *UiKit::ResourceRow(const QList<qint64> &amounts, double size)
{
    auto *row = Box::Flow();
    Element::IgnorePointer(row);
    // Amounts past the fourth have no icon and are ignored; a shorter list gives a shorter row.
    const int n = int(qMin<qsizetype>(4, amounts.size()));
    for (int i = 0; i < n; ++i) {
        auto *entry = Box::Row();
        Element::IgnorePointer(entry);
        entry->SetCrossAlignment(Qt::AlignVCenter);
        Style::Of(entry).Inset(0, 0, 0, 18);
        Element::Add(entry, Icon(ResourceIcons[i], size, Qt::white));
        auto *amount = new Label(N(amounts[i]));
        Element::IgnorePointer(amount);
        // The text scales with the icon: a size of 40 gives a font size of 22.
        Style::Of(amount).FontSize(size * 0.55).Bold().Colour(StoreInk).Margin(0, 6, 0, 0);
        Element::Add(entry, amount);
        Element::Add(row, entry);
    }
    return row;
}

// Builds a scrolling column of buttons, one for each kind. A picked index outside the list simply
// selects none. The selection is fixed at build time, so a pick changes the look only if the
// caller builds the rail again.
ScrollView *UiKit::Rail(
    const QList<QPair<QString, QString>> &kinds, int picked, std::function<void(int)> pick)
{
    auto *rail = new ScrollView;
    Style::Of(rail)
        .Width(230)
        .NoShrink()
        .Background(Rgba(0, 0, 0, 0.25))
        .BorderWidth(0, 0, 0, 1)
        .BorderColour(WithAlpha(StoreGold, 0.25));
    for (int i = 0; i < kinds.size(); ++i) {
        // Each pair holds the caption first and the icon class second, while RailButton takes the
        // icon first, hence the swapped order.
        Button *b = RailButton(kinds[i].second, kinds[i].first, i == picked);
        QObject::connect(b, &QPushButton::clicked, b, [pick, i] {
            if (pick)
                pick(i);
        });
        Element::Add(rail, b);
    }
    return rail;
}

Button *UiKit::RailButton(const QString &icon, const QString &caption, bool selected)
{
    auto *b = new Button;
    if (selected)
        Classes::Set(b, QStringLiteral("selected"));
    // QPushButton cannot wrap its own text, so the button stays empty and holds an icon and a
    // label in a layout. Both ignore the pointer so that clicks land on the button.
    auto *l = new QHBoxLayout(b);
    Style::Of(b).Inset(0, 14, 0, 14);
    l->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // The theme's least button height would win over a fixed height alone: the inline
    // bounds hold it at 76 (the style sheet's bounds, too, leave the margin outside).
    Style::Of(b)
        .Height(76)
        .Set(QStringLiteral("min-height"), Style::Px(76))
        .Set(QStringLiteral("max-height"), Style::Px(76))
        .Set(QStringLiteral("margin-top"), Style::Px(6))
        .Set(QStringLiteral("margin-left"), Style::Px(10))
        .Set(QStringLiteral("margin-right"), Style::Px(0))
        .Padding(0, 14, 0, 14)
        .BorderWidth(0)
        .Radius(16, 0, 0, 16)
        .Background(selected ? WithAlpha(StoreGold, 0.95) : Rgba(1, 1, 1, 0.04));
    l->addWidget(Icon(icon, 40, selected ? StoreDark : StoreGold));
    auto *label = new Label(caption);
    Element::IgnorePointer(label);
    Style::Of(label)
        .FontSize(22)
        .Bold(selected)
        .Colour(selected ? StoreDark : StoreInk)
        .Set(QStringLiteral("margin-right"), Style::Px(12))
        .Wrap();
    l->addWidget(label, 1);
    return b;
}

// Builds a card whose header shows or hides the text below it. The displayed state of the body is
// the only record of being open, and the object names ending in "-head", "-sign" and "-body" let
// other code find the parts.
QWidget *UiKit::Fold(const QString &name, const QString &title, const QString &text, bool open)
{
    auto *card = Box::Column();
    card->setObjectName(name);
    Style::Of(card)
        .Background(Rgba(1, 1, 1, 0.05))
        .Radius(16)
        .BorderWidth(1)
        .BorderColour(Rgba(1, 1, 1, 0.08))
        .Set(QStringLiteral("margin-bottom"), Style::Px(10));

    auto *header = new Button;
    header->setObjectName(name + QStringLiteral("-head"));
    auto *hl = new QHBoxLayout(header);
    Style::Of(header).Inset(14, 18, 14, 18);
    Style::Of(header).Background(Rgba(0, 0, 0, 0)).BorderWidth(0).Padding(14, 18, 14, 18);
    auto *titleLabel = new Label(title);
    Element::IgnorePointer(titleLabel);
    // Qt mirrors AlignRight in right-to-left layouts. AlignAbsolute turns that off, so the title
    // stays on the physical right.
    titleLabel->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    Style::Of(titleLabel).FontSize(24).Bold().Colour(StoreInk).Wrap();
    auto *sign = new Label(open ? QString(QChar(0x2212)) : QStringLiteral("+"));
    sign->setObjectName(name + QStringLiteral("-sign"));
    Element::IgnorePointer(sign);
    Style::Of(sign).FontSize(30).Colour(StoreGold);
    hl->addWidget(titleLabel, 1, Qt::AlignVCenter);
    hl->addWidget(sign, 0, Qt::AlignVCenter);

    auto *body = new Label(text);
    body->setObjectName(name + QStringLiteral("-body"));
    Classes::Set(body, QStringLiteral("message-body"));
    Style::Of(body).FontSize(21).Colour(StoreInk).Wrap().Padding(0, 18, 16, 18);
    Element::SetDisplayed(body, open);

    Element::Add(card, header);
    Element::Add(card, body);
    // The closure belongs to the header, while the body and sign are separate widgets that may be
    // destroyed before it. Guarded pointers turn a late click into a no-op.
    QPointer<Label> bodyGuard(body), signGuard(sign);
    QObject::connect(header, &QPushButton::clicked, header, [bodyGuard, signGuard] {
        if (!bodyGuard || !signGuard)
            return;
        const bool shown = Element::Displayed(bodyGuard);
        Element::SetDisplayed(bodyGuard, !shown);
        signGuard->setText(shown ? QStringLiteral("+") : QString(QChar(0x2212)));
    });
    return card;
}

// Returns the scroll view to place in the screen and sets list to its content, which is where
// elements go. The view owns that content, so list is valid only as long as the view lives.
ScrollView *UiKit::ScreenPages(QWidget *&list)
{
    auto *view = new ScrollView;
    Grow::Set(view, 1);
    Style::Of(view->Content()).Inset(16, 20, 16, 20);
    list = view->Content();
    return view;
}

namespace {

// The feed of one long list; a child of the list, so it goes with it.
class ListFeed : public QObject {
public:
    // Parenting to the list ties the feed's lifetime to it and also lets Of find it without a
    // separate registry.
    ListFeed(QWidget *list, std::vector<UiKit::Make> makers, std::function<bool()> live)
        : QObject(list)
        , _list(list)
        , _makers(std::move(makers))
        , _live(std::move(live))
    {
    }

    // Looks through direct children only. The class has no Q_OBJECT macro, so qobject_cast is not
    // available and dynamic_cast is used.
    static ListFeed *Of(QWidget *list)
    {
        for (QObject *o : list->children())
            if (auto *feed = dynamic_cast<ListFeed *>(o))
                return feed;
        return nullptr;
    }

    // Builds the next elements, as many as fill the list's view (all when whole); false
    // once nothing is left to build or the list was drawn again.
    bool Build(bool whole)
    {
        int at = 0;
        if (!Live(at))
            return false;
        const int fill = ViewHeight(_list);
        // Makers run arbitrary code while the layout is held here, so it is guarded and tested
        // again before being switched back on.
        QPointer<QLayout> layout = _list->layout();
        // The list's own width once shown and laid out (a card takes all of it), else the window's.
        int width = _list->isVisible() && _list->testAttribute(Qt::WA_Resized) && _list->width() > 0
            ? _list->contentsRect().width()
            : _list->window()->width();
        if (layout)
            width -= layout->contentsMargins().left() + layout->contentsMargins().right();
        // Each element shown into a shown list would lay the whole list out again at once: the
        // list is laid out once, after the batch.
        const bool enabled = layout && layout->isEnabled();
        // A layout that was already disabled by someone else is left that way at the end.
        if (enabled)
            layout->setEnabled(false);
        int built = 0;
        // A batch ends with the element that reaches the view height: with a view of 800 and
        // elements of 120, six make 720, so a seventh is built and the batch stops at 840. The
        // position advances even when a maker returns null, so no maker runs twice.
        for (; _next < _makers.size() && (whole || built < fill); ++_next) {
            QWidget *element = _makers[_next]();
            if (!element)
                continue;
            // Shown into a shown list, an element lays itself out at once at whatever size it
            // has; it is shown at the list's width instead, so that it is laid out once.
            const bool place = _list->isVisible() && !Placement::IsPlaced(element)
                && !(element->isHidden() && element->testAttribute(Qt::WA_WState_ExplicitShowHide));
            if (place)
                element->hide();
            Element::Insert(_list, at, element);
            // With -1 each element is appended, so the position stays -1; otherwise it moves on to
            // keep the elements in order.
            if (at >= 0)
                ++at;
            _built.emplace_back(element);
            // When everything is built in one go the heights do not limit the loop, so measuring
            // is skipped unless the element has to be sized.
            if (!place && whole)
                continue;
            const int height = Height(element, width);
            if (place) {
                element->resize(width, height);
                element->show();
            }
            built += height;
        }
        if (enabled && layout) {
            // Both steps are needed: enabling lets the layout work again, and invalidating
            // discards sizes cached before the batch came in.
            layout->setEnabled(true);
            layout->invalidate();
        }
        return _next < _makers.size();
    }
    // The next elements after the frame that is painted next.
    void Later() { QCoreApplication::postEvent(this, new QEvent(Step()), Qt::LowEventPriority); }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != Step())
            return QObject::event(e);
        // Only one step is pending at a time, since the next is posted after the current batch.
        // The feed is running its own handler here, so it must use deleteLater and not delete
        // itself directly.
        if (Build(false))
            Later();
        else
            deleteLater();
        return true;
    }

private:
    static QEvent::Type Step()
    {
        // Registered once on first use, so every feed shares one event type that does not collide
        // with others registered in Qt.
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    // True while the list still shows this feed's elements (or none was built yet); at is where
    // the next element goes: after the last of them still in the list (-1 for the end).
    bool Live(int &at) const
    {
        if (!_list || (_live && !_live()))
            return false;
        at = -1;
        if (_built.empty())
            return true;
        // Searches from the newest element back, skipping those deleted or moved to another
        // parent. If the last survivor is at index 9, the next goes in at 10, ahead of anything
        // added after the feed's elements. If none survives, the list was redrawn and the feed
        // must stop.
        for (auto it = _built.rbegin(); it != _built.rend(); ++it)
            if (*it && it->data()->parentWidget() == _list) {
                const int index = Element::IndexOf(*it);
                at = index < 0 ? -1 : index + 1;
                return true;
            }
        return false;
    }
    // The height of the view the list scrolls in, once shown and laid out; else the window's.
    static int ViewHeight(const QWidget *list)
    {
        for (const QWidget *w = list->parentWidget(); w; w = w->parentWidget())
            if (auto *view = qobject_cast<const QAbstractScrollArea *>(w)) {
                // Before its first layout a widget reports a default size that says nothing about
                // the screen. WA_Resized shows that a real size was set; without it the search
                // ends at this nearest scroll area and the window height is used.
                if (view->isVisible() && view->testAttribute(Qt::WA_Resized)
                    && view->viewport()->height() > 0)
                    return view->viewport()->height();
                break;
            }
        return list->window()->height();
    }
    // The element's height at that width.
    static int Height(QWidget *element, int width)
    {
        // Style sheet fonts and padding take effect on polishing, so measuring earlier would give
        // a wrong height. The explicit minimum is compared separately because a size hint need not
        // include it.
        element->ensurePolished();
        const int hint
            = element->hasHeightForWidth() ? element->heightForWidth(width) : element->sizeHint().height();
        return std::max(hint, element->minimumHeight());
    }

    QPointer<QWidget> _list;
    std::vector<UiKit::Make> _makers;
    std::function<bool()> _live;
    std::vector<QPointer<QWidget>> _built;
    size_t _next = 0;
};

} // namespace

void UiKit::Feed(QWidget *list, std::vector<Make> makers, std::function<bool()> live)
{
    // Callers may pass the scroll view or its content; feeds are always attached to the content,
    // and FinishFeed resolves its argument the same way to find them.
    list = Element::ContentOf(list);
    if (!list)
        return;
    // Old feeds go before the empty check, so passing no makers is a way to cancel a running feed.
    // Left in place, an old feed could mix its elements with the new ones.
    while (ListFeed *old = ListFeed::Of(list))
        delete old;
    if (makers.empty())
        return;
    auto *feed = new ListFeed(list, std::move(makers), std::move(live));
    // The first batch is built before returning, so the list is not blank on its first paint. A
    // list that fits in one batch needs no feed afterwards.
    if (feed->Build(false))
        feed->Later();
    else
        delete feed;
}

void UiKit::FinishFeed(QWidget *list)
{
    list = Element::ContentOf(list);
    // Without a feed there is nothing to do. If the list was redrawn or live() is false, Build
    // adds nothing, and the feed is still removed.
    if (ListFeed *feed = list ? ListFeed::Of(list) : nullptr) {
        feed->Build(true);
        delete feed;
    }
}

// Width, height and minimum height are all 64 and the radius is half of that, which makes a
// circle; change them together. An empty click is allowed and does nothing.
Button *UiKit::RoundButton(const QString &name, const QString &text, const QColor &back, const QColor &ink,
    std::function<void()> click)
{
    auto *b = new Button(text);
    b->setObjectName(name);
    // The style's own minimum height too, with no padding under or over it: the theme's button
    // rules would set a lower one, and a padding adds to it.
    Style::Of(b)
        .Width(64)
        .Height(64)
        .MinHeight(64)
        .NoShrink()
        .FontSize(28)
        .Colour(ink)
        .Background(back)
        .Radius(32)
        .BorderWidth(0)
        .Padding(0, 0, 0, 0);
    QObject::connect(b, &QPushButton::clicked, b, [click] {
        if (click)
            click();
    });
    return b;
}

// ---- Style helpers ----

void UiKit::Rounded(Style style, double radius)
{
    style.Radius(radius);
}

void UiKit::Round(QWidget *element, double radius)
{
    Style::Of(element).Radius(radius);
}

void UiKit::Round(QWidget *element, double radius, const QColor &border)
{
    Style::Of(element).Radius(radius).BorderWidth(2).BorderColour(border);
}

void UiKit::NoBorder(Style style)
{
    style.BorderWidth(0);
}

void UiKit::Border(Style style, double width, const QColor &colour)
{
    style.BorderWidth(width).BorderColour(colour);
}

void UiKit::Pad(Style style, double vertical, double horizontal)
{
    // Sides run top, right, bottom, left, so Pad(style, 6, 22) puts 6 above and below and 22 at
    // each side.
    style.Padding(vertical, horizontal, vertical, horizontal);
}

void UiKit::Fill(Style style)
{
    style.Fill();
}

void UiKit::Chip(QAbstractButton *button, const QColor &back, const QColor &ink)
{
    Style::Of(button)
        .FontSize(19)
        .Colour(ink)
        .Background(back)
        .Radius(16)
        .BorderWidth(0)
        .Padding(5, 14, 5, 14)
        .Margin(3, 4, 3, 4);
}

// The radius is half the minimum height of 60, so the ends are fully round at that height; a
// taller button keeps the radius of 30.
void UiKit::GoldButton(QAbstractButton *button)
{
    Style::Of(button)
        .Background(Rgba(0.95, 0.74, 0.3, 1))
        .Colour(Rgba(0.14, 0.11, 0.08, 1))
        .FontSize(22)
        .Bold()
        .MinHeight(60)
        .Radius(30)
        .BorderWidth(2)
        .BorderColour(Rgba(1, 0.9, 0.6, 1))
        .Padding(6, 22, 6, 22);
}
