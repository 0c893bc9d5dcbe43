/*
 * Shows server broadcasts in a rotating bar and draws the panel that lists them, where those
 * allowed to post can also publish, stop and see the queue's figures. Make builds the bar and
 * starts the timers; RefreshAsync fills _broadcasts without the dismissed ids, and ShowBroadcast
 * paints the entry that _broadcastAt points to. LoadAsync fetches afresh for the panel and hands
 * the page to DrawBroadcasts, so the panel lists dismissed broadcasts too. Publishing and stopping
 * both end by refreshing the bar and then reopening the panel. Each coroutine takes a Guard on
 * _life before its first co_await and tests it afterwards, because the layer may be destroyed
 * while a request runs.
 */
#include "social/BroadcastLayer.h"
#include "kit/FailureText.h"

#include "host/PanelRegistry.h"
#include "host/VillageTables.h"

#include "ChatText.h"

#include "ApiClient.h"

#include "host/IScreenHost.h"
#include "kit/UiKit.h"
#include "platform/Platform.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/Guard.h"
#include "ui/Label.h"
#include "ui/Style.h"
#include "ui/Tap.h"
#include "ui/TextField.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>

#include <algorithm>
#include <cmath>

using namespace chattext;

namespace {

const QString Panel = QStringLiteral("broadcasts");
const QString PanelTitle = QStringLiteral("الإعلانات");

// The C locale keeps digits and separators the same whatever language the device uses.
QString LocalStamp(qint64 at, const char *format)
{
    return QLocale::c().toString(Local(at), QString::fromLatin1(format));
}

} // namespace

const QStringList BroadcastLayer::BroadcastKinds { QStringLiteral("admin"), QStringLiteral("war"),
    QStringLiteral("peace"), QStringLiteral("round"), QStringLiteral("medals"), QStringLiteral("event") };

// Keyed by the Kind of a broadcast. The colour fills the bar and edges the panel's cards, and the
// label stands before the title in both.
const QHash<QString, BroadcastLayer::Look> BroadcastLayer::BroadcastLooks {
    { QStringLiteral("admin"), { QStringLiteral("الإدارة"), UiKit::Rgba(0.18, 0.35, 0.54, 1) } },
    { QStringLiteral("war"), { QStringLiteral("حرب"), UiKit::Rgba(0.6, 0.18, 0.14, 1) } },
    { QStringLiteral("peace"), { QStringLiteral("سلام"), UiKit::Rgba(0.18, 0.45, 0.3, 1) } },
    { QStringLiteral("round"), { QStringLiteral("الجولة"), UiKit::Rgba(0.48, 0.35, 0.07, 1) } },
    { QStringLiteral("medals"), { QStringLiteral("الأوسمة"), UiKit::Rgba(0.55, 0.42, 0.1, 1) } },
    { QStringLiteral("event"), { QStringLiteral("فعاليّة"), UiKit::Rgba(0.42, 0.22, 0.5, 1) } },
};

// One host object serves as four interfaces. The conversions need the full IScreenHost definition,
// since the header only forward-declares it. The pointers are borrowed, not owned.
BroadcastLayer::BroadcastLayer(IScreenHost *host)
    : _host(host)
    , _work(host)
    , _village(host)
    , _nav(host)
{
}

// _life is declared last, so it is destroyed first, while the other members still exist.
BroadcastLayer::~BroadcastLayer() = default;

QWidget *BroadcastLayer::Find(const QString &name) const
{
    return Element::Q(_host->Root(), name);
}

// A kind without an entry in BroadcastLooks gets a neutral caption on grey, so a new server kind
// still displays.
BroadcastLayer::Look BroadcastLayer::LookOf(const QString &kind)
{
    return BroadcastLooks.value(kind, Look { QStringLiteral("إعلان"), UiKit::Rgba(0.3, 0.3, 0.3, 1) });
}

// ---- building ----

