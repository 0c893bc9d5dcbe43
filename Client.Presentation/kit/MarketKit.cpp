/*
 * Builds the small form pieces of the panels and reads back what is typed into them. Some builders
 * return a loose widget for the caller to place, others append their result to a given parent.
 * ResourceFields passes its rows from ResourceField through InPairs, and Target puts a name field
 * below the row from CoordinateFields. The reading side turns text into numbers with UiKit::Number
 * and holds its fields by QPointer, so a destroyed field reads like a blank one.
 */
#include "kit/MarketKit.h"

#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Dropdown.h"
#include "ui/Element.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

namespace marketkit {

// The button has no parent yet; the caller must add it to a layout or own it.
Button *ClassButton(const QString &name, const QString &caption, const QString &cls)
{
    auto *b = new Button(caption);
    b->setObjectName(name);
    Classes::Set(b, cls);
    return b;
}

Button *TabButton(const QString &name, const QString &caption, bool selected)
{
    return ClassButton(
        name, caption, selected ? QStringLiteral("war-tab selected") : QStringLiteral("war-tab"));
}

// The caption and dropdown get a column of their own, and that column is what joins parent.
// Removing the returned dropdown alone would leave its caption standing.
Dropdown *LabelledDropdown(
    QWidget *parent, const QString &name, const QString &label, const QStringList &choices, int index)
{
    auto *box = Box::Column();
    Classes::Set(box, QStringLiteral("field"));
    auto *caption = new Label(label);
    Classes::Set(caption, QStringLiteral("field-label"));
    Element::Add(box, caption);
    auto *dropdown = new Dropdown(choices, index);
    dropdown->setObjectName(name);
    Classes::Set(dropdown, QStringLiteral("war-dropdown"));
    Element::Add(box, dropdown);
    Element::Add(parent, box);
    return dropdown;
}

Toggle *SwitchOf(const QString &name, const QString &caption, bool on)
{
    auto *t = new Toggle(caption);
    t->setObjectName(name);
    Classes::Set(t, QStringLiteral("war-toggle"));
    t->SetOn(on);
    return t;
}

// Gives one amount per field in the same order: "5", "" and "-3" give 5, 0, -3, or 5, 0, 0 with
// floorAtZero.
QList<qint64> Amounts(const QList<QPointer<TextField>> &fields, bool floorAtZero)
{
    QList<qint64> out;
    for (const auto &f : fields) {
        // A destroyed field still yields a 0, so later amounts keep their positions, which Chips
        // turns into resource ids.
        qint64 v = f ? UiKit::Number(f->Value()).value_or(0) : 0;
        if (floorAtZero && v < 0)
            v = 0;
        out.append(v);
    }
    return out;
}

QWidget *ResourceField(TextField *field, int id)
{
    auto *row = Box::Row();
    Classes::Set(row, QStringLiteral("resource-field"));
    row->SetCrossAlignment(Qt::AlignBottom);
    auto *picture = new Image;
    Classes::Set(picture, QStringLiteral("resource-field-icon"));
    // Presses pass the picture by, as it is decoration beside the field.
    Element::IgnorePointer(picture);
    if (const auto art = UiKit::ResourceArt(id))
        picture->SetPixmap(*art);
    Element::Add(row, picture);
    Grow::Set(field, 1);
    Element::Add(row, field);
    return row;
}

// Five elements give the rows (0, 1), (2, 3) and (4, filler). An empty list still appends the
// empty column.
void InPairs(QWidget *parent, const QList<QWidget *> &elements, const QString &cls)
{
    auto *block = Box::Column();
    Classes::Set(block, cls);
    Box *pair = nullptr;
    for (int i = 0; i < elements.size(); ++i) {
        if (i % 2 == 0) {
            pair = Box::Row();
            Classes::Set(pair, QStringLiteral("pair"));
            Element::Add(block, pair);
        }
        QWidget *entry = elements[i];
        // Both halves of a row share its width evenly, whatever their texts.
        Grow::Set(entry, 1);
        // Ignored takes the size hint out of the width, so the equal grow factors decide it; the
        // vertical policy stays as it was.
        entry->setSizePolicy(QSizePolicy::Ignored, entry->sizePolicy().verticalPolicy());
        Element::Add(pair, entry);
    }
    // A lone last element keeps to its half.
    if (elements.size() % 2 == 1) {
        // An odd count means at least one row was made, so pair is set here.
        auto *rest = new QWidget;
        Grow::Set(rest, 1);
        rest->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        Element::Add(pair, rest);
    }
    Element::Add(parent, block);
}

void ResourceFields(QWidget *parent, const QList<QPointer<TextField>> &fields)
{
    QList<QWidget *> entries;
    for (int i = 0; i < fields.size(); ++i)
        entries.append(ResourceField(fields[i], i + 1));
    InPairs(parent, entries, QStringLiteral("resource-fields"));
}

// Stops after four amounts and gives fewer for a shorter list. The callback gets the position from
// 0, while Id starts at 1: the third amount asks enough(2) and carries Id 3. With any amounts
// given, enough must be callable.
QList<CostState> Chips(const QList<qint64> &amounts, const std::function<bool(int)> &enough)
{
    QList<CostState> cost;
    for (int i = 0; i < amounts.size() && i < 4; ++i) {
        CostState c;
        c.Id = i + 1;
        c.Amount = amounts[i];
        c.Enough = enough(i);
        cost.append(c);
    }
    return cost;
}

// Unlike Amounts, no number stays distinct from a typed 0, which is a coordinate in its own right.
std::optional<qint64> Coordinates::X() const
{
    return x ? UiKit::Number(x->Value()) : std::nullopt;
}

std::optional<qint64> Coordinates::Y() const
{
    return y ? UiKit::Number(y->Value()) : std::nullopt;
}

Coordinates CoordinateFields(QWidget *parent, const QString &prefix, const QString &x, const QString &y)
{
    auto *row = Box::Row();
    Classes::Set(row, QStringLiteral("war-coords"));
    // X first from the right, as in every row of the view.
    Coordinates out { UiKit::Input(prefix + QStringLiteral("-x"), QStringLiteral("X"), x),
        UiKit::Input(prefix + QStringLiteral("-y"), QStringLiteral("Y"), y) };
    for (TextField *field : { out.x.data(), out.y.data() }) {
        Grow::Set(field, 1);
        // A coordinate reads left to right ("-7", not "7-").
        if (QWidget *editor = field->Editor())
            editor->setLayoutDirection(Qt::LeftToRight);
    }
    Element::Add(row, out.x);
    Element::Add(row, out.y);
    Element::Add(parent, row);
    return out;
}

// Spaces around the name are dropped, so a name of spaces alone counts as none.
std::optional<QString> TargetFields::Name() const
{
    const QString typed = name ? name->Value().trimmed() : QString();
    return typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
}

// With at = (-7, 12) the fields start as "-7" and "12"; without it both start blank. The name
// starts blank either way.
TargetFields Target(QWidget *card, const QString &prefix, const std::optional<std::pair<qint64, qint64>> &at)
{
    TargetFields out;
    out.at = CoordinateFields(card, prefix, at ? QString::number(at->first) : QString(),
        at ? QString::number(at->second) : QString());
    out.name = UiKit::Input(prefix + QStringLiteral("-name"), QStringLiteral("أو اسم القرية"), QString());
    Element::Add(card, out.name);
    return out;
}

} // namespace marketkit
