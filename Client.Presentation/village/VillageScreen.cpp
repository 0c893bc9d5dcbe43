#include "village/VillageScreen.h"

#include "ApiClient.h"
#include "LiveChannel.h"
#include "hero/HeroScreen.h"
#include "market/MarketScreen.h"
#include "market/StoreScreen.h"
#include "player/CodexScreen.h"
#include "player/ProfileScreen.h"
#include "player/QuestsScreen.h"
#include "player/StatisticsScreen.h"
#include "player/WorldScreen.h"
#include "shell/UiKit.h"
#include "social/AllianceScreen.h"
#include "social/BroadcastLayer.h"
#include "social/ChatScreen.h"
#include "social/SocialScreen.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "village/ExpansionScreen.h"
#include "world/MapViewsScreen.h"
#include "world/WarScreen.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <limits>

namespace {

// Building slots are 32-bit on the wire; a work slot is a 64-bit value.
qint32 Slot32(qint64 slot)
{
    return qint32(
        std::clamp<qint64>(slot, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// A press on the shade itself, not on anything inside it.
class ShadePress : public QObject {
public:
    ShadePress(QWidget *shade, std::function<void()> act)
        : QObject(shade)
        , _act(std::move(act))
    {
        shade->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *shade = static_cast<QWidget *>(watched);
            const auto *press = static_cast<QMouseEvent *>(event);
            if (!shade->childAt(press->position().toPoint()))
                _act();
        }
        return false;
    }

private:
    std::function<void()> _act;
};

template <class T>
QCoro::Task<void> BuildingPanel(VillageScreen *screen, QString panel, qint64 slot,
    QCoro::Task<ApiResult<T>> call, void (VillageScreen::*draw)(const T &))
{
    const Guard alive { screen };
    const ApiResult<T> result = co_await std::move(call);
    if (!alive)
        co_return;
    co_await screen->Draw(panel, slot, result, [screen, draw](const T &value) { (screen->*draw)(value); });
}

} // namespace

VillageScreen::VillageScreen(ApiClient *api, QWidget *root, VillageStage *stage, CentreStage *centre,
    MapStage *map, std::function<void(const QString &)> show, std::function<void(Work)> run,
    std::function<void()> signOut, std::stop_token ct, LiveChannel *live, std::function<void()> reenter)
    : ScreenHostBase(api, root, std::move(run), std::move(ct), root)
    , _stage(stage)
    , _centre(centre)
    , _map(map)
    , _show(std::move(show))
    , _signOut(std::move(signOut))
    , _reenter(std::move(reenter))
{
    if (live) {
        QPointer<VillageScreen> self(this);
        live->Handler = [self](const QString &word) {
            if (self)
                self->OnLive(word);
        };
    }
}

VillageScreen::~VillageScreen() = default;

void VillageScreen::Start()
{
    QPointer<VillageScreen> self(this);
    Run([self]() -> QCoro::Task<void> {
        if (self)
            co_await self->OpenAsync();
    });
}

QCoro::Task<void> VillageScreen::OpenAsync()
{
    if (_show)
        _show(QStringLiteral("VillageView"));
    FindView();
    WireWork();
    co_return;
}

void VillageScreen::OnLive(const QString &)
{
    // Words that arrive while the village view is not in the UI are dropped.
    if (!Shown())
        return;
}

// ---- the host contract ----

QCoro::Task<void> VillageScreen::ReadVillageAsync()
{
    if (_villageId == 0 || !_api)
        co_return;
    const Guard alive { this, _api };
    const auto result = co_await _api->VillageAsync(_villageId, _ct);
    if (!alive || !Shown() || !result.Ok() || !result.Value())
        co_return;
    _village = *result.Value();
    Draw();
}

void VillageScreen::OpenProfile(qint64 uid)
{
    Profile().Open(uid);
}

void VillageScreen::OpenAlliance(std::optional<qint64> allianceId)
{
    Alliance().Open(allianceId);
}

void VillageScreen::OpenMap(std::optional<qint64>, std::optional<qint64>, std::optional<qint64>)
{
    ShowMapLayer(true);
    CloseSheet();
    CloseBuildSheet();
    CloseWork();
}

QCoro::Task<void> VillageScreen::SelectVillageAsync(qint64 id)
{
    _villageId = id;
    CloseSheet();
    CloseBuildSheet();
    CloseWork();
    if (!_api)
        co_return;
    const Guard alive { this, _api };
    co_await _api->SelectVillageAsync(id, _ct);
    if (!alive)
        co_return;
    co_await ReadVillageAsync();
}

void VillageScreen::OpenReport(qint64 reportId)
{
    Social().OpenReport(reportId);
}

void VillageScreen::Follow(const QString &target)
{
    if (target == QLatin1String("village")) {
        CloseWork();
        ShowDrawer(QStringLiteral("movements"));
    } else if (target == QLatin1String("centre") || target == QLatin1String("fields")) {
        CloseWork();
        ShowCentre(target == QLatin1String("centre"));
    } else if (target == QLatin1String("reports")) {
        OpenReports(0);
    } else if (target == QLatin1String("messages")) {
        OpenMessages(false);
    } else if (target == QLatin1String("profile")) {
        OpenProfile(0);
    }
}

void VillageScreen::ShowDrawer(const QString &tab)
{
    _tab = tab;
    if (QWidget *panel = Find(QStringLiteral("village-panel")))
        Classes::Enable(panel, QStringLiteral("open"), !tab.isEmpty());
}

void VillageScreen::Write(const SendMessageRequest &draft)
{
    Social().Write(draft);
}

void VillageScreen::OpenCredits()
{
    const Sheet sheet = OpenSheetScreen(QStringLiteral("credits"), QStringLiteral("الاعتمادات"), QString());
    if (!sheet.body)
        return;
    QWidget *list = nullptr;
    Element::Add(sheet.body, UiKit::ScreenPages(list));
    for (int i = 0; i < Credits.size(); ++i)
        Element::Add(list,
            UiKit::Fold(QStringLiteral("credits-") + QString::number(i + 1), Credits[i].first,
                Credits[i].second, i == 0));
}

void VillageScreen::SignOut()
{
    if (_signOut)
        _signOut();
}

void VillageScreen::OpenHero(const QString &tab)
{
    HeroView().Open(tab);
}

void VillageScreen::Reenter()
{
    if (_reenter)
        _reenter();
}

void VillageScreen::OpenReportFromChat(qint64 reportId)
{
    Social().OpenReportFromChat(reportId);
}

void VillageScreen::ForgetStore()
{
    Store().Forget();
}

void VillageScreen::OpenChat(qint64 shareReport)
{
    Chat().Open(shareReport);
}

void VillageScreen::ReturnAfterSend()
{
    if (_cellBack > 0 && _inMap) {
        CloseWork();
        return;
    }
    OpenWar(QString(Panels::Rally));
}

void VillageScreen::Act(const CellCardResponse &cell, const QString &kind)
{
    const bool send = kind == QLatin1String("send") || kind == QLatin1String("settle")
        || kind == QLatin1String("explore") || kind == QLatin1String("raid");
    if (send) {
        _sendTo = std::make_pair(cell.X, cell.Y);
        if (kind == QLatin1String("raid"))
            _sendKind = 4;
        OpenWork(QStringLiteral("send"), RallySlot, QStringLiteral("نقطة التجمّع"));
        _cellBack = cell.Id;
    } else if (kind == QLatin1String("trade")) {
        SendMerchants(cell.X, cell.Y);
    }
}

void VillageScreen::CloseOverlays()
{
    if (_chatView && _chatView->IsShown())
        _chatView->Close();
    if (_storeView)
        _storeView->Close();
}

// ---- work-panel router and work sheet ----

QCoro::Task<void> VillageScreen::LoadWorkAsync(QString panel, qint64 slot)
{
    const qint64 village = _villageId;
    const qint32 s = Slot32(slot);
    if (!_api)
        co_return; // the application is shutting down
    if (panel == Panels::Troops)
        co_return co_await BuildingPanel(
            this, panel, slot, _api->TroopBuildingAsync(village, s, _ct), &VillageScreen::DrawTroopBuilding);
    if (panel == Panels::Hospital)
        co_return co_await BuildingPanel(
            this, panel, slot, _api->HospitalAsync(village, s, _ct), &VillageScreen::DrawHospital);
    if (panel == Panels::Academy)
        co_return co_await BuildingPanel(
            this, panel, slot, _api->AcademyAsync(village, s, _ct), &VillageScreen::DrawAcademy);
    if (panel == Panels::Smithy)
        co_return co_await BuildingPanel(
            this, panel, slot, _api->SmithyAsync(village, s, _ct), &VillageScreen::DrawSmithy);
    if (panel == Panels::Celebrations)
        co_return co_await BuildingPanel(
            this, panel, slot, _api->TownHallAsync(village, s, _ct), &VillageScreen::DrawTownHall);
    if (panel == Panels::Brewery)
        co_return co_await BuildingPanel(
            this, panel, slot, _api->BreweryAsync(village, s, _ct), &VillageScreen::DrawBrewery);
    if (panel == Panels::Demolish)
        co_return co_await BuildingPanel(
            this, panel, slot, _api->MainBuildingAsync(village, s, _ct), &VillageScreen::DrawMainBuilding);

    if (IsMapView(panel))
        co_return co_await LoadMapViewAsync(panel, slot);
    if (IsMarketView(panel))
        co_return co_await LoadMarketAsync(panel, slot);
    if (IsExpansionView(panel))
        co_return co_await LoadExpansionAsync(panel, slot);
    if (IsSocialView(panel))
        co_return co_await LoadSocialAsync(panel, slot);
    if (IsAllianceView(panel))
        co_return co_await LoadAllianceAsync(panel, slot);
    if (IsChatView(panel))
        co_return co_await LoadChatViewAsync(panel, slot);
    if (IsBroadcastView(panel))
        co_return co_await LoadBroadcastsAsync(panel, slot);
    if (IsWorldView(panel))
        co_return co_await LoadWorldAsync(panel, slot);
    if (panel == StatisticsPanel)
        co_return co_await LoadStatisticsAsync(panel, slot);
    if (IsProfileView(panel))
        co_return co_await LoadProfileAsync(panel, slot);
    if (panel == HelpPanel) {
        CloseWork();
        Codex().Reopen();
        co_return;
    }
    if (panel == GuidePanel) {
        CloseWork();
        Quests().Open(std::nullopt);
        co_return;
    }
    if (panel == PlusPanel) {
        CloseWork();
        Store().Show();
        co_return;
    }
    if (panel == BannedPanel) {
        co_await Draw(panel, slot, ApiResult<bool>::Success(true), [this](bool) { DrawBanned(); });
        co_return;
    }
    co_await LoadWarAsync(panel, slot);
}

void VillageScreen::WireWork()
{
    QPointer<VillageScreen> self(this);
    auto act = [self](void (VillageScreen::*step)()) {
        return [self, step] {
            if (self)
                (self.data()->*step)();
        };
    };
    auto click = [this](const char *name, std::function<void()> fn) {
        if (auto *b = qobject_cast<QAbstractButton *>(Find(QString::fromLatin1(name))))
            connect(b, &QAbstractButton::clicked, this, std::move(fn));
    };
    if (QWidget *shade = Find(QStringLiteral("work-sheet")))
        new ShadePress(shade, act(&VillageScreen::CloseWork));
    click("work-close", act(&VillageScreen::CloseWork));
    click("work-back", act(&VillageScreen::BackStep));
    click("work-soon-toggle", [self] {
        if (!self)
            return;
        if (QWidget *soon = self->Find(QStringLiteral("work-soon")))
            Element::SetDisplayed(soon, !Element::Displayed(soon));
    });
    click("field-close", act(&VillageScreen::CloseSheet));
    click("build-close", act(&VillageScreen::CloseBuildSheet));
    click("field-panel-button", [self] {
        if (!self)
            return;
        QWidget *button = self->Find(QStringLiteral("field-panel-button"));
        const QString key = button ? button->property("panel").toString() : QString();
        auto *name = qobject_cast<QLabel *>(self->Find(QStringLiteral("field-name")));
        const QString title = name ? name->text() : QString();
        const qint32 slot = self->_sheetSlot;
        self->CloseSheet();
        self->OpenWork(key, slot, title);
    });
}

void VillageScreen::BackStep()
{
    const QString panel = _workPanel;
    if (IsMapView(panel)) {
        CloseWork();
        return;
    }
    if (SocialBack() || AllianceBack() || ProfileBack())
        return;
    if (IsChatView(panel) || IsWorldView(panel) || panel == StatisticsPanel || panel == HelpPanel
        || panel == GuidePanel || panel == PlusPanel || panel == BannedPanel) {
        CloseWork();
        return;
    }
    if (panel == ArtefactPanel) {
        OpenWork(QString(Panels::Treasury), _workSlot, _workName);
        return;
    }
    if (IsWarView(panel)) {
        if (_cellBack > 0)
            OpenCell(_cellBack);
        else
            OpenWar(QString(Panels::Rally));
        return;
    }
    const qint64 slot = _workSlot;
    CloseWork();
    if (!_village)
        return;
    for (const auto *list : { &_village->Centre, &_village->Fields })
        for (const FieldState &f : *list)
            if (f.Slot == slot) {
                OpenCard(f);
                return;
            }
}

void VillageScreen::ShowPanelButton(const QString &panel)
{
    QWidget *button = Find(QStringLiteral("field-panel-button"));
    if (!button)
        return;
    button->setProperty("panel", panel);
    Element::SetDisplayed(button, PanelButtons.contains(panel));
    if (auto *b = qobject_cast<QAbstractButton *>(button))
        Button::SetCaptionOf(b, PanelButtons.value(panel));
}

void VillageScreen::CloseSheet()
{
    _sheetSlot = 0;
    if (QWidget *sheet = Find(QStringLiteral("field-sheet")))
        Element::SetDisplayed(sheet, false);
}

void VillageScreen::CloseBuildSheet()
{
    _buildSlot = 0;
    if (QWidget *sheet = Find(QStringLiteral("build-sheet")))
        Element::SetDisplayed(sheet, false);
}

qint32 VillageScreen::MarketSlot() const
{
    if (!_village)
        return 0;
    for (const FieldState &f : _village->Centre)
        if (f.ItemId == 17 && f.Level > 0)
            return f.Slot;
    return 0;
}

void VillageScreen::OpenCell(qint64 cellId)
{
    MapViews().OpenCell(cellId);
}

void VillageScreen::OpenCrops()
{
    MapViews().OpenCrops();
}

void VillageScreen::SendMerchants(qint64 x, qint64 y)
{
    const qint32 slot = MarketSlot();
    if (slot == 0) {
        Toast(QStringLiteral("قم ببناء السوق أوّلًا."));
        return;
    }
    Market().SendTo(x, y);
    CloseWork();
    OpenMarket(QString(Panels::Market), slot);
}

// ---- the village view's own members ----

void VillageScreen::Draw()
{
    _clocks.clear();
}

void VillageScreen::DrawBanned()
{
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    if (!_village || _village->Frame.BannedSeconds <= 0) {
        Element::Add(list, UiKit::Empty(QStringLiteral("لا حظر على حسابك.")));
        return;
    }
    QWidget *card
        = UiKit::Card(QStringLiteral("ban-card"), QStringLiteral("لقد حُظرت بسبب انتهاك قوانين اللعبة"));
    Classes::Add(card, QStringLiteral("unread"));
    const QString reason
        = _village->Frame.BannedReason.isEmpty() ? QStringLiteral("—") : _village->Frame.BannedReason;
    Element::Add(card, UiKit::Line(QStringLiteral("سبب الحظر"), reason, QStringLiteral("bad")));
    Element::Add(card, Running(QStringLiteral("يُرفع الحظر بعد"), _village->Frame.BannedSeconds, nullptr));
    Element::Add(card,
        UiKit::Note(
            QStringLiteral("لا بناء ولا تدريب ولا إرسال ولا شراء حتى يُرفع. لمناقشة الحظر راسل الإدارة.")));
    auto *write = new Button(QStringLiteral("مراسلة الإدارة"));
    write->setObjectName(QStringLiteral("ban-write"));
    Classes::Set(write, QStringLiteral("line-action"));
    Element::Add(card, write);
    Element::Add(list, card);
}

void VillageScreen::DrawTroopBuilding(const TroopBuildingResponse &) { }
void VillageScreen::DrawHospital(const TroopBuildingResponse &) { }
void VillageScreen::DrawAcademy(const AcademyResponse &) { }
void VillageScreen::DrawSmithy(const SmithyResponse &) { }
void VillageScreen::DrawTownHall(const TownHallResponse &) { }
void VillageScreen::DrawBrewery(const TownHallResponse &) { }
void VillageScreen::DrawMainBuilding(const MainBuildingResponse &) { }

void VillageScreen::OpenCard(const FieldState &state)
{
    _sheetSlot = state.Slot;
    if (auto *name = qobject_cast<QLabel *>(Find(QStringLiteral("field-name"))))
        name->setText(state.Name);
    if (QWidget *sheet = Find(QStringLiteral("field-sheet")))
        Element::SetDisplayed(sheet, true);
}

void VillageScreen::OpenBuildSheet(qint32 slot)
{
    _buildSlot = slot;
    if (QWidget *sheet = Find(QStringLiteral("build-sheet")))
        Element::SetDisplayed(sheet, true);
}

void VillageScreen::ShowField(QWidget *, const FieldState &state)
{
    OpenCard(state);
}

void VillageScreen::ShowSlot(QWidget *, const FieldState &state)
{
    if (state.ItemId == 0)
        OpenBuildSheet(state.Slot);
    else
        OpenCard(state);
}

void VillageScreen::ShowCentre(bool centre)
{
    ShowMapLayer(false);
    _inCentre = centre;
    CloseSheet();
    CloseBuildSheet();
}

void VillageScreen::TapMenu(QWidget *, const FieldState &) { }

void VillageScreen::PlaceStage() { }

void VillageScreen::ShowMapLayer(bool on)
{
    _inMap = on;
}

void VillageScreen::PlaceMap(int, int) { }

QAbstractButton *VillageScreen::MapButton(
    const QString &name, const QString &text, std::function<void()> clicked)
{
    auto *button = new Button(text);
    button->setObjectName(name);
    Classes::Set(button, QStringLiteral("map-button"));
    connect(button, &QAbstractButton::clicked, this, std::move(clicked));
    return button;
}

void VillageScreen::MakeMap() { }

// ---- forwarders ----

bool VillageScreen::AllianceBack()
{
    return Alliance().Back();
}

QCoro::Task<void> VillageScreen::LoadAllianceAsync(QString panel, qint64 slot)
{
    return Alliance().LoadAsync(std::move(panel), slot);
}

void VillageScreen::MakeBroadcasts()
{
    Broadcasts().Make();
}

QCoro::Task<void> VillageScreen::RefreshBroadcastsAsync()
{
    return Broadcasts().RefreshAsync();
}

QCoro::Task<void> VillageScreen::PollNoticesAsync()
{
    return Broadcasts().PollNoticesAsync();
}

QCoro::Task<void> VillageScreen::LoadBroadcastsAsync(QString panel, qint64 slot)
{
    return Broadcasts().LoadAsync(std::move(panel), slot);
}

void VillageScreen::CloseChat()
{
    Chat().Close();
}

QCoro::Task<void> VillageScreen::LoadChatViewAsync(QString panel, qint64 slot)
{
    return Chat().LoadAsync(std::move(panel), slot);
}

QCoro::Task<void> VillageScreen::PollChatAsync()
{
    return Chat().PollAsync();
}

void VillageScreen::MakeChatBar()
{
    Chat().MakeBar();
}

QCoro::Task<void> VillageScreen::PollBarAsync()
{
    return Chat().PollBarAsync();
}

void VillageScreen::OpenReports(qint32 tab)
{
    Social().OpenReports(tab);
}

void VillageScreen::OpenMessages(bool outbox)
{
    Social().OpenMessages(outbox);
}

bool VillageScreen::SocialBack()
{
    return Social().Back();
}

QCoro::Task<void> VillageScreen::LoadSocialAsync(QString panel, qint64 slot)
{
    return Social().LoadAsync(std::move(panel), slot);
}

bool VillageScreen::ProfileBack()
{
    return Profile().Back();
}

QCoro::Task<void> VillageScreen::LoadProfileAsync(QString panel, qint64 slot)
{
    return Profile().LoadAsync(std::move(panel), slot);
}

void VillageScreen::OpenGuide(std::optional<QString> answer)
{
    Quests().Open(std::move(answer));
}

void VillageScreen::OpenHelp(qint32 tab, qint32 sub)
{
    Codex().Open(tab, sub);
}

void VillageScreen::OpenStatistics(qint32 tab, qint64 page)
{
    Statistics().Open(tab, page);
}

QCoro::Task<void> VillageScreen::LoadStatisticsAsync(QString panel, qint64 slot)
{
    return Statistics().LoadAsync(std::move(panel), slot);
}

void VillageScreen::OpenOverview(qint32 tab)
{
    World().OpenOverview(tab);
}

QCoro::Task<void> VillageScreen::LoadWorldAsync(QString panel, qint64 slot)
{
    return World().LoadAsync(std::move(panel), slot);
}

void VillageScreen::OpenPlus(const QString &tab)
{
    Store().Open(tab);
}

void VillageScreen::CloseStore()
{
    Store().Close();
}

QCoro::Task<void> VillageScreen::LoadMarketAsync(QString panel, qint64 slot)
{
    return Market().LoadAsync(std::move(panel), slot);
}

QCoro::Task<void> VillageScreen::LoadMapViewAsync(QString panel, qint64 slot)
{
    return MapViews().LoadAsync(std::move(panel), slot);
}

QCoro::Task<void> VillageScreen::LoadWarAsync(QString panel, qint64 slot)
{
    return War().LoadAsync(std::move(panel), slot);
}

QCoro::Task<void> VillageScreen::LoadExpansionAsync(QString panel, qint64 slot)
{
    return Expansion().LoadAsync(std::move(panel), slot);
}

void VillageScreen::OpenBanned()
{
    OpenWork(QString(BannedPanel), 0, QStringLiteral("حساب موقوف"));
}

void VillageScreen::OpenSettings()
{
    OpenWork(QString(ProfileSettingsPanel), 0, QStringLiteral("الإعدادات"));
}

// ---- the feature screens ----

namespace {

template <class S> S &Made(std::unique_ptr<S> &kept, IScreenHost *host)
{
    if (!kept)
        kept = std::make_unique<S>(host);
    return *kept;
}

} // namespace

AllianceScreen &VillageScreen::Alliance()
{
    return Made(_alliance, this);
}
BroadcastLayer &VillageScreen::Broadcasts()
{
    return Made(_broadcastLayer, this);
}
ChatScreen &VillageScreen::Chat()
{
    return Made(_chatView, this);
}
SocialScreen &VillageScreen::Social()
{
    return Made(_social, this);
}
ExpansionScreen &VillageScreen::Expansion()
{
    return Made(_expansion, this);
}
QuestsScreen &VillageScreen::Quests()
{
    return Made(_quests, this);
}
CodexScreen &VillageScreen::Codex()
{
    return Made(_codex, this);
}
ProfileScreen &VillageScreen::Profile()
{
    return Made(_profile, this);
}
StatisticsScreen &VillageScreen::Statistics()
{
    return Made(_statistics, this);
}
WorldScreen &VillageScreen::World()
{
    return Made(_world, this);
}
HeroScreen &VillageScreen::HeroView()
{
    return Made(_heroScreen, this);
}
MarketScreen &VillageScreen::Market()
{
    return Made(_market, this);
}
StoreScreen &VillageScreen::Store()
{
    return Made(_storeView, this);
}
MapViewsScreen &VillageScreen::MapViews()
{
    return Made(_mapViews, this);
}
WarScreen &VillageScreen::War()
{
    return Made(_war, this);
}
