/*
 * Fills two work panels of the map: the card of one cell and the crop finder. Opening a panel goes
 * through the work object, and LoadAsync then either fetches the cell and draws its card or draws
 * the search form straight away. A search runs as its own coroutine and puts its results into the
 * box of the form that started it. Widgets are looked up by name under the host's root and may be
 * missing, so lookups are tested before use. Code that resumes after a request first checks that
 * the screen is still alive, and a search also checks that its panel is still open.
 */
#include "world/MapViewsScreen.h"
#include "kit/FailureText.h"

#include "host/PanelRegistry.h"

#include "ApiClient.h"
#include "VillageRecords.h"
#include "host/IScreenHost.h"
#include "host/VillageOrder.h"
#include "host/VillageTables.h"
#include "kit/MarketKit.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/Tap.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

#include <QLabel>

#include <memory>

using namespace marketkit;

MapViewsScreen::MapViewsScreen(IScreenHost *host)
    : _host(host)
    , _work(host)
    , _village(host)
    , _nav(host)
{
}

MapViewsScreen::~MapViewsScreen() = default;

// Searches at the time of the call and keeps nothing, so a panel that was redrawn is found in its
// present form. The result is null when no such widget is there.
QWidget *MapViewsScreen::Find(const QString &name) const
{
    return Element::Q(_host->Root(), name);
}

void MapViewsScreen::OpenCell(qint64 cellId)
{
    // The subtitle starts empty (no panel button names "cell"); a card already drawn by a reply
    // that was there at once has written its coordinates into it.
    _work->OpenWork(QStringLiteral("cell"), cellId, QStringLiteral("الخريطة"));
}

// Slot 0 is part of the panel's identity: DrawCrops and SearchCropsAsync ask for the same name and
// slot when they test whether the finder is still open.
void MapViewsScreen::OpenCrops()
{
    _work->OpenWork(QStringLiteral("cropfinder"), 0, QStringLiteral("باحث القمح"));
    if (auto *sub = qobject_cast<QLabel *>(Find(QStringLiteral("work-subtitle"))))
        sub->setText(QStringLiteral("نادي الذهب"));
}

// Loads either panel. The crop finder's form needs no reply, so it is drawn at once; any other
// panel name is treated as a cell card whose id is the slot.
QCoro::Task<void> MapViewsScreen::LoadAsync(QString panel, qint64 slot)
{
    if (panel == QLatin1String("cropfinder")) {
        DrawCrops();
        co_return;
    }
    // Taken before the wait and tested after it, since the screen may be gone when the reply
    // arrives.
    const Guard alive { this, _host->Api() };
    if (!_host->Api())
        co_return;
    // The slot carries the cell id whole: 64 bits end to end.
    auto result = co_await _host->Api()->CellAsync(_village->VillageId(), slot, _host->Ct());
    // Draw receives the panel and slot the request was made for together with the outcome;
    // DrawCell is handed over as the step that turns a card into widgets.
    if (alive)
        co_await _work->Draw(panel, slot, result, [this](const CellCardResponse &cell) { DrawCell(cell); });
}

// Builds an action button whose handler may be empty. Calling an empty std::function throws, hence
// the test inside the click. The button is also the connection's context, so the handler ends with
// it.
QAbstractButton *MapViewsScreen::OptionButton(
    const QString &name, const QString &text, bool enabled, std::function<void()> clicked)
{
    auto *b = ClassButton(name, text, QStringLiteral("cell-action"));
    b->setEnabled(enabled);
    QObject::connect(b, &QAbstractButton::clicked, b, [clicked] {
        if (clicked)
            clicked();
    });
    return b;
}

// ---- cell card ----

