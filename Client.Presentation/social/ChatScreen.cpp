/*
 * Runs the in-game chat: an overlay with channel tabs, a message list and a composer, plus the
 * hand-over of the notify panel to its drawing code. Opening builds the overlay, runs a full load
 * and starts a timer that polls for lines newer than _chatLast; loads and polls both pass through
 * TakeChannels, RedrawTabs and AddChatLines. Stored read marks decide which tabs show as unread.
 * Network calls are coroutines, so after each wait the code checks again that the object lives,
 * and mostly that the chat is still shown, before it touches widgets. _chatChannel, _chatLast and
 * the _chatPrev fields describe the list on screen and must be reset together with it.
 */
#include "ChatScreen.h"

#include "host/PanelRegistry.h"
#include "host/VillageTables.h"

#include "ChatText.h"

#include "ApiClient.h"

#include "host/IScreenHost.h"
#include "kit/FailureText.h"
#include "kit/UiKit.h"
#include "platform/Platform.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Placement.h"
#include "ui/ScrollView.h"
#include "ui/Style.h"
#include "ui/Tap.h"
#include "ui/TextField.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QVariantAnimation>

using namespace chattext;

// Each pair holds a key and its Arabic caption. A list of pairs keeps this order, which a hash
// would not.
const QList<QPair<QString, QString>> ChatScreen::ChatReasons {
    { QStringLiteral("spam"), QStringLiteral("إزعاج") },
    { QStringLiteral("abuse"), QStringLiteral("إساءة") },
    { QStringLiteral("ads"), QStringLiteral("إعلان") },
    { QStringLiteral("other"), QStringLiteral("آخر") },
};
const QHash<QString, QString> ChatScreen::ChannelNames {
    { QStringLiteral("world"), QStringLiteral("العالم") },
    { QStringLiteral("alliance"), QStringLiteral("التحالف") },
    { QStringLiteral("leaders"), QStringLiteral("القادة") },
};
const QColor ChatScreen::ChatGold = UiKit::Rgba(0.88, 0.70, 0.36, 1);
const QColor ChatScreen::ChatInk = UiKit::Rgba(0.96, 0.93, 0.86, 1);
const QColor ChatScreen::ChatDim = UiKit::Rgba(0.78, 0.72, 0.62, 0.85);
// Finds a coordinate pair inside free text and captures the two numbers: "(-12|34)" gives -12 and
// 34. The brackets and the spaces around the bar are optional, and each number has at most three
// digits.
const QRegularExpression ChatScreen::Coordinates(
    QStringLiteral("\\(?\\s*(-?\\d{1,3})\\s*\\|\\s*(-?\\d{1,3})\\s*\\)?"));

namespace {

const QString World = QStringLiteral("world");

// An id without an entry in ChannelNames is shown as it stands, so a channel added by the server
// still gets a caption.
QString ChannelName(const QString &id)
{
    return ChatScreen::ChannelNames.value(id, id);
}

// Pins the panel to the left, top and bottom. The full width is capped by the 940 maximum set in
// BuildChatScreen, so a 1280 wide window gets a 940 panel and a narrower one is filled.
Edges PanelEdges()
{
    Edges e;
    e.left = Length::Px(0);
    e.top = Length::Px(0);
    e.bottom = Length::Px(0);
    e.width = Length::Pct(100);
    return e;
}

// Leaves 35% free on both sides, so the jump button takes the middle 30%: 282 of a 940 wide panel.
Edges JumpEdges()
{
    Edges e;
    e.left = Length::Pct(35);
    e.right = Length::Pct(35);
    e.bottom = Length::Px(150);
    return e;
}

} // namespace

ChatScreen::ChatScreen(IScreenHost *host)
    : _host(host)
    , _work(host)
    , _village(host)
    , _nav(host)
{
}

ChatScreen::~ChatScreen() = default;

QWidget *ChatScreen::Find(const QString &name) const
{
    return Element::Q(_host->Root(), name);
}

// Null while no overlay is set, so callers must check the result before using it.
QWidget *ChatScreen::List() const
{
    return _chatScreen ? Element::Q(_chatScreen, QStringLiteral("chat-list")) : nullptr;
}

// ---- opening and closing ----

void ChatScreen::Open(qint64 shareReport)
{
    _chatReplyName.clear();
    _chatReport = shareReport;
    _chatReplyTo = 0;
    _work->CloseWork();
    ShowChatScreen();
}

