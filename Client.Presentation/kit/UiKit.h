#pragma once

#include "VillageRecords.h"
#include "ui/Style.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class Box;
class Button;
class Image;
class Label;
class QAbstractButton;
class QWidget;
class ScrollView;
class TextField;

// The builders, style helpers, formatters and palette that every screen builds with.
// Builders return detached elements for the caller to add (Element::Add).
class UiKit {
public:
    static const QColor StoreDark;
    static const QColor StoreDim;
    static const QColor StoreGold;
    static const QColor StoreGreen;
    static const QColor StoreInk;
    // Icon classes of the resources, indexed by resource id minus 1.
    static const QStringList ResourceIcons;

    // Colours from (red, green, blue, alpha) fractions, and a colour at another alpha.
    static QColor Rgba(double r, double g, double b, double a);
    static QColor WithAlpha(QColor c, double a);

    // Formatters and the parser of typed numbers.
    static QString N(qint64 n);
    static QString Short(double value);
    // "0.#": at most one decimal, half away from zero, no trailing zero (4.4, 20, -0.5).
    static QString OneDecimal(double value);
    static QString Duration(qint64 seconds);
    static QString Coords(qint64 x, qint64 y);
    // Coordinates for use inside an Arabic text: "(x|y)" between left-to-right marks, so the
    // bidi algorithm keeps their order.
    static QString CoordsInText(qint64 x, qint64 y);
    // Text from the server or a player with each "(x|y)" in it between the same marks; the rest
    // stays as written.
    static QString CoordsMarked(const QString &text);
    // Signed amounts, shares and requirement marks for use inside a text of either direction;
    // every screen writes its signs and percent signs with these. Each begins with a
    // left-to-right mark (U+200E), so the bidi algorithm keeps the sign and the percent sign where
    // they are written beside Arabic words ("السكّان +3", "الولاء 80%" and "+25% لكلّ قراك", never
    // "3+", "%80" and "25%+"); one in brackets or with a sign after it ends with one too, as
    // coordinates do. A count without a sign needs no mark.
    static const QChar Plus;
    static const QChar Minus; // U+2212 MINUS SIGN
    // The sign, then the amount as written: "+3", "−1,250".
    static QString Signed(const QString &amount, QChar sign = Plus);
    // A count with group separators (N) with "+" above 0; below 0 it keeps its own "-"; 0 bare.
    static QString Change(qint64 n);
    // The amount, then "%", after the sign when one is given: "80%", "+25%", "-0.5%".
    static QString Percent(const QString &amount, QChar sign = QChar());
    // What a requirement still lacks, in brackets: "(+3)".
    static QString Missing(const QString &amount);
    // The amount or more: "20+".
    static QString AtLeast(const QString &amount);
    // Text from the server with the same mark before each signed amount in it ("+25% خشب",
    // "دفاع +500", "(-3)"); the rest stays as written.
    static QString AmountsInText(const QString &text);
    static std::optional<qint64> Number(const QString &text);
    static std::optional<QPixmap> ResourceArt(int id);
    // The tribe portrait "Classic/tribe-" + id, or none (the registration wizard's TribeArt).
    static std::optional<QPixmap> TribeArt(qint32 tribeId);

    // Class-styled builders.
    static QWidget *Line(const QString &name, const QString &value,
        const std::optional<QString> &tone = std::nullopt, const std::optional<QPixmap> &icon = std::nullopt);
    static QWidget *Link(const QString &name, const QString &value, std::function<void()> clicked);
    static QWidget *Card(const QString &name, const QString &title, QWidget *&head);
    static QWidget *Card(const QString &name, const QString &title);
    static Label *Note(const QString &text);
    static Label *Reason2(const QString &text);
    static Label *Fact(const QString &text);
    // Facts side by side in even columns (a FactRow of class "option-facts").
    static QWidget *Facts(const QStringList &facts);
    static Label *Empty(const QString &text);
    static void Section(QWidget *list, const QString &title, int count);
    // A cost as one row of chips (a ChipRow of class "cost-row"), spread or packed at the
    // reading start; FillCost refills such a row, one from a layout tree too.
    static QWidget *CostRow(const QList<CostState> &cost, bool spread = false);
    static void FillCost(QWidget *row, const QList<CostState> &cost);
    static TextField *Input(const QString &name, const QString &label, const QString &value);
    static TextField *Secret(const QString &name, const QString &label);
    static void Pages(QWidget *list, int page, int pages, std::function<void(int)> go);

    // Inline-styled builders.
    static Label *Heading(const QString &text);
    static Label *Dim(const QString &text);
    static Label *ActiveTag(const QString &text);
    static Image *Icon(const QString &icon, double size, const QColor &tint);
    static Box *Grid();
    static QWidget *ResourceRow(const QList<qint64> &amounts, double size);
    static ScrollView *Rail(
        const QList<QPair<QString, QString>> &kinds, int picked, std::function<void(int)> pick);
    // One entry of a rail: the icon and the caption, gold when selected.
    static Button *RailButton(const QString &icon, const QString &caption, bool selected);
    static QWidget *Fold(const QString &name, const QString &title, const QString &text, bool open);
    static ScrollView *ScreenPages(QWidget *&list);
    // Builds one element of a long list.
    using Make = std::function<QWidget *()>;
    // Fills a long list (a ScreenPages list, a panel's list) over several turns of the event
    // loop: at once the elements that fill the window, then a window's height more on each later
    // turn, after the frame painted before it, each after the last one built. It stops when the
    // list is drawn again (Feed again, or none of its elements left in it) or live() is false.
    static void Feed(QWidget *list, std::vector<Make> makers, std::function<bool()> live = {});
    // Builds at once what the list's feed still has to build.
    static void FinishFeed(QWidget *list);
    static Button *RoundButton(const QString &name, const QString &text, const QColor &back,
        const QColor &ink, std::function<void()> click);

    // Style helpers.
    static void Rounded(Style style, double radius);
    static void Round(QWidget *element, double radius);
    static void Round(QWidget *element, double radius, const QColor &border);
    static void NoBorder(Style style);
    static void Border(Style style, double width, const QColor &colour);
    static void Pad(Style style, double vertical, double horizontal);
    static void Fill(Style style);
    static void Chip(QAbstractButton *button, const QColor &back, const QColor &ink);
    static void GoldButton(QAbstractButton *button);
};
