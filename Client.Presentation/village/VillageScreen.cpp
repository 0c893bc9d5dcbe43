/*
 * Runs the in-game village view, from loading it to keeping it current. Start leads to OpenAsync,
 * which loads and finds the view before it wires the parts, starts the timers and makes the first
 * read. ReadAsync chooses a village when none is set, stores the overview and hands it to the HUD;
 * Tick then moves the counters and clocks and asks for another read when one is due. _villageId,
 * _reading and _nextRead are the shared state that keeps overlapping reads and village switches in
 * order. The constructor registers the work panels by key, and LoadWorkAsync looks them up.
 */
#include "village/VillageScreen.h"
#include "kit/FailureText.h"

#include "ApiClient.h"
#include "Logging.h"
#include "kit/AppKit.h"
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
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/Label.h"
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
#include <QEvent>
#include <QLabel>

#include <limits>

namespace {

// Clears a flag when the scope ends, whatever ends it, while its owner lives.
struct ClearOnExit {
    // The flag is a member of the owner, so writing it after the owner is gone would touch freed
    // memory; the QPointer turns null by then.
    QPointer<QObject> owner;
    bool *flag;
    ~ClearOnExit()
    {
        if (owner)
            *flag = false;
    }
};

// Whether this process has run its "-hero=" argument.
bool heroArgUsed = false;

// Opens the hero sheet on the tab the "-hero=" argument names, once a process.
void OpenHeroFromCommandLine(IScreenHost &host)
{
    if (heroArgUsed)
        return;
    // Set before the arguments are scanned, so a process started without the argument counts as
    // done too. "-hero=items" opens the tab "items", and a bare "-hero=" passes an empty name.
    heroArgUsed = true;
    const QString prefix = QStringLiteral("-hero=");
    for (const QString &arg : QCoreApplication::arguments())
        if (arg.startsWith(prefix))
            host.OpenHero(arg.mid(prefix.size()));
}

// The village view's message line.
void Say(const ScreenHostBase &host, const QString &text)
{
    AppKit::Say(qobject_cast<QLabel *>(host.Find(QStringLiteral("message"))), text);
}

} // namespace

