/*
 * Fetches a building's state for the work sheet and draws it as running rows and cards whose
 * buttons send orders. Register ties the panel names to LoadAsync, which picks the API call and
 * lets DrawReply pass the reply to the matching draw method. The draw methods add running rows at
 * once but queue card makers through Feed, so makers and click handlers hold copies and a guarded
 * host pointer rather than the WorkPanels object. Card orders end in the host's WorkOrderAsync,
 * while the resource exchange runs its own sequence of calls.
 */
#include "village/VillageWorkPanels.h"
#include "kit/FailureText.h"

#include "host/PanelRegistry.h"

#include "ApiClient.h"
#include "MarketRecords.h"
#include "Panels.h"
#include "Saturating.h"
#include "host/ScreenHostBase.h"
#include "host/VillageTables.h"
#include "kit/AppKit.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Label.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSlider>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

const QString TrainNpcText = QStringLiteral("اضغط للتأكيد: تبادل بالذهب");
const QString DropText = QStringLiteral("هدم مستوى");
const QString ConfirmText = QStringLiteral("اضغط للتأكيد");
constexpr int DisarmMs = 4000;

Button *HeadButton(const QString &name, const QString &text, const QString &classes)
{
    auto *b = new Button(text);
    b->setObjectName(name);
    Classes::Set(b, classes);
    return b;
}

// A two-tap button: the first tap arms it and shows confirm, and one run 4000 ms later disarms
// it and puts the caption as drawn back; a tap while armed calls send. Each arm schedules its
// own run, so an earlier arm's run never cuts a later arm short.
void TwoTap(QAbstractButton *button, const QString &confirm, bool disarmOnSend, std::function<void()> send)
{
    struct Arm {
        bool armed = false;
        int serial = 0;
    };
    // The click handler and the delayed runs outlive this call and must see the same state, so
    // they share it through the pointer.
    auto arm = std::make_shared<Arm>();
    // The caption is read once, here, so the button must carry its final text before TwoTap is
    // called.
    const QString drawn = Button::CaptionOf(button);
    QObject::connect(
        button, &QAbstractButton::clicked, button, [button, arm, confirm, drawn, disarmOnSend, send] {
            if (arm->armed) {
                // With disarmOnSend the next tap has to arm the button again. Without it the
                // button stays armed until the delayed run, and a further tap in that time calls
                // send again.
                if (disarmOnSend)
                    arm->armed = false;
                send();
                return;
            }
            arm->armed = true;
            const int serial = ++arm->serial;
            Button::SetCaptionOf(button, confirm);
            ElementTimer::After(button, DisarmMs, [button, arm, serial, drawn] {
                // Suppose a tap arms at 0 s, a second sends and disarms at 1 s, and a third arms
                // again at 2 s with serial 2. The run due at 4 s still carries serial 1 and leaves
                // the button alone; the one at 6 s disarms it.
                if (arm->serial != serial)
                    return;
                arm->armed = false;
                Button::SetCaptionOf(button, drawn);
            });
        });
}

// The outcome of an order whose client is gone (the application is shutting down).
ApiOutcome Gone()
{
    return ApiOutcome::Failed(ApiFailure::Offline, QString(), 0, QString(), 0);
}

// Starts the host's order routine on the button through the run delegate.
void StartOrder(QPointer<ScreenHostBase> host, QAbstractButton *button, IScreenHost::Order send, QString done)
{
    if (!host)
        return;
    // Host and button can both vanish before the routine runs, so both are guarded. The host is
    // tested again inside, and a vanished button reaches WorkOrderAsync as null.
    QPointer<QAbstractButton> b(button);
    host->Run([host, b, send = std::move(send), done = std::move(done)]() -> QCoro::Task<void> {
        if (host)
            co_await host->WorkOrderAsync(b.data(), send, done);
    });
}

// The text of an exchange step that did not go through, or none when it did.
std::optional<QString> Refusal(const ApiResult<NpcPlanResponse> &result)
{
    // A step can fail in two ways: the call itself fails, or it succeeds with a plan that carries
    // a refusal code. Both end up as one text for the toast.
    if (!result.Ok())
        return FailureText::Describe(result.Failure(), result.Code());
    // A successful reply without a body becomes an empty plan. Its code is empty, so it counts as
    // having gone through.
    const NpcPlanResponse plan = result.Value().value_or(NpcPlanResponse {});
    if (plan.Code.isEmpty())
        return std::nullopt;
    // A refusal without a message is worded by its code rather than left blank.
    return plan.Message.isEmpty() ? FailureText::Reason(plan.Code, 0) : plan.Message;
}

