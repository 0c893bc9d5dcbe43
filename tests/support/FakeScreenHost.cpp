/*
 * Puts a feature screen on a real root widget and writes down what it asks of the shell. Frame
 * comes before ScreenHostBase in the base list, so the root, the run delegate and the stop source
 * exist when that base's constructor takes them. Overrides append to Calls, Toasts or Loads, and
 * some also change state the test can read back, such as the village id, the hand-off slots or the
 * last draft. Panel loads go on to the loader registered under the panel's key.
 */
#include "FakeScreenHost.h"

#include "ui/Assets.h"
#include "ui/Box.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Fonts.h"
#include "ui/Loader.h"
#include "ui/RootWindow.h"
#include "ui/Scale.h"

#include <QCoreApplication>

namespace {

// A missing value becomes "-", which keeps it apart from 0 and from negative coordinates: -4 gives
// "-4".
QString Opt(const std::optional<qint64> &v)
{
    return v ? QString::number(*v) : QStringLiteral("-");
}

} // namespace

fakehost::Frame::Frame()
    : root(std::make_unique<Box>())
{
    // Lengths are the reference pixels whatever the root's size; a test that sets the scale
    // (for a screenshot at another size) gets the theme scaled with it.
    Element::MarkRoot(root.get());
    root->setLayoutDirection(Qt::RightToLeft);
    Classes::Set(root.get(), QStringLiteral("app"));
    Fonts::Register();
    if (const QString theme = RootWindow::ThemeText(); !theme.isEmpty())
        Scale::OwnSheet(root.get(), theme);
    root->resize(1080, 1920);
    QWidget *view = Loader::Load(QStringLiteral("Kavrolin/VillageView"));
    Grow::Set(view, 1);
    Element::Add(root.get(), view);
}

// Runs after ScreenHostBase is gone, so the root outlives the base that was given its pointer.
fakehost::Frame::~Frame() = default;

// A default token has no stop state, so stop_possible() is false and the token of life is used.
// With a test's own token, stopping life does not cancel the host's work.
FakeScreenHost::FakeScreenHost(ApiClient *api, std::stop_token ct)
    : fakehost::Frame()
    , ScreenHostBase(api, root.get(), runs.Run(), ct.stop_possible() ? std::move(ct) : life.get_token())
{
    FindView();
}

FakeScreenHost::~FakeScreenHost()
{
    // The stop comes first, so cancelled work can resume and finish in these rounds while the host
    // and root still exist. Several rounds are run because one continuation may queue another.
    life.request_stop();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void FakeScreenHost::LeaveView()
{
    if (_view)
        Element::Remove(_view);
}

void FakeScreenHost::Toast(const QString &text)
{
    Toasts << text;
    ScreenHostBase::Toast(text);
}

QCoro::Task<void> FakeScreenHost::ReadVillageAsync()
{
    Calls << QStringLiteral("ReadVillageAsync");
    co_return;
}

void FakeScreenHost::OpenProfile(qint64 uid)
{
    Calls << QStringLiteral("OpenProfile %1").arg(uid);
}

void FakeScreenHost::OpenAlliance(std::optional<qint64> allianceId)
{
    Calls << QStringLiteral("OpenAlliance ") + Opt(allianceId);
}

void FakeScreenHost::OpenMap(std::optional<qint64> x, std::optional<qint64> y, std::optional<qint64> cell)
{
    Calls << QStringLiteral("OpenMap %1 %2 %3").arg(Opt(x), Opt(y), Opt(cell));
    CloseWork();
}

QCoro::Task<void> FakeScreenHost::SelectVillageAsync(qint64 id)
{
    Calls << QStringLiteral("SelectVillageAsync %1").arg(id);
    // Stored before CloseWork, so code run by the closing already sees the new id through
    // VillageId().
    _villageId = id;
    CloseWork();
    co_return;
}

void FakeScreenHost::OpenReport(qint64 reportId)
{
    Calls << QStringLiteral("OpenReport %1").arg(reportId);
}

void FakeScreenHost::Follow(const QString &target)
{
    Calls << QStringLiteral("Follow ") + target;
}

void FakeScreenHost::ShowDrawer(const QString &tab)
{
    Calls << QStringLiteral("ShowDrawer ") + tab;
}

void FakeScreenHost::Write(const SendMessageRequest &draft)
{
    // A draft without a recipient is noted as "Write " with the trailing space.
    Calls << QStringLiteral("Write ") + draft.To.value_or(QString());
    LastDraft = draft;
}

void FakeScreenHost::OpenCredits()
{
    Calls << QStringLiteral("OpenCredits");
}

void FakeScreenHost::SignOut()
{
    Calls << QStringLiteral("SignOut");
}

void FakeScreenHost::OpenHero(const QString &tab)
{
    Calls << QStringLiteral("OpenHero ") + tab;
}

void FakeScreenHost::Reenter()
{
    // Lines the callback adds to Calls therefore stand before "Reenter".
    if (OnReenter)
        OnReenter();
    Calls << QStringLiteral("Reenter");
}

void FakeScreenHost::OpenChat(qint64 shareReport)
{
    Calls << QStringLiteral("OpenChat %1").arg(shareReport);
    CloseWork();
}

void FakeScreenHost::Navigate(const Destination &to)
{
    const auto at
        = [&to] { return to.at ? QStringLiteral(" %1 %2").arg(to.at->first).arg(to.at->second) : QString(); };
    // SendForm passes its place on even when empty, while MarketSend without a place leaves the
    // hand-off untouched. There is no default case, so a new destination needs its own to be
    // noted.
    switch (to.to) {
    case Destination::To::SendForm:
        _handoff.SetSendTo(to.at, to.kind);
        Calls << QStringLiteral("SendForm") + at();
        return;
    case Destination::To::MarketSend:
        if (to.at)
            _handoff.SetMarketTo(*to.at);
        Calls << QStringLiteral("MarketSend") + at();
        return;
    case Destination::To::ReportFromChat:
        Calls << QStringLiteral("OpenReportFromChat %1").arg(to.id);
        return;
    case Destination::To::ForgetStore:
        Calls << QStringLiteral("ForgetStore");
        return;
    case Destination::To::AfterSend:
        Calls << QStringLiteral("ReturnAfterSend");
        return;
    }
}

void FakeScreenHost::Act(const CellCardResponse &cell, const QString &kind)
{
    Calls << QStringLiteral("Act %1 ").arg(cell.Id) + kind;
    LastCell = cell;
}

QCoro::Task<void> FakeScreenHost::LoadWorkAsync(QString panel, qint64 slot)
{
    Loads << panel + QLatin1Char(' ') + QString::number(slot);
    const auto it = _loaders.constFind(panel);
    if (it == _loaders.cend())
        co_return;
    // Copied because the loader may suspend, and registering the same key again meanwhile would
    // replace the stored one, along with the captures its coroutine still uses.
    const PanelLoader loader = *it;
    co_await loader(panel, slot);
}
