/*
 * Shows the player's tasks on a sheet and sends the player's replies to the server. Open puts a
 * waiting line in the sheet and starts LoadQuestAsync; the Status of the reply then picks the page
 * to draw: one task, the list of steps, or a short closing message. Buttons on those pages lead
 * back to Open with an answer or with none. Between replies the screen itself keeps just
 * _lastReopen, which holds back countdowns that ask again by themselves.
 */
#include "player/QuestsScreen.h"
#include "kit/FailureText.h"

#include "host/PanelRegistry.h"

#include "ApiClient.h"
#include "Clock.h"
#include "host/IScreenHost.h"
#include "host/VillageTables.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/Style.h"
#include "ui/TextField.h"

#include <QPointer>

#include <algorithm>
#include <memory>

namespace {

const QString SheetName = QStringLiteral("quests");
const QString BodyName = QStringLiteral("quests-body");

Label *Text(const QString &text, double size, const QColor &colour, bool bold = false)
{
    auto *l = new Label(text);
    Element::IgnorePointer(l);
    Style::Of(l).FontSize(size).Bold(bold).Colour(colour);
    return l;
}

QString TaskCaption(qint64 task)
{
    return QStringLiteral("المهمّة ") + QString::number(task);
}

double Seconds()
{
    return Time().MonotonicSeconds();
}

} // namespace

QuestsScreen::QuestsScreen(IScreenHost *host)
    : _host(host)
    , _sheets(host)
    , _village(host)
{
}

// If the quests sheet is already showing, its body is emptied and filled again; otherwise, or if
// the body is not found, the sheet is opened anew. With nullopt the guide is asked for without
// answering, while an empty string still counts as an answer.
void QuestsScreen::Open(std::optional<QString> answer)
{
    QWidget *body = nullptr;
    if (_sheets->SheetScreenName() == SheetName && _host->Root())
        body = Element::Q(_host->Root(), BodyName);
    if (body)
        Element::Clear(body);
    else
        body = _sheets
                   ->OpenSheetScreen(
                       SheetName, QStringLiteral("المهامّ"), QStringLiteral("خطوة بخطوة نحو مملكة عظيمة"))
                   .body;
    if (body) {
        Label *loading = Text(QStringLiteral("لحظة…"), 24, UiKit::StoreDim);
        loading->setObjectName(QStringLiteral("quests-loading"));
        loading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        Style::Of(loading).Margin(80, 0, 0, 0);
        Grow::Set(loading, 1);
        Element::Add(body, loading);
    }
    // LoadQuestAsync takes the answer by value, so its coroutine frame holds its own copy across
    // the wait, whatever becomes of this lambda.
    _host->Run([this, answer = std::move(answer)] { return LoadQuestAsync(answer); });
}

QCoro::Task<void> QuestsScreen::LoadQuestAsync(std::optional<QString> answer)
{
    // The screen may be destroyed during the wait. The guard is tested right after co_await, since
    // even reading _host would then touch a dead object.
    const Guard alive { this };
    const auto result = co_await _host->Api()->GuideAsync(answer, _host->Ct());
    if (!alive)
        co_return;
    // Only the sheet that asked hears of the reply.
    QWidget *body = _host->Root() ? Element::Q(_host->Root(), BodyName) : nullptr;
    if (!body)
        co_return;
    // A failure leaves no page to draw, so the sheet is closed with its waiting line. The return
    // also skips the village reading below.
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
        _sheets->CloseSheetScreen();
        co_return;
    }
    // A reply can be Ok and still carry no value; a default response then takes its place.
    const GuideResponse g = result.Value().value_or(GuideResponse {});
    // Takes away the waiting line, and also the page of an earlier reply if two requests
    // overlapped.
    Element::Clear(body);
    // The side column and the page fill the sheet's height.
    if (auto *row = qobject_cast<Box *>(body))
        row->SetCrossAlignment({});
    // The status "task" has no branch in the chain below and reaches DrawQuest through the last
    // else, as does a status not named there.
    if (g.Status == QLatin1String("task"))
        if (auto *subtitle = Element::Q<QLabel>(_host->Root(), QStringLiteral("quests-subtitle")))
            subtitle->setText(TaskCaption(g.Task));
    if (g.Status == QLatin1String("done"))
        Element::Add(body,
            QuestEmpty(QStringLiteral("أنهيت كلّ المهامّ"),
                QStringLiteral("أحسنت يا قائد! مملكتك تسير على الطريق الصحيح.")));
    else if (g.Status == QLatin1String("hidden"))
        Element::Add(body, QuestEmpty(QStringLiteral("أُخفيت المهامّ"), QStringLiteral("تجدها هنا متى شئت.")));
    else if (g.Status == QLatin1String("list"))
        DrawQuestList(body, g);
    else
        DrawQuest(body, g);
    if (g.Finished)
        _host->Toast(QStringLiteral("أنهيت المهامّ كلّها. أحسنت!"));
    // The test on answer asks whether there is one, not what it says, so an empty string also
    // leads to a new reading of the village.
    if (g.Continue || g.Finished || answer)
        co_await _village->ReadVillageAsync();
}

