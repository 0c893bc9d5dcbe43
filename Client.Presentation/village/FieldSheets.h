#pragma once

#include "VillageRecords.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QAbstractButton;
class QWidget;
class VillageScreen;

// The village view's field sheet (a built slot's card with its upgrade orders) and build sheet
// (what can be built on an empty site), and the dispatch of a tap on a badge or bubble.
class FieldSheets : public QObject {
public:
    explicit FieldSheets(VillageScreen &screen);

    // Wires both sheets and the work sheet's buttons, once.
    void WireSheet();
    // A tap on a field's badge or bubble (0-based index): its tap menu.
    void ShowField(qint32 index);
    // A tap on a centre slot's badge or bubble: the tap menu of a building, the build sheet of a site.
    void ShowSlot(qint32 slot);
    void OpenCard(const FieldState &state);
    void OpenBuildSheet(qint32 slot, const QString &name);
    void ShowPanelButton(const QString &panel);
    void CloseSheet();
    void CloseBuildSheet();
    QCoro::Task<void> LoadFieldAsync(qint32 slot);
    void ShowAbout(bool about);
    QCoro::Task<void> UpgradeAsync(bool withGold);
    QAbstractButton *NpcButton();
    QAbstractButton *MasterButton();
    // The master builder takes the order over for these blocks, for gold-club members.
    bool CanHold(const QString &block) const;
    QCoro::Task<void> HoldAsync(QAbstractButton *button, qint32 slot, qint32 itemId);
    QCoro::Task<void> LoadBuildAsync(qint32 slot);
    QWidget *Option(qint32 slot, const NewBuildingOption &option);
    static QWidget *Soon(const SoonBuildingOption &option);
    QCoro::Task<void> BuildAsync(
        QAbstractButton *button, qint32 slot, qint32 itemId, bool free, QString name);
    qint32 SheetSlot() const { return _sheetSlot; }
    qint32 BuildSlot() const { return _buildSlot; }
    // Runs act on a press on the shade itself, not on anything it holds.
    static void OnShadePress(QWidget *shade, std::function<void()> act);

private:
    void OnClick(const QString &name, std::function<void()> act);
    // A handler that runs the member while the sheets live.
    std::function<void()> Step(void (FieldSheets::*member)());
    // Shows "لحظة…" in the sheet's loading line and starts its load for the slot.
    void StartLoad(const QString &loading, QCoro::Task<void> (FieldSheets::*load)(qint32), qint32 slot);

    VillageScreen &_v;
    qint32 _sheetSlot = 0;
    qint32 _buildSlot = 0;
    // The cost of the field sheet's slot, handed to the NPC exchange.
    std::optional<QList<CostState>> _npcCost;
};