// What the village needs for count troops of the option: resources 1 to 4, null where the
// unit cost does not list one (a later entry of an id wins; other ids are ignored).
NpcRequest Wanted(const TrainOptionState &option)
{
    NpcRequest request;
    // Four empty places are set up first because the loop below writes by index: resource id 1
    // goes to index 0 and id 4 to index 3.
    request.Resources = { std::nullopt, std::nullopt, std::nullopt, std::nullopt };
    for (const CostState &cost : option.UnitCost)
        if (cost.Id >= 1 && cost.Id <= 4)
            request.Resources[cost.Id - 1] = Saturating::Mul(cost.Amount, option.NpcMax);
    return request;
}

// The exchange: preview, trade with the preview's amounts, then the toast, the reload of the
// open panel, the training slider at its new maximum and the village re-read. The link may go
// at any point (the panel closed or redrawn); the exchange goes on without it.
QCoro::Task<void> ExchangeAsync(QPointer<ScreenHostBase> host, QPointer<QAbstractButton> link,
    TrainOptionState option, qint32 market, qint64 slot)
{
    if (!host)
        co_return;
    ApiClient *api = host->Api();
    if (!api)
        co_return;
    // The village and stop token are read once, before the first wait, so preview and trade
    // concern the same village even if the player switches in between.
    const qint64 village = host->VillageId();
    const std::stop_token ct = host->Ct();
    // The link stays disabled while the exchange runs, so it cannot be started twice. Only
    // giveBack enables it again, after a refusal.
    if (link)
        link->setEnabled(false);
    // The captures refer to this coroutine's own parameters, so the lambda must not be kept beyond
    // it. It uses the host without a test and may be called only after the guard has been checked.
    auto giveBack = [&host, &link](const QString &text) {
        host->Toast(text);
        if (link && Element::Attached(link))
            link->setEnabled(true);
    };

    // Host and client can go away during any wait. The guard is therefore tested after each one
    // that is followed by more work, before either pointer is used again.
    const Guard alive { host.data(), api };
    const auto preview = co_await api->NpcPreviewAsync(village, market, Wanted(option), ct);
    if (!alive)
        co_return;
    if (const auto refused = Refusal(preview)) {
        giveBack(*refused);
        co_return;
    }
    // The trade sends the amounts returned by the preview, not the first request, whose entries
    // may be null.
    NpcRequest planned;
    for (qint64 amount : preview.Value().value_or(NpcPlanResponse {}).Resources)
        planned.Resources.append(amount);
    const auto trade = co_await api->NpcTradeAsync(village, market, planned, ct);
    if (!alive)
        co_return;
    if (const auto refused = Refusal(trade)) {
        giveBack(*refused);
        co_return;
    }

    host->Toast(QStringLiteral("بُدّلت الموارد: تستطيع تدريب ") + UiKit::N(option.NpcMax) + QStringLiteral(" ")
        + option.Name + QStringLiteral("."));
    // The player may have moved to another panel during the waits, so the one open now is
    // reloaded, not the one where the exchange began.
    if (const QString open = host->WorkPanel(); !open.isEmpty()) {
        co_await host->LoadWorkAsync(open, host->WorkSlot());
        if (!alive)
            co_return;
    }
    // Only the training panel it was drawn on: the hospital's cards name their sliders alike.
    if (host->StillOpen(Panels::Troops, slot))
        WorkPanels::FinishFeed(host);
    // Find reaches only cards that have been built, which is why the feed is finished first. The
    // slider comes from the reloaded panel, so its maximum reflects the traded resources. If the
    // troop has no slider now, the cast gives null and nothing is set.
    if (host->StillOpen(Panels::Troops, slot))
        if (auto *slider = qobject_cast<QSlider *>(
                host->Find(QStringLiteral("train-count-") + QString::number(option.TroopId))))
            slider->setValue(slider->maximum());
    co_await host->ReadVillageAsync();
}

} // namespace

WorkPanels::WorkPanels(ScreenHostBase *host)
    : _host(host)
{
}