void QuestsScreen::DrawQuest(QWidget *body, const GuideResponse &g)
{
    auto *side = Box::Column();
    side->SetCrossAlignment(Qt::AlignHCenter);
    Style::Of(side).Width(260).NoShrink().Background(UiKit::Rgba(0, 0, 0, 0.25)).Inset(40, 0, 40, 0);
    auto *emblem = Box::Column();
    emblem->SetCrossAlignment(Qt::AlignHCenter);
    Element::IgnorePointer(emblem);
    // A radius of 85, half of 170, turns the square into a disc. The insets of 30 above and below
    // leave 170 - 60 = 110, the size of the icon.
    Style::Of(emblem)
        .Size(170, 170)
        .Radius(85)
        .Background(UiKit::Rgba(0.35, 0.22, 0.1, 1))
        .BorderWidth(4)
        .BorderColour(UiKit::StoreGold)
        .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
        .Inset(30, 0, 30, 0);
    Element::Add(emblem, UiKit::Icon(QStringLiteral("icon-castle"), 110, UiKit::StoreGold));
    // Even room above and below keeps the emblem and its caption in the middle.
    auto *above = new Box;
    Grow::Set(above, 1);
    Element::Add(side, above);
    Element::Add(side, emblem);
    Label *number = Text(TaskCaption(g.Task), 26, UiKit::StoreGold, true);
    number->setAlignment(Qt::AlignCenter);
    Style::Of(number).Margin(14, 0, 0, 0);
    Element::Add(side, number);
    auto *below = new Box;
    Grow::Set(below, 1);
    Element::Add(side, below);
    Element::Add(body, side);

    QWidget *list = nullptr;
    Element::Add(body, UiKit::ScreenPages(list));

    Label *title = Text(g.Title, 32, UiKit::StoreInk, true);
    title->setObjectName(QStringLiteral("guide-title"));
    title->Wrap();
    Style::Of(title).Margin(0, 0, 12, 0);
    Element::Add(list, title);

    if (!g.Text.isEmpty()) {
        Label *text = Text(g.Text, 22, UiKit::StoreInk);
        text->setObjectName(QStringLiteral("guide-text"));
        text->Wrap();
        Style::Of(text)
            .Background(UiKit::Rgba(1, 1, 1, 0.06))
            .Radius(16, 4, 16, 16)
            .Padding(14, 18, 14, 18)
            .Margin(0, 0, 14, 0);
        Element::Add(list, text);
    }

    if (!g.Order.isEmpty()) {
        auto *goal = Box::Column();
        goal->setObjectName(QStringLiteral("guide-goal"));
        goal->setAttribute(Qt::WA_StyledBackground);
        Style::Of(goal)
            .Background(UiKit::Rgba(0.3, 0.22, 0.08, 0.7))
            .BorderWidth(0, 5, 0, 0)
            .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
            .BorderColour(UiKit::StoreGold)
            .Radius(12)
            .Padding(12, 18, 12, 18)
            .Margin(0, 0, 14, 0);
        Element::Add(goal, Text(QStringLiteral("الهدف"), 20, UiKit::StoreGold, true));
        Element::Add(goal, Text(g.Order, 22, UiKit::StoreInk)->Wrap());
        Element::Add(list, goal);
    }

    // ResourceRow is used for a list of exactly four amounts. With three amounts and no reward
    // text, for example, the whole section is left out, heading included.
    const bool fourAmounts = g.RewardResources.size() == 4;
    if (fourAmounts || !g.Reward.isEmpty()) {
        Element::Add(list, UiKit::Heading(QStringLiteral("الجوائز")));
        auto *reward = Box::Column();
        reward->setObjectName(QStringLiteral("guide-reward"));
        reward->setAttribute(Qt::WA_StyledBackground);
        Classes::Set(reward, QStringLiteral("unread"));
        Style::Of(reward)
            .Background(UiKit::Rgba(1, 1, 1, 0.05))
            .Radius(16)
            .Padding(14, 18, 14, 18)
            .Margin(0, 0, 16, 0);
        if (fourAmounts)
            Element::Add(reward, UiKit::ResourceRow(g.RewardResources, 54));
        if (!g.Reward.isEmpty()) {
            auto *row = Box::Row();
            row->SetCrossAlignment(Qt::AlignVCenter);
            Style::Of(row).Margin(fourAmounts ? 10 : 0, 0, 0, 0);
            Element::Add(row, UiKit::Icon(QStringLiteral("icon-gold"), 44, UiKit::StoreGold));
            Label *words = Text(g.Reward, 22, UiKit::StoreGold);
            words->Wrap();
            Style::Of(words).Margin(0, 10, 0, 0);
            Grow::Set(words, 1);
            Element::Add(row, words);
            Element::Add(reward, row);
        }
        Element::Add(list, reward);
    }

    if (g.Input == QLatin1String("number")) {
        // The button's lambda outlives this method, so the field is held by QPointer, which turns
        // null if the field is deleted. In that case the lambda gives an empty string, not
        // nullopt.
        QPointer<TextField> field
            = UiKit::Input(QStringLiteral("guide-number"), QStringLiteral("جوابك"), QString());
        field->SetMaxLength(9);
        Element::Add(list, field);
        Element::Add(list,
            QuestButton(QStringLiteral("guide-answer"), QStringLiteral("تأكيد"),
                [field]() -> std::optional<QString> { return field ? field->Value() : QString(); }));
    } else if (g.Input == QLatin1String("coords")) {
        auto *row = Box::Row();
        QPointer<TextField> x = UiKit::Input(QStringLiteral("guide-x"), QStringLiteral("X"), QString());
        QPointer<TextField> y = UiKit::Input(QStringLiteral("guide-y"), QStringLiteral("Y"), QString());
        for (TextField *f : { x.data(), y.data() }) {
            f->SetMaxLength(4);
            Grow::Set(f, 1);
            Element::Add(row, f);
        }
        Element::Add(list, row);
        Element::Add(list,
            QuestButton(
                QStringLiteral("guide-answer"), QStringLiteral("تأكيد"), [x, y]() -> std::optional<QString> {
                    // A coordinate that gives no number becomes 0. Fields holding 12 and 7 are
                    // sent as 12|7; if the second cannot be read, 12|0 is sent.
                    const qint64 nx = x ? UiKit::Number(x->Value()).value_or(0) : 0;
                    const qint64 ny = y ? UiKit::Number(y->Value()).value_or(0) : 0;
                    return QString::number(nx) + QLatin1Char('|') + QString::number(ny);
                }));
    }

    if (!g.Choices.isEmpty()) {
        auto *choices = Box::Flow();
        Style::Of(choices).Margin(8, 0, 0, 0);
        for (const auto &choice : g.Choices) {
            auto *button = new Button(choice.Label);
            button->setObjectName(QStringLiteral("guide-choice-") + choice.Value);
            UiKit::Chip(button, UiKit::Rgba(1, 1, 1, 0.1), UiKit::StoreInk);
            Style::Of(button).FontSize(22).Padding(12, 24, 12, 24);
            // A copy for the lambda: choice refers into the reply, which is gone by the time of
            // the tap.
            const QString value = choice.Value;
            QObject::connect(button, &QPushButton::clicked, this, [this, button, value] {
                // Disabled before the request starts, so a second tap cannot send the choice
                // twice. Nothing enables it again, as Open empties the body anyway.
                button->setEnabled(false);
                Open(value);
            });
            Element::Add(choices, button);
        }
        Element::Add(list, choices);
    }

    if (g.Continue)
        Element::Add(list,
            QuestButton(QStringLiteral("guide-next"), QStringLiteral("استلم الجائزة وتابع"),
                [] { return std::optional<QString>(); }));
}

