#include "market/StoreScreen.h"

#include "ui/Box.h"
#include "ui/Element.h"
#include "ui/Style.h"
#include "village/IScreenHost.h"

StoreScreen::StoreScreen(IScreenHost *host)
    : _host(host)
{
}

void StoreScreen::Open(const QString &tab)
{
    _tab = tab;
    _host->CloseWork();
    Show();
}

void StoreScreen::Show()
{
    QWidget *root = _host->Root();
    QWidget *village = root ? Element::Q(root, QStringLiteral("village")) : nullptr;
    if (!village)
        return;
    if (_overlay)
        Element::Remove(_overlay);
    auto *overlay = new Box;
    overlay->setObjectName(QStringLiteral("store"));
    Style::Of(overlay).Fill();
    Element::Add(village, overlay);
    _overlay = overlay;
    _shown = true;
    if (QWidget *toast = Element::Q(root, QStringLiteral("toast")))
        toast->raise();
}

void StoreScreen::Close()
{
    _shown = false;
    if (_overlay)
        Element::Remove(_overlay);
    _overlay = nullptr;
}

void StoreScreen::Forget()
{
    _overlay = nullptr;
    _shown = false;
}