void WorkPanels::Register(PanelRegistry &panels, ScreenHostBase *host)
{
    // One loader serves all these names and tells them apart by the name it receives, so a new
    // panel needs an entry here and a branch in LoadAsync. The host is captured as a plain pointer
    // and must outlive the registration.
    panels.Add({ Panels::Troops, Panels::Hospital, Panels::Academy, Panels::Smithy, Panels::Celebrations,
                   Panels::Brewery, Panels::Demolish },
        [host](FeatureScreens &, QString panel, qint64 slot) {
            return LoadAsync(host, std::move(panel), slot);
        });
}

namespace {

// Awaits one reply and hands it to the host together with the method that draws it. T ties the
// call to the draw method, so pairing a reply with the wrong drawing does not compile.
template <class T>
QCoro::Task<void> DrawReply(ScreenHostBase *host, QString panel, qint64 slot, QCoro::Task<ApiResult<T>> call,
    void (WorkPanels::*draw)(const T &))
{
    // The guard is made before the wait, and a reply that arrives after the host is gone is
    // dropped.
    const Guard alive { host };
    const ApiResult<T> result = co_await std::move(call);
    if (!alive)
        co_return;
    // A failed result is passed on as well; nothing here filters it. The draw method runs on a
    // temporary WorkPanels, so it must not leave a handler behind that captures this.
    co_await host->Draw(
        panel, slot, result, [host, draw](const T &value) { (WorkPanels(host).*draw)(value); });
}

} // namespace

QCoro::Task<void> WorkPanels::LoadAsync(ScreenHostBase *host, QString panel, qint64 slot)
{
    ApiClient *api = host ? host->Api() : nullptr;
    if (!api)
        co_return; // the application is shutting down
    const qint64 v = host->VillageId();
    // The API calls take the slot as 32 bits, while Draw gets the original 64-bit value.
    const qint32 s = VillageTables::Slot32(slot);
    const std::stop_token ct = host->Ct();
    // Each branch pairs a panel name with its request and draw method. A name that matches none
    // ends the routine without a request.
    if (panel == Panels::Troops)
        co_await DrawReply(
            host, panel, slot, api->TroopBuildingAsync(v, s, ct), &WorkPanels::DrawTroopBuilding);
    else if (panel == Panels::Hospital)
        co_await DrawReply(host, panel, slot, api->HospitalAsync(v, s, ct), &WorkPanels::DrawHospital);
    else if (panel == Panels::Academy)
        co_await DrawReply(host, panel, slot, api->AcademyAsync(v, s, ct), &WorkPanels::DrawAcademy);
    else if (panel == Panels::Smithy)
        co_await DrawReply(host, panel, slot, api->SmithyAsync(v, s, ct), &WorkPanels::DrawSmithy);
    else if (panel == Panels::Celebrations)
        co_await DrawReply(host, panel, slot, api->TownHallAsync(v, s, ct), &WorkPanels::DrawTownHall);
    else if (panel == Panels::Brewery)
        co_await DrawReply(host, panel, slot, api->BreweryAsync(v, s, ct), &WorkPanels::DrawBrewery);
    else if (panel == Panels::Demolish)
        co_await DrawReply(
            host, panel, slot, api->MainBuildingAsync(v, s, ct), &WorkPanels::DrawMainBuilding);
}

void WorkPanels::AddRunning(const QString &text, qint64 seconds, QAbstractButton *action)
{
    AddToRunning(_host->Running(text, seconds, action));
}

// Takes the row over in either case: it joins the running area or, when that area is absent, is
// deleted. The caller must not touch the row afterwards.
void WorkPanels::AddToRunning(QWidget *row)
{
    if (QWidget *running = _host->Find(QStringLiteral("work-running")))
        Element::Add(running, row);
    else
        delete row;
}

// Takes the element over like AddToRunning: without a list on the sheet it is deleted, because no
// parent would free it.
void WorkPanels::AddToList(QWidget *element)
{
    if (QWidget *list = _host->Find(QStringLiteral("work-list")))
        Element::Add(list, element);
    else
        delete element;
}