QWidget *QuestsScreen::QuestButton(
    const QString &name, const QString &text, std::function<std::optional<QString>()> answer)
{
    auto *wrap = Box::Column();
    wrap->SetCrossAlignment(Qt::AlignHCenter);
    auto *button = new Button(text);
    button->setObjectName(name);
    UiKit::GoldButton(button);
    Style::Of(button).FontSize(26).MinSize(380, 72).Margin(18, 0, 0, 0);
    QObject::connect(button, &QPushButton::clicked, this, [this, button, answer = std::move(answer)] {
        button->setEnabled(false);
        // answer() runs before Open does, so the fields are read while they still hold what was
        // typed; Open then clears the body they sit in.
        Open(answer());
    });
    Element::Add(wrap, button);
    return wrap;
}

// Draws the steps as rows on one page, without the side column of DrawQuest. The Status of a step
// decides what stands at its end: a button, a countdown or a tag.
void QuestsScreen::DrawQuestList(QWidget *body, const GuideResponse &g)
{
    QWidget *list = nullptr;
    Element::Add(body, UiKit::ScreenPages(list));
    Element::Add(list, Text(g.Title, 30, UiKit::StoreInk, true)->Wrap());
    if (!g.Text.isEmpty()) {
        Label *text = UiKit::Dim(g.Text);
        Style::Of(text).Margin(0, 0, 14, 0);
        Element::Add(list, text);
    }
    for (const auto &step : g.Rows) {
        const bool claim = step.Status == QLatin1String("claim");
        const bool timer = step.Status == QLatin1String("timer");
        const bool done = step.Status == QLatin1String("done");
        auto *row = Box::Row();
        row->setObjectName(QStringLiteral("guide-row-") + QString::number(step.Step));
        row->setAttribute(Qt::WA_StyledBackground);
        row->SetCrossAlignment(Qt::AlignVCenter);
        if (claim || timer)
            Classes::Set(row, QStringLiteral("unread"));
        Style::Of(row)
            .Radius(16)
            .Padding(12, 16, 12, 16)
            .Margin(0, 0, 10, 0)
            .Background(claim ? UiKit::Rgba(0.36, 0.27, 0.1, 0.8) : UiKit::Rgba(1, 1, 1, 0.05))
            .BorderWidth(2)
            .Set(QStringLiteral("border-style"), QStringLiteral("solid"))
            .BorderColour(claim ? UiKit::StoreGold : UiKit::Rgba(1, 1, 1, 0.06));

        Label *badge = Text(QString::number(step.Step), 26, done ? UiKit::StoreDark : UiKit::StoreGold, true);
        badge->setAlignment(Qt::AlignCenter);
        Style::Of(badge).Size(56, 56).Radius(28).NoShrink().Background(
            done ? UiKit::StoreGreen : UiKit::Rgba(0.35, 0.22, 0.1, 1));
        Element::Add(row, badge);

        auto *words = Box::Column();
        Style::Of(words).Margin(0, 14, 0, 14);
        Grow::Set(words, 1);
        Element::Add(words, Text(step.Reward, 23, UiKit::StoreInk)->Wrap());
        Element::Add(words, Text(QStringLiteral("وقت التوريد ") + step.Duration, 18, UiKit::StoreDim));
        Element::Add(row, words);

        if (claim) {
            auto *button = new Button(QStringLiteral("استلم"));
            button->setObjectName(QStringLiteral("guide-claim"));
            UiKit::GoldButton(button);
            Style::Of(button).MinSize(160, -1);
            QObject::connect(button, &QPushButton::clicked, this, [this, button] {
                button->setEnabled(false);
                // The answer is "y" for whichever row was tapped; the step number is not sent with
                // it.
                Open(QStringLiteral("y"));
            });
            Element::Add(row, button);
        } else if (timer) {
            Label *countdown = Text(QString(), 21, UiKit::Rgba(0.5, 0.8, 1, 1));
            countdown->setObjectName(QStringLiteral("guide-timer-") + QString::number(step.Step));
            Element::Add(row, countdown);
            QuestCountdown(countdown, step.Seconds);
        } else {
            Element::Add(row, UiKit::ActiveTag(done ? QStringLiteral("تمّت") : QStringLiteral("في الانتظار")));
        }
        Element::Add(list, row);
    }
}

