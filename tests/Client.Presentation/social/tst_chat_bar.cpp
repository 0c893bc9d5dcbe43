// The chat orb on the HUD and the notifications panel.
#include "ChatRig.h"
#include "ui/Label.h"
#include "ui/Scale.h"
#include "Screenshot.h"

#include "social/ChatScreen.h"
#include "ui/Classes.h"

#include <QApplication>
#include <QTest>

using namespace chatjson;

namespace {

constexpr qint64 Today = 1767225600 + 3600;

// Lines from..to with both ends included, written by player 7, who is someone other than the
// reader as long as "mine" is not set. A from above to gives an empty page. The fields in more go
// in last and win over the defaults, which is how rows turn the same lines into own or system
// ones.
QJsonArray Others(qint64 from, qint64 to, QJsonObject more = {})
{
    QJsonArray out;
    for (qint64 id = from; id <= to; ++id)
        out.append(Line(id, 7, Today + id, QStringLiteral("سطر %1").arg(id), more));
    return out;
}

// The rig must stay declared before the chat: the chat is built on the rig's host, and members are
// destroyed in reverse order, so the host outlives the chat that points to it.
struct Orb {
    ScreenRig rig;
    ChatScreen chat { &rig.host };

    Orb()
    {
        // The side column has to exist before MakeBar runs, because the orb picks its parent when
        // it is built.
        HudSide(rig);
        ServeChat(rig, "[]");
    }
    // The path is given without "api/v1/". The handler looks the table up at each request, so an
    // answer may be put in after the orb is built, and one that was used stays there for a repeat
    // of the same path.
    void Serve(const QString &path, const QByteArray &body, int status = 200)
    {
        rig.Answer(path, body, status);
    }
    // The chat requests in the order they were sent, cut back to the form that Serve takes. A
    // request is listed as soon as it goes out, even while its answer is held back.
    QStringList Chats() const
    {
        QStringList out;
        for (const RecordedRequest &r : rig.http.Requests)
            if (r.Path.startsWith(QLatin1String("api/v1/chat?")))
                out << r.Path.mid(int(qstrlen("api/v1/")));
        return out;
    }
    // Builds the orb over a first page of the world channel.
    void Make(const QJsonArray &lines, const QJsonArray &channels = {})
    {
        Serve(QStringLiteral("chat?since=0&channel=world"), Page(lines, channels));
        chat.MakeBar();
        rig.Pump();
    }
    void Poll()
    {
        // Run through the host rather than called bare, so that an exception leaving the poll is
        // collected in runs.Escaped(), where tests can count it.
        rig.host.Run([this] { return chat.PollBarAsync(); });
        rig.Pump();
    }
    // Looked up by name on each call and not kept, since a second MakeBar replaces the orb and its
    // parts.
    QLabel *Badge() const { return rig.W<QLabel>(QStringLiteral("chat-unread")); }
    QWidget *Bubble() const { return rig.W(QStringLiteral("chat-preview")); }
    // Up means that the class "shown" is set; a bubble that does not exist counts as down.
    bool BubbleUp() const { return Bubble() && Classes::Has(Bubble(), QStringLiteral("shown")); }
};

} // namespace

