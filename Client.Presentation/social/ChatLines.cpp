/*
 * Builds the widgets for the chat's entries and carries out what the player does with them.
 * ChatRow chooses between a system, a broadcast and an ordinary entry; an ordinary one is a
 * ChatLineRow that holds its own copy of the line. Tapping its bubble makes ToggleActs put an
 * action row named "chat-acts" below it in the same list, and the chips there quote or mention the
 * writer, or start a coroutine that sends the request. After a vote or a deletion the answer is
 * written into the row's copy, and Replace draws the row again in its place. Widgets can vanish
 * during an await, so the coroutines hold them by QPointer and check a Guard on _life before going
 * on.
 */
#include "ChatScreen.h"

#include "ChatText.h"

#include "ApiClient.h"

#include "host/IScreenHost.h"
#include "kit/FailureText.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Scale.h"
#include "ui/Style.h"
#include "ui/Tap.h"
#include "ui/TextField.h"

#include <QLineEdit>
#include <QResizeEvent>
#include <QSet>
#include <QTextBoundaryFinder>

#include "Clock.h"

using namespace chattext;

namespace {

// Set on the action row to the id of its line, so ToggleActs can tell a second tap on the same
// line from a tap on another.
constexpr const char *LineIdProperty = "lineId";
// Keeps an entry's top margin readable, since Replace works out from it whether the entry was
// drawn close under the one before.
constexpr const char *TopProperty = "chatTop";

// A bubble is at least 140 wide and at most 78 % of its row.
class ChatBubble final : public Box {
public:
    ChatBubble()
        : Box(Box::Kind::Column)
    {
    }
    // The clamp needs its lower bound not to exceed the upper one; MaxWidth guarantees that by
    // never returning less than the scaled 140.
    QSize sizeHint() const override { return Clamp(Box::sizeHint()); }
    QSize minimumSizeHint() const override
    {
        QSize s = Box::minimumSizeHint();
        s.setWidth(std::max(s.width(), Scale::Px(140)));
        return s;
    }
    int MaxWidth() const
    {
        // At scale 1 a row 1001 wide allows 780, while a row 150 wide would allow 117 and is
        // raised to 140. A bubble without a parent has no limit yet.
        const QWidget *row = parentWidget();
        return row ? std::max(Scale::Px(140), int(row->width() * 0.78)) : QWIDGETSIZE_MAX;
    }

private:
    QSize Clamp(QSize s) const
    {
        s.setWidth(std::clamp(s.width(), Scale::Px(140), MaxWidth()));
        return s;
    }
};

// One ordinary line: keeps its own copy of the line, which the actions update.
class ChatLineRow final : public Box {
public:
    explicit ChatLineRow(const ChatLineState &line)
        : Box(Box::Kind::Row)
        , Line(line)
    {
    }
    ChatLineState Line;
    // Null until ChatRow sets it; a resize before that changes nothing.
    QPointer<ChatBubble> Bubble;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        Box::resizeEvent(event);
        // Work is done only when the limit really changes. Otherwise every resize would invalidate
        // the list's layout and could bring on the next one.
        if (Bubble && Bubble->maximumWidth() != Bubble->MaxWidth()) {
            // The row's height follows the bubble's wrapped text at its new width.
            Bubble->setMaximumWidth(Bubble->MaxWidth());
            updateGeometry();
            // The list's layout keeps the heights it has worked out, so it must be told to ask the
            // rows again.
            if (QWidget *list = parentWidget(); list && list->layout())
                list->layout()->invalidate();
        }
    }
};

// A wrapping label that asks for the width of its text on one line, so a short text is
// not broken early; the layout narrows it and its height follows.
class FitLabel final : public Label {
public:
    explicit FitLabel(const QString &text)
        : Label(text)
    {
        setWordWrap(true);
    }
    QSize sizeHint() const override
    {
        // The style's font has to be in force before the text is measured.
        ensurePolished();
        QSize s = Label::sizeHint();
        const QMargins frame = contentsMargins();
        int line = 0;
        // The text is measured paragraph by paragraph, so the hint follows the longest one and not
        // the sum of all.
        for (const QString &part : text().split(QLatin1Char('\n')))
            line = std::max(line, fontMetrics().horizontalAdvance(part));
        const int extra = width() - contentsRect().width() + frame.left() + frame.right();
        s.setWidth(std::max(s.width(), line + std::max(extra, 0) + 4));
        return s;
    }
};