// Shows the time left and asks for the guide again once it has run out. The rest is worked out
// from the start at each tick, so late ticks add no error: with 90 seconds given and 30.7 passed,
// 90 - 30 = 60 are left.
void QuestsScreen::QuestCountdown(QLabel *label, qint64 seconds)
{
    const double started = Seconds();
    label->setText(QStringLiteral("متاح بعد ") + UiKit::Duration(std::max<qint64>(0, seconds)));
    // The lambda is not mutable and cannot change its own captures, so the flag sits behind a
    // shared pointer. It lets one label reopen the sheet at most once.
    auto reopened = std::make_shared<bool>(false);
    const QPointer<QuestsScreen> self(this);
    ElementTimer::Every(label, 1000, [self, label, seconds, started, reopened] {
        const qint64 left = seconds - qint64(Seconds() - started);
        label->setText(QStringLiteral("متاح بعد ") + UiKit::Duration(std::max<qint64>(0, left)));
        // The sheet's name is checked because Open would otherwise bring the quests up over
        // whatever the player has moved on to.
        if (!self || left > 0 || *reopened || self->_sheets->SheetScreenName() != SheetName)
            return true;
        // Rows are drawn anew with every reply: the gap is kept by the screen, not the row.
        const double now = Seconds();
        // A reply may bring a timer with 0 seconds left, whose new label has a fresh flag. Without
        // the gap such a row would ask again at its first tick, reply after reply. A row held back
        // leaves its flag unset and tries again at the next tick.
        if (self->_lastReopen && now - *self->_lastReopen < VillageTables::CountdownReloadGap)
            return true;
        *reopened = true;
        // Noted before Open, so a second row that runs out at the same moment already finds the
        // gap in force.
        self->_lastReopen = now;
        self->Open(std::nullopt);
        return true;
    });
}

QWidget *QuestsScreen::QuestEmpty(const QString &title, const QString &text)
{
    auto *page = Box::Column();
    page->SetCrossAlignment(Qt::AlignHCenter);
    Grow::Set(page, 1);
    Style::Of(page).Inset(60, 20, 20, 20);
    Element::Add(page, UiKit::Icon(QStringLiteral("icon-castle"), 150, UiKit::StoreGold));
    Label *heading = Text(title, 32, UiKit::StoreGold, true);
    heading->setAlignment(Qt::AlignCenter);
    Style::Of(heading).Margin(12, 0, 0, 0);
    Element::Add(page, heading);
    Label *dim = UiKit::Dim(text);
    dim->setAlignment(Qt::AlignCenter);
    Element::Add(page, dim);
    return page;
}

void QuestsScreen::Register(PanelRegistry &panels)
{
    // Showing the panel comes down to Open without an answer, so it asks for the current state and
    // answers nothing.
    panels.AddShown({ VillageTables::GuidePanel },
        [](FeatureScreens &screens) { screens.Get<QuestsScreen>().Open(std::nullopt); });
}
