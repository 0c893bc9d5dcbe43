#include "village/VillageScreen.h"
#include "kit/FailureText.h"

#include "ApiClient.h"
#include "LiveChannel.h"
#include "Logging.h"
#include "Saturating.h"
#include "hero/HeroScreen.h"
#include "kit/AppKit.h"
#include "kit/UiKit.h"
#include "market/MarketScreen.h"
#include "market/StoreScreen.h"
#include "platform/GameAudio.h"
#include "player/CodexScreen.h"
#include "player/ProfileScreen.h"
#include "player/QuestsScreen.h"
#include "player/StatisticsScreen.h"
#include "player/WorldScreen.h"
#include "social/AllianceScreen.h"
#include "social/BroadcastLayer.h"
#include "social/ChatScreen.h"
#include "social/SocialScreen.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/Readable.h"
#include "ui/ScrollView.h"
#include "village/CentreStage.h"
#include "village/ExpansionScreen.h"
#include "village/VillageStage.h"
#include "village/VillageWorkPanels.h"
#include "world/MapGestures.h"
#include "world/MapViewsScreen.h"
#include "world/WarScreen.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The live channel's handler: the newest screen's OnLive; a retiring screen knows it by its owner.
struct LiveHandler {
    const VillageScreen *owner;
    QPointer<VillageScreen> screen;
    void operator()(const QString &word) const
    {
        if (screen)
            screen->OnLive(word);
    }
};

// Clears a flag when the scope ends, whatever ends it, while its owner lives.
struct ClearOnExit {
    QPointer<QObject> owner;
    bool *flag;
    ~ClearOnExit()
    {
        if (owner)
            *flag = false;
    }
};

} // namespace

VillageScreen::VillageScreen(ApiClient *api, QWidget *root, VillageStage *stage, CentreStage *centre,
    MapStage *map, std::function<void(const QString &)> show, std::function<void(Work)> run,
    std::function<void()> signOut, std::stop_token ct, LiveChannel *live, std::function<void()> reenter)
    : ScreenHostBase(api, root, std::move(run), std::move(ct))
    , _show(std::move(show))
    , _signOut(std::move(signOut))
    , _reenter(std::move(reenter))
    , _stageControl(*this, stage, centre)
    , _mapLayer(*this, _screens, map,
          MapLayer::Stages {
              .aside = [this] { _stageControl.HideStages(); },
              .closeMenu = [this] { _stageControl.CloseTapMenu(); },
              .place = [this] { _stageControl.PlaceStage(); },
          })
{
    WorkPanels::Register(_panels, this);
    _panels.Add(
        { BannedPanel },
        [this](FeatureScreens &, QString panel, qint64 slot) {
            return Draw(panel, slot, ApiResult<bool>::Success(true), [this](bool) { _hud.DrawBanned(); });
        },
        PanelRegistry::Close);
    for (void (*add)(PanelRegistry &) : { &ExpansionScreen::Register, &MapViewsScreen::Register,
             &WarScreen::Register, &MarketScreen::Register, &StoreScreen::Register, &SocialScreen::Register,
             &AllianceScreen::Register, &ChatScreen::Register, &BroadcastLayer::Register,
             &WorldScreen::Register, &StatisticsScreen::Register, &ProfileScreen::Register,
             &CodexScreen::Register, &QuestsScreen::Register })
        add(_panels);
    if (live) {
        _live = live;
        live->Handler = LiveHandler { this, this };
    }
}

bool VillageScreen::_heroArgUsed = false;

VillageScreen::~VillageScreen()
{
    if (_live)
        if (const auto *h = _live->Handler.target<LiveHandler>(); h && h->owner == this)
            _live->Handler = nullptr;
}

