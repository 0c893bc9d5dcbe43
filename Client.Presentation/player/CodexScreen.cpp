#include "player/CodexScreen.h"

#include "village/IScreenHost.h"

#include <QString>

CodexScreen::CodexScreen(IScreenHost *host)
    : _host(host)
{
}

void CodexScreen::Open(qint32 tab, qint32 sub)
{
    _tab = tab;
    _sub = sub;
    if (_host->SheetScreenName() != QStringLiteral("codex"))
        _host->OpenSheetScreen(QStringLiteral("codex"), QStringLiteral("دليل اللعبة"), QString());
}

void CodexScreen::Reopen()
{
    Open(_tab, _sub);
}