void ChatScreen::Close()
{
    // Cleared first, so that a load, poll or send still waiting for its answer finds the chat
    // closed and leaves the widgets alone.
    _chatShown = false;
    if (_chatScreen)
        Element::Remove(_chatScreen);
    _chatScreen = nullptr;
    // The bar follows the channel last read here, provided that channel is still among the open
    // ones. Otherwise it stays on its own channel and is redrawn and polled, since the read marks
    // may have moved while the overlay was up.
    if (_barChannel != _chatChannel && _chatOpen.contains(_chatChannel)) {
        PickBarChannel(_chatChannel);
    } else {
        DrawBar();
        _host->Run([this] { return PollBarAsync(); });
    }
}

// Serves two panels. "chat" opens the overlay and leaves the reply target and channel as they
// were, unlike Open; any other name loads the notifications and draws them through _work. The
// panel name is taken by value so that it outlives the wait.
QCoro::Task<void> ChatScreen::LoadAsync(QString panel, qint64 slot)
{
    if (panel == QLatin1String("chat")) {
        _work->CloseWork();
        ShowChatScreen();
        co_return;
    }
    if (HostGone(_host))
        co_return;
    const Guard alive { &_life };
    auto result = co_await _host->Api()->NotifyAsync(_host->Ct());
    if (!alive)
        co_return;
    co_await _work->Draw(
        panel, slot, result, [this](const QList<NotifyItemState> &items) { DrawNotify(items); });
}

void ChatScreen::ShowChatScreen()
{
    // An overlay left from an earlier call is removed first, so two never lie on top of each
    // other.
    if (_chatScreen)
        Element::Remove(_chatScreen);
    _chatShown = true;
    QWidget *overlay = BuildChatScreen();
    _chatScreen = overlay;
    if (auto *village = Find(QStringLiteral("village")))
        Element::Add(village, overlay);
    else
        Element::Add(_host->Root(), overlay);
    // The overlay was added last and would cover the toast, which the chat uses for its failure
    // messages.
    if (auto *toast = Find(QStringLiteral("toast")))
        toast->raise();
    _host->Run([this] { return LoadChatAsync(); });
    // The timer callback holds this overlay weakly and checks its parent, so a timer that belongs
    // to a replaced overlay does not go on polling for the new one.
    QPointer<QWidget> guard = overlay;
    ElementTimer::Every(overlay, ChatPollMs, [this, alive = Guard { &_life }, guard] {
        if (!alive || !_chatShown || !guard || !guard->parentWidget() || HostGone(_host))
            return false;
        if (!_chatPolling)
            _host->Run([this] { return PollAsync(); });
        return true;
    });
}

// ---- loads and polls ----

QCoro::Task<void> ChatScreen::LoadChatAsync()
{
    if (HostGone(_host))
        co_return;
    const Guard alive { &_life };
    auto result = co_await _host->Api()->ChatAsync(0, _chatChannel, _host->Ct());
    if (!alive)
        co_return;
    // A player can lose access to a channel, such as the alliance one. The chat then falls back to
    // the world channel and asks once more; world itself is excluded because there is nothing
    // further to fall back to.
    if (!result.Ok() && result.Code() == QLatin1String("forbidden") && _chatChannel != World) {
        _chatChannel = World;
        result = co_await _host->Api()->ChatAsync(0, World, _host->Ct());
        if (!alive)
            co_return;
    }
    if (!_chatShown)
        co_return;
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
        co_return;
    }
    // A successful answer without a body counts as an empty page.
    const ChatPageResponse page = result.Value().value_or(ChatPageResponse {});
    // Must come before RedrawTabs, which draws from the channel list and the latest ids stored
    // here.
    TakeChannels(page);
    RedrawTabs();

    if (auto *notice = _chatScreen ? Element::Q(_chatScreen, QStringLiteral("chat-notice")) : nullptr) {
        // The old banner goes first, so that reloads don't stack banners and a mute that has ended
        // disappears. The list of ignored players sits in the same box and is left in place.
        if (auto *muted = Element::Q(notice, QStringLiteral("chat-muted")))
            Element::Remove(muted);
        if (page.MutedUntil > 0) {
            const QString until
                = QLocale::c().toString(QDateTime::fromSecsSinceEpoch(page.MutedUntil).toLocalTime(),
                    QStringLiteral("yyyy-MM-dd HH:mm"));
            Element::Insert(notice, 0,
                Banner(QStringLiteral("chat-muted"),
                    QStringLiteral("أوقفك المشرف عن الكتابة في الدردشة حتّى ") + until + QStringLiteral(".")));
        }
    }
    // The composer is locked for as long as the page reports a mute. A poll does not touch this,
    // so the state changes with the next full load.
    if (auto *compose = _chatScreen ? Element::Q(_chatScreen, QStringLiteral("chat-compose")) : nullptr)
        compose->setEnabled(page.MutedUntil <= 0);

    QWidget *list = List();
    if (list)
        Element::Clear(list);
    // These fields describe the rows just cleared. With the day empty and the writer 0, the first
    // line gets a day mark and is not grouped with a row that no longer exists.
    _chatPrevDay.clear();
    _chatLast = 0;
    _chatPrevWriter = 0;
    _chatPrevAt = 0;
    AddChatLines(list, page.Messages);
    if (page.Messages.isEmpty() && list) {
        auto *empty = new Label(QStringLiteral("لا رسائل بعد — كن أوّل من يكتب."));
        empty->setObjectName(QStringLiteral("chat-empty"));
        empty->setAlignment(Qt::AlignCenter);
        Style::Of(empty).FontSize(22).Colour(ChatDim).Margin(40, 0, 0, 0);
        Element::Add(list, empty);
    }
    ChatDown(true);
}