void VillageScreen::Run(Work work)
{
    if (!work)
        return;
    // Held by the work until it ends: a replaced screen lives until its last coroutine is done.
    std::shared_ptr<VillageScreen> keep = weak_from_this().lock();
    ScreenHostBase::Run([keep, work = std::move(work)]() -> QCoro::Task<void> { co_await work(); });
}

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
    QPointer<VillageScreen> self(this);
    for (const QString &tab : Tabs)
        if (auto *button = qobject_cast<QAbstractButton *>(Find(QStringLiteral("tab-") + tab)))
            connect(button, &QAbstractButton::clicked, this, [self, tab] {
                if (self)
                    self->ToggleTab(tab);
            });
    _nav.WireNavigation();
    _nav.MakeDock();
    _sheets.WireSheet();
    _stageControl.MakeBadges();
    Screen<ChatScreen>().MakeBar();
    _mapLayer.MakeMap();
    _stageControl.MakeStageTools();
    _stageControl.MakeTown();
    GameAudio::Village(true);
    ShowDrawer(_hud.Tab());
    if (_mapLayer.InMap())
        OpenMap(_mapLayer.MapX(), _mapLayer.MapY(), std::nullopt);
    else
        _stageControl.ShowCentre(_stageControl.InCentre());
    if (QWidget *view = _view) {
        ElementTimer::After(view, 30, [view] { Classes::Add(view, QStringLiteral("shown")); });
        ElementTimer::Every(view, 100, [self] {
            if (self)
                self->Tick();
            return bool(self);
        });
        ElementTimer::Every(view, 1100, [self] {
            if (!self)
                return false;
            // A hidden alert is not restyled.
            if (QWidget *alert = self->Find(QStringLiteral("attack-alert"));
                alert && alert->isVisibleTo(alert->window()))
                Classes::Toggle(alert, QStringLiteral("pulse"));
            return true;
        });
        ElementTimer::Every(view, 5000, [self] {
            if (!self)
                return false;
            self->Run([self]() -> QCoro::Task<void> {
                if (self)
                    co_await self->PingAsync();
            });
            return true;
        });
    }
    Screen<BroadcastLayer>().Make();
    Say(QStringLiteral("جارٍ التحميل…"));
    co_await ReadAsync();
    if (self && _villageId != 0)
        OpenHeroFromCommandLine();
}

void VillageScreen::Say(const QString &text)
{
    AppKit::Say(qobject_cast<QLabel *>(Find(QStringLiteral("message"))), text);
}

QCoro::Task<bool> VillageScreen::ChooseVillageAsync()
{
    if (!_api)
        co_return false;
    const Guard alive { this, _api };
    const auto me = co_await _api->MeAsync(_ct);
    if (!alive || !Shown())
        co_return false;
    if (!me.Ok() || !me.Value()) {
        Say(FailureText::Describe(me.Failure(), me.Code()));
        co_return false;
    }
    const MeResponse &account = *me.Value();
    if (account.SitterId > 0)
        _hud.SitterBadge(account.Name);
    if (account.Villages.isEmpty()) {
        Say(QStringLiteral("لا قرية لهذا الحساب."));
        co_return false;
    }
    qint64 chosen = account.Villages.first().Id;
    if (account.SelectedVillageId)
        for (const auto &v : account.Villages)
            if (v.Id == *account.SelectedVillageId)
                chosen = v.Id;
    _villageId = chosen;
    co_return true;
}

QCoro::Task<void> VillageScreen::ReadAsync()
{
    if (_reading || !_api)
        co_return;
    _reading = true;
    const ClearOnExit clear { this, &_reading };
    const Guard alive { this, _api };
    // Until a village is chosen (the account read failed), a read chooses it first.
    if (_villageId == 0 && !co_await ChooseVillageAsync())
        co_return;
    if (!alive)
        co_return;
    for (;;) {
        const qint64 asked = _villageId;
        // An answer that cannot be read is a failed read, worded as the server's fault.
        const auto result = co_await Readable(_api->VillageAsync(asked, _ct));
        if (!alive || !Shown())
            co_return;
        // The player switched village meanwhile: this reply is not the one shown; read the current one.
        if (_villageId != asked)
            continue;
        if (!result.Ok() || !result.Value()) {
            Say(FailureText::Describe(result.Ok() ? ApiFailure::Server : result.Failure(), result.Code()));
            co_return;
        }
        if (result.Value()->Id != asked) {
            qCWarning(lcVillage) << "dropped an overview of village" << result.Value()->Id << "asked for"
                                 << asked;
            co_return;
        }
        Say(QString());
        _village = *result.Value(); // its lists were cut to their bounds as it was read
        _readAt = Now();
        _nextRead = _readAt + RereadSeconds;
        _hud.Draw(*_village);
        co_return;
    }
}

void VillageScreen::ToggleTab(const QString &tab)
{
    ShowDrawer(_hud.Tab() == tab ? QString() : tab);
    if (!_hud.Tab().isEmpty() && _village && Now() - _readAt > 2.0) {
        QPointer<VillageScreen> self(this);
        Run([self]() -> QCoro::Task<void> {
            if (self)
                co_await self->ReadAsync();
        });
    }
}

