// The chat orb on the HUD and the notifications panel.
#include "ChatScreen.h"

#include "ChatText.h"
#include "Orb.h"

#include "ApiClient.h"

#include "host/IScreenHost.h"
#include "kit/UiKit.h"
#include "platform/Platform.h"
#include "ui/Box.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/Scale.h"
#include "ui/Style.h"
#include "ui/Tap.h"

#include <QLabel>

using namespace chattext;

namespace {

const QString World = QStringLiteral("world");
constexpr double BubbleWidth = 560;

} // namespace

// ---- the orb ----

void ChatScreen::MakeBar()
{
    // The previous view's overlay went with its tree.
    _chatScreen = nullptr;
    _chatShown = false;
    _nav->Navigate(Destination::ForgetStore());
    // Until the first answer after this build arrives, PollBarAsync treats the lines as backlog
    // and shows no bubble for them.
    _barPrimed = false;
    // A poll that was under way before the rebuild compares its copy of this number and drops its
    // answer.
    ++_barMade;

    // Both widgets are looked up by name later, so leftovers of an earlier build have to go before
    // the new pair is added.
    for (const QString &name : { QStringLiteral("chat-bar"), QStringLiteral("chat-preview") })
        if (QWidget *old = Find(name))
            Element::Remove(old);

    orb::Orb o = orb::Make(QStringLiteral("chat-bar"), QStringLiteral("chat"), QStringLiteral("chat-unread"));
    Classes::Add(o.button, QStringLiteral("chat-orb"));
    o.button->setToolTip(QStringLiteral("الدردشة"));
    QObject::connect(o.button, &QPushButton::clicked, o.button, [this, alive = Guard { &_life }] {
        if (!alive)
            return;
        // The overlay opens on the channel the orb has been following, so this is set before Open
        // reads it.
        _chatChannel = _barChannel;
        Open(0);
    });

    // Qt clips a child to its parent: the bubble lives in "village" beside the orb.
    auto *bubble = Box::Row();
    bubble->setObjectName(QStringLiteral("chat-preview"));
    Classes::Set(bubble, QStringLiteral("chat-preview"));
    // The bubble lies over the village view and must not take the taps meant for what is under it.
    Element::IgnorePointer(bubble);
    Style::Of(bubble)
        .Background(UiKit::Rgba(0.09, 0.07, 0.05, 0.94))
        .Radius(18)
        .BorderWidth(2)
        .BorderColour(UiKit::WithAlpha(ChatGold, 0.7))
        .Padding(10, 16, 10, 16);

    QWidget *village = Find(QStringLiteral("village"));
    // The orb goes into the side column where there is one; otherwise it is placed directly on the
    // village at 24, 560.
    if (QWidget *side = Find(QStringLiteral("hud-side"))) {
        Element::Add(side, o.button);
    } else if (village) {
        Edges e;
        e.left = Length::Px(24);
        e.top = Length::Px(560);
        Placement::Set(o.button, e);
        Element::Add(village, o.button);
        UnderSheet(o.button);
    }
    if (village) {
        Edges e;
        e.left = Length::Px(0);
        e.top = Length::Px(0);
        e.width = Length::Px(BubbleWidth);
        Placement::Set(bubble, e);
        Element::Add(village, bubble);
        UnderSheet(bubble);
        Element::SetDisplayed(bubble, false);
    } else {
        // Without a village the bubble has no parent to own it, so it is deleted here. Preview
        // then finds no bubble and does nothing.
        delete bubble;
    }

    DrawBar();
    // The first poll starts now instead of after a whole interval.
    _host->Run([this] { return PollBarAsync(); });
    ElementTimer::Every(o.button, ChatBarPollMs, [this, alive = Guard { &_life }] {
        if (!alive || !_village->Shown() || HostGone(_host))
            return false;
        // An open overlay skips the poll but still answers true, so the badge is polled again once
        // the chat closes.
        if (!_chatShown)
            _host->Run([this] { return PollBarAsync(); });
        return true;
    });
}