// Wraps an API call as an order that a card can start from its button. Everything the order needs
// is copied here, since the WorkPanels object may be gone by the time of the tap.
WorkPanels::CardOrder WorkPanels::PickOrder(
    std::function<QCoro::Task<ApiResult<JsonValue>>(ApiClient &, qint64, std::stop_token)> call,
    const QString &done)
{
    QPointer<ApiClient> api(_host->Api());
    // The village is fixed when the order is made, so a later tap acts on the village the card was
    // drawn for.
    const qint64 village = _host->VillageId();
    const std::stop_token ct = _host->Ct();
    // The client is tested when the order runs, not when it is made. The typed result is returned
    // as an ApiOutcome, so the call's own value type does not reach the host.
    IScreenHost::Order send = [api, village, ct, call = std::move(call)]() -> QCoro::Task<ApiOutcome> {
        if (!api)
            co_return Gone();
        co_return co_await call(*api, village, ct);
    };
    QPointer<ScreenHostBase> host(_host);
    // The button is passed in at the tap instead of being captured, which lets several cards share
    // one order.
    return [host, send, done](QAbstractButton *button) { StartOrder(host, button, send, done); };
}

// Queues the card makers on the work list. If the sheet has no list, they are dropped without
// being run.
void WorkPanels::Feed(std::vector<Make> makers)
{
    QWidget *list = _host->Find(QStringLiteral("work-list"));
    if (!list)
        return;
    QPointer<ScreenHostBase> host(_host);
    std::vector<UiKit::Make> cards;
    cards.reserve(makers.size());
    // Each maker is moved into its wrapper, so the vector passed in holds nothing usable after the
    // loop.
    for (Make &make : makers)
        cards.push_back([host, make = std::move(make)]() -> QWidget * {
            if (!host)
                return nullptr;
            // A maker can run after the WorkPanels that queued it has ended, so each card gets a
            // fresh one built on the guarded host.
            WorkPanels panels(host);
            return make(panels);
        });
    // Another village drawn on the sheet ends the feed.
    UiKit::Feed(list, std::move(cards),
        [host, village = _host->VillageId()] { return host && host->VillageId() == village; });
}

// Has no effect without a host or a work list. ExchangeAsync calls it before looking for a slider
// whose card may still be waiting in the feed.
void WorkPanels::FinishFeed(ScreenHostBase *host)
{
    if (QWidget *list = host ? host->Find(QStringLiteral("work-list")) : nullptr)
        UiKit::FinishFeed(list);
}

// ---- training and healing ----

void WorkPanels::AddBatches(const TroopBuildingResponse &building, const QString &prefix)
{
    // The prefix lets training and healing share these rows: training passes an empty one, the
    // hospital its own verb.
    for (const TrainingState &batch : building.Training)
        AddRunning(prefix + UiKit::N(batch.Count) + QStringLiteral(" ") + batch.Name, batch.RemainingSeconds);
    // The time to the next soldier has a meaning only while a batch is running, so the row is left
    // out for an empty queue.
    if (!building.Training.isEmpty())
        AddRunning(QStringLiteral("الجنديّ التالي"), building.NextInSeconds);
}

// Builds an order that still lacks its count, which TrainCard supplies from the slider. The heal
// flag chooses between two calls with the same arguments; slot, troop and village are fixed here.
WorkPanels::CountOrder WorkPanels::TroopOrder(qint32 slot, qint32 troop, bool heal)
{
    QPointer<ApiClient> api(_host->Api());
    const qint64 village = _host->VillageId();
    const std::stop_token ct = _host->Ct();
    return [api, village, slot, troop, heal, ct](qint64 count) -> QCoro::Task<ApiOutcome> {
        if (!api)
            co_return Gone();
        if (heal)
            co_return co_await api->HealAsync(village, slot, troop, count, ct);
        co_return co_await api->TrainAsync(village, slot, troop, count, ct);
    };
}