void MapViewsScreen::DrawCell(const CellCardResponse &cell)
{
    // The title and subtitle belong to the panel's frame and not to the list, so they are updated
    // even when the list is missing.
    if (auto *title = qobject_cast<QLabel *>(Find(QStringLiteral("work-title"))))
        title->setText(cell.Title);
    if (auto *sub = qobject_cast<QLabel *>(Find(QStringLiteral("work-subtitle")))) {
        // Keeps the coordinate pair in left-to-right order inside an Arabic layout.
        sub->setLayoutDirection(Qt::LeftToRight);
        sub->setText(UiKit::Coords(cell.X, cell.Y));
    }
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;

    if (!cell.Fields.isEmpty()) {
        QWidget *fields = UiKit::Card(QStringLiteral("cell-fields"), QStringLiteral("توزيع الأراضي"));
        for (const auto &f : cell.Fields)
            Element::Add(fields, UiKit::Line(f.Name, QString::number(f.Count)));
        Element::Add(list, fields);
    }

    // A cell without a player gets no holder card. State 3 titles it as the owner of an oasis, any
    // other state as a village.
    if (cell.PlayerId > 0) {
        QWidget *holder = UiKit::Card(QStringLiteral("cell-holder"),
            cell.State == 3 ? QStringLiteral("صاحب الواحة") : QStringLiteral("القرية"));
        if (cell.IsCapital)
            Element::Add(holder, UiKit::Note(QStringLiteral("(عاصمة)")));
        Element::Add(holder, UiKit::Line(QStringLiteral("القبيلة"), cell.TribeName));
        // Copied because the link's handler runs long after this call, when the card reference may
        // no longer be valid; the player, parent and report ids below are copied for the same
        // reason. An id of 0 or less passes an empty text in place of the alliance name.
        const qint64 alliance = cell.AllianceId;
        Element::Add(holder,
            UiKit::Link(QStringLiteral("التحالف"), alliance > 0 ? cell.AllianceName : QString(),
                [nav = _nav, alliance] { nav->OpenAlliance(alliance); }));
        const qint64 player = cell.PlayerId;
        Element::Add(holder, UiKit::Link(QStringLiteral("المالك"), cell.PlayerName, [nav = _nav, player] {
            nav->OpenProfile(player);
        }));
        // State 2 shows its own population. Other held cells link to the village they belong to,
        // and that link reopens this panel with the parent's id as the cell.
        if (cell.State == 2) {
            Element::Add(holder, UiKit::Line(QStringLiteral("السكان"), UiKit::N(cell.People)));
        } else {
            const qint64 parent = cell.ParentId;
            Element::Add(holder,
                UiKit::Link(QStringLiteral("القرية"), cell.ParentName, [this, parent] { OpenCell(parent); }));
        }
        // Loyalty is optional, so a value of 0 is still shown while an absent one adds no line.
        // The warning tone starts below 61: 60 is marked, 61 is not.
        if (cell.Loyalty) {
            const qint32 loyalty = *cell.Loyalty;
            Element::Add(holder,
                UiKit::Line(QStringLiteral("الولاء"), UiKit::Percent(QString::number(loyalty)),
                    loyalty < 61 ? std::optional<QString>(QStringLiteral("danger")) : std::nullopt));
        }
        Element::Add(list, holder);
    }

    if (!cell.Bonus.isEmpty()) {
        QWidget *bonus = UiKit::Card(QStringLiteral("cell-bonus"), QStringLiteral("الزيادة"));
        for (const auto &text : cell.Bonus)
            Element::Add(bonus, UiKit::Note(UiKit::AmountsInText(text)));
        Element::Add(list, bonus);
    }

    if (!cell.TroopsTitle.isEmpty()) {
        QWidget *troops = UiKit::Card(QStringLiteral("cell-troops"), cell.TroopsTitle);
        // A troop without a count is listed as 0. The card itself depends on its title, so a
        // titled card with no troops shows a note instead of staying blank.
        for (const auto &t : cell.Troops)
            Element::Add(troops, UiKit::Line(t.Name, UiKit::N(t.Count.value_or(0))));
        if (cell.Troops.isEmpty())
            Element::Add(troops, UiKit::Note(QStringLiteral("لا شيء")));
        Element::Add(list, troops);
    }

    // The flag decides whether the card appears, not the number of reports; with the flag set and
    // no reports, a note says there is no information.
    if (cell.ShowsReports) {
        QWidget *reports = UiKit::Card(QStringLiteral("cell-reports"), QStringLiteral("تقارير"));
        for (const auto &r : cell.Reports) {
            std::optional<QString> tone;
            // Results 1 and 4 get the friendly tone, 3 and 6 the danger tone. Any other result,
            // such as 2, keeps the plain look.
            if (r.Result == 1 || r.Result == 4)
                tone = QStringLiteral("ally");
            else if (r.Result == 3 || r.Result == 6)
                tone = QStringLiteral("danger");
            QWidget *line = UiKit::Line(r.Text, r.Date + QStringLiteral("  ") + r.Time, tone);
            const qint64 id = r.Id;
            Tap::On(line, [nav = _nav, id] { nav->OpenReport(id); });
            Element::Add(reports, line);
        }
        if (cell.Reports.isEmpty())
            Element::Add(reports, UiKit::Note(QStringLiteral("لا يوجد معلومات")));
        Element::Add(list, reports);
    }

    // This card is drawn for any cell, since centring the map needs nothing but the cell id.
    QWidget *options = UiKit::Card(QStringLiteral("cell-options"), QStringLiteral("خيارات"));
    const qint64 id = cell.Id;
    Element::Add(options,
        OptionButton(QStringLiteral("cell-centre"), QStringLiteral("» مركز الخريطه"), true,
            [nav = _nav, id] { nav->OpenMap(std::nullopt, std::nullopt, id); }));
    bool farm = false;
    // The flag is set by the mere presence of a farm action, enabled or not, so the troop count
    // can still be edited when adding the farm is disabled.
    for (const auto &action : cell.Actions) {
        const QString kind = action.Kind;
        farm = farm || kind == QLatin1String("farm");
        // The object name is built from the kind, and other code depends on it: "farm" gives
        // "cell-farm", the name MapLayer::Act looks up to find the button for its order. The card
        // is captured by value for the later click.
        Element::Add(options,
            OptionButton(QStringLiteral("cell-") + kind, action.Text, action.Enabled,
                [nav = _nav, cell, kind] { nav->Act(cell, kind); }));
    }
    if (farm) {
        // Held weakly, because the save handler is bound to the screen and could outlive a field
        // that a redraw has removed.
        QPointer<TextField> count = UiKit::Input(QStringLiteral("cell-farm-count"),
            QStringLiteral("قوات المزرعة (") + cell.FarmTroopName + QLatin1Char(')'),
            QString::number(cell.FarmCount));
        Element::Add(options, count);
        auto *save = ClassButton(
            QStringLiteral("cell-farm-save"), QStringLiteral("حفظ"), QStringLiteral("line-action"));
        QObject::connect(save, &QAbstractButton::clicked, this, [this, save, count] {
            // Read at the click, so the latest text counts. A field that is gone or holds no
            // number gives 0.
            const qint64 n = count ? UiKit::Number(count->Value()).value_or(0) : 0;
            VillageOrder(
                _host, _work, _village, save,
                [n](ApiClient *api, qint64, std::stop_token ct) {
                    // The village id handed in is not used: the troop count is set without naming
                    // a village.
                    return Outcome(api->SetFarmTroopsAsync(n, ct));
                },
                QStringLiteral("حُفظ عدد القوات."));
        });
        Element::Add(options, save);
    }
    Element::Add(list, options);
}