// Fetches the lines after _chatLast and appends them. It returns at once while another poll is
// marked as running, which also holds for the call made after sending.
QCoro::Task<void> ChatScreen::PollAsync()
{
    if (_chatPolling || !_chatShown || HostGone(_host))
        co_return;
    const Guard alive { &_life };
    FlagDown down { alive, _chatPolling };
    // The position and channel are remembered because a tab change or reload can happen during the
    // wait. If _chatLast was 40 when asking and is 0 or 42 on return, or the channel differs, the
    // answer belongs to another state of the list and is dropped.
    const qint64 since = _chatLast;
    const QString channel = _chatChannel;
    const auto got = co_await _host->Api()->ChatAsync(since, channel, _host->Ct());
    if (!alive)
        co_return;
    down.Done();
    if (!got.Ok() || !_chatShown || _chatLast != since || _chatChannel != channel)
        co_return;
    const ChatPageResponse page = got.Value().value_or(ChatPageResponse {});
    TakeChannels(page);
    RedrawTabs();
    if (page.Messages.isEmpty())
        co_return;
    QPointer<QWidget> list = List();
    // Measured before the rows are added: they raise the scroll maximum, and a reader at the
    // bottom would then seem to have scrolled up.
    const bool bottom = AtChatBottom();
    if (list)
        if (auto *empty = Element::Q(list, QStringLiteral("chat-empty")))
            Element::Remove(empty);
    AddChatLines(list, page.Messages);
    if (bottom) {
        ChatDown(false);
    } else if (auto *jump = _chatScreen ? Element::Q(_chatScreen, QStringLiteral("chat-jump")) : nullptr) {
        Element::SetDisplayed(jump, true);
        jump->raise();
    }
}

// Adds lines in the order given, or redraws those already in the list. Row names carry the message
// id, so a line that arrives twice replaces its row instead of doubling it.
void ChatScreen::AddChatLines(QWidget *list, const QList<ChatLineState> &lines)
{
    for (const ChatLineState &line : lines) {
        if (!list)
            break;
        const QString name = QStringLiteral("chat-") + QString::number(line.Id);
        if (QWidget *old = ChildNamed(list, name)) {
            // The open action row goes first, so that the index is the row's own.
            if (QWidget *acts = ChildNamed(list, QStringLiteral("chat-acts")))
                Element::Remove(acts);
            int index = Element::IndexOf(old);
            Element::Remove(old);
            // The index was taken before the old row was removed, so it is held within the current
            // number of rows. A replaced line skips the day, writer and _chatLast updates below,
            // since those follow the end of the list and not a row in its middle.
            index = std::clamp(index, 0, int(LaidOut(list).size()));
            Element::Insert(list, index, ChatRow(line, false));
            continue;
        }
        const QString day = LocalDay(line.At);
        if (day != _chatPrevDay) {
            Element::Add(list, DayMark(line.At));
            _chatPrevDay = day;
            // A day mark now separates the rows, so the next line must not be grouped with the
            // writer above it.
            _chatPrevWriter = 0;
        }
        // Groups a line with the one above when the same player wrote both and no more than
        // ChatGroupSeconds passed. The + 1 makes the limit itself count: with a limit of 300, a
        // gap of 300 groups and 301 does not.
        const bool together = !line.IsSystem && !line.Broadcast && line.PlayerId == _chatPrevWriter
            && line.At - _chatPrevAt < ChatGroupSeconds + 1;
        Element::Add(list, ChatRow(line, together));
        // System lines and broadcasts store 0, so a player's line after one of them starts a new
        // group.
        _chatPrevWriter = line.IsSystem || line.Broadcast ? 0 : line.PlayerId;
        _chatPrevAt = line.At;
        // Takes the highest id seen, so lines that arrive out of order cannot move the polling
        // position back.
        _chatLast = std::max(_chatLast, line.Id);
    }
    MarkSeen(_chatChannel, _chatLast);
}