// Fetches the bar channel's lines after the highest id held, merges them into _barLines, and from
// them decides on mention toasts, the bubble and the badge.
QCoro::Task<void> ChatScreen::PollBarAsync()
{
    // The flag lets one poll run at a time; a second call returns at once and leaves the work to
    // the one under way.
    if (_barPolling || HostGone(_host))
        co_return;
    const Guard alive { &_life };
    FlagDown down { alive, _barPolling };
    // These three are what the request is made for. They are copied before the await because the
    // members can change while it runs.
    const qint32 made = _barMade;
    const QString channel = _barChannel;
    const qint64 since = _barLast;
    const auto got = co_await _host->Api()->ChatAsync(since, channel, _host->Ct());
    if (!alive)
        co_return;
    // Cleared first: the fallback below starts the next poll at once.
    down.Done();
    // An answer counts only for the state it was asked in. If the channel changed from an alliance
    // to the world meanwhile, the old lines would land in the world's list and push _barLast to a
    // wrong id.
    if (!_village->Shown() || made != _barMade || _barChannel != channel || _barLast != since)
        co_return;
    if (!got.Ok()) {
        // A channel the player may no longer read falls back to the world. The world itself is
        // excluded, because PickBarChannel polls again at once and a refused world would repeat
        // without end.
        if (got.Code() == QLatin1String("forbidden") && channel != World)
            PickBarChannel(World);
        co_return;
    }
    const ChatPageResponse page = got.Value().value_or(ChatPageResponse {});
    // TellMentions works from the list of open channels and their mention ids, so the page's
    // channel data is taken in first.
    TakeChannels(page);
    TellMentions();
    for (const ChatLineState &line : page.Messages) {
        // A line that arrives again replaces the kept copy instead of standing twice, so DrawBar
        // does not count it twice.
        _barLines.removeIf([&line](const ChatLineState &kept) { return kept.Id == line.Id; });
        _barLines.append(line);
        _barLast = std::max(_barLast, line.Id);
    }
    // The surplus is cut at the front, where the lines added first stand: three lines over the
    // limit drop the first three.
    if (_barLines.size() > ChatBarLines)
        _barLines.remove(0, _barLines.size() - ChatBarLines);

    // Picks the highest id among the lines that are unread, not the player's own and not from the
    // system. The pointer refers into the local page, which lives until the end of this call.
    const qint64 seen = Seen(channel);
    const ChatLineState *newest = nullptr;
    for (const ChatLineState &line : page.Messages)
        if (!line.Mine && !line.IsSystem && line.Id > seen && (!newest || line.Id > newest->Id))
            newest = &line;
    // With _previewed at 40 and a page holding 41 and 43, one bubble appears, for 43.
    if (newest && _barPrimed && newest->Id > _previewed && !_chatShown)
        Preview(*newest);
    // The mark moves on even when no bubble was shown, so lines that came with the first page or
    // under an open chat do not pop up later.
    _previewed = std::max(_previewed, _barLast);
    _barPrimed = true;
    DrawBar();
}

// Starting again from 0 with an empty list keeps ids and lines of two channels apart. An answer
// still on its way for the old channel is dropped by the comparison in PollBarAsync.
void ChatScreen::PickBarChannel(const QString &channel)
{
    _barChannel = channel;
    _barLast = 0;
    _barLines.clear();
    DrawBar();
    _host->Run([this] { return PollBarAsync(); });
}

void ChatScreen::DrawBar()
{
    auto *badge = qobject_cast<QLabel *>(Find(QStringLiteral("chat-unread")));
    if (!badge)
        return;
    const qint64 seen = Seen(_barChannel);
    int count = 0;
    // Each true condition adds 1, so this counts the unread lines of other players in the bar's
    // channel.
    for (const ChatLineState &line : std::as_const(_barLines))
        count += !line.Mine && !line.IsSystem && line.Id > seen;
    bool mentioned = false;
    bool elsewhere = false;
    // A mention counts in any open channel, but "elsewhere" leaves out the bar's own, which the
    // number already covers.
    for (const QString &c : std::as_const(_chatOpen)) {
        mentioned = mentioned || Called(c);
        elsewhere = elsewhere || (c != _barChannel && Unread(c));
    }
    QString text;
    // A mention outranks the number. A count of 0 gives the dot, which is seen when another
    // channel has unread lines; 19 is written out, and from 20 on the text is the "at least 20"
    // form.
    if (mentioned)
        text = QStringLiteral("@");
    else if (count <= 19)
        text = count == 0 ? QStringLiteral("•") : QString::number(count);
    else
        text = UiKit::AtLeast(QStringLiteral("20"));
    badge->setText(text);
    Element::SetDisplayed(badge, count > 0 || mentioned || elsewhere);
}

void ChatScreen::TellMentions()
{
    for (const QString &c : std::as_const(_chatOpen)) {
        // Someone reading that channel in the open chat sees the mention there and needs no toast.
        if (!Called(c) || (_chatShown && _chatChannel == c))
            continue;
        const qint64 mention = _chatMention.value(c);
        // The id of the last announced mention is stored per channel. With 120 stored, mention 120
        // stays silent and mention 125 is announced and stored.
        if (ReadMark(ToldKey(c)) >= mention)
            continue;
        // A failed write is swallowed so that the toast still appears.
        try {
            Platform::Preferences().SetString(ToldKey(c), QString::number(mention));
        } catch (const PreferencesError &) {
        }
        _host->Toast(QStringLiteral("ذكرك أحدهم في دردشة ") + ChannelNames.value(c, c) + QStringLiteral("."));
    }
}