bool VillageScreen::StepVillage(qint32 step)
{
    if (!_village || _village->Frame.Villages.size() <= 1)
        return false;
    const auto &list = _village->Frame.Villages;
    const qint64 n = list.size();
    qint64 index = 0;
    for (qint64 i = 0; i < n; ++i)
        if (list[i].Id == _villageId)
            index = i;
    const qint64 target = list[((qint64(step) % n) + n + index) % n].Id;
    QPointer<VillageScreen> self(this);
    Run([self, target]() -> QCoro::Task<void> {
        if (self)
            co_await self->SelectVillageAsync(target);
    });
    return true;
}

void VillageScreen::Tick()
{
    if (!_village)
        return;
    MoveCounters();
    const bool atZero = MoveClocks();
    const double now = Now();
    if ((atZero && now >= _nextRead - RereadSeconds + CountdownReloadGap) || now >= _nextRead) {
        _nextRead = now + RereadSeconds;
        QPointer<VillageScreen> self(this);
        Run([self]() -> QCoro::Task<void> {
            if (self)
                co_await self->ReadAsync();
        });
    }
    _stageControl.PlaceStage();
}

void VillageScreen::MoveCounters()
{
    const double hours = (Now() - _readAt) / 3600.0;
    for (const VillageHud::Counter &c : _hud.Counters()) {
        const ResourceState &r = c.resource;
        // The amount is whole, so floor(amount + growth) is amount + floor(growth), exact at any size.
        const qint64 grown = Saturating::Add(r.Amount, Saturating::Floor(hours * r.PerHour));
        // Never below 0 on screen, whatever the rate.
        const qint64 amount = std::max<qint64>(0, std::min(r.Capacity, grown));
        const double fill = r.Capacity > 0 ? std::clamp(double(amount) / double(r.Capacity), 0.0, 1.0) : 0.0;
        if (c.amount) {
            c.amount->setText(UiKit::Short(double(amount)));
            c.amount->setToolTip(UiKit::N(amount) + QStringLiteral(" / ") + UiKit::N(r.Capacity));
            Classes::Enable(c.amount, QStringLiteral("res-full"), fill >= 0.999);
        }
        if (c.fill) {
            Edges e;
            e.left = e.top = e.bottom = Length::Px(0);
            e.width = Length::Pct(fill * 100.0);
            Placement::Set(c.fill, e);
        }
    }
}

void VillageScreen::OnLive(const QString &word)
{
    // Words that arrive while the village view is not in the UI are dropped.
    if (!Shown())
        return;
    if (word == QLatin1String("broadcast")) {
        FoldLive(LiveWork::Broadcasts, 0);
        return;
    }
    FoldLive(LiveWork::Notices, 1500);
    FoldLive(word == QLatin1String("chat") ? LiveWork::Chat : LiveWork::Read,
        word == QLatin1String("chat") ? 0 : 300);
}

void VillageScreen::FoldLive(LiveWork kind, int delayMs)
{
    LiveFold &fold = _liveFolds[int(kind)];
    if (fold.pending || !_root)
        return;
    const double wait = std::max(delayMs / 1000.0, fold.ranAt + LiveGapSeconds - Now());
    if (wait <= 0) {
        RunLive(kind);
        return;
    }
    fold.pending = true;
    QPointer<VillageScreen> self(this);
    ElementTimer::After(_root, int(std::ceil(wait * 1000)), [self, kind] {
        if (!self)
            return;
        self->_liveFolds[int(kind)].pending = false;
        if (self->Shown())
            self->RunLive(kind);
    });
}

void VillageScreen::RunLive(LiveWork kind)
{
    _liveFolds[int(kind)].ranAt = Now();
    QPointer<VillageScreen> self(this);
    switch (kind) {
    case LiveWork::Read:
        _nextRead = Now() + RereadSeconds;
        Run([self]() -> QCoro::Task<void> {
            if (self)
                co_await self->ReadAsync();
        });
        return;
    case LiveWork::Notices:
        Run([self]() -> QCoro::Task<void> {
            if (self)
                co_await self->Screen<BroadcastLayer>().PollNoticesAsync();
        });
        return;
    case LiveWork::Chat: {
        const ChatScreen *chat = _screens.Made<ChatScreen>();
        const bool openChat = chat && chat->IsShown() && !chat->IsPolling();
        Run([self, openChat]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            if (openChat)
                co_await self->Screen<ChatScreen>().PollAsync();
            else
                co_await self->Screen<ChatScreen>().PollBarAsync();
        });
        return;
    }
    case LiveWork::Broadcasts:
        Run([self]() -> QCoro::Task<void> {
            if (self)
                co_await self->Screen<BroadcastLayer>().RefreshAsync();
        });
        return;
    }
}