QString Id(qint64 id)
{
    return QString::number(id);
}

// Sets the margin and the property together; if the two differed, Replace would judge the entry's
// spacing wrongly.
void TopMargin(QWidget *w, int top)
{
    w->setProperty(TopProperty, top);
    Style::Of(w).Margin(top, 0, 0, 0);
}

Label *Text(const QString &text, double size, const QColor &colour)
{
    auto *l = new Label(text);
    Style::Of(l).FontSize(size).Colour(colour);
    return l;
}

Label *Wrapped(const QString &text, double size, const QColor &colour)
{
    auto *l = new FitLabel(text);
    Style::Of(l).FontSize(size).Colour(colour);
    return l;
}

QString PlaceCaption(qint64 x, qint64 y)
{
    return QStringLiteral("الخريطة ") + UiKit::CoordsInText(x, y);
}

} // namespace

// ---- entries ----

QWidget *ChatScreen::ChatRow(const ChatLineState &line, bool together)
{
    // These two kinds have a shape of their own and no action row. A line flagged as both is drawn
    // as a system line, because that test comes first.
    if (line.IsSystem)
        return SystemLine(line);
    if (line.Broadcast)
        return BroadcastLine(line);
    const bool mine = line.Mine;
    auto *row = new ChatLineRow(line);
    row->setObjectName(QStringLiteral("chat-") + Id(line.Id));
    Classes::Set(row, mine ? QStringLiteral("chat-line mine") : QStringLiteral("chat-line"));
    // Own lines run left to right whatever the direction of the list, which puts their bubble at
    // the left edge and the empty rest at its right. Other lines keep the inherited direction.
    if (mine)
        row->setLayoutDirection(Qt::LeftToRight);
    row->SetCrossAlignment(Qt::AlignBottom);
    // "Together" means the entry continues a group: it sits 3 below the previous one instead of
    // 12, and has no mark and no name.
    TopMargin(row, together ? 3 : 12);
    // The spacer's 64 equals the mark's 56 plus its margin of 8, so the bubbles of a group line
    // up.
    if (!mine)
        Element::Add(row, together ? Spacer(64) : Mark(line));

    auto *bubble = new ChatBubble;
    row->Bubble = bubble;
    bubble->setObjectName(QStringLiteral("chat-bubble-") + Id(line.Id));
    bubble->SetInset(QStringLiteral("10 16"));
    // The first bubble of a group has one sharper corner, on opposite sides for own and other
    // lines. A continued one is round at 20 all over.
    const double sharp = together ? 20 : 6;
    Style bubbleStyle = Style::Of(bubble);
    if (mine)
        bubbleStyle.Radius(sharp, 20, 20, 20);
    else
        bubbleStyle.Radius(20, sharp, 20, 20);
    // The border is 3 wide and the inset grows by the same 3, from 10 and 16 to 13 and 19, so the
    // text keeps its distance from the edge.
    if (line.MentionsMe) {
        Classes::Add(bubble, QStringLiteral("chat-mention"));
        bubbleStyle.Background(UiKit::Rgba(0.36, 0.27, 0.1, 0.85)).BorderWidth(3).BorderColour(ChatGold);
        bubble->SetInset(QStringLiteral("13 19")); // the padding inside the border
    } else {
        bubbleStyle.Background(mine ? UiKit::Rgba(0.5, 0.37, 0.14, 0.95) : UiKit::Rgba(1, 1, 1, 0.09));
    }
    if (!mine && !together) {
        auto *writer = Text(WriterName(line), 21, RelationColour(line));
        writer->setObjectName(QStringLiteral("chat-name-") + Id(line.Id));
        Style::Of(writer).Bold();
        // The handler outlives the line passed in, so it takes a copy of the name.
        const QString name = line.Name;
        Tap::On(writer, [this, alive = Guard { &_life }, name] {
            if (alive)
                Mention(name);
        });
        Element::Add(bubble, writer);
    }
    // A deleted line keeps its place and its time but loses quote, chips and votes. Its bubble
    // gets no tap handler, so no action row opens for it.
    if (line.Deleted) {
        auto *gone = Text(QStringLiteral("حُذفت هذه الرسالة."), 21, ChatDim);
        Style::Of(gone).Set(QStringLiteral("font-style"), QStringLiteral("italic"));
        Element::Add(bubble, gone);
        Element::Add(bubble, Stamp(line));
    } else {
        if (line.ReplyTo > 0) {
            auto *quote = Wrapped(line.ReplyName + QStringLiteral(": ") + line.ReplyText, 19, ChatDim);
            Classes::Add(quote, QStringLiteral("chat-quote"));
            Style::Of(quote)
                .Background(UiKit::Rgba(0, 0, 0, 0.25))
                .BorderWidth(0, 3, 0, 0)
                .BorderColour(ChatGold)
                .Padding(4, 10, 4, 10)
                .Radius(8);
            Element::Add(bubble, quote);
        }
        auto *text = Wrapped(UiKit::CoordsMarked(line.Text), 24, ChatInk);
        text->setObjectName(QStringLiteral("chat-text-") + Id(line.Id));
        Classes::Add(text, QStringLiteral("message-body"));
        Element::Add(bubble, text);

        auto *chips = Box::Flow();
        chips->setLayoutDirection(mine ? Qt::LeftToRight : Qt::RightToLeft);
        // Places are searched for in the raw text, not in the marked form that the label shows.
        AddPlaces(chips, line.Text, line.Id);
        if (line.ReportId > 0) {
            auto *report = new Button(QStringLiteral("افتح التقرير"));
            report->setObjectName(QStringLiteral("chat-report-") + Id(line.Id));
            UiKit::Chip(report, UiKit::Rgba(0, 0, 0, 0.3), ChatGold);
            const qint64 reportId = line.ReportId;
            QObject::connect(
                report, &QPushButton::clicked, report, [this, alive = Guard { &_life }, reportId] {
                    if (!alive)
                        return;
                    Close();
                    _nav->Navigate(Destination::ReportFromChat(reportId));
                });
            Element::Add(chips, report);
        }
        // The box is added only if it holds a place or a report chip. An unused one has no parent
        // to delete it, so that is done here.
        if (!LaidOut(chips).isEmpty()) {
            Style::Of(chips).Margin(6, 0, 0, 0);
            Element::Add(bubble, chips);
        } else {
            delete chips;
        }
        Element::Add(bubble, Stamp(line));
        // The tap hands over the row's own copy as it is at that moment, not the line as it was
        // when drawn.
        QPointer<ChatLineRow> self = row;
        Tap::On(bubble, [this, alive = Guard { &_life }, self] {
            if (alive && self)
                ToggleActs(self, self->Line);
        });
    }
    Element::Add(row, bubble);
    // This empty widget takes the spare width, so the bubble is not stretched across the row.
    auto *rest = new QWidget;
    Style::Of(rest).Grow(1);
    Element::Add(row, rest);
    return row;
}

