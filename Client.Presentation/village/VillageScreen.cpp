#include "village/VillageScreen.h"

#include "LiveChannel.h"
#include "ui/Element.h"

VillageScreen::VillageScreen(ApiClient *api, QWidget *root, VillageStage *stage, CentreStage *centre,
    MapStage *map, std::function<void(const QString &)> show, std::function<void(Work)> run,
    std::function<void()> signOut, std::stop_token ct, LiveChannel *live, std::function<void()> reenter)
    : QObject(root)
    , _api(api)
    , _root(root)
    , _stage(stage)
    , _centre(centre)
    , _map(map)
    , _show(std::move(show))
    , _run(std::move(run))
    , _signOut(std::move(signOut))
    , _ct(std::move(ct))
    , _reenter(std::move(reenter))
{
    if (live) {
        QPointer<VillageScreen> self(this);
        live->Handler = [self](const QString &word) {
            if (self)
                self->OnLive(word);
        };
    }
}

void VillageScreen::Start()
{
    QPointer<VillageScreen> self(this);
    _run([self]() -> QCoro::Task<void> {
        if (self)
            co_await self->OpenAsync();
    });
}

QCoro::Task<void> VillageScreen::OpenAsync()
{
    _show(QStringLiteral("VillageView"));
    _view = _root ? Element::Q(_root, QStringLiteral("village")) : nullptr;
    co_return;
}

void VillageScreen::OnLive(const QString &)
{
    // Words that arrive while the village view is not in the UI are dropped.
    if (!Shown())
        return;
}

bool VillageScreen::Shown() const
{
    return _view && Element::Attached(_view);
}