void BroadcastLayer::Make()
{
    auto *bar = Box::Row();
    bar->setObjectName(QStringLiteral("broadcast-bar"));
    bar->SetCrossAlignment(Qt::AlignVCenter);
    Style::Of(bar).Margin(4, 0, 0, 0).Padding(4, 6, 4, 10).Radius(10);
    // The two labels ignore the pointer so that a press on them lands here on the bar; the close
    // button keeps its own click.
    Tap::On(bar, [this, alive = Guard { &_life }] {
        if (alive)
            _work->OpenWork(Panel, 0, PanelTitle);
    });

    auto *kind = new Label;
    kind->setObjectName(QStringLiteral("broadcast-kind"));
    Element::IgnorePointer(kind);
    Style::Of(kind)
        .Colour(UiKit::Rgba(1, 1, 1, 1))
        .Background(UiKit::Rgba(1, 1, 1, 0.2))
        .FontSize(18)
        .Padding(0, 8, 0, 8)
        .Radius(8)
        .NoShrink();
    Element::Add(bar, kind);

    auto *text = new Label;
    text->setObjectName(QStringLiteral("broadcast-text"));
    text->Wrap();
    Element::IgnorePointer(text);
    Style::Of(text).Colour(UiKit::Rgba(1, 1, 1, 1)).FontSize(21).Margin(0, 8, 0, 8).Grow(1);
    Element::Add(bar, text);

    auto *close = new Button(QStringLiteral("×"));
    close->setObjectName(QStringLiteral("broadcast-close"));
    Style::Of(close)
        .Colour(UiKit::Rgba(1, 1, 1, 1))
        .Background(UiKit::Rgba(0, 0, 0, 0))
        .FontSize(28)
        .BorderWidth(0);
    // With the button as context object the connection ends with the button. The guard covers the
    // other case, a button that outlives the layer.
    QObject::connect(close, &QPushButton::clicked, close, [this, alive = Guard { &_life }] {
        if (alive)
            DismissBroadcast();
    });
    Element::Add(bar, close);

    // A repeated Make must not leave two bars, so the old one goes before the members point to the
    // new widgets.
    if (QWidget *old = _broadcastBar)
        Element::Remove(old);
    _broadcastBar = bar;
    _broadcastKind = kind;
    _broadcastText = text;
    // Hidden until ShowBroadcast has an entry to paint; otherwise an empty strip would show before
    // the first answer arrives.
    Element::SetDisplayed(bar, false);
    if (QWidget *top = Find(QStringLiteral("village-top")))
        Element::Add(top, bar);

    MakeNotices();

    if (QWidget *village = Find(QStringLiteral("village"))) {
        // One guard is copied into the three timers below. A callback returns false once the layer
        // or the host is gone, before it touches either.
        const Guard alive { &_life };
        ElementTimer::Every(village, RotateMs, [this, alive] {
            if (!alive || HostGone(_host))
                return false;
            NextBroadcast();
            return true;
        });
        ElementTimer::Every(village, RefreshMs, [this, alive] {
            if (!alive || HostGone(_host))
                return false;
            _host->Run([this] { return RefreshAsync(); });
            return true;
        });
        ElementTimer::Every(village, NoticePollSeconds * 1000, [this, alive] {
            if (!alive || HostGone(_host))
                return false;
            _host->Run([this] { return PollNoticesAsync(); });
            return true;
        });
    }
    // Fetch both at once; the timers alone would leave the bar empty for the first 60 seconds and
    // the bell for the first 20.
    _host->Run([this] { return RefreshAsync(); });
    _host->Run([this] { return PollNoticesAsync(); });
}

// ---- the bar ----

QCoro::Task<void> BroadcastLayer::RefreshAsync()
{
    if (HostGone(_host))
        co_return;
    const Guard alive { &_life };
    const auto result = co_await _host->Api()->BroadcastsAsync(_host->Ct());
    // A failed fetch leaves the current list and bar as they are. An answer that arrives when the
    // village is no longer shown is dropped.
    if (!alive || !result.Ok() || !_village->Shown())
        co_return;
    // Read after the wait, so that a broadcast dismissed while the request was running stays away.
    const QSet<qint64> gone = Dismissed();
    _broadcasts.clear();
    // A successful answer without a value counts as an empty list, which hides the bar.
    for (const BroadcastState &b : result.Value().value_or(BroadcastsResponse {}).Active)
        if (!gone.contains(b.Id))
            _broadcasts.append(b);
    // The new list may be shorter or in another order, so the rotation restarts at its first
    // entry.
    _broadcastAt = 0;
    ShowBroadcast();
}