QWidget *ChatScreen::DayMark(qint64 at)
{
    const QDate day = Local(at).date();
    // Dates are compared, not spans of time: a line from 23:50 read at 00:10 is already marked as
    // yesterday's. "Now" comes from the application's clock.
    const QDate today = QDateTime::fromMSecsSinceEpoch(Clock::Current().RealtimeMs()).toLocalTime().date();
    QString text;
    if (day == today)
        text = QStringLiteral("اليوم");
    else if (day == today.addDays(-1))
        text = QStringLiteral("أمس");
    else
        text = LocalDay(at);
    auto *wrap = Box::Row();
    Classes::Set(wrap, QStringLiteral("chat-day"));
    Element::IgnorePointer(wrap);
    TopMargin(wrap, 16);
    // Margin sets all four sides, so the 16 is repeated here to add the 4 below; TopMargin has
    // already recorded the property.
    Style::Of(wrap).Margin(16, 0, 4, 0);
    wrap->SetCrossAlignment(Qt::AlignCenter);
    wrap->layout()->setAlignment(Qt::AlignHCenter);
    auto *label = Text(text, 18, ChatDim);
    label->setObjectName(QStringLiteral("chat-day-label"));
    Element::IgnorePointer(label);
    Style::Of(label).Background(UiKit::Rgba(0, 0, 0, 0.35)).Padding(3, 14, 3, 14).Radius(12);
    Element::Add(wrap, label);
    return wrap;
}