// A page without channels leaves the known ones standing, so the tabs don't vanish. Otherwise the
// open list is replaced in the server's order, and the latest and mention ids are overwritten for
// the channels named.
void ChatScreen::TakeChannels(const ChatPageResponse &page)
{
    if (page.Channels.isEmpty())
        return;
    _chatOpen.clear();
    for (const ChatChannelState &c : page.Channels) {
        _chatOpen.append(c.Id);
        _chatLatest.insert(c.Id, c.Latest);
        _chatMention.insert(c.Id, c.Mention);
    }
}

bool ChatScreen::AtChatBottom() const
{
    auto *scroll = _chatScreen ? Element::Q<ScrollView>(_chatScreen, QStringLiteral("chat-scroll")) : nullptr;
    if (!scroll)
        return true;
    const QScrollBar *bar = scroll->verticalScrollBar();
    // Within 80 of the end still counts as the bottom: with a maximum of 1000, 920 does and 919
    // does not. A list too short to scroll has a maximum of 0 and counts as well.
    return bar->value() >= bar->maximum() - 80;
}

// Scrolls to the newest line and hides the jump button. The flag changes just the first delay, 30
// after a full rebuild and 10 after a few added rows; the second try at 160 is the same for both.
void ChatScreen::ChatDown(bool now)
{
    auto *scroll = _chatScreen ? Element::Q<ScrollView>(_chatScreen, QStringLiteral("chat-scroll")) : nullptr;
    if (!scroll)
        return;
    if (auto *jump = Element::Q(_chatScreen, QStringLiteral("chat-jump")))
        Element::SetDisplayed(jump, false);
    // The highest value is known only once the new rows are laid out: set it twice.
    QPointer<ScrollView> view = scroll;
    auto down = [view] {
        if (view)
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    };
    ElementTimer::After(scroll, now ? 30 : 10, down);
    ElementTimer::After(scroll, 160, down);
}

// ---- read marks ----

QString ChatScreen::MarkKey(const QString &prefix, const QString &channel)
{
    // The store reads "/" and "\" as groups: a server's id goes in escaped.
    QString escaped;
    for (const QChar c : channel) {
        // The percent sign is escaped too, so that two different ids can't end in the same key.
        // "a/b" becomes "a%2Fb", while an id that already reads "a%2Fb" becomes "a%252Fb".
        if (c == u'%' || c == u'/' || c == u'\\')
            escaped += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            escaped += c;
    }
    return prefix + escaped;
}

QString ChatScreen::SeenKey(const QString &channel)
{
    return MarkKey(QStringLiteral("chat-seen-"), channel);
}

// Kept under its own prefix, so this mark can move without changing what counts as read in the
// same channel.
QString ChatScreen::ToldKey(const QString &channel)
{
    return MarkKey(QStringLiteral("chat-told-"), channel);
}

// A store that can't be read gives 0, the same as nothing read yet: the chat keeps working and
// channels may show as unread.
qint64 ChatScreen::ReadMark(const QString &key)
{
    QString text;
    try {
        text = Platform::Preferences().GetString(key);
    } catch (const PreferencesError &) {
        return 0;
    }
    return ParseMark(text);
}

qint64 ChatScreen::Seen(const QString &channel)
{
    return ReadMark(SeenKey(channel));
}

// The mark only moves forward. Loading a page that ends at a lower id than the stored one changes
// nothing, and equal ids save a write.
void ChatScreen::MarkSeen(const QString &channel, qint64 id)
{
    if (Seen(channel) >= id)
        return;
    try {
        // If writing fails, the old mark stays and the channel may show as unread again; showing
        // messages does not depend on it.
        Platform::Preferences().SetString(SeenKey(channel), QString::number(id));
    } catch (const PreferencesError &) {
    }
}

// True when the channel's mention id lies above the read mark; an id equal to the mark has been
// read. A channel no page has named yet counts as not called.
bool ChatScreen::Called(const QString &channel) const
{
    return _chatMention.contains(channel) && _chatMention.value(channel) > Seen(channel);
}

bool ChatScreen::Unread(const QString &channel) const
{
    return _chatLatest.contains(channel) && _chatLatest.value(channel) > Seen(channel);
}