// Repaints the bar from _broadcasts and _broadcastAt without changing either, so it can be called
// after any change to them. The widgets are held by QPointer and may be gone, for instance when
// the village view was torn down.
void BroadcastLayer::ShowBroadcast()
{
    if (!_broadcastBar || !_broadcastKind || !_broadcastText)
        return;
    if (_broadcasts.isEmpty()) {
        Element::SetDisplayed(_broadcastBar, false);
        return;
    }
    const int count = int(_broadcasts.size());
    // Brings the index into 0..count-1 for any stored value. With 2 entries left, an index of 2
    // becomes 0; with 3 entries, -1 would become 2. The empty list has to be handled before this,
    // as it would divide by zero.
    const int at = ((_broadcastAt % count) + count) % count;
    const BroadcastState &b = _broadcasts[at];
    const Look look = LookOf(b.Kind);
    Style::Of(_broadcastBar).Background(UiKit::WithAlpha(look.Colour, 0.92));
    _broadcastKind->setText(look.Label);
    QString text = b.Title;
    if (!b.Body.isEmpty())
        text += QStringLiteral("  —  ") + b.Body;
    // The position is appended from two entries on: the first of three ends in "(1/3)".
    if (count >= 2)
        text += QStringLiteral("   (") + QString::number(at + 1) + QStringLiteral("/")
            + QString::number(count) + QStringLiteral(")");
    _broadcastText->setText(text);
    Element::SetDisplayed(_broadcastBar, true);
}

// Runs on the 7-second timer. With one entry or none there is nothing to rotate, and the early
// return also keeps the modulo from dividing by zero.
void BroadcastLayer::NextBroadcast()
{
    if (_broadcasts.size() <= 1)
        return;
    _broadcastAt = int((qint64(_broadcastAt) + 1) % _broadcasts.size());
    ShowBroadcast();
}

// Removes the broadcast now on the bar and stores its id on this device, so that later refreshes
// filter it out.
void BroadcastLayer::DismissBroadcast()
{
    if (_broadcasts.isEmpty())
        return;
    const int count = int(_broadcasts.size());
    // Must be the same calculation as in ShowBroadcast, or another broadcast than the visible one
    // would be dismissed.
    const int at = ((_broadcastAt % count) + count) % count;
    const QSet<qint64> stored = Dismissed();
    QList<qint64> ids(stored.begin(), stored.end());
    if (!stored.contains(_broadcasts[at].Id))
        ids.append(_broadcasts[at].Id);
    // Highest ids first, so the cut below drops the lowest: with 101 stored ids the smallest is
    // forgotten. This keeps the preference string bounded and assumes that low ids belong to old
    // broadcasts.
    std::sort(ids.begin(), ids.end(), std::greater<>());
    if (ids.size() > DismissedKept)
        ids.resize(DismissedKept);
    QStringList words;
    for (qint64 id : ids)
        words << QString::number(id);
    // A failing preference store must not block the close button. The entry still leaves the bar,
    // but may return with a later refresh because its id was not kept.
    try {
        Platform::Preferences().SetString(QString::fromLatin1(DismissedKey), words.join(QLatin1Char(',')));
        Platform::Preferences().Save();
    } catch (const PreferencesError &) {
    }
    // _broadcastAt stays as it is: the following entry moves into the free place, and after
    // removing the last one ShowBroadcast wraps to the first.
    _broadcasts.removeAt(at);
    ShowBroadcast();
}