void ChatScreen::Preview(const ChatLineState &line)
{
    QWidget *bubble = Find(QStringLiteral("chat-preview"));
    if (!bubble)
        return;
    Element::Clear(bubble);
    Element::Add(bubble, BarLine(line));
    Classes::Add(bubble, QStringLiteral("shown"));
    Element::SetDisplayed(bubble, true);
    PlaceBubble();
    // Each preview takes a new ticket. If a second one replaces the bubble before the first timer
    // fires, that timer finds another number and leaves the newer bubble up for its full time.
    const qint32 ticket = ++_previewTicket;
    QPointer<QWidget> guard = bubble;
    ElementTimer::After(bubble, ChatPreviewMs, [this, alive = Guard { &_life }, guard, ticket] {
        if (!alive || !guard || _previewTicket != ticket)
            return;
        Classes::Remove(guard, QStringLiteral("shown"));
        Element::SetDisplayed(guard, false);
    });
}

// Beside the orb, towards the middle of the view.
void ChatScreen::PlaceBubble()
{
    QWidget *bubble = Find(QStringLiteral("chat-preview"));
    QWidget *orb = Find(QStringLiteral("chat-bar"));
    QWidget *village = bubble ? bubble->parentWidget() : nullptr;
    // mapTo needs the village to be an ancestor of the orb, so any other arrangement leaves the
    // bubble where it is.
    if (!bubble || !orb || !village || !village->isAncestorOf(orb))
        return;
    const QPoint at = orb->mapTo(village, QPoint(0, 0));
    const int gap = Scale::Px(12);
    const int width = Scale::Px(BubbleWidth);
    // An orb left of the middle gets the bubble on its right. At scale 1 in a village 1000 wide,
    // an orb 96 wide at x 24 puts it at 24 + 96 + 12 = 132; an orb at x 880 puts it at 880 - 12 -
    // 560 = 308.
    const bool right = at.x() + orb->width() / 2 < village->width() / 2;
    Edges e;
    e.left = Length::Win(right ? at.x() + orb->width() + gap : std::max(0, at.x() - gap - width));
    // The bubble starts 30 above the orb's middle, but never above the orb's top.
    e.top = Length::Win(at.y() + std::max(0, orb->height() / 2 - Scale::Px(30)));
    e.width = Length::Px(BubbleWidth);
    Placement::Set(bubble, e);
    // raise() lifts the bubble above all its siblings, so UnderSheet has to come after it to
    // settle the order again.
    bubble->raise();
    UnderSheet(bubble);
}

QWidget *ChatScreen::BarLine(const ChatLineState &line)
{
    auto *row = Box::Row();
    row->setObjectName(QStringLiteral("chat-bar-line-") + QString::number(line.Id));
    Element::IgnorePointer(row);
    // The writer's left margin of 6 is the row's spacing: a label's own margin is not laid out.
    Style::Of(row).Spacing(6);
    auto *writer = new Label(WriterName(line) + QStringLiteral(":"));
    writer->setObjectName(QStringLiteral("chat-bar-writer"));
    Element::IgnorePointer(writer);
    // The name keeps its full width and the text beside it takes what is left.
    Style::Of(writer).FontSize(21).Bold().Colour(RelationColour(line)).NoShrink();
    Element::Add(row, writer);
    auto *text = new Label(line.Deleted ? QStringLiteral("حُذفت هذه الرسالة.") : line.Text);
    text->setObjectName(QStringLiteral("chat-bar-text"));
    Element::IgnorePointer(text);
    Style::Of(text).FontSize(21).Colour(ChatInk).Grow(1);
    Element::Add(row, text);
    return row;
}

// ---- the notifications panel ----

void ChatScreen::DrawNotify(const QList<NotifyItemState> &items)
{
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    if (items.isEmpty()) {
        Element::Add(list, UiKit::Empty(QStringLiteral("لا تنبيهات الآن.")));
        return;
    }
    // Cards are named by their position in the list, and they are added without clearing what the
    // list already holds.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const NotifyItemState &item = items[i];
        QWidget *card = UiKit::Card(QStringLiteral("notify-") + QString::number(i), item.Title);
        Classes::Add(card, QStringLiteral("notify-") + ClassWord(item.Type));
        if (!item.Body.isEmpty())
            Element::Add(card, UiKit::Note(item.Body));
        // The target is copied into the handler, because the items belong to the caller and may be
        // gone when the card is tapped.
        Tap::On(card, [this, alive = Guard { &_life }, target = item.Target] {
            if (alive)
                _nav->Follow(target);
        });
        Element::Add(list, card);
    }
}