// ---- the overlay ----

QWidget *ChatScreen::BuildChatScreen()
{
    auto *screen = new Box(Box::Kind::Column);
    screen->setObjectName(QStringLiteral("chat-screen"));
    Placement::Fill(screen);

    auto *shade = new Box;
    shade->setObjectName(QStringLiteral("chat-shade"));
    Style::Of(shade).Background(UiKit::Rgba(0, 0, 0, 0.45)).Fill();
    // The shade is added before the panel and so lies beneath it: a tap beside the panel closes
    // the chat.
    Tap::On(shade, [this, alive = Guard { &_life }] {
        if (alive)
            Close();
    });
    Element::Add(screen, shade);

    auto *panel = new Box(Box::Kind::Column);
    panel->setObjectName(QStringLiteral("chat-panel"));
    // Mouse events the panel leaves unhandled stop here instead of passing on to its parent
    // widgets.
    panel->setAttribute(Qt::WA_NoMousePropagation);
    Style::Of(panel).MaxSize(940, -1);
    Style::Of(panel)
        .Background(UiKit::Rgba(0.09, 0.07, 0.05, 0.97))
        .BorderWidth(0, 3, 0, 0)
        .BorderColour(UiKit::WithAlpha(ChatGold, 0.85))
        .Place(PanelEdges());
    Element::Add(screen, panel);
    // Starts one full maximum width to the left, hence out of sight even at 940, and slides to 0.
    // This number must follow the maximum width above.
    Element::SetTranslate(panel, -940, 0);
    QPointer<Box> slide = panel;
    ElementTimer::After(panel, 16, [slide] {
        if (!slide)
            return;
        // The animation is a child of the panel, so closing the chat during the slide destroys
        // both together.
        auto *anim = new QVariantAnimation(slide);
        anim->setStartValue(Element::Translate(slide).x());
        anim->setEndValue(0);
        anim->setDuration(220);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(anim, &QVariantAnimation::valueChanged, slide,
            [slide](const QVariant &v) { Element::SetTranslate(slide, v.toInt(), 0); });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    });

    auto *head = Box::Row();
    head->setObjectName(QStringLiteral("chat-head"));
    Style::Of(head)
        .NoShrink()
        .Padding(12, 16, 12, 16)
        .Background(UiKit::Rgba(0.17, 0.12, 0.08, 1))
        .BorderWidth(0, 0, 2, 0)
        .BorderColour(UiKit::WithAlpha(ChatGold, 0.5));
    auto *title = new Label(QStringLiteral("الدردشة"));
    Element::IgnorePointer(title);
    Style::Of(title).FontSize(32).Bold().Colour(ChatGold);
    // A label's own margin is not laid out: the 18 on its left is the inset of a box around it.
    auto *titled = Box::Row();
    Element::IgnorePointer(titled);
    Style::Of(titled).NoShrink().Inset(0, 0, 0, 18);
    Element::Add(titled, title);
    Element::Add(head, titled);
    auto *tabs = Box::Row();
    tabs->setObjectName(QStringLiteral("chat-tabs"));
    Style::Of(tabs).Grow(1);
    Element::Add(head, tabs);
    auto *ignored = HeadButton(
        QStringLiteral("chat-ignored"), QStringLiteral("المتجاهَلون"), [this, alive = Guard { &_life }] {
            if (alive)
                _host->Run([this] { return ShowIgnoredAsync(); });
        });
    AutoWidth(ignored);
    Style::Of(ignored).FontSize(19).Padding(0, 16, 0, 16);
    Element::Add(head, ignored);
    Element::Add(
        head, HeadButton(QStringLiteral("chat-close"), QStringLiteral("×"), [this, alive = Guard { &_life }] {
            if (alive)
                Close();
        }));
    Element::Add(panel, head);

    auto *notice = new Box;
    notice->setObjectName(QStringLiteral("chat-notice"));
    Style::Of(notice).NoShrink();
    Element::Add(panel, notice);

    auto *scroll = new ScrollView;
    scroll->setObjectName(QStringLiteral("chat-scroll"));
    Style::Of(scroll).Grow(1).Background(UiKit::Rgba(0, 0, 0, 0));
    Style::Of(scroll->viewport()).Background(UiKit::Rgba(0, 0, 0, 0));
    Style::Of(scroll->Content()).Background(UiKit::Rgba(0, 0, 0, 0));
    auto *list = new Box;
    list->setObjectName(QStringLiteral("chat-list"));
    list->SetInset(QStringLiteral("10 14"));
    Element::Add(scroll, list);
    Element::Add(panel, scroll);

    auto *jump = new Button(QStringLiteral("رسائل جديدة"));
    jump->setObjectName(QStringLiteral("chat-jump"));
    Style::Of(jump).FontSize(20).Colour(DarkInk()).Background(ChatGold).Radius(18).BorderWidth(0).Place(
        JumpEdges());
    QObject::connect(jump, &QPushButton::clicked, jump, [this, alive = Guard { &_life }] {
        if (alive)
            ChatDown(true);
    });
    // Added to the panel and not to the scroll view, so that it floats over the messages and does
    // not scroll with them.
    Element::Add(panel, jump);
    Element::SetDisplayed(jump, false);

    Element::Add(panel, Composer());
    return screen;
}