// Parses the comma-separated list that DismissBroadcast writes. Pieces that are not whole numbers
// are skipped, so "7,x,9" gives 7 and 9. An unreadable store counts as nothing dismissed.
QSet<qint64> BroadcastLayer::Dismissed()
{
    QString text;
    try {
        text = Platform::Preferences().GetString(QString::fromLatin1(DismissedKey));
    } catch (const PreferencesError &) {
        return {};
    }
    QSet<qint64> ids;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = QLocale::c().toLongLong(piece, &ok);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

// ---- the panel ----

QCoro::Task<void> BroadcastLayer::LoadAsync(QString panel, qint64 slot)
{
    if (HostGone(_host))
        co_return;
    const Guard alive { &_life };
    const auto result = co_await _host->Api()->BroadcastsAsync(_host->Ct());
    if (!alive)
        co_return;
    // Stays empty for players who cannot post and when the statistics request fails; the panel is
    // then drawn without the queue card.
    std::optional<QueueStatsResponse> queue;
    if (result.Ok() && result.Value() && result.Value()->CanPost) {
        const auto stats = co_await _host->Api()->QueueStatsAsync(_host->Ct());
        if (!alive)
            co_return;
        if (stats.Ok())
            queue = stats.Value().value_or(QueueStatsResponse {});
    }
    // The draw callback may hold queue by reference because this coroutine waits for Draw, which
    // keeps its local variables alive until then.
    co_await _work->Draw(
        panel, slot, result, [this, &queue](const BroadcastsResponse &page) { DrawBroadcasts(page, queue); });
}

// Fills the work list with the compose and queue cards for those who can post, then one card for
// each entry of Recent. Active does not add cards; it decides which of them are marked as showing
// now and can be stopped.
void BroadcastLayer::DrawBroadcasts(
    const BroadcastsResponse &page, const std::optional<QueueStatsResponse> &queue)
{
    QWidget *list = Find(QStringLiteral("work-list"));
    if (!list)
        return;
    if (page.CanPost) {
        Element::Add(list, ComposeCard());
        if (queue)
            Element::Add(list, QueueCard(*queue));
    }
    QSet<qint64> active;
    for (const BroadcastState &b : page.Active)
        active.insert(b.Id);
    for (const BroadcastState &b : page.Recent) {
        const Look look = LookOf(b.Kind);
        const QString id = QString::number(b.Id);
        QWidget *card
            = UiKit::Card(QStringLiteral("broadcast-") + id, look.Label + QStringLiteral("  ·  ") + b.Title);
        Style::Of(card).BorderWidth(0, 4, 0, 0).BorderColour(look.Colour);
        if (!b.Body.isEmpty())
            Element::Add(card, UiKit::Note(b.Body));
        const bool now = active.contains(b.Id);
        Label *when = UiKit::Note(LocalStamp(b.StartsAt, "yyyy/MM/dd HH:mm")
            + (now ? QStringLiteral("  ·  ظاهر الآن") : QString()));
        when->setObjectName(QStringLiteral("broadcast-when-") + id);
        // The stamp mixes digits with Arabic words; a fixed direction keeps date and time in
        // reading order within the right-to-left page.
        when->setLayoutDirection(Qt::LeftToRight);
        Element::Add(card, when);
        if (page.CanPost && now) {
            auto *stop = new Button(QStringLiteral("إيقاف"));
            stop->setObjectName(QStringLiteral("broadcast-stop-") + id);
            Classes::Set(stop, QStringLiteral("line-action"));
            // The card can be redrawn while the request runs, so the coroutine gets a QPointer to
            // the button. The id is copied since b refers into the page, which does not outlive
            // the drawing.
            QPointer<QAbstractButton> guard = stop;
            QObject::connect(
                stop, &QPushButton::clicked, stop, [this, alive = Guard { &_life }, guard, bid = b.Id] {
                    if (alive)
                        _host->Run([this, guard, bid] { return StopAsync(guard, bid); });
                });
            Element::Add(card, stop);
        }
        Element::Add(list, card);
    }
    if (page.Recent.isEmpty())
        Element::Add(list, UiKit::Empty(QStringLiteral("لا إعلانات بعد.")));
}

// Asks the server to end a broadcast, reports the outcome, then refreshes the bar and reopens the
// panel. The last two happen after a failure too, so both show the server's current state.
QCoro::Task<void> BroadcastLayer::StopAsync(QPointer<QAbstractButton> button, qint64 id)
{
    if (HostGone(_host))
        co_return;
    // Disabled before the request goes out, so that a second click cannot send it again.
    if (button)
        button->setEnabled(false);
    const Guard alive { &_life };
    const auto result = co_await _host->Api()->StopBroadcastAsync(id, _host->Ct());
    if (!alive || !_village->Shown())
        co_return;
    _host->Toast(result.Ok() ? QStringLiteral("أُوقف الإعلان.") : FailureText::WarReason(result));
    co_await RefreshAsync();
    // RefreshAsync waits for the network as well, so the layer and the village are checked again
    // before the panel opens.
    if (!alive || !_village->Shown())
        co_return;
    _work->OpenWork(Panel, 0, PanelTitle);
}

QWidget *BroadcastLayer::ComposeCard()
{
    QWidget *card = UiKit::Card(QStringLiteral("broadcast-compose"), QStringLiteral("إعلان جديد للجميع"));
    // The card is rebuilt on each drawing with the first tab selected; the remembered kind has to
    // be reset to match it, or a post would go out under a kind chosen earlier.
    _composeKind = QStringLiteral("admin");

    auto *tabs = Box::Row();
    Classes::Set(tabs, QStringLiteral("war-tabs"));
    const QList<QPair<QString, QString>> kinds { { QStringLiteral("admin"), QStringLiteral("الإدارة") },
        { QStringLiteral("event"), QStringLiteral("فعاليّة") } };
    QList<QPointer<QAbstractButton>> buttons;
    for (const auto &[kind, caption] : kinds) {
        auto *tab = new Button(caption);
        tab->setObjectName(QStringLiteral("broadcast-kind-") + kind);
        Classes::Set(tab, QStringLiteral("war-tab"));
        Classes::Enable(tab, QStringLiteral("selected"), kind == _composeKind);
        buttons.append(tab);
        Element::Add(tabs, tab);
    }
    // Connected in a second loop because each handler copies the button list: within the first
    // loop the copies would lack the tabs not yet created.
    for (const QPointer<QAbstractButton> &tab : std::as_const(buttons)) {
        // The kind is recovered from the object name: "broadcast-kind-event" without its
        // 15-character prefix is "event". A changed prefix must be changed in all three places of
        // this method.
        const QString kind = tab->objectName().mid(int(qstrlen("broadcast-kind-")));
        QObject::connect(
            tab, &QAbstractButton::clicked, tab, [this, alive = Guard { &_life }, buttons, kind] {
                if (!alive)
                    return;
                _composeKind = kind;
                for (const QPointer<QAbstractButton> &b : buttons)
                    if (b)
                        Classes::Enable(b, QStringLiteral("selected"),
                            b->objectName() == QStringLiteral("broadcast-kind-") + kind);
            });
    }
    Element::Add(card, tabs);

    TextField *title = UiKit::Input(QStringLiteral("broadcast-title"), QStringLiteral("العنوان"), QString());
    title->SetMaxLength(120);
    Element::Add(card, title);
    TextField *body = UiKit::Input(QStringLiteral("broadcast-body"), QStringLiteral("التفاصيل"), QString());
    body->SetMultiline(true);
    body->SetMaxLength(500);
    Element::Add(card, body);
    TextField *hours = UiKit::Input(
        QStringLiteral("broadcast-hours"), QStringLiteral("المدّة بالساعات"), QStringLiteral("24"));
    hours->SetMaxLength(4);
    Element::Add(card, hours);

    auto *send = new Button(QStringLiteral("نشر الإعلان"));
    send->setObjectName(QStringLiteral("broadcast-send"));
    Classes::Set(send, QStringLiteral("primary"));
    QPointer<QAbstractButton> guard = send;
    QObject::connect(send, &QPushButton::clicked, send, [this, alive = Guard { &_life }, guard] {
        if (alive)
            _host->Run([this, guard] { return PublishAsync(guard); });
    });
    Element::Add(card, send);
    return card;
}

// Surrounding spaces are dropped and the decimal point is a dot in any language: " 36 " gives 36
// and "1.5" gives 1.5. Empty text, "abc" and "1,000" fail to parse and give 24, the same value the
// field starts with.
double BroadcastLayer::Hours(const QString &text)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double hours = c.toDouble(text.trimmed(), &ok);
    // "nan" and "inf" read as numbers but are none.
    return ok && std::isfinite(hours) ? hours : 24;
}