// Text and time share one centred label, so a system entry needs no Stamp and no bubble.
QWidget *ChatScreen::SystemLine(const ChatLineState &line)
{
    auto *wrap = new Box;
    wrap->setObjectName(QStringLiteral("chat-") + Id(line.Id));
    Classes::Set(wrap, QStringLiteral("chat-system"));
    Style::Of(wrap).Margin(10, 0, 4, 0);
    // The property is set by hand because this margin also has a bottom part; it must match the
    // top value of 10.
    wrap->setProperty(TopProperty, 10);
    auto *label = Wrapped(UiKit::CoordsMarked(line.Text) + QStringLiteral("  ·  ") + LocalTime(line.At), 19,
        UiKit::Rgba(0.75, 0.85, 0.95, 1));
    label->setAlignment(Qt::AlignCenter);
    Style::Of(label).Background(UiKit::Rgba(0.2, 0.27, 0.34, 0.6)).Padding(6, 16, 6, 16).Radius(16);
    Element::Add(wrap, label);
    wrap->layout()->setAlignment(label, Qt::AlignHCenter);
    return wrap;
}

// A broadcast shows its title and text without a time, and nothing on it reacts to a tap.
QWidget *ChatScreen::BroadcastLine(const ChatLineState &line)
{
    auto *box = new Box;
    box->setObjectName(QStringLiteral("chat-") + Id(line.Id));
    Classes::Set(box, QStringLiteral("chat-broadcast"));
    box->SetInset(QStringLiteral("10 16"));
    TopMargin(box, 12);
    Style::Of(box)
        .Background(UiKit::Rgba(0.42, 0.3, 0.08, 0.9))
        .BorderWidth(0, 5, 0, 0)
        .BorderColour(UiKit::Rgba(0.98, 0.8, 0.35, 1))
        .Radius(12);
    auto *title = Text(QStringLiteral("◆ ") + line.Name, 22, UiKit::Rgba(0.98, 0.85, 0.45, 1));
    Style::Of(title).Bold();
    Element::Add(box, title);
    Element::Add(box, Wrapped(UiKit::CoordsMarked(line.Text), 23, ChatInk));
    return box;
}

// The round badge beside the first line of a group: tribe colour inside, relation colour on the
// rim. A radius of 28 on a side of 56 makes the circle.
QWidget *ChatScreen::Mark(const ChatLineState &line)
{
    auto *mark = new Box;
    mark->setObjectName(QStringLiteral("chat-mark-") + Id(line.Id));
    Style::Of(mark).Size(56, 56);
    Style::Of(mark)
        .Background(TribeColour(line.Tribe))
        .Radius(28)
        .BorderWidth(2)
        .BorderColour(RelationColour(line))
        .Margin(0, 0, 0, 8)
        .NoShrink();
    auto *letter = Text(Initial(line.Name), 26, UiKit::Rgba(1, 1, 1, 1));
    Style::Of(letter).Bold();
    letter->setAlignment(Qt::AlignCenter);
    // The letter lets the tap through to the mark, which carries the handler.
    Element::IgnorePointer(letter);
    Element::Add(mark, letter);
    const QString name = line.Name;
    Tap::On(mark, [this, alive = Guard { &_life }, name] {
        if (alive)
            Mention(name);
    });
    return mark;
}

QWidget *ChatScreen::Spacer(int width)
{
    auto *w = new QWidget;
    Style::Of(w).Width(width);
    Element::IgnorePointer(w);
    return w;
}

