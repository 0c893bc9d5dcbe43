/*
 * Lists the trade routes of a village and lets the player switch, edit, delete and create them.
 * Each change goes through the shared order routine with the village, slot and id gathered
 * beforehand. Creating and editing share one form, which first asks the server for the player's
 * villages to offer as targets. Its dropdowns work by position, so the lists built while drawing
 * and the reading at save time must keep the same order.
 */
#include "MarketScreen.h"

#include "kit/FailureText.h"
#include "kit/MarketKit.h"

#include "ApiClient.h"
#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Dropdown.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

using namespace marketkit;

namespace {
// The position in this array is the dropdown index. The loops over three entries, the bounds check
// at save time and the note in DrawRoutes repeat its length or values and have to change with it.
const int RepeatChoices[] = { 4, 12, 24 };
}

// Turns minutes since midnight into a time with two digits on each side: 485 gives 485 / 60 = 8
// and 485 % 60 = 5, so "08:05". Nothing wraps at the end of the day, so 1440 would read "24:00".
QString MarketScreen::Clock(int minute)
{
    return QStringLiteral("%1:%2")
        .arg(minute / 60, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

// ---- route list ----

void MarketScreen::DrawRoutes(const TradeRoutesResponse &routes)
{
    MarketTabs(QStringLiteral("market-routes"));
    QWidget *list = Find(QStringLiteral("work-list"));
    Element::Add(list,
        UiKit::Note(QStringLiteral(
            "طرق التجارة من مزايا نادي الذهب: يرسل السوق الموارد نفسها إلى قرية من قراك في الوقت "
            "نفسه من كلّ يوم، كلّ 4 أو 12 أو 24 ساعة.")));
    for (const auto &route : routes.Routes) {
        const QString id = QString::number(route.Id);
        QWidget *card = UiKit::Card(QStringLiteral("route-") + id,
            QStringLiteral("إلى ") + route.ToName + QLatin1Char(' ') + UiKit::CoordsInText(route.X, route.Y));
        // Each chip counts as affordable: these are the amounts of the route, not a price compared
        // with the stock.
        Element::Add(card, UiKit::CostRow(Chips(route.Resources, [](int) { return true; })));
        Element::Add(card,
            UiKit::Line(route.Arrive ? QStringLiteral("يصل الساعة") : QStringLiteral("ينطلق الساعة"),
                Clock(route.StartMinute) + QStringLiteral(" · كلّ ") + QString::number(route.RepeatHours)
                    + QStringLiteral(" ساعة · ") + QString::number(route.Deliveries) + QStringLiteral("×"),
                route.Active ? std::nullopt : std::optional<QString>(QStringLiteral("muted"))));
        // Only a running route has a next dispatch to count down to. A stopped one keeps its line
        // above, but muted.
        if (route.Active)
            Element::Add(
                card, _work->Running(QStringLiteral("الإرسال التالي بعد"), route.NextInSeconds, nullptr));
        auto *active = ClassButton(QStringLiteral("route-active-") + id,
            route.Active ? QStringLiteral("إيقاف") : QStringLiteral("تشغيل"), QStringLiteral("line-action"));
        // The route is captured as a copy, because the loop variable refers to the reply, which
        // need not outlive this method.
        QObject::connect(
            active, &QPushButton::clicked, active, [this, active, route] { SwitchRoute(active, route); });
        Element::Add(card, active);
        auto *edit = ClassButton(
            QStringLiteral("route-edit-") + id, QStringLiteral("تعديل"), QStringLiteral("line-action"));
        QObject::connect(edit, &QPushButton::clicked, edit,
            [this, route] { _host->Run([this, route] { return RouteFormAsync(route); }); });
        Element::Add(card, edit);
        auto *remove = ClassButton(
            QStringLiteral("route-delete-") + id, QStringLiteral("حذف"), QStringLiteral("line-action"));
        const qint64 routeId = route.Id;
        QObject::connect(
            remove, &QPushButton::clicked, remove, [this, remove, routeId] { DeleteRoute(remove, routeId); });
        Element::Add(card, remove);
        Element::Add(list, card);
    }
    auto *add = PrimaryButton(QStringLiteral("route-new"), QStringLiteral("طريق تجارة جديد"));
    // No route is passed, which makes the form start empty and save as a new one.
    QObject::connect(add, &QPushButton::clicked, add,
        [this] { _host->Run([this] { return RouteFormAsync(std::nullopt); }); });
    Element::Add(list, add);
}

void MarketScreen::SwitchRoute(QAbstractButton *button, const TradeRouteState &route)
{
    ApiClient *api = _host->Api();
    const qint64 village = _village->VillageId();
    const qint32 slot = Slot32(_work->WorkSlot());
    const auto ct = _host->Ct();
    const qint64 id = route.Id;
    // Sends the state wanted, not a request to flip it. A second click on the same card therefore
    // asks for the same state again and does not undo the first.
    const bool on = !route.Active;
    _host->Run([this, button, api, village, slot, id, on, ct] {
        // The order routine gets a function that starts the call, so nothing is sent until it runs
        // that function. Outcome drops the body of the reply, which lets one routine serve orders
        // with different reply types.
        return _work->WarOrderAsync(
            button, [=] { return Outcome(api->TradeRouteActiveAsync(village, slot, id, on, ct)); },
            on ? QStringLiteral("شُغِّل الطريق.") : QStringLiteral("أُوقف الطريق."), std::nullopt);
    });
}

// Takes only the id, so the click handler need not keep a copy of the whole route.
void MarketScreen::DeleteRoute(QAbstractButton *button, qint64 id)
{
    ApiClient *api = _host->Api();
    const qint64 village = _village->VillageId();
    const qint32 slot = Slot32(_work->WorkSlot());
    const auto ct = _host->Ct();
    _host->Run([this, button, api, village, slot, id, ct] {
        return _work->WarOrderAsync(
            button, [=] { return Outcome(api->DeleteTradeRouteAsync(village, slot, id, ct)); },
            QStringLiteral("حُذف الطريق."), std::nullopt);
    });
}

// ---- route form ----

QCoro::Task<void> MarketScreen::RouteFormAsync(std::optional<TradeRouteState> route)
{
    // Set up before the first wait, together with the panel and slot. The villages arrive later,
    // and by then the screen may be gone or show another panel.
    const Guard alive { this, _host->Api() };
    const QString panel = _work->WorkPanel();
    const qint64 slot = _work->WorkSlot();
    auto me = co_await _host->Api()->MeAsync(_host->Ct());
    if (!alive || !_work->StillOpen(panel, slot))
        co_return;
    if (!me.Ok()) {
        _host->Toast(FailureText::WarReason(me));
        co_return;
    }
    QList<VillageSummary> targets;
    for (const auto &v : me.Value().value_or(MeResponse {}).Villages) {
        // A route leads to another village, so the current one is no target.
        if (v.Id != _village->VillageId())
            targets.append(v);
    }
    // Past this point the target list is not empty, which the fallback to its first entry at save
    // time depends on.
    if (targets.isEmpty()) {
        _host->Toast(QStringLiteral("تلزم قرية ثانية لطريق التجارة."));
        co_return;
    }
    QWidget *running = Find(QStringLiteral("work-running"));
    // The form is replaced, not stacked: opening it for a second route discards what was typed for
    // the first.
    if (QWidget *old = Element::Q(running, QStringLiteral("route-form")))
        Element::Remove(old);

    QWidget *form = UiKit::Card(QStringLiteral("route-form"),
        route ? QStringLiteral("تعديل الطريق") : QStringLiteral("طريق تجارة جديد"));
    QStringList places;
    int toIndex = 0;
    // Places and targets are filled in step, so a dropdown index is also an index into targets. If
    // the destination of the route is not among them, the first one stays selected.
    for (int i = 0; i < targets.size(); ++i) {
        places.append(targets[i].Name + QLatin1Char(' ') + UiKit::CoordsInText(targets[i].X, targets[i].Y));
        if (route && targets[i].Id == route->ToVillageId)
            toIndex = i;
    }
    QPointer<Dropdown> to
        = LabelledDropdown(form, QStringLiteral("route-to"), QStringLiteral("إلى القرية"), places, toIndex);
    QList<QPointer<TextField>> amounts;
    for (int i = 0; i < 4; ++i) {
        QString value;
        // A route with fewer than four amounts leaves the remaining fields blank.
        if (route && i < route->Resources.size())
            value = QString::number(route->Resources[i]);
        auto *field = UiKit::Input(
            QStringLiteral("route-r") + QString::number(i + 1), ResourceName(i + 1), QString());
        // Nine characters allow at most 999999999, which still fits a 32-bit integer.
        field->SetMaxLength(9);
        field->SetValue(value);
        amounts.append(field);
    }
    ResourceFields(form, amounts);
    QStringList hours;
    for (int h = 0; h < 24; ++h)
        hours.append(Clock(h * 60));
    // The form knows full hours only. A start at minute 485 selects 8, shown as "08:00", and
    // saving then sends 480.
    const int hour = route ? qBound(0, route->StartMinute / 60, 23) : 0;
    QPointer<Dropdown> start
        = LabelledDropdown(form, QStringLiteral("route-hour"), QStringLiteral("ساعة البدء"), hours, hour);
    QPointer<Toggle> arrive = SwitchOf(QStringLiteral("route-arrive"),
        QStringLiteral("يصل في تلك الساعة (لا ينطلق فيها)"), route && route->Arrive);
    Element::Add(form, arrive);
    QStringList repeats;
    // A new route starts at the last choice, 24 hours. An edited one takes the position of its own
    // interval, or the first choice, 4 hours, if it matches none.
    int repeatIndex = 2;
    for (int i = 0; i < 3; ++i)
        repeats.append(QString::number(RepeatChoices[i]) + QStringLiteral(" ساعة"));
    if (route) {
        repeatIndex = 0;
        for (int i = 0; i < 3; ++i) {
            if (RepeatChoices[i] == route->RepeatHours)
                repeatIndex = i;
        }
    }
    QPointer<Dropdown> repeat = LabelledDropdown(
        form, QStringLiteral("route-repeat"), QStringLiteral("التكرار كلّ"), repeats, repeatIndex);
    // One to three deliveries become index 0 to 2. A stored 5 is bounded to 3 and selects "3×".
    const int deliveries = route ? qBound(1, route->Deliveries, 3) - 1 : 0;
    QPointer<Dropdown> times
        = LabelledDropdown(form, QStringLiteral("route-deliveries"), QStringLiteral("مرّات الإرسال"),
            { QStringLiteral("1×"), QStringLiteral("2×"), QStringLiteral("3×") }, deliveries);
    auto *save = PrimaryButton(QStringLiteral("route-save"), QStringLiteral("حفظ"));
    // The same call saves both kinds: id 0 stands for a route that does not exist yet.
    const qint64 routeId = route ? route->Id : 0;
    // Copies of the targets and of the guarded pointers go into the handler, since this coroutine
    // has long ended when the button is pressed.
    QObject::connect(save, &QPushButton::clicked, save, [=, this] {
        TradeRouteRequest request;
        const int t = to ? to->Index() : 0;
        // No selection counts as the first entry, and an index past the end falls back to the
        // first target as well.
        request.ToVillageId = targets.value(t < 0 ? 0 : t, targets.first()).Id;
        // A blank field is sent as 0 here, unlike in the merchant exchange, where a blank leaves
        // the amount to the server.
        request.Resources = Amounts(amounts, true);
        request.Deliveries = (times ? qMax(0, times->Index()) : 0) + 1;
        const int r = repeat ? repeat->Index() : 0;
        // The index is checked before it reaches the plain array, which has no bounds check of its
        // own. Anything outside 0 to 2 means 4 hours.
        request.RepeatHours = RepeatChoices[r >= 0 && r < 3 ? r : 0];
        // The index is the hour, so entry 8 gives minute 480. No selection counts as midnight.
        request.StartMinute = (start ? qMax(0, start->Index()) : 0) * 60;
        request.Arrive = arrive && arrive->On();
        ApiClient *api = _host->Api();
        const qint64 village = _village->VillageId();
        const qint32 s = Slot32(slot);
        const auto ct = _host->Ct();
        _host->Run([this, save, api, village, s, routeId, request, ct] {
            return _work->WarOrderAsync(
                save, [=] { return Outcome(api->SaveTradeRouteAsync(village, s, routeId, request, ct)); },
                QStringLiteral("حُفظ الطريق."), std::nullopt);
        });
    });
    Element::Add(form, save);
    Element::Add(running, form);
    // The form may have been opened from a card far down the list, so the view goes back to the
    // top once the form is in place.
    if (auto *scroll = qobject_cast<ScrollView *>(Find(QStringLiteral("work-scroll"))))
        scroll->ScrollToTop();
}