QCoro::Task<void> BroadcastLayer::PublishAsync(QPointer<QAbstractButton> button)
{
    if (!button || HostGone(_host))
        co_return;
    // The fields are looked up in the button's parent, so the send button must stay a direct child
    // of the compose card. Their values are read before the co_await, as the card may be gone
    // afterwards.
    QWidget *card = Element::ParentOf(button);
    auto value = [card](const char *name) {
        auto *field = card ? Element::Q<TextField>(card, QString::fromLatin1(name)) : nullptr;
        return field ? field->Value() : QString();
    };
    BroadcastRequest request;
    request.Kind = _composeKind;
    request.Title = value("broadcast-title");
    request.Body = value("broadcast-body");
    request.Hours = Hours(value("broadcast-hours"));
    button->setEnabled(false);
    const Guard alive { &_life };
    const auto result = co_await _host->Api()->PostBroadcastAsync(request, _host->Ct());
    if (!alive || !_village->Shown())
        co_return;
    _host->Toast(result.Ok() ? QStringLiteral("نُشر الإعلان للجميع.") : FailureText::WarReason(result));
    // After a failure the card stays with its text, and the enabled button allows another try.
    // After success the panel is reopened below.
    if (button)
        button->setEnabled(true);
    if (!result.Ok())
        co_return;
    co_await RefreshAsync();
    if (!alive || !_village->Shown())
        co_return;
    _work->OpenWork(Panel, 0, PanelTitle);
}

