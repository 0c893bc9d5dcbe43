#pragma once

#include <QtGlobal>

class IScreenHost;

// The game guide book, the sheet screen "codex".
class CodexScreen {
public:
    explicit CodexScreen(IScreenHost *host);

    void Open(qint32 tab, qint32 sub);
    // Opens it again on the remembered tab and sub-tab.
    void Reopen();

private:
    IScreenHost *_host;
    qint32 _tab = 0;
    qint32 _sub = 0;
};
