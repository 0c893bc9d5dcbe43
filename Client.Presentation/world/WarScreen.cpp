/*
 * Loads the war panels and draws two of them, the rally point and the send-back form. LoadAsync
 * picks the API call by panel key, waits, and passes the result with a drawing callback to
 * _work->Draw. DrawRally builds its sections from MovementCard and GroupCard, which return cards
 * for it to place. A click in GroupCard stores the chosen group in _backKind, _backVillage and
 * _backOasis before it opens "back"; both the load and the final order read these fields. Register
 * ties the panel keys to the loader and says where going back leads.
 */
#include "world/WarScreen.h"

#include "host/PanelRegistry.h"
#include "world/MapViewsScreen.h"

#include "ApiClient.h"
#include "host/IScreenHost.h"
#include "host/VillageOrder.h"
#include "host/VillageTables.h"
#include "kit/MarketKit.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Toggle.h"

#include <QRegularExpression>
#include <QSlider>

#include <algorithm>
#include <limits>
#include <memory>

using namespace marketkit;

namespace {

// Saturates instead of wrapping when a 64-bit slot goes to a call that takes 32 bits: 4294967297
// becomes 2147483647, where a plain cast would give 1.
qint32 Slot32(qint64 slot)
{
    return qint32(
        std::clamp<qint64>(slot, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

int Count(qsizetype n)
{
    return int(std::min<qsizetype>(n, std::numeric_limits<int>::max()));
}

// A style class from a server word: only letters, digits, "-" and "_" survive.
QString ClassWord(QString word)
{
    // Static, so the pattern is built once. word is a copy, which remove edits in place: "a b.1"
    // becomes "ab1".
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    return word.remove(unsafe);
}

} // namespace

WarScreen::WarScreen(IScreenHost *host)
    : _host(host)
    , _work(host)
    , _village(host)
    , _nav(host)
{
}

WarScreen::~WarScreen() = default;

QWidget *WarScreen::Find(const QString &name) const
{
    // Nothing is cached: each call searches from the host's root, so callers see the elements as
    // they stand at that moment.
    return Element::Q(_host->Root(), name);
}

// ---- dispatch ----

QCoro::Task<void> WarScreen::LoadAsync(QString panel, qint64 slot)
{
    // Taken before the first wait. Every branch tests alive after its own wait, since neither this
    // nor _work may be used once the screen is gone.
    const Guard alive { this, _host->Api() };
    ApiClient *api = _host->Api();
    if (!api)
        co_return;
    const auto ct = _host->Ct();
    const qint64 village = _village->VillageId();
    // Only the rally point sends its slot to the server; the other branches use it just for Draw,
    // and the simulator needs no village. A key that matches no branch loads nothing.
    if (panel == QLatin1String("rally")) {
        auto result = co_await api->RallyPointAsync(village, Slot32(slot), ct);
        if (alive)
            co_await _work->Draw(panel, slot, result, [this](const RallyPointResponse &r) { DrawRally(r); });
    } else if (panel == QLatin1String("send")) {
        auto result = co_await api->SendFormAsync(village, ct);
        if (alive)
            co_await _work->Draw(panel, slot, result, [this](const SendFormResponse &f) { DrawSend(f); });
    } else if (panel == QLatin1String("farms")) {
        auto result = co_await api->FarmsAsync(village, ct);
        if (alive)
            co_await _work->Draw(panel, slot, result, [this](const FarmListResponse &f) { DrawFarms(f); });
    } else if (panel == QLatin1String("simulator")) {
        auto result = co_await api->SimulatorFormAsync(ct);
        if (alive)
            co_await _work->Draw(
                panel, slot, result, [this](const SimulatorFormResponse &f) { DrawSimulator(f); });
    } else if (panel == QLatin1String("back")) {
        // The three fields must be set before "back" is opened; GroupCard does so in its click
        // handler.
        auto result = co_await api->BackFormAsync(village, _backKind, _backVillage, _backOasis, ct);
        if (alive)
            co_await _work->Draw(panel, slot, result, [this](const BackFormResponse &f) { DrawBack(f); });
    }
}

// ---- rally point ----

void WarScreen::DrawRally(const RallyPointResponse &rally)
{
    auto *tabs = Box::Row();
    Classes::Set(tabs, QStringLiteral("war-tabs"));
    for (const char *k : { "send", "farms", "simulator" }) {
        const QString key = QString::fromLatin1(k);
        auto *tab
            = TabButton(QStringLiteral("rally-open-") + key, VillageTables::WarTitles.value(key), false);
        QObject::connect(tab, &QAbstractButton::clicked, this, [this, key] { _nav->OpenWar(key); });
        Element::Add(tabs, tab);
    }
    Element::Add(Find(QStringLiteral("work-running")), tabs);

    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    UiKit::Section(list, QStringLiteral("القوات القادمة"), Count(rally.Incoming.size()));
    for (const auto &m : rally.Incoming)
        Element::Add(list, MovementCard(m, true));
    UiKit::Section(list, QStringLiteral("القوات على الطريق"), Count(rally.Outgoing.size()));
    for (const auto &m : rally.Outgoing)
        Element::Add(list, MovementCard(m, false));
    // The heading counts groups, not soldiers: two groups at home and one of captives give 3,
    // whatever their size.
    UiKit::Section(
        list, QStringLiteral("القوات في القرية"), Count(rally.Home.size() + rally.Captives.size()));
    // Oasis id 0 is passed for groups outside the oasis sections; those at the end pass their own
    // id, which ends up in the send-back request.
    for (const auto &g : rally.Home)
        Element::Add(list, GroupCard(g, 0, QStringLiteral("إرجاع")));
    for (const auto &g : rally.Captives)
        Element::Add(list, GroupCard(g, 0, QStringLiteral("إطلاق الأسرى")));
    UiKit::Section(
        list, QStringLiteral("قوات في قرى أخرى"), Count(rally.Away.size() + rally.AwayCaptives.size()));
    for (const auto &g : rally.Away)
        Element::Add(list, GroupCard(g, 0, QStringLiteral("الانسحاب")));
    // The empty action leaves these cards without a button, as GroupCard draws one only if both
    // the action and Back are non-empty.
    for (const auto &g : rally.AwayCaptives)
        Element::Add(list, GroupCard(g, 0, QString()));
    for (const auto &oasis : rally.Oases) {
        // The right-to-left mark ends the coordinates' run: the count reads after them.
        UiKit::Section(list,
            QStringLiteral("واحة مستعمرة ") + UiKit::CoordsInText(oasis.X, oasis.Y) + QChar(0x200F),
            Count(oasis.Incoming.size() + oasis.Troops.size()));
        for (const auto &m : oasis.Incoming)
            Element::Add(list, MovementCard(m, true));
        for (const auto &g : oasis.Troops)
            Element::Add(list, GroupCard(g, oasis.OasisId, QStringLiteral("إرجاع")));
    }
}

// Returns a card that the caller places. coming only chooses the word before the place, from or
// to; the cancel button depends on CanCancel alone.
QWidget *WarScreen::MovementCard(const WarMovementState &movement, bool coming)
{
    QWidget *head = nullptr;
    QWidget *card
        = UiKit::Card(QStringLiteral("movement-") + QString::number(movement.TaskId), movement.Title, head);
    Classes::Add(card, QStringLiteral("movement"));
    Classes::Add(card, QStringLiteral("kind-") + ClassWord(movement.Kind));
    if (movement.CanCancel) {
        auto *cancel = ClassButton(QStringLiteral("movement-cancel-") + QString::number(movement.TaskId),
            QStringLiteral("إلغاء"), QStringLiteral("danger-button option-build"));
        const qint64 task = movement.TaskId;
        QObject::connect(cancel, &QAbstractButton::clicked, this, [this, cancel, task] {
            VillageOrder(
                _host, _work, _village, cancel,
                [task](ApiClient *api, qint64 v, std::stop_token ct) {
                    return Outcome(api->CancelMovementAsync(v, task, ct));
                },
                QStringLiteral("عادت القوات أدراجها."));
        });
        Element::Add(head, cancel);
    }
    if (!movement.Place.isEmpty())
        Element::Add(
            card, UiKit::Note((coming ? QStringLiteral("من: ") : QStringLiteral("إلى: ")) + movement.Place));
    Element::Add(card, UiKit::Note(Troops(movement.Troops, movement.Hero)));
    // The cost row is drawn for exactly four values; an absent list or one of another size is
    // passed over.
    if (movement.Resources && movement.Resources->size() == 4)
        Element::Add(card, UiKit::CostRow(Chips(*movement.Resources, [](int) { return true; })));
    Element::Add(card, _work->Running(QStringLiteral("الوصول بعد"), movement.RemainingSeconds, nullptr));
    return card;
}

QWidget *WarScreen::GroupCard(const TroopGroupState &group, qint64 oasisId, const QString &action)
{
    QWidget *head = nullptr;
    // Back and the village id form the object names: with Back "x" and village 12 the card is
    // group-x-12 and its button group-back-x-12.
    const QString tail = group.Back + QLatin1Char('-') + QString::number(group.VillageId);
    QWidget *card = UiKit::Card(QStringLiteral("group-") + tail, group.VillageName, head);
    if (!group.Back.isEmpty() && !action.isEmpty()) {
        auto *back = ClassButton(
            QStringLiteral("group-back-") + tail, action, QStringLiteral("primary option-build"));
        const QString kind = group.Back;
        const qint64 village = group.VillageId;
        // The fields are written before OpenWar because the load of "back" reads them. kind and
        // village are copies, as group belongs to the response being drawn.
        QObject::connect(back, &QAbstractButton::clicked, this, [this, kind, village, oasisId] {
            _backKind = kind;
            _backVillage = village;
            _backOasis = oasisId;
            _nav->OpenWar(QStringLiteral("back"));
        });
        Element::Add(head, back);
    }
    Element::Add(card, UiKit::Note(group.PlayerName));
    Element::Add(card, UiKit::Note(Troops(group.Troops, group.Hero)));
    auto *facts = Box::Row();
    Classes::Set(facts, QStringLiteral("option-facts"));
    Element::Add(facts,
        UiKit::Fact(QStringLiteral("الصيانة ") + UiKit::N(group.Crop) + QStringLiteral(" قمح كل ساعة")));
    Element::Add(card, facts);
    return card;
}

// An absent count means an unknown number and shows as "?"; zero or less is left out. Counts of
// absent, 0 and 12 give two parts, one with "?" and one with 12. Only when no part is left, the
// hero included, does the text say there are no troops.
QString WarScreen::Troops(const QList<UnitCountState> &troops, bool hero)
{
    QStringList parts;
    for (const auto &t : troops) {
        if (!t.Count)
            parts << t.Name + QStringLiteral(" ?");
        else if (*t.Count > 0)
            parts << t.Name + QLatin1Char(' ') + UiKit::N(*t.Count);
    }
    if (hero)
        parts << QStringLiteral("البطل");
    return parts.isEmpty() ? QStringLiteral("لا قوات") : parts.join(QStringLiteral("  ·  "));
}

// ---- send-back ----

void WarScreen::DrawBack(const BackFormResponse &form)
{
    QWidget *card = UiKit::Card(QStringLiteral("back-form"), form.Title);
    Element::Add(card, UiKit::Note(QStringLiteral("من: ") + UiKit::CoordsMarked(form.FromName)));
    QList<QPair<qint32, QPointer<QSlider>>> counts;
    for (const auto &t : form.Troops) {
        // An absent count is treated as 0 here, so the kind gets no row, while Troops would show
        // it with "?".
        const qint64 n = t.Count.value_or(0);
        if (n <= 0)
            continue;
        // The troop id is kept beside its slider, so skipped kinds cannot shift the pairing. The
        // last argument is the full count, where the send form passes 0.
        counts.append({ t.TroopId,
            VillageTables::CountRow(
                card, QStringLiteral("back-count-") + QString::number(t.TroopId), t.Name, n, n) });
    }
    QPointer<Toggle> hero;
    if (form.Hero) {
        hero = SwitchOf(QStringLiteral("back-hero"), QStringLiteral("البطل"), true);
        Element::Add(card, hero);
    }
    Element::Add(card, UiKit::Facts({ QStringLiteral("مدّة العودة ") + UiKit::Duration(form.Seconds) }));
    auto *go = PrimaryButton(QStringLiteral("back-go"), QStringLiteral("إرجاع"));
    // Sliders and toggle are read at the click; the send-back choice comes from the fields, not
    // from the form. A destroyed slider gives 0, and a form without a hero leaves the toggle null,
    // which sends false.
    QObject::connect(go, &QAbstractButton::clicked, this, [this, go, counts, hero] {
        BackRequest request;
        request.Kind = _backKind;
        request.VillageId = _backVillage;
        request.OasisId = _backOasis;
        request.Hero = hero && hero->On();
        for (const auto &[id, slider] : counts)
            request.Troops.append(TroopPick { id, slider ? qint64(slider->value()) : 0 });
        VillageOrder(
            _host, _work, _village, go,
            [request](ApiClient *api, qint64 v, std::stop_token ct) {
                return Outcome(api->SendBackAsync(v, request, ct));
            },
            QStringLiteral("عادت القوات إلى قواعدها."), QStringLiteral("rally"));
    });
    Element::Add(card, go);
    Element::Add(Find(QStringLiteral("work-list")), card);
}

void WarScreen::Register(PanelRegistry &panels)
{
    panels.Add({ Panels::Rally }, PanelRegistry::LoadOf<WarScreen>());
    // The war panels go back to the map cell they were opened from, else to the rally point.
    panels.Add(VillageTables::WarTitles.keys(), PanelRegistry::LoadOf<WarScreen>(),
        [](FeatureScreens &screens, const QString &) {
            // Only a positive id counts as a cell: 42 reopens cell 42, while 0 leads to the rally
            // point.
            INavigation *nav = screens.Host();
            if (const qint64 cell = nav->Handed().CellBack(); cell > 0)
                screens.Get<MapViewsScreen>().OpenCell(cell);
            else
                nav->OpenWar(QString(Panels::Rally));
        });
}