QWidget *ChatScreen::Stamp(const ChatLineState &line)
{
    auto *row = Box::Row();
    // The direction is fixed to match the side the bubble is on, so the time starts at the
    // bubble's own edge.
    row->setLayoutDirection(line.Mine ? Qt::LeftToRight : Qt::RightToLeft);
    Element::IgnorePointer(row);
    Style::Of(row).Margin(4, 0, 0, 0);
    auto *time = Text(LocalTime(line.At), 16, ChatDim);
    time->setObjectName(QStringLiteral("chat-time-") + Id(line.Id));
    Element::Add(row, time);
    // Votes appear once there is at least one of either kind; a line without any shows the time
    // alone.
    if (!line.Deleted && (line.Likes > 0 || line.Dislikes > 0)) {
        auto *votes = Text(
            UiKit::Signed(Id(line.Likes)) + QStringLiteral("  ") + UiKit::Signed(Id(line.Dislikes), u'-'), 16,
            line.MyVote != 0 ? ChatGold : ChatDim);
        votes->setObjectName(QStringLiteral("chat-votes-") + Id(line.Id));
        // Signs and numbers must read left to right even inside a right-to-left row.
        votes->setLayoutDirection(Qt::LeftToRight);
        Style::Of(votes).Margin(0, 10, 0, 10);
        Element::Add(row, votes);
    }
    auto *rest = new QWidget;
    Style::Of(rest).Grow(1);
    Element::Add(row, rest);
    return row;
}

// A player Name in alliance ABC becomes "[ABC] Name". For a broadcast the diamond takes the place
// of the alliance tag.
QString ChatScreen::WriterName(const ChatLineState &line)
{
    if (line.Broadcast)
        return QStringLiteral("◆ ") + line.Name;
    if (!line.Alliance.isEmpty())
        return QStringLiteral("[") + line.Alliance + QStringLiteral("] ") + line.Name;
    return line.Name;
}

// Colours the name, the mark's rim and the bar's preview alike. The broadcast test comes before
// the relation, and an unknown relation gets the neutral last colour.
QColor ChatScreen::RelationColour(const ChatLineState &line)
{
    if (line.Broadcast)
        return UiKit::Rgba(0.98, 0.8, 0.35, 1);
    if (line.Relation == QLatin1String("own"))
        return UiKit::Rgba(0.98, 0.82, 0.45, 1);
    if (line.Relation == QLatin1String("ally"))
        return UiKit::Rgba(0.5, 0.83, 1, 1);
    if (line.Relation == QLatin1String("pact"))
        return UiKit::Rgba(0.6, 0.9, 0.55, 1);
    if (line.Relation == QLatin1String("war"))
        return UiKit::Rgba(1, 0.48, 0.42, 1);
    return UiKit::Rgba(0.92, 0.9, 0.86, 1);
}

QColor ChatScreen::TribeColour(qint32 tribe)
{
    static const QColor Colours[] = {
        UiKit::Rgba(0.55, 0.16, 0.14, 1),
        UiKit::Rgba(0.16, 0.3, 0.52, 1),
        UiKit::Rgba(0.2, 0.42, 0.22, 1),
        UiKit::Rgba(0.3, 0.28, 0.26, 1),
        UiKit::Rgba(0.3, 0.28, 0.26, 1),
        UiKit::Rgba(0.45, 0.3, 0.12, 1),
        UiKit::Rgba(0.35, 0.22, 0.45, 1),
        UiKit::Rgba(0.62, 0.48, 0.12, 1),
        UiKit::Rgba(0.5, 0.12, 0.2, 1),
        UiKit::Rgba(0.2, 0.36, 0.45, 1),
    };
    // Tribes count from 1 and the table from 0: tribe 10 reads entry 9, while 0 and 11 get the
    // grey fallback. A longer table needs this bound raised with it.
    if (tribe < 1 || tribe > 10)
        return UiKit::Rgba(0.3, 0.28, 0.26, 1);
    return Colours[tribe - 1];
}

QString ChatScreen::Initial(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // The cut is made at a grapheme boundary, so a letter with combining marks or a character of
    // two code units stays whole. Without a boundary the first unit is taken.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return name.left(end > 0 ? end : 1);
}

