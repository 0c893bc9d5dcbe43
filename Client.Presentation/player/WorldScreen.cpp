/*
 * Three work panels are filled here: news and polls, the results of a finished round, and the
 * overview of all villages. LoadAsync picks the request by panel key and hands the reply to the
 * work sheet together with the matching draw method, which adds widgets to the "work-list"
 * section. The overview also depends on _overviewTab: OpenOverview sets it, and FillView and
 * Totals read it to choose what is shown. Buttons start further coroutines through the host. After
 * each awaited reply, the guard on _life is tested before any member is used, because the screen
 * may have gone in the meantime.
 */
#include "WorldScreen.h"

#include "host/PanelRegistry.h"

#include "ApiClient.h"
#include "Saturating.h"
#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/FailureText.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Tap.h"

#include <QAbstractButton>

#include <array>

namespace {

// Shown in place of a value when there is nothing going on, such as no builds or no celebration.
const QString Dash = QStringLiteral("\u2014");

// Sums of every village's amount per resource; a shorter list adds nothing.
std::array<qint64, 4> ResourceTotals(const QList<OverviewVillageState> &villages)
{
    // Zero-initialised, so a resource that no village lists stays 0. With [100, 50] and [10, 20,
    // 30, 40] the result is 110, 70, 30, 40; entries after the fourth are ignored.
    std::array<qint64, 4> totals {};
    for (const auto &v : villages)
        for (int i = 0; i < 4 && i < v.Resources.size(); ++i)
            totals[i] = Saturating::Add(totals[i], v.Resources[i]);
    return totals;
}

// Ids are positions counted from 1, so amounts must arrive in resource order: [750, 20] becomes id
// 1 with 750 and id 2 with 20. Enough is set on every chip because these are holdings, not a price
// to be compared with a stock.
QList<CostState> Chips(const QList<qint64> &amounts)
{
    QList<CostState> chips;
    for (int i = 0; i < amounts.size(); ++i) {
        CostState c;
        c.Id = i + 1;
        c.Amount = amounts[i];
        c.Enough = true;
        chips.append(c);
    }
    return chips;
}

} // namespace

const QStringList WorldScreen::OverviewTabs = {
    QStringLiteral("التحرّكات"),
    QStringLiteral("الموارد"),
    QStringLiteral("المخازن"),
    QStringLiteral("القوّات"),
    QStringLiteral("نقاط الحضارة"),
};

// The one host pointer is kept under three of its interfaces. None of them is owned, so the host
// has to outlive the screen.
WorldScreen::WorldScreen(IScreenHost *host)
    : _host(host)
    , _work(host)
    , _village(host)
{
}

// Looked up afresh on each call, so no widget pointer is kept between draws. The result can be
// null, and the draw methods then leave that part out.
QWidget *WorldScreen::Section(const QString &name) const
{
    return Element::Q(_host->Root(), name);
}

void WorldScreen::OpenOverview(int tab)
{
    // Stored before the sheet is opened, so that any drawing that follows sees the new tab. The
    // number is kept as given: outside the list the subtitle is empty and FillView takes its
    // default view.
    _overviewTab = tab;
    _work->OpenWork(QStringLiteral("overview"), 0, QStringLiteral("نظرة على القرى"));
    if (auto *subtitle = Element::Q<QLabel>(_host->Root(), QStringLiteral("work-subtitle")))
        subtitle->setText(tab >= 0 && tab < OverviewTabs.size() ? OverviewTabs[tab] : QString());
}

// The key is taken by value, so the coroutine owns its copy across the awaits. Any key other than
// "news" and "over" loads the overview.
QCoro::Task<void> WorldScreen::LoadAsync(QString panel, qint64 slot)
{
    ApiClient *api = _host->Api();
    // Watches both the screen and the API client. It is tested straight after each request because
    // the draw callbacks capture this.
    const Guard alive { &_life, api };
    if (panel == QLatin1String("news")) {
        const auto result = co_await api->NewsAsync(_host->Ct());
        if (!alive)
            co_return;
        co_await _work->Draw(panel, slot, result, [this](const NewsResponse &n) { DrawNews(n); });
    } else if (panel == QLatin1String("over")) {
        const auto result = co_await api->GameOverAsync(_host->Ct());
        if (!alive)
            co_return;
        co_await _work->Draw(panel, slot, result, [this](const GameOverResponse &o) { DrawOver(o); });
    } else {
        const auto result = co_await api->VillagesOverviewAsync(_host->Ct());
        if (!alive)
            co_return;
        co_await _work->Draw(
            panel, slot, result, [this](const VillagesOverviewResponse &o) { DrawOverview(o); });
    }
}

