#pragma once

#include "ApiResult.h"
#include "village/IScreenHost.h"
#include "VillageRecords.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

class Button;
class Dropdown;
class QWidget;
class TextField;
class Toggle;

// Small builders the market and treasury panels share.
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
// Cost chips of four amounts by position (resource id = position + 1).
QList<CostState> Chips(const QList<qint64> &amounts, const std::function<bool(int)> &enough);

// An order's reply as the order routine takes it.
template <class T> QCoro::Task<ApiOutcome> Outcome(QCoro::Task<ApiResult<T>> task)
{
    co_return co_await std::move(task);
}

} // namespace marketkit
