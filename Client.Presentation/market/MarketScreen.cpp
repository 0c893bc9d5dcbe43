/*
 * Draws the market panels and sends resources from them, and picks the server read for the market
 * and treasury panels alike. LoadAsync chooses a request by panel key, awaits it and hands the
 * result to the work sheet with a draw callback, which fills widgets found by name under the
 * host's root. Sending takes two steps: a preview answers with a plan card, and that card's button
 * sends the order. Filters, page and chosen artefact are members read when a request is made, so
 * they must be set before their panel is opened. After an awaited request a guard is checked
 * before members are touched.
 */
#include "MarketScreen.h"

#include "host/PanelRegistry.h"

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

#include <limits>

using namespace marketkit;

// One host fills four pointers, each used through a narrower interface. They are plain pointers
// that the screen does not own, so the host has to outlive it.
MarketScreen::MarketScreen(IScreenHost *host)
    : _host(host)
    , _work(host)
    , _village(host)
    , _nav(host)
{
}

MarketScreen::~MarketScreen() = default;

void MarketScreen::Want(const QList<qint64> &cost)
{
    // Fields without a matching entry stay unset: a list of two amounts fills resources 1 and 2
    // and leaves 3 and 4 empty. Entries after the fourth are ignored.
    std::array<std::optional<qint64>, 4> wanted;
    for (int i = 0; i < 4 && i < cost.size(); ++i)
        wanted[i] = cost[i];
    _npcWanted = wanted;
}

void MarketScreen::Want(const QList<CostState> &cost)
{
    std::array<std::optional<qint64>, 4> wanted;
    for (const auto &c : cost) {
        // Resource ids start at 1 and the array at 0, so id 3 lands in wanted[2]. Other ids are
        // skipped to stay inside the array, and if an id comes twice the later amount wins.
        if (c.Id >= 1 && c.Id <= 4)
            wanted[c.Id - 1] = c.Amount;
    }
    _npcWanted = wanted;
}

QString MarketScreen::ResourceName(int id)
{
    if (id < 1 || id > 4)
        return QString();
    return VillageTables::ResourceNames.value(id - 1);
}

QWidget *MarketScreen::Find(const QString &name) const
{
    return Element::Q(_host->Root(), name);
}

std::pair<QString, qint64> MarketScreen::Begin(QAbstractButton *button) const
{
    // The button goes off before the request leaves, so a second press cannot start the same order
    // again. The returned panel and slot are taken before the wait, and callers compare them with
    // the open panel afterwards.
    if (button)
        button->setEnabled(false);
    return { _work->WorkPanel(), _work->WorkSlot() };
}

qint32 MarketScreen::Slot32(qint64 slot) const
{
    // Clamps rather than casts: a slot of 3,000,000,000 becomes 2,147,483,647 instead of wrapping
    // to a negative number.
    return qint32(
        qBound(qint64(std::numeric_limits<qint32>::min()), slot, qint64(std::numeric_limits<qint32>::max())));
}

// ---- dispatch ----