// Draws one unit with its cost, time and count slider, for training as well as healing. The verb,
// the label before the home count and the start of the toast come from the caller, and the order
// receives the chosen count.
QWidget *WorkPanels::TrainCard(const TrainOptionState &option, const QString &verb, const QString &where,
    CountOrder order, const QString &done)
{
    const QString id = QString::number(option.TroopId);
    // UiKit::Card sets head through the reference, and the button is added to it below.
    QWidget *head = nullptr;
    QWidget *card = UiKit::Card(QStringLiteral("train-") + id, option.Name, head);
    Button *train
        = HeadButton(QStringLiteral("train-button-") + id, verb, QStringLiteral("primary option-build"));
    Element::Add(head, train);
    Element::Add(
        card, UiKit::Note(where + UiKit::N(option.Home) + QStringLiteral("  ·  تكلفة الجنديّ الواحد")));
    Element::Add(card, UiKit::CostRow(option.UnitCost));
    Element::Add(card,
        UiKit::Facts({ QStringLiteral("المدّة للواحد ") + UiKit::Duration(option.UnitSeconds),
            QStringLiteral("الأقصى ") + UiKit::N(option.Max) }));

    QSlider *slider = nullptr;
    QWidget *row = VillageTables::SliderRow(QStringLiteral("train-count-") + id, option.Max,
        option.Max > 0 ? 1 : 0, QStringLiteral("الأقصى"), slider);
    Element::Add(card, row);
    // The signal connected next reports only later changes, so the starting state is set by hand.
    // With a maximum above 0 the slider starts at 1 and the button is usable; otherwise it starts
    // at 0 and the button is off.
    train->setEnabled(slider->value() > 0);
    QObject::connect(slider, &QSlider::valueChanged, train, [train](int v) { train->setEnabled(v > 0); });
    // When not even one unit is affordable, the slider row is hidden rather than left out, and the
    // reason takes its place.
    if (option.Max <= 0) {
        Element::SetDisplayed(row, false);
        Element::Add(card, UiKit::Reason2(QStringLiteral("الموارد لا تكفي لجنديّ واحد.")));
    }

    QPointer<ScreenHostBase> host(_host);
    // Guarded because the order may run after the card has been removed; the count is then 0.
    QPointer<QSlider> count(slider);
    const QString toast = done + option.Name + QStringLiteral(".");
    QObject::connect(train, &QAbstractButton::clicked, train, [host, train, count, order, toast] {
        // The count is read when the order starts, after the button was disabled.
        StartOrder(
            host, train, [count, order]() { return order(count ? count->value() : 0); }, toast);
    });
    return card;
}

// Makes the link that trades resources for the largest possible count. It only builds the button;
// the exchange starts on the second tap.
QAbstractButton *WorkPanels::NpcForMost(const TrainOptionState &option, qint32 marketSlot)
{
    auto *link = new Button(QStringLiteral("تبادل NPC ← الأقصى ") + UiKit::N(option.NpcMax));
    link->setObjectName(QStringLiteral("train-npc-") + QString::number(option.TroopId));
    Classes::Set(link, QStringLiteral("link"));
    QPointer<ScreenHostBase> host(_host);
    // The slot open at drawing time goes along, so that ExchangeAsync can later tell whether the
    // same training panel is still open.
    const qint64 slot = _host ? _host->WorkSlot() : 0;
    QPointer<QAbstractButton> self(link);
    // Sending disarms the link, so when a refusal enables it again the player has to confirm anew
    // before another exchange.
    TwoTap(link, TrainNpcText, true, [host, self, option, marketSlot, slot] {
        if (host)
            host->Run([host, self, option, marketSlot, slot]() -> QCoro::Task<void> {
                // This lambda is not a coroutine itself. ExchangeAsync takes its arguments by
                // value and keeps them in its own frame, so they do not depend on the lambda's
                // captures.
                return ExchangeAsync(host, self, option, marketSlot, slot);
            });
    });
    return link;
}

void WorkPanels::DrawTroopBuilding(const TroopBuildingResponse &building)
{
    // Only item id 36 gets this row. With 20 traps of which 5 are taken it shows 20, followed by 5
    // in brackets.
    if (building.ItemId == 36)
        AddToRunning(UiKit::Line(QStringLiteral("الفخاخ"),
            UiKit::N(building.Traps) + QStringLiteral("  (") + UiKit::N(building.Trapped)
                + QStringLiteral(" مشغول)")));
    AddBatches(building, QString());
    std::vector<Make> cards;
    for (const TrainOptionState &option : building.Options)
        cards.push_back([option, slot = building.Slot, market = building.NpcSlot](WorkPanels &p) {
            QWidget *card = p.TrainCard(option, QStringLiteral("تدريب"), QStringLiteral("في القرية "),
                p.TroopOrder(slot, option.TroopId, false), QStringLiteral("بدأ تدريب "));
            // The link needs both a market slot and a positive count to trade for. TrainCard has
            // already filled the card, so the link is inserted near the top instead of being added
            // at the end.
            if (market > 0 && option.NpcMax > 0)
                Element::Insert(card, 1, p.NpcForMost(option, market));
            return card;
        });
    Feed(std::move(cards));
    // The makers were moved into Feed, so emptiness is read from the reply, not from cards.
    if (building.Options.isEmpty())
        AddToList(UiKit::Empty(QStringLiteral("لا وحدات يمكن تدريبها هنا بعد. ابحث عنها في الأكاديميّة.")));
}