// Adds a chip for each of the first three different places in the text; tapping one closes the
// chat and opens the map there.
void ChatScreen::AddPlaces(QWidget *chips, const QString &text, qint64 id)
{
    QSet<QString> seen;
    auto it = Coordinates.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        bool okX = false, okY = false;
        const qint64 x = QLocale::c().toLongLong(m.captured(1), &okX);
        const qint64 y = QLocale::c().toLongLong(m.captured(2), &okY);
        // Digits that do not fit into 64 bits fail to parse, and that match is passed over.
        if (!okX || !okY)
            continue;
        // The key is made from the parsed numbers, so the same place written twice gets a single
        // chip.
        const QString key = Id(x) + QStringLiteral("|") + Id(y);
        if (seen.contains(key))
            continue;
        // The place is entered before the limit is tested, so a fourth one makes the size 4 and is
        // skipped. For the chips that are made, the size runs from 1 to 3 and serves as the last
        // part of their name.
        seen.insert(key);
        if (seen.size() > 3)
            continue;
        auto *chip = new Button(PlaceCaption(x, y));
        chip->setObjectName(QStringLiteral("chat-place-") + Id(id) + QStringLiteral("-") + Id(seen.size()));
        UiKit::Chip(chip, UiKit::Rgba(0, 0, 0, 0.3), ChatGold);
        QObject::connect(chip, &QPushButton::clicked, chip, [this, alive = Guard { &_life }, x, y] {
            if (!alive)
                return;
            Close();
            _nav->OpenMap(x, y, std::nullopt);
        });
        Element::Add(chips, chip);
    }
}

// Puts "@name" in front of what is already typed: "hello" becomes "@name hello " with the cursor's
// field focused. A text that already contains it is left alone.
void ChatScreen::Mention(const QString &name)
{
    auto *field = Element::Q<TextField>(_host->Root(), QStringLiteral("chat-text"));
    if (!field)
        return;
    const QString at = QStringLiteral("@") + name;
    if (field->Value().contains(at))
        return;
    QString rest = field->Value();
    // Trailing blanks are cut first, so repeated mentions do not pile up spaces at the end.
    while (!rest.isEmpty() && rest.back().isSpace())
        rest.chop(1);
    field->SetValue(at + QStringLiteral(" ") + rest + QStringLiteral(" "));
    if (QWidget *editor = field->Editor())
        editor->setFocus();
}

// ---- the action row ----

QPushButton *ChatScreen::ChatAct(const QString &name, const QString &text, std::function<void()> click)
{
    auto *chip = new Button(text);
    chip->setObjectName(name);
    UiKit::Chip(chip, UiKit::Rgba(1, 1, 1, 0.1), ChatInk);
    QObject::connect(chip, &QPushButton::clicked, chip, [click] {
        // An empty function is allowed and makes a chip that does nothing.
        if (click)
            click();
    });
    return chip;
}

void ChatScreen::ToggleActs(QWidget *row, const ChatLineState &line)
{
    if (!row || !row->parentWidget())
        return;
    QWidget *list = row->parentWidget();
    if (QWidget *open = ChildNamed(list, QStringLiteral("chat-acts"))) {
        // The id is read before the removal, since the widget must not be used afterwards.
        const qint64 was = open->property(LineIdProperty).toLongLong();
        Element::Remove(open);
        if (was == line.Id)
            return;
    }
    if (line.Deleted)
        return;
    auto *acts = Box::Flow();
    acts->setObjectName(QStringLiteral("chat-acts"));
    acts->setProperty(LineIdProperty, QVariant::fromValue<qint64>(line.Id));
    if (line.Mine)
        acts->setLayoutDirection(Qt::LeftToRight);
    // On other players' lines the 64 leaves out the width of the mark and its gap, so the chips
    // start under the bubble.
    Style::Of(acts).Margin(4, line.Mine ? 0 : 64, 4, 0);
    // The handlers can run after the list was redrawn, so they hold both rows weakly and carry
    // their own copy of the line.
    QPointer<QWidget> self = acts;
    QPointer<QWidget> lineRow = row;
    const QString id = Id(line.Id);
    const Guard alive { &_life };

    Element::Add(acts, ChatAct(QStringLiteral("chat-reply-") + id, QStringLiteral("ردّ"), [this, alive, line] {
        if (alive)
            Reply(line);
    }));
    auto *like = ChatAct(QStringLiteral("chat-like-") + id, QStringLiteral("أعجبني ") + Id(line.Likes),
        [this, alive, lineRow, line] {
            if (alive)
                _host->Run([this, lineRow, line] { return VoteAsync(lineRow, line, 1); });
        });
    auto *dislike = ChatAct(QStringLiteral("chat-dislike-") + id,
        QStringLiteral("لم يعجبني ") + Id(line.Dislikes), [this, alive, lineRow, line] {
            if (alive)
                _host->Run([this, lineRow, line] { return VoteAsync(lineRow, line, -1); });
        });
    // The chip of the vote already given is highlighted; tapping it again takes the vote back, as
    // VoteAsync works out.
    for (auto [chip, vote] : { std::pair { like, 1 }, std::pair { dislike, -1 } }) {
        if (line.MyVote == vote) {
            Classes::Add(chip, QStringLiteral("selected"));
            Style::Of(chip).Background(ChatGold).Colour(DarkInk());
        }
        Element::Add(acts, chip);
    }
    // The player's own line can be deleted. Another's can be answered with a mention, reported, or
    // its writer ignored.
    if (line.Mine) {
        Element::Add(acts,
            ChatAct(QStringLiteral("chat-delete-") + id, QStringLiteral("حذف"), [this, alive, lineRow, line] {
                if (alive)
                    _host->Run([this, lineRow, line] { return UnsayAsync(lineRow, line); });
            }));
    } else {
        Element::Add(acts,
            ChatAct(QStringLiteral("chat-at-") + id, QStringLiteral("@ ذِكر"), [this, alive, self, line] {
                if (!alive)
                    return;
                // The name is used before the row is removed, because the line lives in the
                // handler of a chip in that row.
                Mention(line.Name);
                if (self)
                    Element::Remove(self);
            }));
        Element::Add(acts,
            ChatAct(
                QStringLiteral("chat-complain-") + id, QStringLiteral("إبلاغ"), [this, alive, self, line] {
                    if (alive && self)
                        ShowReasons(self, line);
                }));
        // Ignoring works by player id, so a line without one does not offer it.
        if (line.PlayerId > 0)
            Element::Add(acts,
                ChatAct(
                    QStringLiteral("chat-ignore-") + id, QStringLiteral("تجاهل"), [this, alive, self, line] {
                        if (alive)
                            _host->Run([this, self, line] { return IgnoreAsync(self, line); });
                    }));
    }
    // The position is read here, after the old action row is gone; one standing above would have
    // shifted it by one.
    Element::Insert(list, Element::IndexOf(row) + 1, acts);
}