// Each test builds its own rig and chat, so cursors, stored marks and toasts start afresh; the UI
// scale is the exception, as it is set for the whole process. Most tests follow one path: Make
// primes the orb, Serve sets the page for the next cursor, Poll fetches it, and then the cursor,
// bubble, badge or toasts are read.
class ChatBarTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. The right-to-left direction matters to the elision test, which
    // expects the writer to the right of the text.
    void initTestCase() { SocialTestSetup(); }

    void theOrbIsBuiltOnTheSideColumn()
    {
        Orb o;
        o.Make({});
        QWidget *bar = o.rig.W("chat-bar");
        QVERIFY(bar);
        QCOMPARE(Element::ParentOf(bar), o.rig.W("hud-side"));
        for (const char *cls : { "orb", "orb-side", "chat-orb" })
            QVERIFY(Classes::Has(bar, cls));
        QCOMPARE(bar->toolTip(), QStringLiteral("الدردشة"));
        QVERIFY(Element::QClass(bar, "icon-chat"));
        QVERIFY(Classes::Has(Element::QClass(bar, "icon-chat"), "orb-icon"));
        QVERIFY(Classes::Has(o.Badge(), "nav-count"));
        // Badge and bubble let the mouse through, so a press on them reaches what lies beneath
        // instead of being swallowed.
        QVERIFY(o.Badge()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(o.Bubble()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(o.rig.host.Calls.count("ForgetStore"), 1);
        // A poll at once, and the timer's first run.
        QCOMPARE(o.Chats(), QStringList({ "chat?since=0&channel=world", "chat?since=0&channel=world" }));
    }

    void withoutASideColumnTheOrbGoesOnTheView()
    {
        ScreenRig rig;
        // An Orb is no use here, as its constructor adds the side column this test has to do
        // without.
        rig.http.SetHandler([](const RecordedRequest &) { return HttpReply { 200, Page({}) }; });
        if (QWidget *side = rig.W("hud-side"))
            Element::Remove(side);
        ChatScreen chat(&rig.host);
        chat.MakeBar();
        rig.Pump();
        QCOMPARE(Element::ParentOf(rig.W("chat-bar")), rig.W(QStringLiteral("village")));
    }

    void badge_data()
    {
        QTest::addColumn<QJsonArray>("lines");
        QTest::addColumn<QJsonArray>("channels");
        QTest::addColumn<QString>("seen"); // "world:5 alliance:3"
        QTest::addColumn<QString>("text"); // "" hidden
        // The latest line is 25 although the rows hold fewer lines. The orb's own channel is
        // counted from the lines it has read and not from this number, so five lines give "5".
        const QJsonArray worldOnly { Channel("world", 25) };
        QTest::newRow("five unseen") << Others(1, 5) << worldOnly << ""
                                     << "5";
        QTest::newRow("nineteen") << Others(1, 19) << worldOnly << ""
                                  << "19";
        // The bar keeps twenty lines at most, so from twenty on the true number is unknown and a
        // plus is shown. The left-to-right marks around it keep the plus behind the digits in
        // right-to-left text.
        QTest::newRow("twenty") << Others(1, 20) << worldOnly << ""
                                << "\u200E20+\u200E";
        QTest::newRow("seen ones do not count") << Others(1, 5) << worldOnly << "world:3"
                                                << "2";
        // World is read up to 5, so there is no number to show; alliance has 9 with no mark
        // stored, which gives the dot.
        QTest::newRow("unread elsewhere")
            << Others(1, 5) << QJsonArray { Channel("world", 5), Channel("alliance", 9) } << "world:5"
            << "•";
        // The mention 9 is above the alliance mark 8. World has five unseen lines as well, so this
        // row also shows that "@" wins over a number.
        QTest::newRow("a mention anywhere")
            << Others(1, 5) << QJsonArray { Channel("world", 5), Channel("alliance", 9, 9) } << "alliance:8"
            << "@";
        QTest::newRow("a mention already seen")
            << Others(1, 5) << QJsonArray { Channel("world", 5), Channel("alliance", 9, 8) }
            << "world:5 alliance:9"
            << "";
        QTest::newRow("nothing") << QJsonArray {} << worldOnly << ""
                                 << "";
        QJsonArray ownAndSystem = Others(1, 3, { { "mine", true } });
        for (const QJsonValue &v : Others(4, 6, { { "isSystem", true } }))
            ownAndSystem.append(v);
        QTest::newRow("own and system lines")
            << ownAndSystem << QJsonArray { Channel("world", 6) } << "world:0"
            << "";
    }
    void badge()
    {
        QFETCH(QJsonArray, lines);
        QFETCH(QJsonArray, channels);
        QFETCH(QString, seen);
        QFETCH(QString, text);
        Orb o;
        // "world:5 alliance:9" becomes chat-seen-world = 5 and chat-seen-alliance = 9. The marks
        // must be stored before Make, whose polls work out the badge.
        for (const QString &mark : seen.split(' ', Qt::SkipEmptyParts))
            o.rig.prefs.Values.insert("chat-seen-" + mark.section(':', 0, 0), mark.section(':', 1));
        o.Make(lines, channels);
        // An empty expected text means a hidden badge, and what a hidden badge still holds is left
        // unchecked.
        QCOMPARE(Element::Displayed(o.Badge()), !text.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(o.Badge()->text(), text);
    }

    void theFirstPollOnlyPrimes()
    {
        Orb o;
        o.Make(Others(1, 4));
        // Four unseen lines of another player came in, but as the first page they only move the
        // cursor to 4.
        QVERIFY(!o.BubbleUp());
        QCOMPARE(o.chat.BarCursor(), qint64(4));
        // Later only lines of others newer than every line read before pop the bubble.
        o.Serve("chat?since=4&channel=world",
            Page({ Line(5, 1, Today, "لي", { { "mine", true } }),
                Line(6, 0, Today, "نظام", { { "isSystem", true } }) }));
        o.Poll();
        QVERIFY(!o.BubbleUp());
        o.Serve("chat?since=6&channel=world",
            Page({ Line(7, 9, Today, "مرحبا", { { "name", "ليلى" } }),
                Line(8, 1, Today, "أنا", { { "mine", true } }) }));
        o.Poll();
        QVERIFY(o.BubbleUp());
        QVERIFY(Element::Displayed(o.Bubble()));
        QVERIFY(Element::Q(o.Bubble(), "chat-bar-line-7"));
        QCOMPARE(o.rig.Text("chat-bar-writer"), QStringLiteral("ليلى:"));
        QCOMPARE(o.rig.Text("chat-bar-text"), QStringLiteral("مرحبا"));
        QCOMPARE(o.chat.BarCursor(), qint64(8));
    }

    // A long line ends in "…" inside the bubble, and the writer keeps 6 from the text.
    void aLongLineIsElidedInTheBubble_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1080x1920") << Screenshot::Phone;
        QTest::newRow("540x960") << Screenshot::HalfPhone;
        QTest::newRow("1280x800") << Screenshot::Landscape;
    }
    void aLongLineIsElidedInTheBubble()
    {
        QFETCH(QSize, size);
        Orb o;
        // Set before the orb is built, so that its sizes are worked out at the scale that belongs
        // to this window size.
        const double scale = Scale::For(QSizeF(size), Scale::Reference(), Scale::Match());
        Scale::SetCurrent(scale);
        o.rig.host.RootBox()->resize(size);
        o.rig.host.RootBox()->show();
        o.Make(Others(1, 1));
        const QString text
            = QStringLiteral("من يساعدني في الهجوم على الواحة القريبة قبل أن يصل جيش نسور إليها؟");
        o.Serve("chat?since=1&channel=world", Page({ Line(2, 9, Today, text, { { "name", "ليلى" } }) }));
        o.Poll();
        o.chat.PlaceBubble();
        o.rig.Pump(50);
        auto *shown = o.rig.W<Label>("chat-bar-text");
        auto *writer = o.rig.W<Label>("chat-bar-writer");
        QVERIFY(shown && writer);
        // The label keeps the whole text; only what it draws is cut, so the two are read
        // separately.
        QCOMPARE(shown->text(), text);
        // The font's own ellipsis, or three dots where the font has none.
        const QString elided = shown->ShownText();
        QVERIFY2(elided.endsWith(QStringLiteral("…")) || elided.endsWith(QStringLiteral("...")),
            qPrintable(elided));
        QVERIFY(elided.size() < text.size());
        // Inside the bubble, and apart from the writer (right to left: the writer on the right).
        QWidget *bubble = o.Bubble();
        const QRect box(shown->mapTo(bubble, QPoint()), shown->size());
        QVERIFY2(bubble->rect().contains(box),
            qPrintable(QStringLiteral("%1 in %2").arg(box.right()).arg(bubble->width())));
        // QRect::right() is the last column inside the box, so one more is taken off to count the
        // columns between. A box at 10 with width 100 ends at 109; a writer at 116 leaves 116 -
        // 109 - 1 = 6, just enough at scale 1.
        const int gap = writer->mapTo(bubble, QPoint()).x() - box.right() - 1;
        QVERIFY2(gap >= int(6 * scale), qPrintable(QString::number(gap)));
        // The scale is not part of the Orb and would carry over into the tests that follow.
        Scale::SetCurrent(1);
    }

    void aLineAlreadySeenDoesNotPop()
    {
        Orb o;
        o.Make(Others(1, 2));
        o.rig.prefs.Values.insert("chat-seen-world", "3");
        o.Serve("chat?since=2&channel=world", Page(Others(3, 3)));
        o.Poll();
        QVERIFY(!o.BubbleUp());
    }

    void aDeletedLineSaysSo()
    {
        Orb o;
        o.Make(Others(1, 1));
        // The text "x" is sent along with the deleted flag to show that the flag decides and the
        // text is not displayed.
        o.Serve("chat?since=1&channel=world", Page({ Line(2, 7, Today, "x", { { "deleted", true } }) }));
        o.Poll();
        QCOMPARE(o.rig.Text("chat-bar-text"), QStringLiteral("حُذفت هذه الرسالة."));
    }

    void aNewerBubbleKeepsItsFullTime()
    {
        Orb o;
        o.Make(Others(1, 1));
        o.Serve("chat?since=1&channel=world", Page(Others(2, 2)));
        o.Poll();
        QVERIFY(o.BubbleUp());
        // Half of the first bubble's time. The second bubble starts here, so its own 6000 ms are
        // checked from both sides: still up after 3000 + 2990, gone 20 later.
        o.rig.Pump(3000);
        o.Serve("chat?since=2&channel=world", Page(Others(3, 3)));
        o.Poll();
        QVERIFY(Element::Q(o.Bubble(), "chat-bar-line-3"));
        o.rig.Pump(3000); // the first bubble's 6000 ms are over
        QVERIFY(o.BubbleUp());
        o.rig.Pump(2990);
        QVERIFY(o.BubbleUp());
        o.rig.Pump(20);
        QVERIFY(!o.BubbleUp());
        QVERIFY(!Element::Displayed(o.Bubble()));
        // Hiding leaves the last line in the bubble; only the class and the display change.
        QVERIFY(Element::Q(o.Bubble(), "chat-bar-line-3"));
    }

    void noBubbleWhileTheOverlayIsOpen()
    {
        Orb o;
        o.Make(Others(1, 1));
        o.chat.Open(0);
        o.rig.Pump();
        o.Serve("chat?since=1&channel=world", Page(Others(2, 2)));
        o.Poll();
        QVERIFY(!o.BubbleUp());
        // The line is still taken as read by the bar, so the next poll asks from 2 and does not
        // bring it again.
        QCOMPARE(o.chat.BarCursor(), qint64(2));
    }

    void mentions_data()
    {
        QTest::addColumn<QString>("told"); // "-" none
        QTest::addColumn<bool>("toasted");
        QTest::newRow("never told") << "-" << true;
        QTest::newRow("told before") << "8" << false;
        QTest::newRow("told a later one") << "9" << false;
        QTest::newRow("an older one told") << "7" << true;
        // A stored value that is no number does not silence the toast, and it is overwritten with
        // 8.
        QTest::newRow("not a number") << "x" << true;
    }
    void mentions()
    {
        QFETCH(QString, told);
        QFETCH(bool, toasted);
        Orb o;
        if (told != "-")
            o.rig.prefs.Values.insert("chat-told-alliance", told);
        const QJsonArray channels { Channel("world", 2), Channel("alliance", 8, 8) };
        // Unlike the bubble, a mention is told on the very first poll; priming does not hold it
        // back. Make sends more than one poll, and the list must still hold a single toast.
        o.Make(Others(1, 2), channels);
        const QStringList expected
            = toasted ? QStringList { QStringLiteral("ذكرك أحدهم في دردشة التحالف.") } : QStringList {};
        // A later mark such as 9 is left alone and not lowered to the mention's 8.
        QCOMPARE(o.rig.host.Toasts, expected);
        QCOMPARE(
            o.rig.prefs.Values.value("chat-told-alliance").toString(), toasted ? QStringLiteral("8") : told);
        // Once told, the next polls stay quiet; the badge keeps "@" until the channel is read.
        o.Serve("chat?since=2&channel=world", Page({}, channels));
        o.Poll();
        o.Poll();
        QCOMPARE(o.rig.host.Toasts, expected);
        QCOMPARE(o.Badge()->text(), QStringLiteral("@"));
    }

    void aMentionIsNotToldWhileItsChannelIsRead()
    {
        Orb o;
        // No mention yet, or the toast would already come while world is the orb's channel.
        o.Make(Others(1, 2), { Channel("world", 2), Channel("alliance", 8) });
        o.chat.PickBarChannel("alliance");
        o.rig.Pump();
        o.rig.W<QAbstractButton>("chat-bar")->click();
        o.rig.Pump();
        QCOMPARE(o.chat.Channel(), QStringLiteral("alliance"));
        QVERIFY(o.rig.W("chat-screen"));
        // The alliance pages so far were empty, so its cursor is still 0.
        o.Serve(
            "chat?since=0&channel=alliance", Page({}, { Channel("world", 2), Channel("alliance", 8, 8) }));
        o.Poll();
        QVERIFY(o.rig.host.Toasts.isEmpty());
        QVERIFY(!o.rig.prefs.Values.contains("chat-told-alliance"));
    }

    void closingOnAnotherChannelMovesTheOrb()
    {
        Orb o;
        o.Make(Others(1, 5), { Channel("world", 5), Channel("alliance", 3) });
        QCOMPARE(o.chat.BarLines().size(), 5);
        o.chat.Open(0);
        o.rig.Pump();
        o.rig.W<QAbstractButton>("chat-tab-alliance")->click();
        o.rig.Pump();
        // Holding the answer shows what Close does by itself: the orb has changed channel, dropped
        // its cursor and lines, and sent its request before any reply arrives.
        auto held = o.rig.http.HoldNext();
        o.chat.Close();
        QCOMPARE(o.chat.BarChannel(), QStringLiteral("alliance"));
        QCOMPARE(o.chat.BarCursor(), qint64(0));
        QVERIFY(o.chat.BarLines().isEmpty());
        QCOMPARE(o.Chats().last(), QStringLiteral("chat?since=0&channel=alliance"));
        // Let the held poll finish before the rig is torn down.
        held.Set(HttpReply { 200, Page({}) });
        o.rig.Pump();
    }

    void closingOnTheSameChannelPollsAtOnce()
    {
        Orb o;
        o.Make(Others(1, 2));
        o.chat.Open(0);
        o.rig.Pump();
        // Counted after the overlay has opened, so that its own requests are left out and only
        // what Close sets off remains.
        const qsizetype before = o.Chats().size();
        o.chat.Close();
        o.rig.Pump();
        QCOMPARE(o.chat.BarChannel(), QStringLiteral("world"));
        // Exactly one request, going on from cursor 2: the same channel keeps what was read, where
        // a change of channel starts from 0.
        QCOMPARE(o.Chats().mid(before), QStringList({ "chat?since=2&channel=world" }));
    }

    void forbiddenFallsBackToWorld()
    {
        Orb o;
        o.Make(Others(1, 2));
        o.Serve("chat?since=0&channel=alliance", Refusal("forbidden"), 403);
        o.chat.PickBarChannel("alliance");
        o.rig.Pump();
        QCOMPARE(o.chat.BarChannel(), QStringLiteral("world"));
        // The fallback is polled at once and from 0, as leaving world gave up its cursor. The
        // first page is read again and brings the cursor back to 2.
        QCOMPARE(o.Chats().mid(o.Chats().size() - 2),
            QStringList({ "chat?since=0&channel=alliance", "chat?since=0&channel=world" }));
        QCOMPARE(o.chat.BarCursor(), qint64(2));
        QVERIFY(o.rig.host.Toasts.isEmpty());
    }

    void otherFailuresAreSilent_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("escaped"); // an unreadable success body ends the work with an exception
        // World is itself the fallback, so a refusal there ends the poll quietly and leaves the
        // channel as it is.
        QTest::newRow("forbidden on world") << 403 << Refusal("forbidden") << 0;
        QTest::newRow("server error") << 500 << QByteArray("oops") << 0;
        // Valid JSON with status 200, but "messages" is a number where a list is expected.
        QTest::newRow("garbage") << 200 << QByteArray("{\"messages\":7}") << 1;
    }
    void otherFailuresAreSilent()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, escaped);
        Orb o;
        o.Make(Others(1, 2));
        o.Serve("chat?since=2&channel=world", body, status);
        o.Poll();
        QCOMPARE(o.chat.BarChannel(), QStringLiteral("world"));
        // A failed poll must not move the cursor, or the lines it did not deliver would be skipped
        // by the next one.
        QCOMPARE(o.chat.BarCursor(), qint64(2));
        QVERIFY(o.rig.host.Toasts.isEmpty());
        QCOMPARE(o.rig.host.runs.Escaped().size(), escaped);
        // The flag is down again: the next poll goes out.
        const qsizetype before = o.Chats().size();
        // The same path fails the same way again; what counts is that one more request was sent,
        // also after the row that ended in an exception.
        o.Poll();
        QCOMPARE(o.Chats().size(), before + 1);
    }

    void onlyTheLastTwentyLinesAreKept()
    {
        Orb o;
        o.Make(Others(1, 25));
        QCOMPARE(o.chat.BarLines().size(), ChatScreen::ChatBarLines);
        // Of 25 lines the oldest five go, so 6 is the first kept.
        QCOMPARE(o.chat.BarLines().first().Id, qint64(6));
        QCOMPARE(o.chat.BarLines().last().Id, qint64(25));
        // An updated line takes its new place at the end.
        o.Serve("chat?since=25&channel=world", Page({ Line(10, 7, Today, "معدّلة") }));
        o.Poll();
        QCOMPARE(o.chat.BarLines().size(), 20);
        QCOMPARE(o.chat.BarLines().last().Text, QStringLiteral("معدّلة"));
    }

    void pollsRunEveryPeriodOneAtATime()
    {
        Orb o;
        o.Make({});
        const qsizetype after = o.Chats().size();
        o.rig.Pump(ChatScreen::ChatBarPollMs);
        QCOMPARE(o.Chats().size(), after + 1);
        // The next timer run takes this held answer. While it is out, the poll made by hand and
        // the following timer run are both skipped, so two periods add only one request.
        auto held = o.rig.http.HoldNext();
        o.rig.Pump(ChatScreen::ChatBarPollMs);
        o.Poll();
        o.rig.Pump(ChatScreen::ChatBarPollMs);
        QCOMPARE(o.Chats().size(), after + 2);
        held.Set(HttpReply { 200, Page({}) });
        o.rig.Pump();
        // The timer skips while the overlay is open.
        o.chat.Open(0);
        o.rig.Pump();
        const qsizetype open = o.Chats().size();
        o.rig.Pump(ChatScreen::ChatBarPollMs * 2 + 10);
        for (const QString &path : o.Chats().mid(open))
            QVERIFY2(path == "chat?since=0&channel=world", qPrintable(path));
    }

    void aTapOpensTheOverlayOnTheOrbsChannel()
    {
        Orb o;
        o.Make(Others(1, 2), { Channel("world", 2), Channel("alliance", 4) });
        o.chat.PickBarChannel("alliance");
        o.rig.Pump();
        QTest::mouseClick(o.rig.W("chat-bar"), Qt::LeftButton);
        o.rig.Pump();
        QVERIFY(o.chat.IsShown());
        QCOMPARE(o.chat.Channel(), QStringLiteral("alliance"));
        QVERIFY(o.rig.W("chat-tab-alliance"));
    }

    // ---- the view replaced ----

    void theOldOrbSendsNothing()
    {
        Orb o;
        o.Make(Others(1, 2));
        // The orb's timer must end with its view; three further periods send nothing.
        o.rig.host.LeaveView();
        o.rig.Pump();
        const qsizetype before = o.Chats().size();
        o.rig.Pump(ChatScreen::ChatBarPollMs * 3);
        QCOMPARE(o.Chats().size(), before);
    }

    void aPollAnsweredAfterTheViewLeftIsDropped()
    {
        Orb o;
        o.Make(Others(1, 2));
        // The held answer carries lines up to 9 and a mention in another channel. If it were
        // taken, the cursor would move to 9 and a toast would appear, so both are checked.
        auto held = o.rig.http.HoldNext();
        o.rig.host.Run([&o] { return o.chat.PollBarAsync(); });
        o.rig.host.LeaveView();
        held.Set(HttpReply { 200, Page(Others(3, 9), { Channel("alliance", 9, 9) }) });
        o.rig.Pump();
        QCOMPARE(o.chat.BarCursor(), qint64(2));
        QVERIFY(o.rig.host.Toasts.isEmpty());
        QCOMPARE(o.rig.host.runs.Escaped(), QStringList());
    }

    void aNewOrbStartsUnprimed()
    {
        Orb o;
        o.Make(Others(1, 2));
        auto held = o.rig.http.HoldNext();
        o.rig.host.Run([&o] { return o.chat.PollBarAsync(); });
        // The view is rebuilt while the old orb's poll is out: its answer is dropped.
        o.chat.MakeBar();
        // The new orb settles first, and only then does the old orb's answer arrive.
        o.rig.Pump();
        held.Set(HttpReply { 200, Page(Others(3, 4)) });
        o.rig.Pump();
        QCOMPARE(o.chat.BarCursor(), qint64(2));
        // The new orb's first poll reads the lines but pops nothing.
        o.Serve("chat?since=2&channel=world", Page(Others(3, 4)));
        o.Poll();
        QCOMPARE(o.chat.BarCursor(), qint64(4));
        QVERIFY(!o.BubbleUp());
        // A second MakeBar replaces the orb and does not leave two of them side by side.
        QCOMPARE(Element::QAllClass(o.rig.host.RootBox(), "chat-orb").size(), 1);
    }

    void theScreenGoneWhileAPollIsOut()
    {
        ScreenRig rig;
        rig.http.SetHandler([](const RecordedRequest &) { return HttpReply { 200, Page({}) }; });
        // Held by pointer so that the screen can be destroyed while the rig and the open request
        // live on.
        auto chat = std::make_unique<ChatScreen>(&rig.host);
        // Held before MakeBar, since the poll to catch is the one MakeBar sends at once.
        auto held = rig.http.HoldNext();
        chat->MakeBar();
        chat.reset();
        held.Set(HttpReply { 200, Page(Others(1, 3)) });
        // Two periods are enough for a timer left running, or the late answer, to show up as an
        // escaped exception.
        rig.Pump(ChatScreen::ChatBarPollMs * 2);
        QCOMPARE(rig.host.runs.Escaped(), QStringList());
    }

    // ---- the notifications panel ----

    void notifyPanel()
    {
        Orb o;
        // The host asks for a panel's content through this loader, so it must be registered before
        // OpenWork.
        o.rig.host.OnLoad("notify", [&o](QString p, qint64 s) { return o.chat.LoadAsync(p, s); });
        // The second entry holds the edge cases: a space in the type, which is dropped to give the
        // class notify-ab, markup in the title, and an empty body, for which no description is
        // made.
        o.Serve("notify",
            R"([{"type":"attack","title":"هجوم قادم","body":"يصل بعد ساعة","target":"reports","at":1},)"
            R"({"type":"a b","title":"<b>مخزن</b>","body":"","target":"dragons","at":2}])");
        o.rig.host.OpenWork("notify", 0, "التنبيهات");
        o.rig.Pump();
        QWidget *first = o.rig.W("notify-0");
        QVERIFY(first);
        QVERIFY(Classes::Has(first, "notify-attack"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(first, "option-name"))->text(),
            QStringLiteral("هجوم قادم"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(first, "option-desc"))->text(),
            QStringLiteral("يصل بعد ساعة"));
        QWidget *second = o.rig.W("notify-1");
        QVERIFY(Classes::Has(second, "notify-ab"));
        QVERIFY(!Element::QClass(second, "option-desc"));
        // Plain text shows the title's "<b>" as written; QLabel's default would detect it as rich
        // text and render it.
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(second, "option-name"))->textFormat(), Qt::PlainText);
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(o.rig.host.Calls.filter("Follow"), QStringList({ "Follow reports", "Follow dragons" }));
    }

    void notifyPanelEmptyAndFailed()
    {
        Orb o;
        o.rig.host.OnLoad("notify", [&o](QString p, qint64 s) { return o.chat.LoadAsync(p, s); });
        o.Serve("notify", "[]");
        o.rig.host.OpenWork("notify", 0, "التنبيهات");
        o.rig.Pump();
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(o.rig.W("work-list"), "empty"))->text(),
            QStringLiteral("لا تنبيهات الآن."));
        // The same panel is opened again, now with an error. The loading line stays up with other
        // words than the waiting ones, and no row is built.
        o.Serve("notify", "oops", 500);
        o.rig.host.OpenWork("notify", 0, "التنبيهات");
        o.rig.Pump();
        QVERIFY(Element::Displayed(o.rig.W("work-loading")));
        QVERIFY(o.rig.Text("work-loading") != QStringLiteral("لحظة…"));
        QVERIFY(!o.rig.W("notify-0"));
    }
};

// The generated moc file has to be included below, because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(ChatBarTest)
#include "tst_chat_bar.moc"