// Reuses the training card with healing texts and the heal flag set. The reply has the same type
// as for training, but no exchange link is added here.
void WorkPanels::DrawHospital(const TroopBuildingResponse &hospital)
{
    AddToRunning(UiKit::Line(QStringLiteral("الجرحى"),
        UiKit::N(hospital.Wounded) + QStringLiteral(" / ") + UiKit::N(hospital.Capacity)));
    AddBatches(hospital, QStringLiteral("علاج "));
    std::vector<Make> cards;
    for (const TrainOptionState &option : hospital.Options)
        cards.push_back([option, slot = hospital.Slot](WorkPanels &p) {
            return p.TrainCard(option, QStringLiteral("علاج"), QStringLiteral("جرحى "),
                p.TroopOrder(slot, option.TroopId, true), QStringLiteral("بدأ علاج "));
        });
    Feed(std::move(cards));
    if (hospital.Options.isEmpty())
        AddToList(UiKit::Empty(
            QStringLiteral("لا جرحى هنا. يصل إلى المستشفى جزء من قتلى القرية في المعارك، دفاعًا وهجومًا.")));
}

// ---- research, upgrades, celebrations, brewery ----

QWidget *WorkPanels::UpgradeCard(const QString &name, const UpgradeOption &option, const QString &action,
    const std::optional<QString> &note, CardOrder order)
{
    QWidget *head = nullptr;
    QWidget *card = UiKit::Card(name, option.Name, head);
    Button *button
        = HeadButton(name + QStringLiteral("-button"), action, QStringLiteral("primary option-build"));
    // An empty Block is what makes the option available. The same field supplies the reason shown
    // at the bottom of the card, so a disabled button and its explanation stay together.
    button->setEnabled(option.Block.isEmpty());
    QObject::connect(button, &QAbstractButton::clicked, button, [button, order] {
        if (order)
            order(button);
    });
    Element::Add(head, button);
    if (note)
        Element::Add(card, UiKit::Note(*note));
    // The duration is shown only along with a cost, so an option without cost entries shows
    // neither.
    if (!option.Cost.isEmpty()) {
        Element::Add(card, UiKit::CostRow(option.Cost));
        Element::Add(card, UiKit::Facts({ QStringLiteral("المدّة ") + UiKit::Duration(option.Seconds) }));
    }
    // The waiting time is passed along for the wording. An empty text adds no line.
    if (const QString reason = FailureText::Reason(option.Block, option.ReadyInSeconds); !reason.isEmpty())
        Element::Add(card, UiKit::Reason2(reason));
    return card;
}

void WorkPanels::DrawAcademy(const AcademyResponse &academy)
{
    if (academy.Running)
        AddRunning(QStringLiteral("جارٍ بحث ") + academy.Running->Name, academy.Running->RemainingSeconds);
    // Each maker copies its option and the slot, because the reply is only borrowed for this call
    // while the cards may be built later.
    std::vector<Make> cards;
    for (const UpgradeOption &option : academy.Available)
        cards.push_back([option, slot = academy.Slot](WorkPanels &p) {
            const qint32 id = option.Id;
            return p.UpgradeCard(QStringLiteral("research-") + QString::number(id), option,
                QStringLiteral("بحث"), std::nullopt,
                p.PickOrder([slot, id](ApiClient &api, qint64 v,
                                std::stop_token ct) { return api.ResearchAsync(v, slot, id, std::move(ct)); },
                    QStringLiteral("بدأ بحث ") + option.Name + QStringLiteral(".")));
        });
    Feed(std::move(cards));
    if (academy.Available.isEmpty())
        AddToList(UiKit::Empty(QStringLiteral("لا أبحاث متاحة الآن.")));

    // The research that comes later goes straight into its own area and does not pass through the
    // feed.
    QWidget *soonList = _host->Find(QStringLiteral("work-soon"));
    for (const ResearchSoonState &soon : academy.Soon) {
        auto *entry = Box::Column();
        Classes::Set(entry, QStringLiteral("option soon"));
        auto *title = new Label(soon.Name);
        Classes::Set(title, QStringLiteral("option-name"));
        Element::Add(entry, title);
        for (const RequirementState &r : soon.Requirements) {
            // Missing counts the levels still lacking. At 0 or below the requirement gets the
            // tick; at 3 the line shows the 3 missing levels.
            const bool met = r.Missing < 1;
            auto *need = new Label(r.Name + QStringLiteral("  المستوى ") + QString::number(r.Level)
                + (met ? QStringLiteral("  ✓")
                       : QStringLiteral("  ") + UiKit::Missing(QString::number(r.Missing))));
            Classes::Set(need, met ? QStringLiteral("requirement met") : QStringLiteral("requirement"));
            Element::Add(entry, need);
        }
        // The entry has no parent until it is added, so without the area it must be deleted here,
        // and its labels go with it.
        if (soonList)
            Element::Add(soonList, entry);
        else
            delete entry;
    }
    // The caption is set again on each draw, and the toggle is hidden when it would have nothing
    // to reveal.
    if (auto *toggle = qobject_cast<QAbstractButton *>(_host->Find(QStringLiteral("work-soon-toggle")))) {
        Button::SetCaptionOf(toggle, QStringLiteral("عرض الأبحاث التي تتاح قريبًا"));
        Element::SetDisplayed(toggle, !academy.Soon.isEmpty());
    }
}

