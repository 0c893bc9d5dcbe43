#pragma once

#include "ApiResult.h"
#include "VillageRecords.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class Button;
class Dropdown;
class QWidget;
class TextField;
class Toggle;

// Small builders the market, treasury and war panels share (the host's order helper that
// goes with them is host/VillageOrder.h).
namespace marketkit {

// A tab button ("war-tab", "selected" when picked).
Button *TabButton(const QString &name, const QString &caption, bool selected);
// A named button with one style class.
Button *ClassButton(const QString &name, const QString &caption, const QString &cls);
inline Button *PrimaryButton(const QString &name, const QString &caption)
{
    return ClassButton(name, caption, QStringLiteral("primary"));
}
// A labelled dropdown ("war-dropdown") appended to parent; the dropdown is returned.
Dropdown *LabelledDropdown(
    QWidget *parent, const QString &name, const QString &label, const QStringList &choices, int index);
// A named on/off switch ("war-toggle").
Toggle *SwitchOf(const QString &name, const QString &caption, bool on);
// The typed amounts of the fields: blank or not a number gives 0; with floor, so does a negative one.
QList<qint64> Amounts(const QList<QPointer<TextField>> &fields, bool floorAtZero);
// A resource's amount field beside the resource's picture (a "resource-field" row; the picture
// is left out when there is none).
QWidget *ResourceField(TextField *field, int id);
// The elements in rows of two that share each row's width evenly, in a column of class cls
// appended to parent.
void InPairs(QWidget *parent, const QList<QWidget *> &elements, const QString &cls);
// Amount fields of resources 1..n in rows of two ("resource-fields"), each beside its picture,
// appended to parent.
void ResourceFields(QWidget *parent, const QList<QPointer<TextField>> &fields);
// Cost chips of four amounts by position (resource id = position + 1).
QList<CostState> Chips(const QList<qint64> &amounts, const std::function<bool(int)> &enough);

// X and Y side by side ("war-coords", left to right), named PREFIX-x and PREFIX-y.
struct Coordinates {
    QPointer<TextField> x, y;
    // What is typed in each when it reads as a number.
    std::optional<qint64> X() const;
    std::optional<qint64> Y() const;
};
// The coordinate row appended to parent, its fields holding the given texts.
Coordinates CoordinateFields(QWidget *parent, const QString &prefix, const QString &x, const QString &y);

// The target of a send: the coordinate row and, below it, a village name (PREFIX-name).
struct TargetFields {
    Coordinates at;
    QPointer<TextField> name;
    // Fills a request's X, Y and Name from what is typed (a blank name gives none).
    template <class R> void Read(R &request) const
    {
        request.X = at.X();
        request.Y = at.Y();
        request.Name = Name();
    }
    std::optional<QString> Name() const;
};
// The target fields appended to card, the coordinates filled from at when given.
TargetFields Target(QWidget *card, const QString &prefix, const std::optional<std::pair<qint64, qint64>> &at);

// An order's reply as the order routine takes it.
template <class T> QCoro::Task<ApiOutcome> Outcome(QCoro::Task<ApiResult<T>> task)
{
    co_return co_await std::move(task);
}

} // namespace marketkit