void VillageScreen::MakeSignal()
{
    QWidget *gold = Find(QStringLiteral("gold"));
    if (!gold || Element::Q(gold, QStringLiteral("signal")))
        return;
    auto *signal = Box::Row();
    signal->setObjectName(QStringLiteral("signal"));
    Classes::Set(signal, QStringLiteral("signal"));
    Element::IgnorePointer(signal);
    for (int i = 1; i <= 3; ++i) {
        auto *bar = new QWidget;
        bar->setObjectName(QStringLiteral("signal-bar-%1").arg(i));
        bar->setAttribute(Qt::WA_StyledBackground);
        Classes::Set(bar, QStringLiteral("signal-bar signal-bar-%1").arg(i));
        Element::Add(signal, bar);
    }
    if (!gold->layout()) {
        auto *lay = new QHBoxLayout(gold);
        lay->setContentsMargins(0, 0, 0, 0);
    }
    Element::Add(gold, signal);
    _signal = signal;
}

void VillageScreen::ShowSignal(std::optional<qint64> ms)
{
    if (!_signal)
        return;
    const int bars = !ms ? 0 : *ms <= 150 ? 3 : *ms <= 400 ? 2 : 1;
    Classes::Enable(_signal, QStringLiteral("signal-gone"), !ms);
    Classes::Enable(_signal, QStringLiteral("signal-slow"), ms && *ms > 400);
    _signal->setToolTip(ms ? QStringLiteral("سرعة الخادم: ") + QString::number(*ms) + QStringLiteral(" ms")
                           : QStringLiteral("لا اتّصال بالخادم"));
    for (int i = 1; i <= 3; ++i)
        if (QWidget *bar = Element::Q(_signal, QStringLiteral("signal-bar-%1").arg(i)))
            Classes::Enable(bar, QStringLiteral("lit"), bars >= i);
}

QCoro::Task<void> VillageScreen::PingAsync()
{
    if (!_api)
        co_return;
    const Guard alive { this, _api };
    const std::optional<qint64> ms = co_await _api->PingAsync(_ct);
    if (alive)
        ShowSignal(ms);
}

void VillageScreen::OpenHeroFromCommandLine()
{
    if (_heroArgUsed)
        return;
    _heroArgUsed = true;
    const QString prefix = QStringLiteral("-hero=");
    for (const QString &arg : QCoreApplication::arguments())
        if (arg.startsWith(prefix))
            OpenHero(arg.mid(prefix.size()));
}

// ---- the host contract ----

QCoro::Task<void> VillageScreen::ReadVillageAsync()
{
    return ReadAsync();
}

void VillageScreen::OpenProfile(qint64 uid)
{
    Screen<ProfileScreen>().Open(uid);
}

void VillageScreen::OpenAlliance(std::optional<qint64> allianceId)
{
    Screen<AllianceScreen>().Open(allianceId);
}

QCoro::Task<void> VillageScreen::SelectVillageAsync(qint64 id)
{
    _villageId = id;
    _sheets.CloseSheet();
    _sheets.CloseBuildSheet();
    CloseWork();
    if (!_api)
        co_return;
    const Guard alive { this, _api };
    co_await _api->SelectVillageAsync(id, _ct);
    if (!alive)
        co_return;
    co_await ReadAsync();
}

void VillageScreen::OpenReport(qint64 reportId)
{
    Screen<SocialScreen>().OpenReport(reportId);
}

void VillageScreen::Follow(const QString &target)
{
    if (target == QLatin1String("village")) {
        CloseWork();
        ShowDrawer(QStringLiteral("movements"));
    } else if (target == QLatin1String("centre") || target == QLatin1String("fields")) {
        CloseWork();
        _stageControl.ShowCentre(target == QLatin1String("centre"));
    } else if (target == QLatin1String("reports")) {
        Screen<SocialScreen>().OpenReports(0);
    } else if (target == QLatin1String("messages")) {
        Screen<SocialScreen>().OpenMessages(false);
    } else if (target == QLatin1String("profile")) {
        OpenProfile(0);
    }
}

void VillageScreen::Write(const SendMessageRequest &draft)
{
    Screen<SocialScreen>().Write(draft);
}

void VillageScreen::SignOut()
{
    if (_signOut)
        _signOut();
}

void VillageScreen::OpenHero(const QString &tab)
{
    Screen<HeroScreen>().Open(tab);
}

void VillageScreen::Reenter()
{
    if (_reenter)
        _reenter();
}

void VillageScreen::OpenChat(qint64 shareReport)
{
    Screen<ChatScreen>().Open(shareReport);
}