// Fills the open action row with the reasons in place of its chips. The row itself and its line id
// stay, so another tap on the bubble still closes it.
void ChatScreen::ShowReasons(QWidget *acts, const ChatLineState &line)
{
    Element::Clear(acts);
    QPointer<QWidget> self = acts;
    for (const auto &[code, label] : ChatReasons) {
        const QString reason = code;
        const qint64 id = line.Id;
        Element::Add(acts,
            ChatAct(QStringLiteral("chat-complain-") + code + QStringLiteral("-") + Id(line.Id), label,
                [this, alive = Guard { &_life }, self, id, reason] {
                    if (alive)
                        _host->Run([this, self, id, reason] { return ComplainAsync(self, id, reason); });
                }));
    }
}

void ChatScreen::Reply(const ChatLineState &line)
{
    // All that is needed from the line is copied first: it belongs to a chip's handler inside the
    // action row that is removed further down.
    _chatReplyTo = line.Id;
    _chatReplyName = line.Name;
    // Choosing a reply drops the report reference, so the message carries one or the other.
    _chatReport = 0;
    DrawAbout();
    if (QWidget *list = List())
        if (QWidget *acts = ChildNamed(list, QStringLiteral("chat-acts")))
            Element::Remove(acts);
    if (auto *field = Element::Q<TextField>(_host->Root(), QStringLiteral("chat-text")))
        if (QWidget *editor = field->Editor())
            editor->setFocus();
}

namespace {
// The action row that belongs to the row, if it is still open.
QWidget *ActsOf(QWidget *row)
{
    // The action row is a sibling of the entries and not a child of one, so the search goes
    // through the parent list.
    if (!row || !row->parentWidget())
        return nullptr;
    return ChildNamed(row->parentWidget(), QStringLiteral("chat-acts"));
}
} // namespace