QCoro::Task<void> MarketScreen::LoadAsync(QString panel, qint64 slot)
{
    // Panel and slot are taken by value, so they survive in the coroutine while it waits. The
    // guard covers what could disappear in that time, and is tested before _work is used.
    const Guard alive { this, _host->Api() };
    ApiClient *api = _host->Api();
    const auto ct = _host->Ct();
    const qint64 village = _village->VillageId();
    const qint32 s = Slot32(slot);
    if (panel == QLatin1String("market") || panel == QLatin1String("market-own")
        || panel == QLatin1String("market-npc")) {
        auto result = co_await api->MarketAsync(village, s, ct);
        if (!alive)
            co_return;
        // Three panels share this one response, so the callback carries the panel key along for
        // DrawMarket to choose the body.
        co_await _work->Draw(
            panel, slot, result, [this, panel](const MarketResponse &m) { DrawMarket(panel, m); });
    } else if (panel == QLatin1String("market-offers")) {
        // Page and filters are read here, as the request is built. A change to them shows only
        // once the panel is loaded again.
        auto result
            = co_await api->OffersAsync(village, s, _offerPage, _offerGive, _offerWant, _offerEven, ct);
        if (!alive)
            co_return;
        co_await _work->Draw(panel, slot, result, [this](const OfferPageResponse &p) { DrawOffers(p); });
    } else if (panel == QLatin1String("market-routes")) {
        auto result = co_await api->TradeRoutesAsync(village, s, ct);
        if (!alive)
            co_return;
        co_await _work->Draw(panel, slot, result, [this](const TradeRoutesResponse &r) { DrawRoutes(r); });
    } else if (panel == QLatin1String("treasury")) {
        auto result = co_await api->TreasuryAsync(village, s, _treasuryMine, ct);
        if (!alive)
            co_return;
        co_await _work->Draw(panel, slot, result, [this](const TreasuryResponse &t) { DrawTreasury(t); });
    } else if (panel == QLatin1String("treasury-artefact")) {
        auto result = co_await api->ArtefactAsync(village, s, _artefactVillage, ct);
        if (!alive)
            co_return;
        co_await _work->Draw(panel, slot, result, [this](const ArtefactState &a) { DrawArtefact(a); });
    }
}

// ---- tab row and header ----

void MarketScreen::MarketTabs(const QString &selected)
{
    static const char *const Keys[]
        = { "market", "market-offers", "market-own", "market-npc", "market-routes" };
    auto *tabs = Box::Row();
    Classes::Set(tabs, QStringLiteral("war-tabs market-tabs"));
    for (const char *k : Keys) {
        const QString key = QString::fromLatin1(k);
        auto *tab = TabButton(
            QStringLiteral("market-tab-") + key, VillageTables::MarketTitles.value(key), key == selected);
        // The slot is asked for at the press, not stored when the tab is drawn; only the key is
        // captured.
        QObject::connect(
            tab, &QPushButton::clicked, tab, [this, key] { _nav->OpenMarket(key, _work->WorkSlot()); });
        Element::Add(tabs, tab);
    }
    Element::Add(Find(QStringLiteral("work-running")), tabs);
}

void MarketScreen::DrawMarket(const QString &panel, const MarketResponse &market)
{
    MarketTabs(panel);
    QWidget *list = Find(QStringLiteral("work-list"));
    Element::Add(list,
        UiKit::Line(QStringLiteral("التجار"),
            QString::number(market.Free) + QLatin1Char('/') + QString::number(market.Merchants)));
    Element::Add(list,
        UiKit::Note(QStringLiteral("كل تاجر يستطيع حمل ") + UiKit::N(market.Capacity)
            + QStringLiteral(" وحدة من الموارد.")));
    // LoadAsync lets three keys reach this method, so the last branch stands for market-npc. A
    // further key added there needs its own branch here, or it would draw the exchange form.
    if (panel == QLatin1String("market"))
        DrawSendResources(market, list);
    else if (panel == QLatin1String("market-own"))
        DrawOwnOffers(market, list);
    else
        DrawNpc(market, list);
}

// ---- resource send form ----