// ---- crop finder ----

void MapViewsScreen::DrawCrops()
{
    // Nothing is drawn if the player has moved on to another panel.
    if (!_work->StillOpen(QStringLiteral("cropfinder"), 0))
        return;
    // No reply will come to end the loading state, so it is hidden here by hand.
    if (QWidget *loading = Find(QStringLiteral("work-loading")))
        Element::SetDisplayed(loading, false);
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    // A repeated load would otherwise add a second form below the first.
    Element::Clear(list);

    // The search starts from the current village, or from 0, 0 while no village is loaded.
    const VillageOverviewResponse *village = _village->Village();
    QWidget *form = UiKit::Card(QStringLiteral("crop-form"), QStringLiteral("موقع البداية"));
    const Coordinates at = CoordinateFields(form, QStringLiteral("crop"),
        QString::number(village ? village->X : 0), QString::number(village ? village->Y : 0));

    // The chosen crop type, shared by the two tabs and the search button. Their handlers hold it
    // through a shared pointer, so it lives on after this method returns. The buttons inside are
    // weak pointers and may vanish first.
    struct Types {
        qint32 type = 15;
        QPointer<QAbstractButton> nine, fifteen;
        void Show() const
        {
            if (nine)
                Classes::Enable(nine, QStringLiteral("selected"), type == 9);
            if (fifteen)
                Classes::Enable(fifteen, QStringLiteral("selected"), type == 15);
        }
    };
    auto types = std::make_shared<Types>();
    auto *tabs = Box::Row();
    Classes::Set(tabs, QStringLiteral("war-tabs"));
    types->nine = TabButton(QStringLiteral("crop-type-9"), QStringLiteral("قمحية 9 حقول"), false);
    types->fifteen = TabButton(QStringLiteral("crop-type-15"), QStringLiteral("قمحية 15 حقل"), false);
    // Each tab writes its value and repaints both. A click on the first sets type to 9, which
    // selects that tab and clears the other.
    for (auto [button, value] :
        { std::pair { types->nine.data(), 9 }, std::pair { types->fifteen.data(), 15 } }) {
        const qint32 v = value;
        QObject::connect(button, &QAbstractButton::clicked, button, [types, v] {
            types->type = v;
            types->Show();
        });
        Element::Add(tabs, button);
    }
    // Marks the default of 15 before any click, so the highlighted tab and the stored type agree
    // from the start.
    types->Show();
    Element::Add(form, tabs);
    QPointer<Toggle> free
        = SwitchOf(QStringLiteral("crop-free"), QStringLiteral("اظهار الغير محتلة فقط"), false);
    Element::Add(form, free);
    auto *search = PrimaryButton(QStringLiteral("crop-search"), QStringLiteral("بحث"));
    auto *results = Box::Column();
    results->setObjectName(QStringLiteral("crop-results"));
    QPointer<QWidget> box = results;
    // The request is put together at the click, from what the form holds then. A coordinate that
    // cannot be read becomes 0, and a missing switch counts as off.
    QObject::connect(search, &QAbstractButton::clicked, this, [this, search, box, at, types, free] {
        CropfinderRequest request;
        request.X = at.X().value_or(0);
        request.Y = at.Y().value_or(0);
        request.Type = types->type;
        request.OnlyFree = free && free->On();
        QPointer<QAbstractButton> b = search;
        _host->Run([this, b, box, request] { return SearchCropsAsync(b, box, request); });
    });
    Element::Add(form, search);
    Element::Add(list, form);
    Element::Add(list, results);
}

