#include "hero/HeroScreen.h"

#include "shell/RegistrationFlow.h"
#include "ui/Assets.h"
#include "ui/Element.h"
#include "village/IScreenHost.h"

#include <QRegularExpression>

HeroScreen::HeroScreen(IScreenHost *host)
    : _host(host)
{
}

void HeroScreen::Open(const QString &tab)
{
    _tab = tab;
    const bool open = _host->SheetScreenName() == QStringLiteral("hero") && _host->Root()
        && Element::Q(_host->Root(), QStringLiteral("hero-body"));
    if (!open)
        _host->OpenSheetScreen(
            QStringLiteral("hero"), QStringLiteral("البطل"), QStringLiteral("قائدك في المعارك والمغامرات"));
}

std::optional<QPixmap> HeroScreen::LookArt(const QString &look, qint32 tribeId)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9]{1,16}$"));
    const QString code = valid.match(look).hasMatch() ? look : QStringLiteral("m21");
    if (auto art = Assets::Texture(QStringLiteral("Hero/hero_") + code))
        return art;
    return RegistrationFlow::TribeArt(tribeId);
}