void WorldScreen::DrawNews(const NewsResponse &news)
{
    QWidget *list = Section(QStringLiteral("work-list"));
    if (!list)
        return;
    // The kind in the reply decides the layout: a text with a continue button, a poll, or for any
    // other kind the empty note at the end.
    if (news.Kind == QLatin1String("news")) {
        QWidget *card = UiKit::Card(QStringLiteral("news-text"), QStringLiteral("الأخبار"));
        auto *body = new Label(news.Text);
        body->setObjectName(QStringLiteral("news-body"));
        Classes::Set(body, QStringLiteral("message-body"));
        body->Wrap();
        Element::Add(card, body);
        Element::Add(list, card);
        auto *next = new Button(QStringLiteral("متابعة"));
        next->setObjectName(QStringLiteral("news-next"));
        Classes::Set(next, QStringLiteral("primary"));
        // The button is also the context object, so the connection ends with it. The coroutine
        // gets a QPointer because the panel may be redrawn, and the button deleted, while the
        // request is running.
        QObject::connect(next, &QPushButton::clicked, next, [this, next] {
            QPointer<QAbstractButton> pressed(next);
            _host->Run([this, pressed] { return ReadNewsAsync(pressed); });
        });
        Element::Add(list, next);
        return;
    }
    if (news.Kind == QLatin1String("voting")) {
        QWidget *poll = UiKit::Card(QStringLiteral("news-poll"), news.Title);
        // The position in the list is the vote itself: the third answer sends 2. The order of the
        // reply must therefore be kept.
        for (int i = 0; i < news.Answers.size(); ++i) {
            auto *answer = new Button(news.Answers[i]);
            answer->setObjectName(QStringLiteral("news-answer-") + QString::number(i));
            Classes::Set(answer, QStringLiteral("war-tab"));
            // The whole card is passed on, not the pressed button, so that VoteAsync can block all
            // the answers at once.
            QObject::connect(answer, &QPushButton::clicked, answer, [this, poll, i] {
                QPointer<QWidget> card(poll);
                _host->Run([this, card, i] { return VoteAsync(card, i); });
            });
            Element::Add(poll, answer);
        }
        Element::Add(list, poll);
        return;
    }
    Element::Add(list, UiKit::Empty(QStringLiteral("لا أخبار جديدة.")));
}

// Acted on whatever panel is open by then; only the button is checked before it is touched.
QCoro::Task<void> WorldScreen::ReadNewsAsync(QPointer<QAbstractButton> next)
{
    const Guard alive { &_life, _host->Api() };
    // Disabled before the request is sent, so a second click cannot mark the news as read twice.
    if (next)
        next->setEnabled(false);
    const auto result = co_await _host->Api()->NewsReadAsync(_host->Ct());
    if (!alive)
        co_return;
    if (result.Ok()) {
        // Opening the panel again at slot 0 brings up whatever news comes next; the village is
        // read afterwards. The button is not enabled again on this path.
        _work->OpenWork(QStringLiteral("news"), 0, QStringLiteral("الأخبار"));
        co_await _village->ReadVillageAsync();
        co_return;
    }
    _host->Toast(FailureText::WarReason(result));
    // Deleting the button during the request clears the QPointer. If it still exists and is
    // attached, it is enabled so that the player can try again.
    if (next && Element::Attached(next))
        next->setEnabled(true);
}

QCoro::Task<void> WorldScreen::VoteAsync(QPointer<QWidget> poll, qint32 answer)
{
    const Guard alive { &_life, _host->Api() };
    // Disabling a parent widget in Qt disables its children too, so no second answer can be
    // pressed while the vote is under way.
    if (poll)
        poll->setEnabled(false);
    const auto result = co_await _host->Api()->NewsVoteAsync(answer, _host->Ct());
    if (!alive)
        co_return;
    // Success and failure differ only in the message. Both close the sheet and read the village
    // again, so the card has no need to be enabled after a failure.
    _host->Toast(result.Ok() ? QStringLiteral("شكرًا، حُسب صوتك.") : FailureText::WarReason(result));
    _work->CloseWork();
    co_await _village->ReadVillageAsync();
}

