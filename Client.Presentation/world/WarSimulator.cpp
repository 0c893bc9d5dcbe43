// The combat simulator.
#include "kit/FailureText.h"
#include "world/WarScreen.h"

#include "ApiClient.h"
#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/MarketKit.h"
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

#include <QLayout>

#include <memory>

using namespace marketkit;

namespace {

// Gives 0 for a field that was never made or is already gone, and also when the text does not
// yield a number, so callers need no checks of their own.
qint64 Read(const QPointer<TextField> &field)
{
    return field ? UiKit::Number(field->Value()).value_or(0) : 0;
}

// Reads the boxes at the moment of the call. A row that got no level box goes out with level 0,
// and a row left blank with count 0.
QList<SimTroopInput> Inputs(const std::vector<WarScreen::TroopRow> &rows)
{
    QList<SimTroopInput> out;
    for (const auto &row : rows)
        out.append(SimTroopInput { row.troopId, Read(row.count), Read(row.level) });
    return out;
}

// Takes a kept field out of its card's layout without deleting it.
void Lift(QWidget *field)
{
    if (!field)
        return;
    // Only the layout lets go of the field. Its parent stays the same, so the card still owns it
    // and deletes it in the end.
    if (QWidget *p = field->parentWidget())
        if (QLayout *l = p->layout())
            l->removeWidget(field);
    field->hide();
}

// Undoes Lift: the field goes back into the card and is shown again. It is added after what the
// card already holds, so the order of calls is the order on screen.
void Place(QWidget *card, QWidget *field)
{
    if (!field)
        return;
    Element::Add(card, field);
    field->show();
}

// What one drawing of the form shares with its handlers.
struct SimForm {
    QList<SimTribeState> attackers;
    QList<SimTribeState> defenders;
    // 1 is the full attack and 2 the raid, as numbered by the tab buttons; it is sent as the
    // request's Kind.
    qint32 kind = 1;
    QPointer<Dropdown> attacker;
    QList<QPair<qint32, QPointer<QAbstractButton>>> kindButtons;
    QPointer<QWidget> attackCard;
    std::vector<WarScreen::TroopRow> attackRows;
    QPointer<TextField> hero;
    QPointer<TextField> brewery;
    QPointer<TextField> wall;
    // Each switch is kept with its own copy of the tribe, so the defence side can be rebuilt from
    // this list alone.
    QList<QPair<SimTribeState, QPointer<Toggle>>> toggles;
    QPointer<QWidget> sides;
    // Holds only the tribes whose switch is on, each id with its input rows.
    QList<QPair<qint32, std::vector<WarScreen::TroopRow>>> defenceRows;

    // The attacking tribe the dropdown shows; none without any.
    const SimTribeState *Attacker() const
    {
        if (attackers.isEmpty())
            return nullptr;
        // A combo box with no selection reports -1, which the clamp turns into the first tribe.
        // The pointer returned leads into attackers, so that list must not change while it is in
        // use.
        const int index = attacker ? attacker->Index() : 0;
        return &attackers[std::clamp<qsizetype>(index, 0, attackers.size() - 1)];
    }
    void MarkKinds() const
    {
        for (const auto &[k, b] : kindButtons)
            if (b)
                Classes::Enable(b, QStringLiteral("selected"), k == kind);
    }
};

} // namespace