void WorkPanels::DrawSmithy(const SmithyResponse &smithy)
{
    if (smithy.Running)
        AddRunning(
            smithy.Running->Name + QStringLiteral(" إلى المستوى ") + QString::number(smithy.Running->Level),
            smithy.Running->RemainingSeconds);
    std::vector<Make> cards;
    for (const UpgradeOption &option : smithy.Options) {
        // The meaning of Value depends on the building. For item id 12 it is the attack value; for
        // others it is the defence against infantry, and the attack comes from AttackValue. The
        // text is made before the maker, which then needs no access to the reply.
        const QString values = smithy.ItemId == 12 ? QStringLiteral("الهجوم ") + UiKit::N(option.Value)
                                                   : QStringLiteral("الهجوم ") + UiKit::N(option.AttackValue)
                + QStringLiteral("  ·  الدفاع ضدّ المشاة ") + UiKit::N(option.Value)
                + QStringLiteral("  ·  ضدّ الفرسان ") + UiKit::N(option.CavalryValue);
        cards.push_back([option, values, slot = smithy.Slot](WorkPanels &p) {
            const qint32 id = option.Id;
            return p.UpgradeCard(QStringLiteral("smithy-") + QString::number(id), option,
                QStringLiteral("تطوير"),
                QStringLiteral("المستوى ") + QString::number(option.Level) + QStringLiteral("  ·  ") + values,
                p.PickOrder(
                    [slot, id](ApiClient &api, qint64 v, std::stop_token ct) {
                        return api.SmithyUpgradeAsync(v, slot, id, std::move(ct));
                    },
                    QStringLiteral("بدأ تطوير ") + option.Name + QStringLiteral(".")));
        });
    }
    Feed(std::move(cards));
    if (smithy.Options.isEmpty())
        AddToList(UiKit::Empty(QStringLiteral("لا وحدات بحثتها بعد لتطويرها.")));
}

void WorkPanels::DrawTownHall(const TownHallResponse &hall)
{
    if (hall.Running)
        AddRunning(QStringLiteral("جارٍ: ") + hall.Running->Name, hall.Running->RemainingSeconds);
    std::vector<Make> cards;
    // Here Value is the culture points gained and Level the building level required, unlike in the
    // smithy, where Level is the unit's own level.
    for (const UpgradeOption &option : hall.Options)
        cards.push_back([option, slot = hall.Slot](WorkPanels &p) {
            const qint32 id = option.Id;
            return p.UpgradeCard(QStringLiteral("celebrate-") + QString::number(id), option,
                QStringLiteral("احتفال"),
                QStringLiteral("نقاط الحضارة ") + UiKit::Signed(UiKit::N(option.Value))
                    + QStringLiteral("  ·  يتطلّب المستوى ") + QString::number(option.Level),
                p.PickOrder(
                    [slot, id](ApiClient &api, qint64 v, std::stop_token ct) {
                        return api.CelebrateAsync(v, slot, id, std::move(ct));
                    },
                    QStringLiteral("بدأ ") + option.Name + QStringLiteral(".")));
        });
    Feed(std::move(cards));
}

