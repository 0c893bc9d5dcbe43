#include "social/ChatScreen.h"

#include "ui/Box.h"
#include "ui/Element.h"
#include "ui/Style.h"
#include "village/IScreenHost.h"

ChatScreen::ChatScreen(IScreenHost *host)
    : _host(host)
{
}

void ChatScreen::Open(qint64 shareReport)
{
    _shareReport = shareReport;
    _host->CloseWork();
    QWidget *root = _host->Root();
    QWidget *village = root ? Element::Q(root, QStringLiteral("village")) : nullptr;
    if (!village)
        return;
    if (_overlay)
        Element::Remove(_overlay);
    auto *overlay = new Box;
    overlay->setObjectName(QStringLiteral("chat"));
    Style::Of(overlay).Fill();
    Element::Add(village, overlay);
    _overlay = overlay;
    _shown = true;
    if (QWidget *toast = Element::Q(root, QStringLiteral("toast")))
        toast->raise();
}

void ChatScreen::Close()
{
    _shown = false;
    if (_overlay)
        Element::Remove(_overlay);
    _overlay = nullptr;
}

QCoro::Task<void> ChatScreen::LoadAsync(QString panel, qint64)
{
    if (panel == QLatin1String("chat"))
        Open(0);
    co_return;
}

QCoro::Task<void> ChatScreen::PollAsync()
{
    co_return;
}

void ChatScreen::MakeBar() { }

QCoro::Task<void> ChatScreen::PollBarAsync()
{
    co_return;
}