void VillageScreen::Navigate(const Destination &to)
{
    switch (to.to) {
    case Destination::To::SendForm:
        _handoff.SetSendTo(to.at, to.kind);
        if (to.id > 0) {
            // From a map cell: the send form keeps the rally point's slot and comes back to the cell.
            _workSlot = RallySlot;
            _workName = QStringLiteral("نقطة التجمّع");
            _handoff.SetCellBack(to.id);
            OpenWar(QString(SendPanel));
        } else {
            OpenWork(QString(SendPanel), RallySlot, QStringLiteral("نقطة التجمّع"));
        }
        return;
    case Destination::To::MarketSend: {
        const qint32 slot = MarketSlot();
        if (slot == 0) {
            Toast(QStringLiteral("قم ببناء السوق أوّلًا."));
            return;
        }
        if (to.at)
            _handoff.SetMarketTo(*to.at);
        CloseWork();
        OpenMarket(QString(Panels::Market), slot);
        return;
    }
    case Destination::To::ReportFromChat:
        Screen<SocialScreen>().OpenReportFromChat(to.id);
        return;
    case Destination::To::ForgetStore:
        Screen<StoreScreen>().Forget();
        return;
    case Destination::To::AfterSend:
        _mapLayer.ReturnAfterSend();
        return;
    }
}

void VillageScreen::OpenMap(std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell)
{
    _mapLayer.ShowMapLayer(true);
    _sheets.CloseSheet();
    _sheets.CloseBuildSheet();
    CloseWork();
    _mapLayer.FetchMap(x, y, cell);
}

void VillageScreen::Act(const CellCardResponse &cell, const QString &kind)
{
    _mapLayer.Act(cell, kind);
}

void VillageScreen::CloseOverlays()
{
    if (ChatScreen *chat = _screens.Made<ChatScreen>(); chat && chat->IsShown())
        chat->Close();
    if (StoreScreen *store = _screens.Made<StoreScreen>())
        store->Close();
}

// ---- work-panel router and work sheet ----

QCoro::Task<void> VillageScreen::LoadWorkAsync(QString panel, qint64 slot)
{
    if (!_api)
        co_return; // the application is shutting down
    if (const PanelRegistry::Entry *entry = _panels.Find(panel))
        co_await entry->load(_screens, panel, slot);
}

void VillageScreen::WireWork()
{
    QPointer<VillageScreen> self(this);
    auto click = [this](const char *name, std::function<void()> fn) {
        if (auto *b = qobject_cast<QAbstractButton *>(Find(QString::fromLatin1(name))))
            connect(b, &QAbstractButton::clicked, this, std::move(fn));
    };
    const auto close = [self] {
        if (self)
            self->CloseWork();
    };
    if (QWidget *shade = Find(QStringLiteral("work-sheet")))
        FieldSheets::OnShadePress(shade, close);
    click("work-close", close);
    click("work-back", [self] {
        if (self)
            self->BackStep();
    });
    click("work-soon-toggle", [self] {
        if (!self)
            return;
        if (QWidget *soon = self->Find(QStringLiteral("work-soon")))
            Element::SetDisplayed(soon, !Element::Displayed(soon));
    });
    click("field-panel-button", [self] {
        if (!self)
            return;
        QWidget *button = self->Find(QStringLiteral("field-panel-button"));
        const QString key = button ? button->property("panel").toString() : QString();
        auto *name = qobject_cast<QLabel *>(self->Find(QStringLiteral("field-name")));
        const QString title = name ? name->text() : QString();
        const qint32 slot = self->_sheets.SheetSlot();
        self->_sheets.CloseSheet();
        self->OpenWork(key, slot, title);
    });
}

void VillageScreen::BackStep()
{
    const QString panel = _workPanel;
    if (const PanelRegistry::Entry *entry = _panels.Find(panel); entry && entry->back) {
        entry->back(_screens, panel);
        return;
    }
    // A building's panel: back to the building's card.
    const qint64 slot = _workSlot;
    CloseWork();
    if (!_village)
        return;
    for (const auto *list : { &_village->Centre, &_village->Fields })
        for (const FieldState &f : *list)
            if (f.Slot == slot) {
                _sheets.OpenCard(f);
                return;
            }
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

void VillageScreen::CloseTapMenu()
{
    _mapLayer.CloseTapMenu(); // closes the village stages' menu too
}

QWidget *VillageScreen::TapMenuShown() const
{
    return _mapLayer.TapMenuShown() ? _mapLayer.TapMenuShown() : _stageControl.TapMenuShown();
}