QWidget *ChatScreen::Composer()
{
    auto *compose = new Box;
    compose->setObjectName(QStringLiteral("chat-compose"));
    compose->SetInset(QStringLiteral("10 14"));
    Style::Of(compose)
        .NoShrink()
        .Background(UiKit::Rgba(0.15, 0.11, 0.07, 1))
        .BorderWidth(1, 0, 0, 0)
        .BorderColour(UiKit::WithAlpha(ChatGold, 0.35));

    auto *about = Box::Row();
    about->setObjectName(QStringLiteral("chat-about"));
    Style::Of(about).Margin(0, 0, 8, 0).Padding(0, 12, 0, 0).BorderWidth(0, 3, 0, 0).BorderColour(ChatGold);
    Element::Add(compose, about);
    // The row is passed in directly, because the version that looks it up through _chatScreen
    // would not find this one yet.
    DrawAbout(about);

    auto *row = Box::Row();
    auto *field = new TextField(QStringLiteral("chat-text"), QString(), QString());
    field->SetMaxLength(250);
    Element::SetDisplayed(field->LabelElement(), false);
    Style::Of(field).Grow(1).Margin(0, 10, 0, 10);
    Style::Of(field->Editor())
        .FontSize(24)
        .MinHeight(64)
        .Background(UiKit::Rgba(1, 1, 1, 0.08))
        .Colour(ChatInk)
        .Radius(30)
        .Padding(0, 18, 0, 18)
        .BorderWidth(0);
    QPointer<TextField> text = field;
    if (const VillageOverviewResponse *village = _village->Village()) {
        // Written in the form that Coordinates matches, for example "(12|-7)". The text is fixed
        // when the composer is built, so a change of village shows after the chat is opened again.
        // Without a loaded village the button is left out.
        const QString place = QStringLiteral("(") + QString::number(village->X) + QStringLiteral("|")
            + QString::number(village->Y) + QStringLiteral(")");
        auto *here = UiKit::RoundButton(QStringLiteral("chat-here"), QStringLiteral("موقعي"),
            UiKit::Rgba(1, 1, 1, 0.1), ChatGold, [text, place] {
                if (text)
                    text->SetValue(PlaceText(text->Value(), place));
            });
        AutoWidth(here);
        Style::Of(here).FontSize(20).Padding(0, 16, 0, 16);
        Element::Add(row, here);
    }
    Element::Add(row, field);
    auto *send = UiKit::RoundButton(QStringLiteral("chat-send"), QStringLiteral("إرسال"), ChatGold, DarkInk(),
        [this, alive = Guard { &_life }, text] {
            if (alive && text)
                _host->Run([this, text] { return SendChatAsync(text); });
        });
    AutoWidth(send);
    Style::Of(send).FontSize(22).Bold().Padding(0, 24, 0, 24);
    Element::Add(row, send);
    // Enter takes the same path as the send button, so the disabled state of that button also
    // holds back a second Enter while a message is on its way.
    if (auto *line = qobject_cast<QLineEdit *>(field->Editor()))
        QObject::connect(line, &QLineEdit::returnPressed, field, [this, alive = Guard { &_life }, text] {
            if (alive && text)
                _host->Run([this, text] { return SendChatAsync(text); });
        });
    Element::Add(compose, row);
    return compose;
}

QPushButton *ChatScreen::HeadButton(const QString &name, const QString &text, std::function<void()> click)
{
    auto *b = UiKit::RoundButton(name, text, UiKit::Rgba(1, 1, 1, 0.08), ChatInk, std::move(click));
    Style::Of(b).Margin(0, 8, 0, 0);
    return b;
}

