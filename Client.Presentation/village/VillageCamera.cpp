// Which village stage is shown, and its camera.
#include "village/VillageScreen.h"

#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "village/CentreStage.h"
#include "village/VillageStage.h"

#include <QAbstractButton>

// May return null, since neither stage pointer is checked here.
PaintedStage *VillageScreen::StageShown() const
{
    if (_inCentre)
        return _centre;
    return _stage;
}

double VillageScreen::HomeNear() const
{
    // Without a root the answer is 1.0, the same as for a root that lacks the class.
    return _root && Classes::Has(_root, QStringLiteral("tall")) ? 1.55 : 1.0;
}

void VillageScreen::ShowCentre(bool centre)
{
    // Set before the calls below, so that StageShown already answers for the new stage.
    _inCentre = centre;
    ShowMapLayer(false);
    if (_centre)
        _centre->SetActive(centre);
    if (_stage)
        _stage->SetActive(!centre);
    // The two badge lists are opposites: one shows with the fields, the other with the centre.
    for (const QPointer<QAbstractButton> &badge : _badges)
        SetVisibility(badge, !centre);
    for (const QPointer<QAbstractButton> &badge : _slotBadges)
        SetVisibility(badge, centre);
    if (QWidget *button = Find(QStringLiteral("village-centre")))
        button->setVisible(!centre);
    // The label names where the button leads, not what is on show: with the centre shown it reads
    // "fields".
    if (auto *label = qobject_cast<QLabel *>(Find(QStringLiteral("nav-village2-label"))))
        label->setText(centre ? QStringLiteral("الحقول") : QStringLiteral("مركز القرية"));
    if (QWidget *icon = Find(QStringLiteral("nav-village2-icon"))) {
        Classes::Enable(icon, QStringLiteral("icon-crop"), centre);
        Classes::Enable(icon, QStringLiteral("icon-castle"), !centre);
    }
    CloseSheet();
    CloseBuildSheet();
    PlaceStage();
}

void VillageScreen::TownTick() { }