void WarScreen::DrawSimulator(const SimulatorFormResponse &form)
{
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    // The handlers below capture this pointer by value, which keeps the state alive after this
    // method returns. It holds its widgets through QPointer, so it never keeps one from being
    // deleted.
    auto sim = std::make_shared<SimForm>();
    // A tribe may land in both lists, in one or in neither.
    for (const auto &tribe : form.Tribes) {
        if (tribe.Attacks)
            sim->attackers.append(tribe);
        if (tribe.Defends)
            sim->defenders.append(tribe);
    }

    QWidget *head = UiKit::Card(QStringLiteral("sim-head"), QStringLiteral("المعركة"));
    QStringList names;
    // Finds the first attacker whose Tribe is 1. With tribes 2, 3, 1 the start is index 2; without
    // a tribe 1 it stays -1 and is raised to 0 below.
    int start = -1;
    for (int i = 0; i < sim->attackers.size(); ++i) {
        names << sim->attackers[i].Name;
        if (start < 0 && sim->attackers[i].Tribe == 1)
            start = i;
    }
    start = std::max(start, 0);
    sim->attacker
        = LabelledDropdown(head, QStringLiteral("sim-attacker"), QStringLiteral("المهاجم"), names, start);
    auto *kinds = Box::Row();
    Classes::Set(kinds, QStringLiteral("war-tabs"));
    for (const auto &[k, caption] : QList<QPair<qint32, QString>> {
             { 1, QStringLiteral("هجوم كامل") }, { 2, QStringLiteral("هجوم للنهب") } }) {
        auto *b = TabButton(QStringLiteral("sim-kind-") + QString::number(k), caption, false);
        const qint32 kind = k;
        QObject::connect(b, &QAbstractButton::pressed, b, [sim, kind] {
            sim->kind = kind;
            sim->MarkKinds();
        });
        sim->kindButtons.append({ k, b });
        Element::Add(kinds, b);
    }
    // Has to follow the loop, since it marks only the buttons already in kindButtons; kind starts
    // at 1, so the first tab is lit.
    sim->MarkKinds();
    Element::Add(head, kinds);
    Element::Add(list, head);

    QWidget *attack = UiKit::Card(QStringLiteral("sim-attack"), QStringLiteral("المهاجم"));
    sim->attackCard = attack;
    sim->hero = UiKit::Input(QStringLiteral("sim-hero"), QStringLiteral("البطل (مستوى البطل)"), QString());
    sim->brewery = UiKit::Input(QStringLiteral("sim-brewery"), QStringLiteral("مستوى المعصرة"), QString());
    // The card owns both from the start, shown or not: their numbers are still sent.
    for (QWidget *field : { static_cast<QWidget *>(sim->hero), static_cast<QWidget *>(sim->brewery) }) {
        field->setParent(Element::ContentOf(attack));
        field->hide();
    }
    Element::Add(list, attack);
    // Rebuilds the attacker's card for the tribe now chosen. The hero and brewery fields survive
    // with what was typed in them, while the troop rows are made anew.
    const auto attackSide = [this, sim] {
        QWidget *card = sim->attackCard;
        if (!card)
            return;
        Lift(sim->hero);
        Lift(sim->brewery);
        // A copy of the child list, because removing widgets while walking the live one would
        // disturb the loop. The cast skips children that are not widgets, such as the layout.
        const QObjectList children = Element::ContentOf(card)->children();
        for (QObject *o : children)
            if (auto *w = qobject_cast<QWidget *>(o);
                w && w != sim->hero && w != sim->brewery && !w->isWindow())
                Element::Remove(w);
        auto *title = new Label(QStringLiteral("المهاجم"));
        Classes::Set(title, QStringLiteral("option-name"));
        Element::Add(card, title);
        // Cleared before the early return, so that no rows of removed widgets stay behind when
        // there is no tribe.
        sim->attackRows.clear();
        const SimTribeState *tribe = sim->Attacker();
        if (!tribe) {
            Element::Add(card, UiKit::Note(QStringLiteral("لا قبائل للمحاكاة.")));
            return;
        }
        sim->attackRows = TroopInputs(card, QStringLiteral("sim-a"), *tribe);
        Place(card, sim->hero);
        if (tribe->Brewery)
            Place(card, sim->brewery);
    };
    // The card is the context object, so the connection ends with it.
    QObject::connect(
        sim->attacker, &QComboBox::currentIndexChanged, attack, [attackSide](int) { attackSide(); });
    // The dropdown got its start index before the connection was made, so the first drawing has to
    // be asked for here.
    attackSide();

    QWidget *defence = UiKit::Card(QStringLiteral("sim-defence"), QStringLiteral("المدافع"));
    auto *picks = Box::Flow();
    Classes::Set(picks, QStringLiteral("war-picks"));
    for (const auto &tribe : sim->defenders) {
        auto *toggle = SwitchOf(
            QStringLiteral("sim-defender-") + QString::number(tribe.Tribe), tribe.Name, tribe.Tribe == 1);
        sim->toggles.append({ tribe, toggle });
        Element::Add(picks, toggle);
    }
    Element::Add(defence, picks);
    auto *sides = Box::Column();
    sim->sides = sides;
    Element::Add(defence, sides);
    sim->wall = UiKit::Input(QStringLiteral("sim-wall"), QStringLiteral("مستوى سور المدينة"), QString());
    Element::Add(defence, sim->wall);
    Element::Add(list, defence);
    // Any switch redraws all the defending sides, with fresh input boxes for each tribe that is
    // on.
    const auto defenceSide = [this, sim] {
        if (!sim->sides)
            return;
        Element::Clear(sim->sides);
        // Emptied together with the widgets, so a tribe switched off also drops out of the next
        // request.
        sim->defenceRows.clear();
        for (const auto &[tribe, toggle] : sim->toggles) {
            if (!toggle || !toggle->On())
                continue;
            auto *name = new Label(tribe.Name);
            Classes::Set(name, QStringLiteral("option-name"));
            Element::Add(sim->sides, name);
            // The tribe's id is part of the prefix, which keeps box names apart between sides:
            // troop 14 of tribe 2 gets "sim-d2-count-14".
            sim->defenceRows.append({ tribe.Tribe,
                TroopInputs(sim->sides, QStringLiteral("sim-d") + QString::number(tribe.Tribe), tribe) });
        }
    };
    for (const auto &[tribe, toggle] : sim->toggles)
        QObject::connect(toggle, &QAbstractButton::toggled, defence, [defenceSide](bool) { defenceSide(); });
    defenceSide();

    auto *go = PrimaryButton(QStringLiteral("sim-go"), QStringLiteral("احسب"));
    go->setEnabled(!sim->attackers.isEmpty());
    // The request is put together on the click, from what the boxes hold then, and copied into the
    // task. With no defender switched on, Defence stays empty.
    QObject::connect(go, &QAbstractButton::clicked, this, [this, go, sim] {
        const SimTribeState *tribe = sim->Attacker();
        if (!tribe)
            return;
        SimulatorRequest request;
        request.AttackerTribe = tribe->Tribe;
        request.Kind = sim->kind;
        request.Attack = Inputs(sim->attackRows);
        request.HeroBonus = Read(sim->hero);
        request.Brewery = Read(sim->brewery);
        request.Wall = Read(sim->wall);
        for (const auto &[id, rows] : sim->defenceRows)
            request.Defence.append(SimSideInput { id, Inputs(rows) });
        QPointer<QAbstractButton> b = go;
        _host->Run([this, b, request] { return SimulateAsync(b, request); });
    });
    Element::Add(list, go);
}