QWidget *ChatScreen::Banner(const QString &name, const QString &text)
{
    auto *l = new Label(text);
    l->setObjectName(name);
    l->setWordWrap(true);
    Style::Of(l)
        .FontSize(21)
        .Colour(UiKit::Rgba(1, 0.85, 0.8, 1))
        .Background(UiKit::Rgba(0.45, 0.12, 0.1, 0.85))
        .Padding(8, 16, 8, 16);
    return l;
}

void ChatScreen::DrawAbout()
{
    DrawAbout(_chatScreen ? Element::Q(_chatScreen, QStringLiteral("chat-about")) : nullptr);
}

// Shows what the next message will carry. A report wins over a reply when both are set, and with
// neither the row is hidden, though its children are still built.
void ChatScreen::DrawAbout(QWidget *about)
{
    if (!about)
        return;
    Element::Clear(about);
    Element::SetDisplayed(about, _chatReplyTo > 0 || _chatReport > 0);
    auto *label = new Label(
        _chatReport > 0 ? QStringLiteral("مشاركة تقرير") : QStringLiteral("ردّ على ") + _chatReplyName);
    Style::Of(label).FontSize(20).Colour(ChatGold).Grow(1);
    Element::Add(about, label);
    auto *drop = new Button(QStringLiteral("×"));
    drop->setObjectName(QStringLiteral("chat-about-drop"));
    UiKit::Chip(drop, UiKit::Rgba(1, 1, 1, 0.1), ChatInk);
    QObject::connect(drop, &QPushButton::clicked, drop, [this, alive = Guard { &_life }] {
        if (!alive)
            return;
        _chatReplyTo = 0;
        _chatReport = 0;
        DrawAbout();
    });
    Element::Add(about, drop);
}

// Rebuilds the tabs from _chatOpen. Take a latest id of 50 and a mention at 45: with a read mark
// of 40 the tab shows "@", at 47 the dot, and at 50 neither. The open tab shows no mark, as its
// lines are being read.
void ChatScreen::RedrawTabs()
{
    QWidget *tabs = _chatScreen ? Element::Q(_chatScreen, QStringLiteral("chat-tabs")) : nullptr;
    if (!tabs)
        return;
    Element::Clear(tabs);
    for (const QString &id : std::as_const(_chatOpen)) {
        const bool open = id == _chatChannel;
        const bool called = !open && Called(id);
        QString caption = ChannelName(id);
        if (!open) {
            if (called)
                caption += QStringLiteral("  @");
            else if (Unread(id))
                caption += QStringLiteral("  •");
        }
        auto *tab = new Button(caption);
        tab->setObjectName(QStringLiteral("chat-tab-") + id);
        if (open)
            Classes::Add(tab, QStringLiteral("selected"));
        UiKit::Chip(tab, open ? ChatGold : UiKit::Rgba(1, 1, 1, 0.08),
            open         ? DarkInk()
                : called ? ChatGold
                         : ChatInk);
        Style::Of(tab).FontSize(22).Padding(8, 20, 8, 20).Margin(0, 0, 0, 8);
        QObject::connect(tab, &QPushButton::clicked, tab, [this, alive = Guard { &_life }, id] {
            if (!alive || id == _chatChannel)
                return;
            _chatChannel = id;
            // A reply or report chosen in one channel must not go out with a message to another.
            _chatReplyTo = 0;
            _chatReport = 0;
            DrawAbout();
            RedrawTabs();
            _host->Run([this] { return LoadChatAsync(); });
        });
        Element::Add(tabs, tab);
    }
}

// Sends the field's text with the reply, report and channel as they stand at the click. The field
// is emptied only on success, so a refused message can be corrected and sent again.
QCoro::Task<void> ChatScreen::SendChatAsync(TextField *text)
{
    QPointer<TextField> field = text;
    QPointer<QAbstractButton> send = Element::Q<QAbstractButton>(_host->Root(), QStringLiteral("chat-send"));
    // The disabled button doubles as the lock against sending twice, so it is tested here and not
    // just on the widget.
    if (!send || !send->isEnabled() || !field)
        co_return;
    const QString value = field->Value();
    // Trimming is only a test for blank text; what goes out is the text as typed.
    if (value.trimmed().isEmpty())
        co_return;
    send->setEnabled(false);
    const Guard alive { &_life };
    ChatSendRequest request;
    request.Text = value;
    request.ReplyTo = _chatReplyTo;
    request.ReportId = _chatReport;
    request.Channel = _chatChannel;
    auto result = co_await _host->Api()->SayAsync(request, _host->Ct());
    if (!alive || !_chatShown)
        co_return;
    if (send)
        send->setEnabled(true);
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
        co_return;
    }
    if (field)
        field->SetValue(QString());
    _chatReplyTo = 0;
    _chatReport = 0;
    DrawAbout();
    // Fetches the player's own line right away instead of waiting for the timer. Should a poll
    // already be running, this returns at once and that poll or a later one brings the line.
    co_await PollAsync();
    if (!alive)
        co_return;
    ChatDown(true);
}

