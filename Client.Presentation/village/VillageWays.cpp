// The host's ways from one screen to another, as the village screen takes them.
#include "village/VillageNavigation.h"

#include "village/VillageScreen.h"

#include "ApiClient.h"
#include "MapRecords.h"
#include "Panels.h"
#include "hero/HeroScreen.h"
#include "market/StoreScreen.h"
#include "player/ProfileScreen.h"
#include "social/AllianceScreen.h"
#include "social/ChatScreen.h"
#include "social/SocialScreen.h"

#include <QAbstractButton>
#include <QPointer>

void VillageNavigation::OpenProfile(qint64 uid)
{
    _v.Screen<ProfileScreen>().Open(uid);
}

void VillageNavigation::OpenAlliance(std::optional<qint64> allianceId)
{
    _v.Screen<AllianceScreen>().Open(allianceId);
}

void VillageNavigation::OpenMap(std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell)
{
    // The map layer is switched on before the sheets and the work panel are closed, and the fetch
    // for the requested place starts last.
    _v.Map().ShowMapLayer(true);
    _v.Sheets().CloseSheet();
    _v.Sheets().CloseBuildSheet();
    _v.CloseWork();
    _v.Map().FetchMap(x, y, cell);
}

void VillageNavigation::OpenReport(qint64 reportId)
{
    _v.Screen<SocialScreen>().OpenReport(reportId);
}

void VillageNavigation::OpenChat(qint64 shareReport)
{
    _v.Screen<ChatScreen>().Open(shareReport);
}

void VillageNavigation::OpenMarket(const QString &panel, qint64 slot)
{
    _v.OpenMarket(panel, slot);
}

void VillageNavigation::OpenWar(const QString &panel)
{
    _v.OpenWar(panel);
}

void VillageNavigation::Write(const SendMessageRequest &draft)
{
    _v.Screen<SocialScreen>().Write(draft);
}

void VillageNavigation::Follow(const QString &target)
{
    // Target names are compared exactly, and one that matches no branch does nothing. The centre
    // and fields targets share a branch, where the second comparison picks which of the two is
    // shown.
    if (target == QLatin1String("village")) {
        _v.CloseWork();
        _v.ShowDrawer(QStringLiteral("movements"));
    } else if (target == QLatin1String("centre") || target == QLatin1String("fields")) {
        _v.CloseWork();
        _v.Stage().ShowCentre(target == QLatin1String("centre"));
    } else if (target == QLatin1String("reports")) {
        _v.Screen<SocialScreen>().OpenReports(0);
    } else if (target == QLatin1String("messages")) {
        _v.Screen<SocialScreen>().OpenMessages(false);
    } else if (target == QLatin1String("profile")) {
        OpenProfile(0);
    }
}

void VillageNavigation::Act(const CellCardResponse &cell, const QString &kind)
{
    _v.Map().Act(cell, kind);
}

void VillageNavigation::Navigate(const Destination &to)
{
    const QString rally = QStringLiteral("نقطة التجمّع");
    switch (to.to) {
    case Destination::To::SendForm:
        // The target is put into the handoff before the panel is opened, so it is already there
        // when the panel loads. A positive id marks a cell to return to and selects OpenWarAt
        // instead of OpenWork; both get the same panel, slot and title.
        Handed().SetSendTo(to.at, to.kind);
        if (to.id > 0) {
            // From a map cell: the send form keeps the rally point's slot and comes back to the cell.
            Handed().SetCellBack(to.id);
            _v.OpenWarAt(QString(VillageTables::SendPanel), VillageTables::RallySlot, rally);
        } else {
            _v.OpenWork(QString(VillageTables::SendPanel), VillageTables::RallySlot, rally);
        }
        return;
    case Destination::To::MarketSend: {
        // The slot is looked up before anything is closed, so without a market the player gets the
        // toast and stays on the current panel.
        const qint32 slot = MarketSlot();
        if (slot == 0) {
            _v.Toast(QStringLiteral("قم ببناء السوق أوّلًا."));
            return;
        }
        if (to.at)
            Handed().SetMarketTo(*to.at);
        _v.CloseWork();
        _v.OpenMarket(QString(Panels::Market), slot);
        return;
    }
    case Destination::To::ReportFromChat:
        _v.Screen<SocialScreen>().OpenReportFromChat(to.id);
        return;
    case Destination::To::ForgetStore:
        _v.Screen<StoreScreen>().Forget();
        return;
    case Destination::To::AfterSend:
        _v.Map().ReturnAfterSend();
        return;
    }
}

Handoff &VillageNavigation::Handed()
{
    return _v.Handed();
}

void VillageNavigation::OpenHero(const QString &tab)
{
    _v.Screen<HeroScreen>().Open(tab);
}

void VillageNavigation::BackStep()
{
    const QString panel = _v.WorkPanel();
    // A panel whose registry entry has its own back step decides where to go. Only panels without
    // one fall through to the building card below.
    if (const PanelRegistry::Entry *entry = _v.Registry().Find(panel); entry && entry->back) {
        entry->back(_v.Screens(), panel);
        return;
    }
    // A building's panel: back to the building's card.
    const qint64 slot = _v.WorkSlot();
    // The slot is read before CloseWork because the search below needs the slot of the panel being
    // closed.
    _v.CloseWork();
    const VillageOverviewResponse *village = _v.Village();
    if (!village)
        return;
    // Centre slots are searched before fields and the first match ends the search. If no slot
    // matches, the panel is simply closed.
    for (const auto *list : { &village->Centre, &village->Fields })
        for (const FieldState &f : *list)
            if (f.Slot == slot) {
                _v.Sheets().OpenCard(f);
                return;
            }
}

bool VillageNavigation::StepVillage(qint32 step)
{
    const VillageOverviewResponse *village = _v.Village();
    // False tells the caller that there is nothing to step to: no village is loaded or the list
    // has at most one. True means that the switch was started, not that it has finished.
    if (!village || village->Frame.Villages.size() <= 1)
        return false;
    const auto &list = village->Frame.Villages;
    const qint64 n = list.size();
    qint64 index = 0;
    for (qint64 i = 0; i < n; ++i)
        if (list[i].Id == _v.VillageId())
            index = i;
    // A C++ remainder keeps the sign of the step, so n is added before the second remainder. With
    // 3 villages, index 0 and step -1 this is (-1 + 3 + 0) % 3 = 2, the last village. A current
    // village that is not in the list counts as index 0.
    const qint64 target = list[((qint64(step) % n) + n + index) % n].Id;
    // The screen may be destroyed before the routine runs, so it is held by a guarded pointer and
    // tested there. The target id is copied for the same reason.
    QPointer<VillageScreen> self(&_v);
    _v.Run([self, target]() -> QCoro::Task<void> {
        if (self)
            co_await self->SelectVillageAsync(target);
    });
    return true;
}

qint32 VillageNavigation::MarketSlot() const
{
    const VillageOverviewResponse *village = _v.Village();
    if (!village)
        return 0;
    // Only centre slots are searched, and an entry at level 0 is passed over. The result 0 stands
    // for no market, which Navigate relies on.
    for (const FieldState &f : village->Centre)
        if (f.ItemId == 17 && f.Level > 0)
            return f.Slot;
    return 0;
}
