// The adventures tab: the head, the adventures under way, the open ones and the last
// finished ones. Times are fixed when drawn.
#include "ApiClient.h"
#include "HeroLayout.h"
#include "HeroScreen.h"

#include "host/IScreenHost.h"
#include "kit/FailureText.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"

using namespace hero;

namespace {
const QColor Faint = Rgba(1, 1, 1, 0.1);
const QColor Calm = Rgba(0.25, 0.5, 0.25, 1);

// Used for trips under way, open adventures and finished ones alike, so the object name repeats
// within the tab.
QWidget *Difficulty(bool heavy)
{
    auto *pill = HeroScreen::Pill(
        heavy ? QStringLiteral("صعبة") : QStringLiteral("عاديّة"), heavy ? HeroScreen::HealthRed : Calm);
    pill->setObjectName(QStringLiteral("adventure-difficulty"));
    return pill;
}
} // namespace

// Fetches the adventures of the current village, then adds the panels to the list from top to
// bottom. The response s is taken by value so that it outlives the wait; it only tells whether the
// hero is alive, and the rest comes from the fetched answer.
QCoro::Task<void> HeroScreen::DrawAdventuresAsync(QWidget *listElement, HeroScreenResponse s)
{
    // The screen may delete the list during the wait; the QPointer then reads null, where the
    // plain pointer would dangle.
    QPointer<QWidget> list = listElement;
    const Guard alive { &_life, _host->Api(), listElement };
    auto result = co_await _host->Api()->AdventuresAsync(_village->VillageId(), _host->Ct());
    // Nothing of the screen or the list may be touched between the wait and this test. The drawing
    // below does not wait again, so one test covers it.
    if (!alive || Gone(list))
        co_return;
    // An answer that is Ok but carries no value is shown as a failure too, which makes the
    // dereference below valid.
    if (!result.Ok() || !result.Value()) {
        Element::Add(list, Text(FailureText::WarReason(result), 19));
        co_return;
    }
    // Refers into result, which lives until the coroutine ends; what a later click needs has to be
    // copied out.
    const AdventuresResponse &a = *result.Value();
    QList<AdventureState> going, finished;
    // One list from the server is split by state: 1 is on the way out, 2 on the way back, 3
    // finished. Entries in another state are not drawn.
    for (const auto &recent : a.Recent) {
        if (recent.State == 1 || recent.State == 2)
            going.append(recent);
        else if (recent.State == 3)
            finished.append(recent);
    }

    auto *head = Panel(QStringLiteral("adventures-head"));
    auto *top = Row(0);
    Element::Add(top, Title(QStringLiteral("المغامرات"), 28));
    Element::Add(top, Spacer());
    auto *purse = Row(0);
    Element::Add(purse, SilverCoin(34));
    auto *silver = Text(UiKit::N(a.Silver), 22);
    silver->setObjectName(QStringLiteral("adventures-silver"));
    silver->setWordWrap(false);
    Element::Add(purse, silver);
    Element::Add(top, purse);
    auto *done = Pill(QStringLiteral("المنجزة ") + UiKit::N(a.Done), Faint);
    done->setObjectName(QStringLiteral("adventures-done"));
    Style::Of(done).Set(QStringLiteral("margin-right"), Style::Px(14));
    Element::Add(top, done);
    Element::Add(head, top);
    Element::Add(head,
        Text(QStringLiteral(
                 "حول عاصمتك وقرى قصر الأبطال. يذهب البطل وحده ثمّ يعود. العاديّة ضررها قليل، والصعبة ضررها "
                 "أكبر وخبرتها مضاعفة."),
            17, UiKit::StoreDim));
    QString note;
    // The order matters: a dead hero gets this note whatever else holds. The note about another
    // village is left out while a trip is under way, since that trip's own panel already explains
    // the absence.
    if (!s.Hero)
        note = QStringLiteral("البطل ميّت: أحيِه من تبويب الصفات.");
    else if (!a.HeroHere && going.isEmpty())
        note = QStringLiteral("البطل ليس في هذه القرية: يُرسَل من القرية التي يقف فيها.");
    if (!note.isEmpty()) {
        auto *reason = UiKit::Reason2(note);
        reason->setObjectName(QStringLiteral("adventures-note"));
        Element::Add(head, reason);
    }
    Element::Add(list, head);

    for (const auto &trip : going) {
        auto *panel = Panel(QStringLiteral("adventure-going-") + QString::number(trip.Id));
        auto *row = Row(0);
        Element::Add(row, ItemIcon(61, 0, 64, QStringLiteral("مغامرة")));
        auto *column = GrowingColumn(14);
        Element::Add(column,
            Title(trip.State == 1 ? QStringLiteral("البطل في الطريق إلى المغامرة")
                                  : QStringLiteral("البطل عائد من المغامرة"),
                22));
        // Left-to-right keeps the coordinates in their order amid Arabic text, and AlignAbsolute
        // pins the label to the right side whatever the layout direction is.
        auto *where = Text(UiKit::Coords(trip.X, trip.Y), 18, UiKit::StoreDim);
        where->setLayoutDirection(Qt::LeftToRight);
        where->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        Element::Add(column, where);
        Element::Add(row, column);
        Element::Add(row, Difficulty(trip.Heavy));
        Element::Add(panel, row);
        // Each state has its own countdown: to the arrival on the way out, to the return on the
        // way back.
        const qint64 remaining = trip.State == 1 ? trip.ArriveIn : trip.BackIn;
        // The part of the current way already covered: with TripSeconds 600 and 150 seconds
        // remaining it is 1 - 0.25 = 0.75. A trip length of 0 gives an empty bar instead of a
        // division by zero.
        const double share = trip.TripSeconds > 0 ? 1.0 - double(remaining) / double(trip.TripSeconds) : 0.0;
        Element::Add(panel,
            Bar(QStringLiteral("adventure-progress"),
                (trip.State == 1 ? QStringLiteral("يصل بعد ") : QStringLiteral("يعود بعد "))
                    + UiKit::Duration(remaining),
                share, ExperienceBlue, 26));
        // A trip with no outcome text gets no label, so no empty gap appears under its bar.
        if (!trip.Outcome.isEmpty()) {
            auto *outcome = Text(trip.Outcome, 18);
            Style::Of(outcome).Set(QStringLiteral("margin-top"), Style::Px(8));
            Element::Add(panel, outcome);
        }
        Element::Add(list, panel);
    }

    // Drawn even with nothing open: the count then shows 0 and a line of text takes the place of
    // the rows.
    auto *open = Panel(QStringLiteral("adventures-open"));
    auto *openHead = Row(8);
    Element::Add(openHead, Title(QStringLiteral("المغامرات المتاحة"), 24));
    Element::Add(openHead, Spacer());
    auto *count = Pill(UiKit::N(a.Open.size()), Faint);
    count->setObjectName(QStringLiteral("adventures-count"));
    Element::Add(openHead, count);
    Element::Add(open, openHead);
    if (a.Open.isEmpty())
        Element::Add(
            open, Text(QStringLiteral("لا مغامرات الآن. تظهر الجديدة مع الوقت."), 18, UiKit::StoreDim));
    // One value for all the rows: the hero must stand in this village and no trip may be under
    // way, so during a trip each send button is drawn disabled.
    const bool sendable = a.HeroHere && going.isEmpty();
    for (const auto &adventure : a.Open) {
        auto *row = DeepRow(QStringLiteral("adventure-") + QString::number(adventure.Id), 10, 14);
        Element::Add(row, ItemIcon(adventure.Heavy ? 79 : 61, 0, 56, QStringLiteral("مغامرة")));
        auto *column = GrowingColumn(14);
        auto *titleRow = Row(0);
        PackStart(titleRow);
        auto *title = Title(QStringLiteral("المغامرة ") + UiKit::N(adventure.Number), 21);
        title->setWordWrap(false);
        Element::Add(titleRow, title);
        auto *pill = Difficulty(adventure.Heavy);
        Style::Of(pill).Set(QStringLiteral("margin-right"), Style::Px(10));
        Element::Add(titleRow, pill);
        Element::Add(column, titleRow);
        Element::Add(column,
            Text(UiKit::CoordsInText(adventure.X, adventure.Y) + QStringLiteral("  ·  الذهاب ")
                    + UiKit::Duration(adventure.TripSeconds),
                17, UiKit::StoreDim));
        Element::Add(row, column);
        auto *send = GoldAction(QStringLiteral("adventure-send-") + QString::number(adventure.Id),
            QStringLiteral("إرسال البطل"), {});
        send->setEnabled(sendable);
        // The button may be deleted by a redraw while its order is still running, so the order
        // gets a pointer that turns null.
        QPointer<QAbstractButton> self = send;
        // Copied because the adventure belongs to the answer, which is gone by the time of a
        // click.
        const qint64 id = adventure.Id;
        QObject::connect(send, &QPushButton::clicked, send, Guarded([this, self, id] {
            StartOrder(
                self,
                [this, id]() -> QCoro::Task<ApiOutcome> {
                    // The village and the stop token are read when the order runs, not when the
                    // row was drawn.
                    co_return co_await _host->Api()->SendAdventureAsync(
                        id, _village->VillageId(), _host->Ct());
                },
                QStringLiteral("انطلق البطل إلى المغامرة."));
        }));
        Element::Add(row, send);
        Element::Add(open, row);
    }
    Element::Add(list, open);

    // Unlike the open adventures, this panel is left out when there is nothing to show.
    if (!finished.isEmpty()) {
        auto *past = Panel(QStringLiteral("adventures-past"));
        Element::Add(past, Title(QStringLiteral("آخر المغامرات"), 22));
        for (const auto &trip : finished) {
            auto *row = Row(0);
            Style::Of(row).Set(QStringLiteral("margin-top"), Style::Px(8));
            Element::Add(row, Difficulty(trip.Heavy));
            // Death is known only from the text: an outcome starting with this word is drawn red,
            // any other in the normal ink. If the server's wording changes, the colour is lost.
            const bool died = trip.Outcome.startsWith(QStringLiteral("مات"), Qt::CaseSensitive);
            auto *outcome = Text(trip.Outcome, 17, died ? HealthRed : UiKit::StoreInk);
            outcome->setObjectName(QStringLiteral("adventure-outcome"));
            // The width the text asks for is ignored and the label takes what the row has left, so
            // a long outcome does not widen the row.
            outcome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            Grow::Set(outcome, 1);
            Style::Of(outcome).Set(QStringLiteral("margin-right"), Style::Px(12));
            Element::Add(row, outcome);
            Element::Add(past, row);
        }
        Element::Add(list, past);
    }
}