void WorldScreen::DrawOver(const GameOverResponse &over)
{
    QWidget *list = Section(QStringLiteral("work-list"));
    if (!list)
        return;
    // The winners are shown only once the reply says the round is over; until then a single note
    // takes their place.
    if (!over.Over) {
        Element::Add(list, UiKit::Empty(QStringLiteral("الجولة مستمرّة.")));
        return;
    }
    QWidget *card = UiKit::Card(QStringLiteral("over-card"), QStringLiteral("انتهت الجولة"));
    Element::Add(card,
        UiKit::Note(QStringLiteral("بعد أيّام طويلة من الجهد بنى تحالف «") + over.WinnerAlliance
            + QStringLiteral("» معجزته.")));
    // Each row holds the widget's object name, its caption and the value from the reply, in that
    // order; the loop below relies on those positions.
    const std::array<std::array<QString, 3>, 5> rows { {
        { QStringLiteral("over-winner"), QStringLiteral("الفائز"), over.Winner },
        { QStringLiteral("over-population"), QStringLiteral("أكبر إمبراطوريّة"), over.TopPopulation },
        { QStringLiteral("over-attacker"), QStringLiteral("القائد الأقوى"), over.TopAttacker },
        { QStringLiteral("over-defender"), QStringLiteral("المدافع الأعظم"), over.TopDefender },
        { QStringLiteral("over-hero"), QStringLiteral("بطل الأبطال"), over.TopHero },
    } };
    for (const auto &row : rows) {
        QWidget *line = UiKit::Line(row[1], row[2]);
        line->setObjectName(row[0]);
        Element::Add(card, line);
    }
    Element::Add(card, UiKit::Note(QStringLiteral("شكرًا لكلّ من واصل اللعب حتى النهاية.")));
    Element::Add(list, card);
}

void WorldScreen::DrawOverview(const VillagesOverviewResponse &overview)
{
    QWidget *list = Section(QStringLiteral("work-list"));
    if (!list)
        return;
    // Without the gold club neither tabs nor villages are drawn, whatever the reply lists.
    if (!overview.GoldClub) {
        Element::Add(list, UiKit::Empty(QStringLiteral("نظرة القرى متضمّنة في نادي الذهب.")));
        return;
    }
    // The tab strip lives in a section of its own. If that section is absent only the tabs are
    // left out, and the village cards are still drawn.
    if (QWidget *running = Section(QStringLiteral("work-running"))) {
        auto *tabs = Box::Row();
        Classes::Set(tabs, QStringLiteral("war-tabs"));
        for (int i = 0; i < OverviewTabs.size(); ++i) {
            auto *tab = new Button(OverviewTabs[i]);
            tab->setObjectName(QStringLiteral("overview-tab-") + QString::number(i));
            Classes::Set(
                tab, i == _overviewTab ? QStringLiteral("war-tab selected") : QStringLiteral("war-tab"));
            // Switching tabs goes through OpenOverview, which opens the panel again instead of
            // redrawing from this reply.
            QObject::connect(tab, &QPushButton::clicked, tab, [this, i] { OpenOverview(i); });
            Element::Add(tabs, tab);
        }
        Element::Add(running, tabs);
    }
    for (const auto &village : overview.Villages)
        Element::Add(list, VillageCard(village));
    // Only resources (1) and culture points (4) have a summing card; movements, stores and troops
    // end with the last village.
    if (_overviewTab == 1 || _overviewTab == 4)
        Element::Add(list, Totals(overview.Villages));
}

QWidget *WorldScreen::VillageCard(const OverviewVillageState &village)
{
    // Card hands back its heading through this third argument, and the coordinates are then added
    // there.
    QWidget *head = nullptr;
    QWidget *card
        = UiKit::Card(QStringLiteral("overview-") + QString::number(village.Id), village.Name, head);
    if (village.Selected)
        Classes::Add(card, QStringLiteral("unread"));
    auto *coords = new Label(UiKit::CoordsInText(village.X, village.Y));
    Classes::Set(coords, QStringLiteral("option-desc"));
    Element::Add(head, coords);
    FillView(card, village);
    // Copied out because the tap may come long after the reply that holds the village is gone.
    const qint64 id = village.Id;
    Tap::On(card, [this, id] {
        // The sheet is closed first, then the selection is started through the host.
        _work->CloseWork();
        _host->Run([this, id] { return _village->SelectVillageAsync(id); });
    });
    return card;
}

