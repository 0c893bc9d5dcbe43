#include "player/QuestsScreen.h"

#include "shell/UiKit.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "village/IScreenHost.h"

QuestsScreen::QuestsScreen(IScreenHost *host)
    : _host(host)
{
}

void QuestsScreen::Open(std::optional<QString>)
{
    QWidget *body = nullptr;
    if (_host->SheetScreenName() == QStringLiteral("quests") && _host->Root())
        body = Element::Q(_host->Root(), QStringLiteral("quests-body"));
    if (body)
        Element::Clear(body);
    else
        body = _host
                   ->OpenSheetScreen(QStringLiteral("quests"), QStringLiteral("المهامّ"),
                       QStringLiteral("خطوة بخطوة نحو مملكة عظيمة"))
                   .body;
    if (body)
        Element::Add(body, UiKit::Empty(QStringLiteral("لحظة…")));
}