void MarketScreen::DrawSendResources(const MarketResponse &market, QWidget *list)
{
    QWidget *send = UiKit::Card(QStringLiteral("market-send"), QStringLiteral("الموارد"));
    QList<QPointer<TextField>> amounts;
    for (int id = 1; id <= 4; ++id) {
        auto *field
            = UiKit::Input(QStringLiteral("market-r") + QString::number(id), ResourceName(id), QString());
        // Appended in id order, so index 0 holds resource 1. The list keeps weak pointers because
        // the fields belong to the drawn form and go away with it.
        amounts.append(field);
    }
    ResourceFields(send, amounts);
    Element::Add(list, send);

    QWidget *target = UiKit::Card(QStringLiteral("market-target"), QStringLiteral("الهدف"));
    const TargetFields to = Target(target, QStringLiteral("market"), _nav->Handed().TakeMarketTo());
    QStringList repeats;
    // The gold club is tested first, so an account with both benefits gets three choices. With
    // neither, no dropdown is made and the request carries a repeat of 1.
    if (market.GoldClub)
        repeats = { QStringLiteral("1x"), QStringLiteral("2x"), QStringLiteral("3x") };
    else if (market.PlusActive)
        repeats = { QStringLiteral("1x"), QStringLiteral("2x") };
    QPointer<Dropdown> repeat;
    if (!repeats.isEmpty()) {
        repeat = LabelledDropdown(
            target, QStringLiteral("market-repeat"), QStringLiteral("التكرار"), repeats, 0);
    }
    Element::Add(list, target);

    auto *preview = PrimaryButton(QStringLiteral("market-preview"), QStringLiteral("متابعة"));
    QObject::connect(preview, &QPushButton::clicked, preview, [this, preview, amounts, to, repeat] {
        ResourceSendRequest request;
        to.Read(request);
        request.Resources = Amounts(amounts, false);
        // The index counts from 0, so choosing "2x" at index 1 gives 2. A dropdown with nothing
        // chosen, index -1, would give 0 and is raised to 1.
        request.Repeat = repeat ? qMax(1, repeat->Index() + 1) : 1;
        QPointer<QAbstractButton> b = preview;
        _host->Run([this, b, request] { return PreviewResourcesAsync(b, request); });
    });
    Element::Add(list, preview);

    Trips(list, QStringLiteral("التجار القادمون"), market.Coming, true);
    Trips(list, QStringLiteral("تجارك"), market.Going, false);
}

QCoro::Task<void> MarketScreen::PreviewResourcesAsync(
    QPointer<QAbstractButton> button, ResourceSendRequest request)
{
    const Guard alive { this, _host->Api() };
    const auto [panel, slot] = Begin(button);
    auto result = co_await _host->Api()->PreviewResourcesAsync(
        _village->VillageId(), Slot32(slot), request, _host->Ct());
    if (!alive)
        co_return;
    // Done before the check on the open panel, so the form can be previewed again whatever the
    // answer was.
    if (button)
        button->setEnabled(true);
    // A redrawn form drops the plan of the old one.
    if (!_work->StillOpen(panel, slot) || !button || !Element::Attached(button))
        co_return;
    QWidget *running = Find(QStringLiteral("work-running"));
    // The old plan goes before the result is looked at. After a failed preview no earlier plan is
    // left that could still be confirmed.
    if (QWidget *old = Element::Q(running, QStringLiteral("market-plan")))
        Element::Remove(old);
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
        co_return;
    }
    // A successful reply without a body becomes a default plan instead of a read from an empty
    // optional.
    const ResourcePlanResponse plan = result.Value().value_or(ResourcePlanResponse {});
    QWidget *card = UiKit::Card(QStringLiteral("market-plan"), QStringLiteral("تأكيد الإرسال"));
    Classes::Add(card, QStringLiteral("war-plan"));
    Element::Add(card,
        UiKit::Note(plan.VillageName + QStringLiteral("  ") + UiKit::CoordsInText(plan.X, plan.Y)
            + QStringLiteral("  ·  ") + plan.PlayerName));
    Element::Add(card, UiKit::CostRow(Chips(request.Resources, [](int) { return true; })));
    Element::Add(card,
        UiKit::Facts({ QStringLiteral("المدّة ") + UiKit::Duration(plan.Seconds),
            QStringLiteral("التجار ") + QString::number(plan.Merchants) }));
    auto *go = PrimaryButton(QStringLiteral("market-go"), QStringLiteral("إرسال"));
    // Built from the plan's target id and the previewed amounts, not from the form. Editing the
    // fields after the preview therefore does not change what this button sends.
    ResourceSendRequest confirm;
    confirm.TargetId = plan.TargetId;
    confirm.Resources = request.Resources;
    confirm.Repeat = request.Repeat;
    QObject::connect(go, &QPushButton::clicked, go, [this, go, confirm] {
        QPointer<QAbstractButton> b = go;
        _host->Run([this, b, confirm] { return SendResourcesAsync(b, confirm); });
    });
    Element::Add(card, go);
    Element::Add(running, card);
    if (auto *scroll = qobject_cast<ScrollView *>(Find(QStringLiteral("work-scroll"))))
        scroll->ScrollToTop();
}