// The brewery's reply has the same type as the town hall's, but its Value is drawn as an attack
// bonus in percent.
void WorkPanels::DrawBrewery(const TownHallResponse &brewery)
{
    if (brewery.Running)
        AddRunning(QStringLiteral("جارٍ: ") + brewery.Running->Name, brewery.Running->RemainingSeconds);
    AddToList(UiKit::Note(QStringLiteral("أثناء احتفال المعصرة تقوى هجمات حسابك كلّه، ويضعف إقناع الزعماء إلى "
                                         "النصف، وتضرب المقاليع أهدافًا عشوائيّة.")));
    const qint32 slot = brewery.Slot;
    // One order for every card: the festival takes no option.
    const CardOrder festival
        = PickOrder([slot](ApiClient &api, qint64 v,
                        std::stop_token ct) { return api.BreweryFestivalAsync(v, slot, std::move(ct)); },
            QStringLiteral("بدأ احتفال المعصرة."));
    std::vector<Make> cards;
    for (const UpgradeOption &option : brewery.Options)
        cards.push_back([option, festival](WorkPanels &p) {
            return p.UpgradeCard(QStringLiteral("brewery-festival"), option, QStringLiteral("احتفال"),
                QStringLiteral("الهجوم ") + UiKit::Percent(UiKit::N(option.Value), UiKit::Plus), festival);
        });
    Feed(std::move(cards));
}

// ---- demolition ----

void WorkPanels::DrawMainBuilding(const MainBuildingResponse &main)
{
    AddToList(UiKit::Note(QStringLiteral("هدم مستوى واحد من مبنى في مركز القرية.")));
    // The cancel button exists only while a demolition runs. It is handed to the running row
    // together with the remaining time.
    if (main.Running) {
        auto *cancel
            = HeadButton(QStringLiteral("demolish-cancel"), QStringLiteral("إلغاء"), QStringLiteral("link"));
        // Cancelling names the running task, not a building slot, so the id is copied from the
        // reply before the order is built.
        const qint64 task = main.Running->TaskId;
        const CardOrder order
            = PickOrder([task](ApiClient &api, qint64 v,
                            std::stop_token ct) { return api.CancelDemolishAsync(v, task, std::move(ct)); },
                QStringLiteral("أُلغي الهدم."));
        // The button is also the connection's context object, so the handler goes away with it and
        // the plain pointer inside is not used after that.
        QObject::connect(cancel, &QAbstractButton::clicked, cancel, [cancel, order] { order(cancel); });
        AddRunning(QStringLiteral("هدم ") + main.Running->Name + QStringLiteral(" (المستوى ")
                + QString::number(main.Running->Level) + QStringLiteral(")"),
            main.Running->RemainingSeconds, cancel);
    }
    std::vector<Make> cards;
    // Whether a demolition is running is copied into each maker, so all cards of one draw agree on
    // it even when they are built at different times.
    for (const DemolishTargetState &target : main.Targets)
        cards.push_back([target, mainSlot = main.Slot, running = main.Running.has_value()](
                            WorkPanels &p) { return p.DemolitionCard(target, mainSlot, running); });
    Feed(std::move(cards));
    if (main.Targets.isEmpty())
        AddToList(UiKit::Empty(QStringLiteral("لا مبنى يمكن هدمه.")));
}

// Two slots take part: mainSlot is the building that carries out the order, and target.Slot is the
// one that loses a level. The card and button names use the target's slot, which keeps the cards
// apart.
QWidget *WorkPanels::DemolitionCard(const DemolishTargetState &target, qint32 mainSlot, bool running)
{
    const QString slot = QString::number(target.Slot);
    QWidget *head = nullptr;
    QWidget *card = UiKit::Card(QStringLiteral("demolish-") + slot, target.Name, head);
    Button *drop = HeadButton(
        QStringLiteral("demolish-button-") + slot, DropText, QStringLiteral("danger-button option-build"));
    // Starting is blocked while another demolition runs. A disabled button gives no clicks, so it
    // cannot be armed either.
    drop->setEnabled(!running);
    const qint32 targetSlot = target.Slot;
    const CardOrder order = PickOrder(
        [mainSlot, targetSlot](ApiClient &api, qint64 v, std::stop_token ct) {
            return api.DemolishAsync(v, mainSlot, targetSlot, std::move(ct));
        },
        QStringLiteral("بدأ هدم ") + target.Name + QStringLiteral("."));
    // The armed flag stays set after sending; the 4000 ms run restores the caption.
    TwoTap(drop, ConfirmText, false, [drop, order] { order(drop); });
    Element::Add(head, drop);
    Element::Add(card,
        UiKit::Facts({ QStringLiteral("المستوى ") + QString::number(target.Level),
            QStringLiteral("المدّة ") + UiKit::Duration(target.Seconds) }));
    return card;
}