// Runs one search and lists what it finds. The arguments are taken by value because the coroutine
// keeps using them after the click handler has returned.
QCoro::Task<void> MapViewsScreen::SearchCropsAsync(
    QPointer<QAbstractButton> search, QPointer<QWidget> results, CropfinderRequest request)
{
    // Covers the wait below; after it, members are touched only once the guard has been tested.
    const Guard alive { this, _host->Api() };
    // Blocks a second search from this button while the first is under way.
    if (search)
        search->setEnabled(false);
    auto result = co_await _host->Api()->CropsAsync(_village->VillageId(), request, _host->Ct());
    if (!alive)
        co_return;
    // Enabled again before the remaining tests, so leaving early through one of them does not
    // leave the button disabled.
    if (search)
        search->setEnabled(true);
    if (!_work->StillOpen(QStringLiteral("cropfinder"), 0))
        co_return;
    // The box of the form that asked: a form drawn anew meanwhile is not the target.
    if (!results || !Element::Attached(results))
        co_return;
    // Cleared only now, so earlier results stay readable during the wait. A failure replaces them
    // too, with its reason.
    Element::Clear(results);
    if (!result.Ok()) {
        Element::Add(results, UiKit::Note(FailureText::WarReason(result)));
        co_return;
    }
    // Taken from the request and not from the tabs, which the player may have switched during the
    // wait.
    const QString type = request.Type == 9 ? QStringLiteral("9 حقول") : QStringLiteral("15 حقل");
    const QList<CropVillageState> villages = result.Value().value_or(CropfinderResponse {}).Villages;
    QWidget *first = nullptr;
    for (const auto &v : villages) {
        // Card sets this to its heading part, where the button for showing the place on the map is
        // added.
        QWidget *head = nullptr;
        const QString id = QString::number(v.Id);
        QWidget *card = UiKit::Card(QStringLiteral("crop-") + id, UiKit::Coords(v.X, v.Y), head);
        if (QWidget *title = Element::QClass(card, QStringLiteral("option-name")))
            title->setLayoutDirection(Qt::LeftToRight);
        Element::Add(card, UiKit::Line(QStringLiteral("النوع"), type));
        // The entry's id serves as a cell id in both directions: the button centres the map on it,
        // a tap on the card opens its cell panel.
        const qint64 cellId = v.Id;
        auto *show = ClassButton(
            QStringLiteral("crop-show-") + id, QStringLiteral("على الخريطة"), QStringLiteral("line-action"));
        QObject::connect(show, &QAbstractButton::clicked, show,
            [nav = _nav, cellId] { nav->OpenMap(std::nullopt, std::nullopt, cellId); });
        Element::Add(head, show);
        // An entry counts as taken when it has a player name. This one value picks the name or a
        // dash, the danger or friendly tone, and the taken or free label.
        const bool held = !v.PlayerName.isEmpty();
        Element::Add(card,
            UiKit::Line(QStringLiteral("اللاعب"), held ? v.PlayerName : QStringLiteral("-"),
                held ? QStringLiteral("danger") : QStringLiteral("ally")));
        Element::Add(card,
            UiKit::Line(held ? QStringLiteral("محتلة") : QStringLiteral("غير محتلة"),
                QStringLiteral("المسافة ") + QString::number(v.Distance)));
        Tap::On(card, [this, cellId] { OpenCell(cellId); });
        Element::Add(results, card);
        if (!first)
            first = card;
    }
    if (villages.isEmpty())
        Element::Add(results, UiKit::Note(QStringLiteral("لا قمحيات بهذا البحث.")));
    if (auto *scroll = qobject_cast<ScrollView *>(Find(QStringLiteral("work-scroll")))) {
        // The view scrolls to the first hit, or to the results box with its note when there are
        // none.
        QPointer<QWidget> target = first ? first : results.data();
        // The new cards get their final positions only when the layout has run, so the scroll
        // waits 60 ms. A new reply can clear the cards in that time, hence the weak pointer and
        // its test.
        ElementTimer::After(scroll, 60, [scroll, target] {
            if (target)
                scroll->ScrollTo(target);
        });
    }
}

// One screen serves both panels; LoadAsync tells them apart by the panel name it is given.
void MapViewsScreen::Register(PanelRegistry &panels)
{
    panels.Add({ VillageTables::CellPanel, VillageTables::CropPanel },
        PanelRegistry::LoadOf<MapViewsScreen>(), PanelRegistry::Close);
}