// Lists the figures of the task queue and colours those beyond a limit. It needs no layer state,
// hence static.
QWidget *BroadcastLayer::QueueCard(const QueueStatsResponse &q)
{
    QWidget *card = UiKit::Card(QStringLiteral("queue-stats"), QStringLiteral("سرعة الطابور"));
    const QString danger = QStringLiteral("danger");
    const QString ms = QStringLiteral(" ms");
    const QString sec = QStringLiteral(" ث");
    // Gives the colour word when the condition holds and no value otherwise, which leaves the line
    // in its normal colour.
    auto tone = [](bool on, const QString &word) { return on ? std::optional<QString>(word) : std::nullopt; };
    Element::Add(card, UiKit::Line(QStringLiteral("الدورات المسجّلة"), UiKit::N(q.Runs)));
    Element::Add(card, UiKit::Line(QStringLiteral("متوسّط الدورة"), UiKit::N(q.AverageMilliseconds) + ms));
    // Exactly 5000 ms is still normal; 5001 is marked.
    Element::Add(card,
        UiKit::Line(QStringLiteral("أطول دورة"), UiKit::N(q.LongestMilliseconds) + ms,
            tone(q.LongestMilliseconds > 5000, danger)));
    Element::Add(card, UiKit::Line(QStringLiteral("المهامّ المنفَّذة"), UiKit::N(q.TasksRun)));
    // This line is coloured either way: up to 5 seconds late counts as good, from 6 on as danger.
    Element::Add(card,
        UiKit::Line(QStringLiteral("أكبر تأخّر لمهمّة"), UiKit::N(q.MostLateSeconds) + sec,
            q.MostLateSeconds < 6 ? QStringLiteral("ally") : danger));
    Element::Add(card, UiKit::Line(QStringLiteral("المهامّ المنتظِرة الآن"), UiKit::N(q.Waiting)));
    Element::Add(
        card, UiKit::Line(QStringLiteral("الإخفاقات"), UiKit::N(q.Failures), tone(q.Failures > 0, danger)));
    Element::Add(card,
        UiKit::Note(QStringLiteral("يُفحص الطابور كلّ ثانية، والنبضات كلّ ") + QString::number(q.PulseSeconds)
            + QStringLiteral(" ثوانٍ.")));
    // Shows at most the first eight runs, in the order received; a shorter list ends the loop
    // earlier.
    for (qsizetype i = 0; i < std::min<qsizetype>(8, q.Recent.size()); ++i) {
        const QueueRunState &run = q.Recent[i];
        Element::Add(card,
            UiKit::Line(LocalStamp(run.At, "HH:mm:ss"),
                QString::number(run.Tasks) + QStringLiteral(" مهمّة · ") + UiKit::N(run.Milliseconds)
                    + QStringLiteral(" ms · تأخّر ") + QString::number(run.MostLateSeconds) + sec,
                tone(run.Failed, danger)));
    }
    return card;
}

// Ties the panel key to LoadAsync. The OpenWork calls above pass Panel, so that constant and the
// key registered here must name the same panel.
void BroadcastLayer::Register(PanelRegistry &panels)
{
    panels.Add({ VillageTables::BroadcastsPanel }, PanelRegistry::LoadOf<BroadcastLayer>());
}