// The parameters are taken by value because the coroutine goes on after its caller's chip and line
// may be gone.
QCoro::Task<void> ChatScreen::VoteAsync(QPointer<QWidget> row, ChatLineState line, qint32 pick)
{
    QPointer<QWidget> acts = ActsOf(row);
    // While the request is under way the chips are disabled, so a second tap cannot send another
    // vote.
    if (acts)
        acts->setEnabled(false);
    const Guard alive { &_life };
    auto result = co_await _host->Api()->VoteAsync(line.Id, pick, _host->Ct());
    if (!alive || !_chatShown)
        co_return;
    if (acts)
        acts->setEnabled(true);
    // On a refusal the row stays as drawn and its chips work again.
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
        co_return;
    }
    // A row removed during the wait gives null here, and one no longer in the tree is not redrawn
    // either.
    auto *self = dynamic_cast<ChatLineRow *>(row.data());
    if (!self || !Element::Attached(self))
        co_return;
    ChatLineState &shown = self->Line;
    // The same vote again withdraws it: 1 followed by pick 1 gives 0, while 1 followed by pick -1
    // gives -1. The totals are not computed here but taken from the answer.
    shown.MyVote = shown.MyVote == pick ? 0 : pick;
    const ChatVoteResponse counts = result.Value().value_or(ChatVoteResponse {});
    shown.Likes = counts.Likes;
    shown.Dislikes = counts.Dislikes;
    Replace(self, shown);
}

QCoro::Task<void> ChatScreen::UnsayAsync(QPointer<QWidget> row, ChatLineState line)
{
    QPointer<QWidget> acts = ActsOf(row);
    if (acts)
        acts->setEnabled(false);
    const Guard alive { &_life };
    auto result = co_await _host->Api()->UnsayAsync(line.Id, _host->Ct());
    if (!alive || !_chatShown)
        co_return;
    // Success and refusal both end with a toast and a closed action row; the entry itself changes
    // only on success.
    _host->Toast(result.Ok() ? QStringLiteral("حُذفت الرسالة.") : FailureText::WarReason(result));
    if (acts)
        Element::Remove(acts);
    auto *self = dynamic_cast<ChatLineRow *>(row.data());
    if (!result.Ok() || !self || !Element::Attached(self))
        co_return;
    // The entry is not taken out of the list: marked as deleted, it is drawn again as the
    // placeholder.
    self->Line.Deleted = true;
    Replace(self, self->Line);
}

QCoro::Task<void> ChatScreen::ComplainAsync(QPointer<QWidget> acts, qint64 id, QString code)
{
    if (acts)
        acts->setEnabled(false);
    const Guard alive { &_life };
    auto result = co_await _host->Api()->ComplainAsync(id, code, _host->Ct());
    // Unlike the other requests this one does not ask whether the chat is still open, so the
    // player hears the outcome even after closing it.
    if (!alive)
        co_return;
    _host->Toast(result.Ok() ? QStringLiteral("وصل بلاغك إلى الإدارة.") : FailureText::WarReason(result));
    if (acts)
        Element::Remove(acts);
}

QCoro::Task<void> ChatScreen::IgnoreAsync(QPointer<QWidget> acts, ChatLineState line)
{
    if (acts)
        acts->setEnabled(false);
    const Guard alive { &_life };
    auto result = co_await _host->Api()->IgnoreAsync(line.PlayerId, _host->Ct());
    if (!alive || !_chatShown)
        co_return;
    _host->Toast(result.Ok() ? QStringLiteral("لن تصلك رسائل ") + line.Name + QStringLiteral(" بعد الآن.")
                             : FailureText::WarReason(result));
    if (acts)
        acts->setEnabled(true);
    // The ignored player may have many lines in the list, so the whole chat is loaded again
    // instead of changing single rows.
    if (result.Ok())
        _host->Run([this] { return LoadChatAsync(); });
}

void ChatScreen::Replace(QWidget *row, const ChatLineState &line)
{
    if (!row || !row->parentWidget())
        return;
    QWidget *list = row->parentWidget();
    // The margin is read while the row still exists; it tells below how the new one is to be
    // drawn.
    const int top = row->property(TopProperty).toInt();
    // The position is read once the action row is gone: it may stand above this row.
    if (QWidget *acts = ChildNamed(list, QStringLiteral("chat-acts")))
        Element::Remove(acts);
    int index = Element::IndexOf(row);
    Element::Remove(row);
    // The bound is the number of entries left after the removal, so a row that was last goes back
    // to the end.
    index = std::clamp(index, 0, int(LaidOut(list).size()));
    // A margin of 3 means the entry continued a group and 12 that it began one, so testing against
    // 6 restores the same form.
    Element::Insert(list, index, ChatRow(line, top < 6));
}