QCoro::Task<void> MarketScreen::SendResourcesAsync(
    QPointer<QAbstractButton> button, ResourceSendRequest request)
{
    const Guard alive { this, _host->Api() };
    const auto [panel, slot] = Begin(button);
    auto result = co_await _host->Api()->SendResourcesAsync(
        _village->VillageId(), Slot32(slot), request, _host->Ct());
    // Tested before the toast and the navigation: an answer that comes after the player has moved
    // to another panel must not pull him back to the market.
    if (!alive || !_work->StillOpen(panel, slot))
        co_return;
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
        if (button && Element::Attached(button))
            button->setEnabled(true);
        co_return;
    }
    _host->Toast(QStringLiteral("انطلق التجار."));
    // Reopens the market with the slot the order started from, which loads the panel afresh. The
    // village is read last, and nothing of this object is touched after that wait.
    _nav->OpenMarket(QStringLiteral("market"), slot);
    co_await _village->ReadVillageAsync();
}

// ---- merchant trips ----

void MarketScreen::Trips(
    QWidget *list, const QString &title, const QList<MerchantTripState> &trips, bool coming)
{
    // Section takes an int, so the list size is capped at the largest int before it is narrowed.
    UiKit::Section(list, title, int(qMin<qsizetype>(trips.size(), std::numeric_limits<int>::max())));
    for (const auto &trip : trips) {
        QString heading;
        // Coming trips are tested first and name the sending player; the back flag changes the
        // heading only for the player's own merchants.
        if (coming)
            heading = QStringLiteral("من ") + trip.VillageName + QStringLiteral("  ·  ") + trip.PlayerName;
        else if (trip.Back)
            heading = QStringLiteral("العودة من ") + trip.VillageName;
        else
            heading = QStringLiteral("إلى ") + trip.VillageName;
        QWidget *card = UiKit::Card(QStringLiteral("trip-") + QString::number(trip.TaskId), heading);
        Classes::Add(card, QStringLiteral("movement"));
        Element::Add(card, _work->Running(QStringLiteral("يصل بعد"), trip.RemainingSeconds, nullptr));
        if (!coming) {
            QString note = QStringLiteral("التجار ") + QString::number(trip.Merchants);
            // A repeat of 0 or 1 adds nothing to the note; 3 adds "x3".
            if (trip.Repeat >= 2)
                note += QStringLiteral("  ·  تكرار x") + QString::number(trip.Repeat);
            Element::Add(card, UiKit::Note(note));
        }
        // Copied to a plain bool so that the chip callback does not refer to the loop's trip. A
        // returning trip answers false for each chip and marks the row with the "back" class.
        const bool back = trip.Back;
        QWidget *cost = UiKit::CostRow(Chips(trip.Resources, [back](int) { return !back; }));
        if (back)
            Classes::Add(cost, QStringLiteral("back"));
        Element::Add(card, cost);
        Element::Add(list, card);
    }
}

void MarketScreen::Register(PanelRegistry &panels)
{
    // keys() returns a new list, so appending the treasury key leaves the title table unchanged.
    // The artefact panel is registered apart because it alone brings a back rule.
    panels.Add(VillageTables::MarketTitles.keys() << QString(Panels::Treasury),
        PanelRegistry::LoadOf<MarketScreen>());
    // An artefact goes back to the treasury it was opened from.
    panels.Add({ VillageTables::ArtefactPanel }, PanelRegistry::LoadOf<MarketScreen>(),
        [](FeatureScreens &screens, const QString &) {
            IWorkSheet *work = screens.Host();
            work->OpenWork(QString(Panels::Treasury), work->WorkSlot(), work->WorkName());
        });
}