void WorldScreen::FillView(QWidget *card, const OverviewVillageState &v)
{
    switch (_overviewTab) {
    case 0: {
        // The sum only tells whether there is anything to show. With 0 coming and 3 going both
        // numbers appear in the normal style; one attack coming is enough to mark the line as
        // danger; with none either way a dash is shown.
        const qint64 attacks = Saturating::Add(v.AttacksComing, v.AttacksGoing);
        const QString value = attacks != 0 ? QStringLiteral("قادمة ") + UiKit::N(v.AttacksComing)
                + QStringLiteral("  ·  خارجة ") + UiKit::N(v.AttacksGoing)
                                           : Dash;
        Element::Add(card,
            UiKit::Line(QStringLiteral("الهجمات"), value,
                v.AttacksComing > 0 ? std::optional<QString>(QStringLiteral("danger")) : std::nullopt));
        Element::Add(
            card, UiKit::Line(QStringLiteral("البناء"), v.Builds > 0 ? QStringLiteral("جارٍ") : Dash));
        Element::Add(card,
            UiKit::Line(QStringLiteral("التعزيزات القادمة"),
                v.Reinforcements > 0 ? UiKit::N(v.Reinforcements) : Dash));
        Element::Add(card,
            UiKit::Line(QStringLiteral("التجّار"),
                UiKit::N(v.MerchantsHome) + QStringLiteral("/") + UiKit::N(v.MerchantsTotal)));
        return;
    }
    case 1:
        Element::Add(card, UiKit::CostRow(Chips(v.Resources)));
        return;
    case 2:
        for (int i = 0; i < 4 && i < v.Resources.size(); ++i) {
            // A store the reply does not list holds nothing.
            const qint64 store = i < v.Stores.size() ? v.Stores[i] : 0;
            // Whole percent, rounded down, and not capped at 100. With 7600 in a store of 8000 the
            // result is 95 and the line is marked as danger; 7599 gives 94 and is not. The test
            // for at least 1 keeps a missing or zero store from dividing by zero and shows 0
            // instead.
            const qint64 fill = store >= 1 ? Saturating::Mul(v.Resources[i], 100) / store : 0;
            Element::Add(card,
                UiKit::Line(VillageTables::ResourceNames[i], UiKit::Percent(UiKit::N(fill)),
                    fill >= 95 ? std::optional<QString>(QStringLiteral("danger")) : std::nullopt));
        }
        return;
    case 3: {
        // Stays false for an empty list as well as for one whose counts are all zero, so both end
        // with the "no troops" note.
        bool any = false;
        for (const auto &troop : v.Troops) {
            if (troop.Count <= 0)
                continue;
            any = true;
            Element::Add(card, UiKit::Line(troop.Name, UiKit::N(troop.Count)));
        }
        if (!any)
            Element::Add(card, UiKit::Note(QStringLiteral("لا قوّات.")));
        return;
    }
    // Serves tab 4 and also any number outside the list, so a card always gets some content.
    default:
        Element::Add(card, UiKit::Line(QStringLiteral("نقاط الحضارة في اليوم"), UiKit::N(v.DayPoints)));
        Element::Add(card,
            UiKit::Line(QStringLiteral("الاحتفال"),
                v.CelebrationSeconds >= 1 ? UiKit::Duration(v.CelebrationSeconds) : Dash));
        Element::Add(card,
            UiKit::Line(QStringLiteral("المستوطنون والزعماء"),
                UiKit::N(v.Settlers) + QStringLiteral("  ·  ") + UiKit::N(v.Chiefs)));
        Element::Add(card, UiKit::Line(QStringLiteral("القرى المؤسَّسة"), UiKit::N(v.Founded)));
        return;
    }
}

// Called for tabs 1 and 4 only. Tab 1 returns early with the resource row, so the sums further
// down belong to the culture points view.
QWidget *WorldScreen::Totals(const QList<OverviewVillageState> &villages)
{
    QWidget *card = UiKit::Card(QStringLiteral("overview-total"), QStringLiteral("المجموع"));
    if (_overviewTab == 1) {
        const auto totals = ResourceTotals(villages);
        Element::Add(card, UiKit::CostRow(Chips(QList<qint64>(totals.begin(), totals.end()))));
        return card;
    }
    qint64 points = 0, people = 0, founded = 0;
    for (const auto &v : villages) {
        points = Saturating::Add(points, v.DayPoints);
        // Settlers and chiefs are merged into one number here, while each village card shows them
        // apart: villages with 3 and 1, and 0 and 2, give 6.
        people = Saturating::Add(people, Saturating::Add(v.Settlers, v.Chiefs));
        founded = Saturating::Add(founded, v.Founded);
    }
    Element::Add(card, UiKit::Line(QStringLiteral("نقاط الحضارة في اليوم"), UiKit::N(points)));
    Element::Add(card, UiKit::Line(QStringLiteral("المستوطنون والزعماء"), UiKit::N(people)));
    Element::Add(card, UiKit::Line(QStringLiteral("القرى المؤسَّسة"), UiKit::N(founded)));
    return card;
}

void WorldScreen::Register(PanelRegistry &panels)
{
    // The keys come from VillageTables while LoadAsync compares with literals. The two must agree,
    // since a key it does not recognise is loaded as the overview.
    panels.Add({ VillageTables::NewsPanel, VillageTables::OverPanel, VillageTables::OverviewPanel },
        PanelRegistry::LoadOf<WorldScreen>(), PanelRegistry::Close);
}