// Works as a switch: if the list is open, the call removes it and asks the server nothing.
QCoro::Task<void> ChatScreen::ShowIgnoredAsync()
{
    QPointer<QWidget> notice = _chatScreen ? Element::Q(_chatScreen, QStringLiteral("chat-notice")) : nullptr;
    if (notice) {
        if (auto *open = Element::Q(notice, QStringLiteral("chat-ignored-list"))) {
            Element::Remove(open);
            co_return;
        }
    }
    const Guard alive { &_life };
    auto result = co_await _host->Api()->ChatIgnoredAsync(_host->Ct());
    // The chat may have been closed and opened again during the wait. The answer belongs to the
    // notice box that asked for it, so it is dropped if that box is gone or detached.
    if (!alive || !_chatShown || !notice || !Element::Attached(notice))
        co_return;
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
        co_return;
    }
    auto *list = new Box;
    list->setObjectName(QStringLiteral("chat-ignored-list"));
    list->SetInset(QStringLiteral("10 16"));
    Style::Of(list)
        .Background(UiKit::Rgba(0.13, 0.1, 0.07, 1))
        .BorderWidth(0, 0, 1, 0)
        .BorderColour(UiKit::WithAlpha(ChatGold, 0.3));
    auto *heading = new Label(QStringLiteral("المتجاهَلون"));
    Element::IgnorePointer(heading);
    Style::Of(heading).FontSize(22).Bold().Colour(ChatGold);
    Element::Add(list, heading);
    const QList<ChatIgnoredState> players = result.Value().value_or(QList<ChatIgnoredState> {});
    if (players.isEmpty()) {
        auto *hint = new Label(QStringLiteral("لا تتجاهل أحدًا. اضغط على رسالة لاعب ثمّ «تجاهل»."));
        hint->setWordWrap(true);
        Style::Of(hint).FontSize(20).Colour(ChatDim);
        Element::Add(list, hint);
    }
    for (const ChatIgnoredState &p : players) {
        auto *row = Box::Row();
        Style::Of(row).Margin(6, 0, 0, 0);
        auto *name = new Label(p.Name);
        Style::Of(name).FontSize(22).Colour(ChatInk).Grow(1);
        Element::Add(row, name);
        auto *release = new Button(QStringLiteral("إلغاء التجاهل"));
        release->setObjectName(QStringLiteral("chat-unignore-") + QString::number(p.PlayerId));
        UiKit::Chip(release, UiKit::Rgba(1, 1, 1, 0.1), ChatGold);
        const qint64 id = p.PlayerId;
        QPointer<QAbstractButton> guard = release;
        QObject::connect(release, &QPushButton::clicked, release, [this, alive, guard, id] {
            if (alive)
                _host->Run([this, guard, id] { return UnignoreAsync(guard, id); });
        });
        Element::Add(row, release);
        Element::Add(list, row);
    }
    Element::Add(notice, list);
}

// Keeps the button disabled while the request runs and enables it again on failure. On success its
// row goes and the chat reloads from since 0, because polling asks only for newer lines and would
// not bring back the player's earlier ones.
QCoro::Task<void> ChatScreen::UnignoreAsync(QPointer<QAbstractButton> button, qint64 playerId)
{
    if (button)
        button->setEnabled(false);
    const Guard alive { &_life };
    auto result = co_await _host->Api()->UnignoreAsync(playerId, _host->Ct());
    if (!alive || !_chatShown)
        co_return;
    if (!result.Ok()) {
        _host->Toast(FailureText::WarReason(result));
        if (button)
            button->setEnabled(true);
        co_return;
    }
    _host->Toast(QStringLiteral("عادت رسائله تصلك."));
    if (button && Element::Attached(button))
        if (QWidget *row = Element::ParentOf(button))
            Element::Remove(row);
    _host->Run([this] { return LoadChatAsync(); });
}

// Both panels go through this class's load path, where LoadAsync tells them apart by name.
void ChatScreen::Register(PanelRegistry &panels)
{
    panels.Add({ VillageTables::ChatPanel, VillageTables::NotifyPanel }, PanelRegistry::LoadOf<ChatScreen>(),
        PanelRegistry::Close);
}
