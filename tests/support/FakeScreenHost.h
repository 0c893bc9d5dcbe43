#pragma once

#include "MapRecords.h"
#include "MilitaryRecords.h"
#include "RunRecorder.h"
#include "VillageRecords.h"
#include "host/ScreenHostBase.h"
#include "ui/Box.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>
#include <stop_token>

namespace fakehost {
// Made before the host itself: the run recorder, the root holding the village view and the
// lifetime the host hands to its screens when the test gives none.
struct Frame {
    Frame();
    ~Frame();
    RunRecorder runs;
    std::unique_ptr<Box> root;
    std::stop_source life;
};
} // namespace fakehost

// The screen host for testing a feature screen: the real work sheet, gate, openers, order
// routines, toast, clocks and countdown rows (the code the village screen runs), on a root that
// holds the real village view layout, with the theme and right-to-left like the game's root.
// What it hands to the rest of the shell is recorded instead: each call adds one line to Calls,
// e.g. "OpenHero attributes", "OpenMap 3 -4 -", "Follow village", "ReadVillageAsync".
// Panel loads go to the loader a test registers for the key (none: "لحظة…" stays).
// Without a token of the test's, the host's own lifetime ends with it: reads still in flight
// (a held reply, a retry wait, a request on loopback) end cancelled before the host goes.
class FakeScreenHost : public fakehost::Frame, public ScreenHostBase {
public:
    using PanelLoader = std::function<QCoro::Task<void>(QString panel, qint64 slot)>;

    explicit FakeScreenHost(ApiClient *api, std::stop_token ct = {});
    ~FakeScreenHost() override;

    Box *RootBox() const { return root.get(); }
    // Registers the loader of one panel key (a feature screen's LoadAsync, usually).
    void OnLoad(const QString &panel, PanelLoader loader) { _loaders.insert(panel, std::move(loader)); }
    // Hands each panel key to a feature screen's LoadAsync.
    template <class S> void Serve(S &screen, std::initializer_list<const char *> keys)
    {
        for (const char *key : keys)
            OnLoad(QString::fromLatin1(key),
                [&screen](QString panel, qint64 slot) { return screen.LoadAsync(panel, slot); });
    }
    // The same for a screen the test may delete while its work runs: once gone, it loads nothing.
    template <class S> void Serve(std::unique_ptr<S> &screen, std::initializer_list<const char *> keys)
    {
        for (const char *key : keys)
            OnLoad(QString::fromLatin1(key), [&screen](QString panel, qint64 slot) -> QCoro::Task<void> {
                if (screen)
                    co_await screen->LoadAsync(panel, slot);
            });
    }
    void SetVillage(std::optional<VillageOverviewResponse> village) { _village = std::move(village); }
    void SetVillageId(qint64 id) { _villageId = id; }
    void SetSendTo(qint64 x, qint64 y)
    {
        const auto kind = _handoff.TakeSendKind();
        _handoff.SetSendTo(std::make_pair(x, y), kind);
    }
    void SetSendKind(qint32 kind)
    {
        const auto to = _handoff.TakeSendTo();
        _handoff.SetSendTo(to, kind);
    }
    void SetCellBack(qint64 cell) { _handoff.SetCellBack(cell); }
    qint64 CellBack() const { return _handoff.CellBack(); }
    // Takes the village view out of the UI, as the login view replacing it would.
    void LeaveView();

    // Every toast, in order.
    QStringList Toasts;
    // Every router call: "panel slot".
    QStringList Loads;
    // Every hand-over to the rest of the shell, in order.
    QStringList Calls;
    // Runs when a sheet screen opens, as the village screen closes its chat and store there.
    std::function<void()> OnCloseOverlays;
    // Runs when the screen asks to enter the game again, before the call is noted.
    std::function<void()> OnReenter;
    std::optional<SendMessageRequest> LastDraft;
    std::optional<CellCardResponse> LastCell;

    // ---- the contract's hand-overs ----
    void Toast(const QString &text) override;
    QCoro::Task<void> ReadVillageAsync() override;
    void OpenProfile(qint64 uid) override;
    void OpenAlliance(std::optional<qint64> allianceId) override;
    void OpenMap(std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell) override;
    qint64 VillageId() const override { return _villageId; }
    QCoro::Task<void> SelectVillageAsync(qint64 id) override;
    void OpenReport(qint64 reportId) override;
    void Follow(const QString &target) override;
    void ShowDrawer(const QString &tab) override;
    void Write(const SendMessageRequest &draft) override;
    void OpenCredits() override;
    void SignOut() override;
    void OpenHero(const QString &tab) override;
    void Reenter() override;
    const VillageOverviewResponse *Village() const override { return _village ? &*_village : nullptr; }
    void OpenChat(qint64 shareReport) override;
    // Notes the hand-off as the call it stands for: "OpenReportFromChat 31", "ForgetStore",
    // "ReturnAfterSend", "SendForm 14 -5", "MarketSend 14 -5".
    void Navigate(const Destination &to) override;
    void Act(const CellCardResponse &cell, const QString &kind) override;
    QCoro::Task<void> LoadWorkAsync(QString panel, qint64 slot) override;

protected:
    void CloseOverlays() override
    {
        if (OnCloseOverlays)
            OnCloseOverlays();
    }

private:
    QHash<QString, PanelLoader> _loaders;
    std::optional<VillageOverviewResponse> _village;
    qint64 _villageId = 1001;
};