VillageScreen::VillageScreen(Parts parts)
    : ScreenHostBase(parts.api, parts.root, std::move(parts.run), parts.ct)
    , _show(std::move(parts.show))
    , _stageControl(*this, parts.stage, parts.centre)
    , _live(*this, parts.live)
    , _mapLayer(*this, _screens, parts.map,
          MapLayer::Stages {
              .aside = [this] { _stageControl.HideStages(); },
              .closeMenu = [this] { _stageControl.CloseTapMenu(); },
              .place = [this] { _stageControl.PlaceStage(); },
          })
{
    Route({ &_nav, [this] { _nav.OpenCredits(); }, [this](const QString &tab) { _nav.OpenHero(tab); },
        std::move(parts.signOut), std::move(parts.reenter) });
    WorkPanels::Register(_panels, this);
    // This panel needs no request: it passes a ready success through Draw, and the HUD does the
    // drawing.
    _panels.Add(
        { VillageTables::BannedPanel },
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
}

void VillageScreen::ResetHeroArgument()
{
    heroArgUsed = false;
}

VillageScreen::~VillageScreen() = default;

void VillageScreen::Run(Work work)
{
    if (!work)
        return;
    // Held by the work until it ends: a replaced screen lives until its last coroutine is done.
    std::shared_ptr<VillageScreen> keep = weak_from_this().lock();
    // The lock gives null when no shared_ptr owns the screen; the work then still runs, but
    // nothing here keeps the screen alive for it.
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
    // Has to follow the view loader and come before the wiring below, which looks widgets up by
    // name.
    FindView();
    QPointer<VillageScreen> self(this);
    for (const QString &tab : VillageTables::Tabs)
        if (auto *button = qobject_cast<QAbstractButton *>(Find(QStringLiteral("tab-") + tab)))
            connect(button, &QAbstractButton::clicked, this, [self, tab] {
                if (self)
                    self->_hud.ToggleTab(tab);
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
    // The map layer may already be in its map state; the view then comes up at the layer's
    // coordinates, otherwise on the centre or the fields as the stage controller has it.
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
        _live.StartPings(view);
    }
    Screen<BroadcastLayer>().Make();
    Say(*this, QStringLiteral("جارٍ التحميل…"));
    co_await ReadAsync();
    // With no village chosen the argument is left unused, so the once-a-process flag is not spent
    // on a view that has nothing to show.
    if (self && _villageId != 0)
        OpenHeroFromCommandLine(*this);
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
        Say(*this, FailureText::Describe(me.Failure(), me.Code()));
        co_return false;
    }
    const MeResponse &account = *me.Value();
    if (account.SitterId > 0)
        _hud.SitterBadge(account.Name);
    if (account.Villages.isEmpty()) {
        Say(*this, QStringLiteral("لا قرية لهذا الحساب."));
        co_return false;
    }
    // The first village is the fallback; the account's selection wins if it is in the list. With
    // villages 5 and 9, a selection of 9 gives 9, while 12 or no selection gives 5.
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
    // Stays set across the awaits below, and ClearOnExit resets it on whichever path the coroutine
    // leaves by; a flag left set would drop the reads that come after.
    _reading = true;
    const ClearOnExit clear { this, &_reading };
    const Guard alive { this, _api };
    // Until a village is chosen (the account read failed), a read chooses it first.
    if (_villageId == 0 && !co_await ChooseVillageAsync())
        co_return;
    if (!alive)
        co_return;
    // Repeats when the village changed during the request. Say 3 was asked for and the player
    // switches to 7: the read started by SelectVillageAsync is dropped because _reading is set, so
    // this loop must fetch 7 itself. The check stands before the failure check, so an error about
    // 3 is not shown over 7.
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
            Say(*this,
                FailureText::Describe(result.Ok() ? ApiFailure::Server : result.Failure(), result.Code()));
            co_return;
        }
        if (result.Value()->Id != asked) {
            qCWarning(lcVillage) << "dropped an overview of village" << result.Value()->Id << "asked for"
                                 << asked;
            co_return;
        }
        Say(*this, QString());
        _village = *result.Value(); // its lists were cut to their bounds as it was read
        _readAt = Now();
        // Counted from the reply, which puts off the time Reread set when it asked.
        _nextRead = _readAt + VillageTables::RereadSeconds;
        _hud.Draw(*_village);
        co_return;
    }
}

void VillageScreen::Tick()
{
    // Before the first overview is stored there are no counters to move, and the timed read below
    // does not run either.
    if (!_village)
        return;
    _hud.MoveCounters();
    const bool atZero = MoveClocks();
    const double now = Now();
    // _nextRead less the re-read time is the moment of the last read or request, so a clock at
    // zero triggers a read once the reload gap has passed since then. Without the gap, a clock
    // resting at zero would ask again on each 100 ms step.
    if ((atZero && now >= _nextRead - VillageTables::RereadSeconds + VillageTables::CountdownReloadGap)
        || now >= _nextRead)
        Reread();
    _stageControl.PlaceStage();
}

void VillageScreen::Reread()
{
    // Moved ahead before the read starts, so a slow or failed read is not asked for again on the
    // next tick.
    _nextRead = Now() + VillageTables::RereadSeconds;
    QPointer<VillageScreen> self(this);
    Run([self]() -> QCoro::Task<void> {
        if (self)
            co_await self->ReadAsync();
    });
}

// ---- the host contract ----

QCoro::Task<void> VillageScreen::ReadVillageAsync()
{
    return ReadAsync();
}

QCoro::Task<void> VillageScreen::SelectVillageAsync(qint64 id)
{
    // Set before the first await, so a read already running sees the change and goes round again
    // for the new village. The sheets and the work panel close because they belong to the old one.
    _villageId = id;
    _sheets.CloseSheet();
    _sheets.CloseBuildSheet();
    CloseWork();
    if (!_api)
        co_return;
    const Guard alive { this, _api };
    // The read below goes by the id already set, whatever this call answers.
    co_await _api->SelectVillageAsync(id, _ct);
    if (!alive)
        co_return;
    co_await ReadAsync();
}

void VillageScreen::CloseOverlays()
{
    // Made is used in place of Screen, which would create the screen just to close it.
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
    // A key that no screen registered does nothing. The panel name is taken by value, so it stays
    // valid in the coroutine while the load is suspended.
    if (const PanelRegistry::Entry *entry = _panels.Find(panel))
        co_await entry->load(_screens, panel, slot);
}