// Makes one row per troop, with a count box captioned by the troop's name, and returns the boxes
// so that Inputs can read them later.
std::vector<WarScreen::TroopRow> WarScreen::TroopInputs(
    QWidget *parent, const QString &prefix, const SimTribeState &tribe)
{
    std::vector<TroopRow> rows;
    for (int i = 0; i < tribe.Troops.size(); ++i) {
        const UnitCountState &troop = tribe.Troops[i];
        const QString id = QString::number(troop.TroopId);
        auto *row = Box::Row();
        Classes::Set(row, QStringLiteral("war-coords"));
        TroopRow out;
        out.troopId = troop.TroopId;
        out.count = UiKit::Input(prefix + QStringLiteral("-count-") + id, troop.Name, QString());
        Grow::Set(out.count, 1);
        Element::Add(row, out.count);
        // Only the first Researchable troops get a level box, so the order of Troops matters. With
        // 10 troops and Researchable 8, indexes 0 to 7 have one and 8 and 9 do not.
        if (i < tribe.Researchable) {
            out.level
                = UiKit::Input(prefix + QStringLiteral("-level-") + id, QStringLiteral("المستوى"), QString());
            Classes::Add(out.level, QStringLiteral("war-level"));
            Element::Add(row, out.level);
        }
        Element::Add(parent, row);
        rows.push_back(out);
    }
    return rows;
}

// Both parameters are taken by value because the coroutine goes on after its caller has returned,
// when a reference could be dangling.
QCoro::Task<void> WarScreen::SimulateAsync(QPointer<QAbstractButton> button, SimulatorRequest request)
{
    const Guard alive { this, _host->Api() };
    // Noted before the wait, to tell afterwards whether the player has moved on to another panel
    // or slot.
    const QString panel = _work->WorkPanel();
    const qint64 slot = _work->WorkSlot();
    if (button)
        button->setEnabled(false);
    auto result = co_await _host->Api()->SimulateAsync(request, _host->Ct());
    // Must stay the first check after the wait: the screen may be gone by then, and everything
    // below uses its members.
    if (!alive)
        co_return;
    // Done before the remaining exits, so the button works again after a failure too.
    if (button)
        button->setEnabled(true);
    if (!_work->StillOpen(panel, slot))
        co_return;
    QWidget *running = Find(QStringLiteral("work-running"));
    // The former result goes away even when this run failed, so old cards do not stand beside a
    // new error message.
    Element::Clear(running);
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
        co_return;
    }
    // A successful reply without a value becomes a default response, so the code below has a
    // single shape to test.
    const SimulatorResponse outcome = result.Value().value_or(SimulatorResponse {});
    if (!outcome.Attack) {
        _host->Toast(QStringLiteral("أدخل قوات المهاجم أوّلًا."));
        co_return;
    }
    Element::Add(running,
        SimCard(QStringLiteral("sim-result-attack"), QStringLiteral("المهاجم: ") + outcome.Attack->Name,
            *outcome.Attack));
    for (const auto &group : outcome.Defence)
        Element::Add(running,
            SimCard(QStringLiteral("sim-result-") + QString::number(group.Tribe),
                QStringLiteral("المدافع: ") + group.Name, group));
    if (auto *scroll = qobject_cast<ScrollView *>(Find(QStringLiteral("work-scroll"))))
        scroll->ScrollToTop();
}

// Lists the troops with a count above zero, each with its dead. A group that has none gets the
// empty note instead.
QWidget *WarScreen::SimCard(const QString &name, const QString &title, const SimGroupState &group)
{
    QWidget *card = UiKit::Card(name, title);
    Classes::Add(card, QStringLiteral("war-plan"));
    bool any = false;
    for (const auto &troop : group.Troops) {
        if (troop.Count <= 0)
            continue;
        any = true;
        // Marks a troop that was wiped out: 20 dead of 20 gets the tone, 19 of 20 does not.
        const std::optional<QString> tone
            = troop.Dead >= troop.Count ? std::optional<QString>(QStringLiteral("danger")) : std::nullopt;
        Element::Add(card,
            UiKit::Line(troop.Name,
                UiKit::N(troop.Count) + QStringLiteral("  ←  الوفيات ") + UiKit::N(troop.Dead), tone));
    }
    if (!any)
        Element::Add(card, UiKit::Empty(QStringLiteral("لا قوات.")));
    return card;
}
