/*
 * Drives ChatScreen through a scripted HTTP rig and checks what it draws, sends and stores. A
 * typical test serves an answer for a path, opens the screen, pumps the virtual clock so that
 * replies arrive, then looks widgets up by object name. Answers have to be in place before the
 * action that asks for them, and tests of late replies hold one reply and release it by hand. The
 * last part runs the same screen against a listening sample server, then checks the head's
 * geometry and saves pictures.
 */
#include "ChatRig.h"

#include "social/ChatScreen.h"
#include "social/ChatText.h"
#include "SampleWorld.h"
#include "Screenshot.h"
#include "ui/Classes.h"
#include "ui/Scale.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace chatjson;

namespace {

// Line times are built as offsets from this value. Minus 86400 lands on the previous day, plus 15
// * 60 is stamped 01:15, and plus 7200 shows as 03:00 in the mute banner.
constexpr qint64 Today = 1767225600 + 3600; // 01:00 on the virtual clock's day

// The member order matters. The screen is built with a pointer to the rig's host, so the rig must
// be constructed first, and reverse destruction takes the screen down while its host still exists.
struct Chat {
    ScreenRig rig;
    ChatScreen chat { &rig.host };

    // The body runs once both members exist, so default answers are in place before a test opens
    // the screen. A later Serve call gives a path its own answer.
    Chat() { ServeChat(rig, "{}"); }
    void Serve(const QString &path, const QByteArray &body, int status = 200)
    {
        rig.Answer(path, body, status);
    }
    QStringList Paths() const { return rig.Paths(); }
    // Opens the screen on the world channel with no shared report. The answer is registered first
    // because Open sends the request, and the pump then lets the reply be drawn, so callers can
    // inspect rows right away.
    void OpenOn(const QJsonArray &lines, const QJsonArray &channels = {})
    {
        Serve(QStringLiteral("chat?since=0&channel=world"), Page(lines, channels));
        chat.Open(0);
        rig.Pump();
    }
    // Looks the list up by name on each call, so a test still gets the current widget after a
    // reload has redrawn the screen.
    QWidget *List() const { return rig.W(QStringLiteral("chat-list")); }
    // The names of the list's entries, in order ("day" for a day mark).
    QStringList Entries() const
    {
        QStringList out;
        for (QWidget *w : chattext::LaidOut(List()))
            out << (Classes::Has(w, QStringLiteral("chat-day")) ? QStringLiteral("day") : w->objectName());
        return out;
    }
    void Click(const QString &name) { rig.Press(name); }
    void Tap(const QString &name) { rig.Tap(name); }
    TextField *Field() const { return rig.W<TextField>(QStringLiteral("chat-text")); }
    // Reads the top gap that the screen stored on the row as a property. The row must exist, since
    // the lookup result is dereferenced. Here 3 means the line continues the group above and 12
    // means it starts a new one.
    int Top(const QString &row) const { return rig.W(row)->property("chatTop").toInt(); }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for the slot of the same name. The tests that use the rig build a fresh one per row, so stored
// marks and recorded requests don't leak between cases.
class ChatScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test.
    void initTestCase() { SocialTestSetup(); }

    // ---- loads, polls and marks ----

    void loadDrawsThePageAndRaisesTheMark()
    {
        Chat c;
        // A work panel is opened first so that the empty WorkPanel() below proves that opening the
        // chat closes it. Without this step that check would pass trivially.
        c.rig.host.OpenWork("reports", 0, QStringLiteral("التقارير"));
        c.OpenOn(
            { Line(5, 7, Today - 86400, QStringLiteral("أمس")), Line(9, 8, Today, QStringLiteral("اليوم")) },
            { Channel("world", 9), Channel("alliance", 4) });
        QVERIFY(c.chat.IsShown());
        QCOMPARE(c.rig.host.WorkPanel(), QString());
        QCOMPARE(c.Paths().first(), QStringLiteral("GET chat?since=0&channel=world"));
        // The two lines are a day apart, so each gets its own day mark. That puts the marks at
        // positions 0 and 2, which the label checks below index directly.
        QCOMPARE(c.Entries(), QStringList({ "day", "chat-5", "day", "chat-9" }));
        const QList<QWidget *> days = chattext::LaidOut(c.List());
        QCOMPARE(Element::Q<QLabel>(days[0], "chat-day-label")->text(), QStringLiteral("أمس"));
        QCOMPARE(Element::Q<QLabel>(days[2], "chat-day-label")->text(), QStringLiteral("اليوم"));
        // The cursor ends on 9, the highest id on the page, and the same number is stored as text
        // as the channel's seen mark.
        QCOMPARE(c.chat.Cursor(), 9);
        QCOMPARE(c.rig.prefs.Values.value("chat-seen-world").toString(), QStringLiteral("9"));
        QCOMPARE(c.chat.OpenChannels(), QStringList({ "world", "alliance" }));
        QVERIFY(c.rig.W("chat-tab-alliance"));
        // The toast stays above the overlay.
        QVERIFY(c.rig.W(QStringLiteral("village"))->children().indexOf(c.rig.W(QStringLiteral("toast")))
            > c.rig.W(QStringLiteral("village"))->children().indexOf(c.rig.W("chat-screen")));
    }

    // The current day and the one before are labelled with words, as the load test shows. Three
    // days back from 2026-01-01 is past that, so the label is the plain date 2025-12-29.
    void olderDaysShowTheirDate()
    {
        Chat c;
        c.OpenOn({ Line(5, 7, Today - 3 * 86400, "x") });
        QCOMPARE(Element::Q<QLabel>(chattext::LaidOut(c.List())[0], "chat-day-label")->text(),
            QStringLiteral("2025-12-29"));
    }

    void anEmptyChannelInvitesTheFirstLine()
    {
        Chat c;
        c.OpenOn({});
        QCOMPARE(c.rig.Text("chat-empty"), QStringLiteral("لا رسائل بعد — كن أوّل من يكتب."));
        // The first poll that brings a line removes the invitation.
        c.Serve("chat?since=0&channel=world", Page({ Line(3, 7, Today, "أوّل") }));
        RunToEnd(c.rig.time, c.chat.PollAsync());
        QVERIFY(!c.rig.W("chat-empty"));
        QVERIFY(c.rig.W("chat-3"));
    }

    // A 403 on a channel other than world makes the screen load world instead, without a toast.
    // The fallback is visible as two requests in a row, the refused channel and then world.
    void forbiddenFallsBackToWorld()
    {
        Chat c;
        c.OpenOn({}, { Channel("world", 0), Channel("alliance", 0) });
        c.Serve("chat?since=0&channel=alliance", Refusal("forbidden"), 403);
        c.Serve("chat?since=0&channel=world", Page({ Line(4, 7, Today, "عالم") }));
        // Cleared just before the click so that the refused request is the first one in the log
        // and the fallback the second.
        c.rig.http.Requests.clear();
        c.Click("chat-tab-alliance");
        QCOMPARE(c.Paths().mid(0, 2),
            QStringList({ "GET chat?since=0&channel=alliance", "GET chat?since=0&channel=world" }));
        QCOMPARE(c.chat.Channel(), QStringLiteral("world"));
        QVERIFY(c.rig.W("chat-4"));
        QVERIFY(c.rig.host.Toasts.isEmpty());
        QVERIFY(
            c.rig.W<QAbstractButton>("chat-tab-world")->property("class").toString().contains("selected"));
    }

    // The fallback to world doesn't depend on the screen being open. Closing while the refused
    // request is in flight still moves the channel to world and requests its page, but no screen
    // is drawn and nothing is toasted.
    void forbiddenFallbackRunsAfterAClose()
    {
        Chat c;
        c.OpenOn({}, { Channel("world", 0), Channel("alliance", 0) });
        c.Serve("chat?since=0&channel=world", Page({ Line(4, 7, Today, "عالم") }));
        // The hold has to be taken before the click, because it catches the next request to go
        // out. The reply then waits until Set is called, which lets the test put Close in between.
        auto hold = c.rig.http.HoldNext();
        c.Click("chat-tab-alliance");
        c.chat.Close();
        c.rig.http.Requests.clear();
        hold.Set(HttpReply { 403, Refusal("forbidden") });
        c.rig.Pump();
        QCOMPARE(c.Paths().value(0), QStringLiteral("GET chat?since=0&channel=world"));
        QCOMPARE(c.chat.Channel(), QStringLiteral("world"));
        QVERIFY(!c.rig.W("chat-screen"));
        QVERIFY(c.rig.host.Toasts.isEmpty());
    }

    // World has no channel to fall back to, so the refusal's own text is shown. One poll period
    // later a poll gets the same 403, and the single toast together with more than one request
    // proves that the poll ran and stayed quiet.
    void forbiddenOnWorldIsToasted()
    {
        Chat c;
        c.Serve("chat?since=0&channel=world", Refusal("forbidden", QStringLiteral("الدردشة مغلقة.")), 403);
        c.chat.Open(0);
        c.rig.Pump();
        c.rig.Pump(ChatScreen::ChatPollMs);
        // The polls fail silently.
        QCOMPARE(c.rig.host.Toasts, QStringList({ QStringLiteral("الدردشة مغلقة.") }));
        QVERIFY(c.Paths().count("GET chat?since=0&channel=world") > 1);
    }

    void pollAppendsAndIsDroppedWhenTheViewMovedOn_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing") << "";
        QTest::newRow("tab switch") << "tab";
        QTest::newRow("reload") << "reload";
    }
    void pollAppendsAndIsDroppedWhenTheViewMovedOn()
    {
        QFETCH(QString, change);
        Chat c;
        c.OpenOn({ Line(5, 7, Today, "a") }, { Channel("world", 5), Channel("alliance", 0) });
        // Taken before the clock moves, so that it catches the poll that the timer sends and not
        // the request made by the tab switch or reload further down.
        auto hold = c.rig.http.HoldNext();
        c.rig.Pump(ChatScreen::ChatPollMs);
        QVERIFY(c.chat.IsPolling());
        QCOMPARE(c.rig.http.Requests.last().Path, QStringLiteral("api/v1/chat?since=5&channel=world"));
        if (change == "tab")
            c.Click("chat-tab-alliance");
        if (change == "reload") {
            c.Serve(
                "chat?since=0&channel=world", Page({ Line(5, 7, Today, "a"), Line(7, 7, Today + 9, "c") }));
            // A plain reload of the same channel is enough to make the older poll stale, although
            // the channel name still matches.
            c.rig.host.Run([&c] { return c.chat.LoadChatAsync(); });
        }
        // Lets the new view's own load finish first, so the old poll's reply arrives last, which
        // is the order that could overwrite newer state.
        c.rig.Pump();
        hold.Set(HttpReply { 200, Page({ Line(6, 8, Today + 5, "b") }) });
        c.rig.Pump();
        QVERIFY(!c.chat.IsPolling());
        QCOMPARE(bool(c.rig.W("chat-6")), change.isEmpty());
        QCOMPARE(c.chat.Cursor(), change.isEmpty() ? 6 : change == "tab" ? 0 : 7);
    }

    // A poll that is still waiting blocks the next one. Two periods pass with the reply held and
    // one request is logged; after the release a third period brings the second. Closing stops the
    // polls, so three further periods add nothing.
    void pollsRunEveryPeriodOneAtATime()
    {
        Chat c;
        c.OpenOn({ Line(5, 7, Today, "a") });
        c.rig.http.Requests.clear();
        auto hold = c.rig.http.HoldNext();
        c.rig.Pump(ChatScreen::ChatPollMs);
        c.rig.Pump(ChatScreen::ChatPollMs);
        QCOMPARE(c.rig.http.Requests.size(), 1);
        hold.Set(HttpReply { 200, Page({}) });
        c.rig.Pump(ChatScreen::ChatPollMs);
        QCOMPARE(c.rig.http.Requests.size(), 2);
        c.chat.Close();
        const qsizetype after = c.rig.http.Requests.size();
        c.rig.Pump(3 * ChatScreen::ChatPollMs);
        QCOMPARE(c.rig.http.Requests.size(), after);
    }

    // A line joins the group above it when the same player wrote both and they are at most 180 s
    // apart, so 180 passes and 181 splits. A system line or a broadcast in between also splits.
    void grouping_data()
    {
        QTest::addColumn<QJsonArray>("lines");
        QTest::addColumn<bool>("together");
        QTest::newRow("180 s") << QJsonArray { Line(1, 7, Today, "a"), Line(2, 7, Today + 180, "b") } << true;
        QTest::newRow("181 s") << QJsonArray { Line(1, 7, Today, "a"), Line(2, 7, Today + 181, "b") }
                               << false;
        QTest::newRow("another writer")
            << QJsonArray { Line(1, 7, Today, "a"), Line(2, 8, Today + 1, "b") } << false;
        // A difference of -500 s is still not more than 180, so a line stamped earlier than the
        // one above it stays in the group. Both times fall on the same day, 00:51:40 and 01:00.
        QTest::newRow("negative difference")
            << QJsonArray { Line(1, 7, Today, "a"), Line(2, 7, Today - 500, "b") } << true;
        QTest::newRow("system between") << QJsonArray { Line(1, 7, Today, "a"),
            Line(3, 0, Today + 1, "s", { { "isSystem", true } }), Line(2, 7, Today + 2, "b") }
                                        << false;
        // The broadcast has the same player id as its neighbours, so the split comes from the
        // broadcast flag and not from a change of writer.
        QTest::newRow("broadcast between") << QJsonArray { Line(1, 7, Today, "a"),
            Line(3, 7, Today + 1, "s", { { "broadcast", true } }), Line(2, 7, Today + 2, "b") }
                                           << false;
        QTest::newRow("new day") << QJsonArray { Line(1, 7, Today + 86400 - 3700, "a"),
            Line(2, 7, Today + 86400 - 3500, "b") }
                                 << false;
    }
    void grouping()
    {
        QFETCH(QJsonArray, lines);
        QFETCH(bool, together);
        Chat c;
        c.OpenOn(lines);
        // The gap, the mark and the writer's name go together. A continuing line has gap 3 and
        // neither of the others, while a line that starts a group has gap 12 and both.
        QCOMPARE(c.Top("chat-2"), together ? 3 : 12);
        QCOMPARE(!c.rig.W("chat-mark-2"), together);
        QCOMPARE(!c.rig.W("chat-name-2"), together);
    }

    void anUpdateReplacesItsRowInPlace()
    {
        Chat c;
        c.OpenOn({ Line(1, 7, Today, "a"), Line(2, 8, Today + 1, "b"), Line(3, 9, Today + 2, "c") });
        c.Tap("chat-bubble-1");
        QCOMPARE(c.Entries(), QStringList({ "day", "chat-1", "chat-acts", "chat-2", "chat-3" }));
        c.Serve("chat?since=3&channel=world", Page({ Line(2, 8, Today + 1, "معدّلة") }));
        RunToEnd(c.rig.time, c.chat.PollAsync());
        QCOMPARE(c.Entries(), QStringList({ "day", "chat-1", "chat-2", "chat-3" }));
        QCOMPARE(c.rig.Text("chat-text-2"), QStringLiteral("معدّلة"));
        QCOMPARE(c.chat.Cursor(), 3);
    }

    void marksAreOnlyRaised_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("reads");
        QTest::addColumn<QString>("after");
        QTest::newRow("blanks") << " 12 " << qint64(12) << "12";
        QTest::newRow("garbage") << "abc" << qint64(0) << "9";
        QTest::newRow("higher") << "900" << qint64(900) << "900";
        QTest::newRow("signed") << "-4" << qint64(-4) << "9";
    }
    // Stored marks are text and are compared as numbers. Surrounding blanks are accepted, text
    // that is no number reads as 0, and a mark is written when the new id is above what was read.
    void marksAreOnlyRaised()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, reads);
        QFETCH(QString, after);
        Chat c;
        c.rig.prefs.Values.insert("chat-seen-world", stored);
        QCOMPARE(ChatScreen::Seen("world"), reads);
        ChatScreen::MarkSeen("world", 9);
        // A mark that already reads 9 or more keeps its exact stored text, so " 12 " stays there
        // with its blanks. A lower one, such as -4 or the garbage that reads as 0, becomes "9".
        const QString want = reads >= 9 ? stored : after;
        QCOMPARE(c.rig.prefs.Values.value("chat-seen-world").toString(), want);
    }

    // Slashes, backslashes and percent signs in a channel name are percent-encoded in the key.
    // Encoding the percent sign too keeps keys distinct: a channel really named "a%2Fb" can't end
    // up with the key of "a/b".
    void markKeysEscapeTheChannel_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("key");
        QTest::newRow("world") << "world"
                               << "chat-seen-world";
        QTest::newRow("slash") << "a/b"
                               << "chat-seen-a%2Fb";
        QTest::newRow("backslash") << "a\\b"
                                   << "chat-seen-a%5Cb";
        QTest::newRow("percent") << "100%"
                                 << "chat-seen-100%25";
    }
    void markKeysEscapeTheChannel()
    {
        QFETCH(QString, channel);
        QFETCH(QString, key);
        QCOMPARE(ChatScreen::SeenKey(channel), key);
        // The told key has the same shape and escaping as the seen key, with one word changed. The
        // replacement is reliable here because no channel in the table contains "seen".
        QCOMPARE(ChatScreen::ToldKey(channel), QString(key).replace("seen", "told"));
    }

    // The slash is encoded in the request path, while the widget name and the tab's text keep the
    // raw channel name. Reading the page raises the mark to 40, so the tab has no unread sign once
    // world is open again.
    void aChannelWithASlashKeepsItsMark()
    {
        Chat c;
        c.OpenOn({}, { Channel("world", 0), Channel("guild/7", 40) });
        c.Serve("chat?since=0&channel=guild%2F7", Page({ Line(40, 7, Today, "x") }));
        c.Click("chat-tab-guild/7");
        QCOMPARE(ChatScreen::Seen("guild/7"), 40);
        QVERIFY(c.rig.host.runs.Escaped().isEmpty());
        c.Click("chat-tab-world");
        QCOMPARE(c.rig.Text("chat-tab-guild/7"), QStringLiteral("guild/7"));
    }

    void jumpShowsWhenScrolledUp()
    {
        Chat c;
        QJsonArray lines;
        for (int i = 1; i <= 40; ++i)
            lines.append(Line(i, 7 + i % 2, Today + i, QStringLiteral("سطر %1").arg(i)));
        c.OpenOn(lines);
        // The box has to be shown and given time to lay itself out, since the scroll range and the
        // position at the end aren't meaningful before that.
        c.rig.host.RootBox()->show();
        c.rig.Pump(200);
        auto *scroll = c.rig.W<ScrollView>("chat-scroll");
        QVERIFY(scroll->verticalScrollBar()->maximum() > 200);
        QCOMPARE(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
        // 81 from the end counts as scrolled up. A new line then shows the jump button and leaves
        // the position alone, whereas at 80, tested further down, the list follows the new line
        // and no button appears.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() - 81);
        c.Serve("chat?since=40&channel=world", Page({ Line(41, 9, Today + 50, "جديد") }));
        RunToEnd(c.rig.time, c.chat.PollAsync());
        QVERIFY(Element::Displayed(c.rig.W("chat-jump")));
        QCOMPARE(c.rig.Text("chat-jump"), QStringLiteral("رسائل جديدة"));
        // The position is read after the poll and compared again 200 ms later, so a delayed scroll
        // to the end would be caught as well.
        const int held = scroll->verticalScrollBar()->value();
        c.rig.Pump(200);
        QCOMPARE(scroll->verticalScrollBar()->value(), held);
        c.Click("chat-jump");
        c.rig.Pump(200);
        QVERIFY(!Element::Displayed(c.rig.W("chat-jump")));
        QCOMPARE(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
        // Within 80 of the end, new lines scroll down.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() - 80);
        c.Serve("chat?since=41&channel=world", Page({ Line(42, 9, Today + 51, "أحدث") }));
        RunToEnd(c.rig.time, c.chat.PollAsync());
        QVERIFY(!Element::Displayed(c.rig.W("chat-jump")));
    }

    // A page carries the time until which the player may not write. Today + 7200 is 03:00, which
    // appears in the banner and disables the composer. A later load with 0 removes the banner and
    // enables it again.
    void muteBannerComesAndGoes()
    {
        Chat c;
        c.Serve("chat?since=0&channel=world", Page({}, {}, Today + 7200));
        c.chat.Open(0);
        c.rig.Pump();
        QCOMPARE(c.rig.Text("chat-muted"),
            QStringLiteral("أوقفك المشرف عن الكتابة في الدردشة حتّى 2026-01-01 03:00."));
        QVERIFY(!c.rig.W("chat-compose")->isEnabled());
        c.Serve("chat?since=0&channel=world", Page({}, {}, 0));
        RunToEnd(c.rig.time, c.chat.LoadChatAsync());
        QVERIFY(!c.rig.W("chat-muted"));
        QVERIFY(c.rig.W("chat-compose")->isEnabled());
    }

    // ---- composer ----

    void blanksAreNotSent()
    {
        Chat c;
        c.OpenOn({});
        c.Field()->SetValue("   ");
        c.rig.http.Requests.clear();
        c.Click("chat-send");
        QVERIFY(c.rig.http.Requests.isEmpty());
        // The button stays enabled because a text of blanks ends the attempt before any send
        // begins, so there is no reply to wait for.
        QVERIFY(c.rig.W("chat-send")->isEnabled());
    }

    void aPostGoesOutAsTypedThenPolls_data()
    {
        // Zero stands for pressing the send button, and the other rows send their key to the text
        // field. All three ways must produce the same requests.
        QTest::addColumn<int>("key");
        QTest::newRow("button") << 0;
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter);
    }
    // The text goes out with its blanks, together with the reply target 5 and report 0. After the
    // post the screen polls from cursor 5 at once instead of waiting for the next period, and the
    // sent line appears as row 6 from that poll. The field and the reply target are then empty.
    void aPostGoesOutAsTypedThenPolls()
    {
        QFETCH(int, key);
        Chat c;
        c.OpenOn({ Line(5, 7, Today, "سؤال") });
        c.Tap("chat-bubble-5");
        c.Click("chat-reply-5");
        c.Field()->SetValue("  نعم  ");
        c.rig.http.Requests.clear();
        c.Serve(
            "chat?since=5&channel=world", Page({ Line(6, 1, Today + 9, "  نعم  ", { { "mine", true } }) }));
        if (key)
            QTest::keyClick(c.Field()->Editor(), Qt::Key(key));
        else
            c.Click("chat-send");
        c.rig.Pump(200);
        QCOMPARE(c.Paths().mid(0, 2), QStringList({ "POST chat", "GET chat?since=5&channel=world" }));
        QCOMPARE(c.rig.http.Requests[0].Json().object(),
            QJsonObject(
                { { "text", "  نعم  " }, { "replyTo", 5 }, { "reportId", 0 }, { "channel", "world" } }));
        QCOMPARE(c.Field()->Value(), QString());
        QCOMPARE(c.chat.ReplyTo(), 0);
        QVERIFY(!Element::Displayed(c.rig.W("chat-about")));
        QVERIFY(c.rig.W("chat-6"));
        QVERIFY(c.rig.W("chat-send")->isEnabled());
    }

    void aSharedReportGoesWithThePost()
    {
        Chat c;
        c.Serve("chat?since=0&channel=world", Page({}));
        c.chat.Open(77);
        c.rig.Pump();
        c.Field()->SetValue("انظر");
        c.Click("chat-send");
        QCOMPARE(c.rig.http.Requests.last().Method, QStringLiteral("GET"));
        // The poll that follows the post is the last request in the log, so the post has to be
        // searched for by its method.
        const RecordedRequest post = *std::find_if(c.rig.http.Requests.begin(), c.rig.http.Requests.end(),
            [](const RecordedRequest &r) { return r.Method == "POST"; });
        QCOMPARE(post.Json().object().value("reportId").toInteger(), 77);
        // The shared report is used up by the post. Otherwise the next message would carry report
        // 77 again.
        QCOMPARE(c.chat.SharedReport(), 0);
    }

    // A refused send changes nothing the player has prepared. The text, the reply target and the
    // strip above the field stay, and the button is enabled again so the same message can be sent
    // once more.
    void aFailedPostKeepsTextAndReply()
    {
        Chat c;
        c.OpenOn({ Line(5, 7, Today, "سؤال") });
        c.Tap("chat-bubble-5");
        c.Click("chat-reply-5");
        c.Field()->SetValue("نعم");
        // The bare path is the post itself. The page requests carry a query, so this refusal
        // doesn't touch the loads and polls.
        c.Serve("chat", Refusal("too_fast", QStringLiteral("تمهّل قليلًا.")), 429);
        c.Click("chat-send");
        QCOMPARE(c.rig.host.Toasts, QStringList({ QStringLiteral("تمهّل قليلًا.") }));
        QCOMPARE(c.Field()->Value(), QStringLiteral("نعم"));
        QCOMPARE(c.chat.ReplyTo(), 5);
        QVERIFY(Element::Displayed(c.rig.W("chat-about")));
        QVERIFY(c.rig.W("chat-send")->isEnabled());
    }

    // Disabling the button isn't enough, because Return in the text field doesn't go through it.
    // The send itself has to refuse while one is in flight, which is why one post is counted after
    // both a click and a key press.
    void aSendInFlightBlocksTheNext()
    {
        Chat c;
        c.OpenOn({});
        c.Field()->SetValue("أ");
        auto hold = c.rig.http.HoldNext();
        c.Click("chat-send");
        QVERIFY(!c.rig.W("chat-send")->isEnabled());
        QTest::keyClick(c.Field()->Editor(), Qt::Key_Return);
        c.rig.Pump();
        QCOMPARE(c.Paths().count("POST chat"), 1);
        hold.Set(HttpReply { 200, "{\"id\":1}" });
        c.rig.Pump();
        QVERIFY(c.rig.W("chat-send")->isEnabled());
    }

    void hereAddsThePlace_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("empty") << ""
                               << "(12|-7)";
        QTest::newRow("trailing blanks") << "abc   "
                                         << "abc (12|-7)";
    }
    // The place is written as (x|y). Trailing blanks are cut and one space is put in between, so
    // "abc   " becomes "abc (12|-7)", while an empty field gets the place with no space in front.
    void hereAddsThePlace()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        Chat c;
        VillageOverviewResponse v;
        v.X = 12;
        v.Y = -7;
        // Set before the screen opens. The next test shows that without a village there is no
        // button to press.
        c.rig.host.SetVillage(v);
        c.OpenOn({});
        c.Field()->SetValue(typed);
        c.Click("chat-here");
        QCOMPARE(c.Field()->Value(), after);
    }

    void hereNeedsAVillage()
    {
        Chat c;
        c.OpenOn({});
        QVERIFY(!c.rig.W("chat-here"));
        QCOMPARE(c.Field()->MaxLength(), 250);
    }

    // The strip shows one subject at a time. Opening with report 77 names the report; choosing a
    // reply replaces it and sets the shared report to 0, so dropping the reply leaves nothing to
    // show and the strip hides.
    void aboutStripPrecedence()
    {
        Chat c;
        c.Serve("chat?since=0&channel=world", Page({ Line(5, 7, Today, "سؤال") }));
        c.chat.Open(77);
        c.rig.Pump();
        // Fetches the strip and its first laid-out child on each call, so it reads the current
        // text even after the strip's content has been rebuilt.
        auto aboutText = [&c] { return Probe::TextOf(chattext::LaidOut(c.rig.W("chat-about")).value(0)); };
        QVERIFY(Element::Displayed(c.rig.W("chat-about")));
        QCOMPARE(aboutText(), QStringLiteral("مشاركة تقرير"));
        c.Tap("chat-bubble-5");
        c.Click("chat-reply-5");
        QCOMPARE(aboutText(), QStringLiteral("ردّ على لاعب7"));
        QCOMPARE(c.chat.SharedReport(), 0);
        c.Click("chat-about-drop");
        QVERIFY(!Element::Displayed(c.rig.W("chat-about")));
        QCOMPARE(c.chat.ReplyTo(), 0);
        // Opened with nothing to show, the strip is hidden from the start.
        c.chat.Close();
        c.chat.Open(0);
        QVERIFY(!Element::Displayed(c.rig.W("chat-about")));
    }

    void tabMarks()
    {
        Chat c;
        c.rig.prefs.Values.insert("chat-seen-alliance", "10");
        c.rig.prefs.Values.insert("chat-seen-leaders", "10");
        // Stored marks are 10 for alliance and leaders. Alliance has a mention at 15, above the
        // mark, so it gets @. Leaders has new lines up to 20 but its mention at 5 is already read,
        // so it gets the dot. World is the open channel and stays bare, and x1 has no display
        // name, so its id is shown.
        c.OpenOn({ Line(3, 7, Today, "x") },
            { Channel("world", 50, 50), Channel("alliance", 20, 15), Channel("leaders", 20, 5),
                Channel("x1", 0) });
        QCOMPARE(c.rig.Text("chat-tab-world"), QStringLiteral("العالم"));
        QCOMPARE(c.rig.Text("chat-tab-alliance"), QStringLiteral("التحالف  @"));
        QCOMPARE(c.rig.Text("chat-tab-leaders"), QStringLiteral("القادة  •"));
        QCOMPARE(c.rig.Text("chat-tab-x1"), QStringLiteral("x1"));
        // A tab tap drops the reply target and the shared report.
        c.Tap("chat-bubble-3");
        c.Click("chat-reply-3");
        c.Click("chat-tab-alliance");
        QCOMPARE(c.chat.ReplyTo(), 0);
        QCOMPARE(c.chat.SharedReport(), 0);
        QVERIFY(!Element::Displayed(c.rig.W("chat-about")));
        QCOMPARE(c.chat.Channel(), QStringLiteral("alliance"));
    }

    void ignoreListTogglesAndReleases()
    {
        Chat c;
        c.OpenOn({});
        c.Serve("chat/ignored", "[]");
        c.Click("chat-ignored");
        QVERIFY(c.rig.W("chat-ignored-list"));
        // An empty list still has two labels, the heading and then the hint, which is why the hint
        // is read at index 1.
        QVERIFY(c.rig.W("chat-ignored-list")->findChildren<QLabel *>().size() == 2);
        QCOMPARE(c.rig.W("chat-ignored-list")->findChildren<QLabel *>()[1]->text(),
            QStringLiteral("لا تتجاهل أحدًا. اضغط على رسالة لاعب ثمّ «تجاهل»."));
        c.Click("chat-ignored");
        QVERIFY(!c.rig.W("chat-ignored-list"));

        c.Serve("chat/ignored", R"([{"playerId":42,"name":"مزعج"}])");
        c.Click("chat-ignored");
        QVERIFY(c.rig.W("chat-unignore-42"));
        // This refusal carries no text of its own, so the general failure message is toasted. The
        // entry stays and its button is enabled again for another try.
        c.Serve("chat/ignored/42", Refusal("not_found"), 404);
        c.Click("chat-unignore-42");
        QCOMPARE(c.rig.host.Toasts.last(), QStringLiteral("تعذّر الأمر الآن."));
        QVERIFY(c.rig.W("chat-unignore-42")->isEnabled());
        c.Serve("chat/ignored/42", "{}");
        c.rig.http.Requests.clear();
        c.Click("chat-unignore-42");
        QCOMPARE(c.rig.host.Toasts.last(), QStringLiteral("عادت رسائله تصلك."));
        QVERIFY(!c.rig.W("chat-unignore-42"));
        QVERIFY(c.rig.W("chat-ignored-list"));
        // Releasing a player reloads the channel from since=0. A poll from the cursor asks for
        // what is new and could miss that player's older lines. The ignore list stays open through
        // the reload.
        QCOMPARE(
            c.Paths().mid(0, 2), QStringList({ "DELETE chat/ignored/42", "GET chat?since=0&channel=world" }));
    }

    // ---- lines ----

    void entriesByKind()
    {
        Chat c;
        c.OpenOn({
            Line(1, 0, Today, "صيانة", { { "isSystem", true }, { "broadcast", true } }),
            Line(2, 0, Today + 1, "حرب", { { "broadcast", true }, { "name", "الإدارة" } }),
            Line(3, 7, Today + 2, "محذوف", { { "deleted", true } }),
            Line(4, 1, Today + 3, "لي", { { "mine", true } }),
            Line(5, 7, Today + 4, "ذكرتك",
                { { "mentionsMe", true }, { "replyTo", 4 }, { "replyName", "أنا" }, { "replyText", "لي" } }),
        });
        QCOMPARE(c.rig.W("chat-1")->property("class").toString(), QStringLiteral("chat-system"));
        QCOMPARE(c.rig.W("chat-1")->findChild<QLabel *>()->text(), QStringLiteral("صيانة  ·  01:00"));
        QCOMPARE(c.rig.W("chat-2")->property("class").toString(), QStringLiteral("chat-broadcast"));
        QCOMPARE(c.rig.W("chat-2")->findChildren<QLabel *>()[0]->text(), QStringLiteral("◆ الإدارة"));
        QVERIFY(!c.rig.W("chat-text-3"));
        QVERIFY(c.rig.W("chat-bubble-3")->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly));
        // The bubble of a deleted line holds other labels as well, so the notice is looked for
        // among all their texts and not at a fixed position.
        QStringList texts;
        for (auto *l : c.rig.W("chat-bubble-3")->findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains(QStringLiteral("حُذفت هذه الرسالة.")));
        QCOMPARE(c.rig.W("chat-4")->property("class").toString(), QStringLiteral("chat-line mine"));
        // The screen reads right to left, so an own row is laid out the other way to hang from the
        // left. Own lines have neither mark nor name.
        QCOMPARE(c.rig.W("chat-4")->layoutDirection(), Qt::LeftToRight);
        QVERIFY(!c.rig.W("chat-mark-4"));
        QVERIFY(!c.rig.W("chat-name-4"));
        QVERIFY(Classes::Has(c.rig.W("chat-bubble-5"), "chat-mention"));
        QVERIFY(c.rig.W("chat-bubble-5")->findChildren<QLabel *>().size() >= 3);
        QVERIFY(Element::QClass(c.rig.W("chat-bubble-5"), "chat-quote"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(c.rig.W("chat-bubble-5"), "chat-quote"))->text(),
            QStringLiteral("أنا: لي"));
        // Others' rows hang from the right, the mark outermost.
        c.rig.host.RootBox()->show();
        c.rig.Pump(50);
        QVERIFY(c.rig.W("chat-mark-5")->mapTo(c.rig.host.RootBox(), QPoint()).x()
            > c.rig.W("chat-bubble-5")->mapTo(c.rig.host.RootBox(), QPoint()).x());
        QVERIFY(c.rig.W("chat-bubble-4")->mapTo(c.rig.host.RootBox(), QPoint()).x() < 100);
        QVERIFY(c.rig.W("chat-bubble-5")->width() >= 140);
        // A bubble is at least 140 wide and takes up to 78 percent of its row. The extra 1 allows
        // for rounding to whole pixels.
        QVERIFY(c.rig.W("chat-bubble-5")->width() <= c.rig.W("chat-5")->width() * 0.78 + 1);
        // A deleted line opens nothing.
        c.Tap("chat-bubble-3");
        QVERIFY(!c.rig.W("chat-acts"));
    }

    // Places are found with or without brackets, repeats are dropped and at most three get a chip.
    // From the text come 12|-7, its repeat, 5|5, 1|1 and 2|2, which leaves three chips and drops
    // 2|2. The report's chip comes last.
    void placeChips()
    {
        Chat c;
        c.OpenOn({ Line(5, 7, Today, "(12|-7) ثم 12|-7 و 5|5 و 1|1 و 2|2", { { "reportId", 31 } }) });
        QWidget *chips = Element::ParentOf(c.rig.W("chat-place-5-1"));
        QStringList names;
        for (QWidget *w : chattext::LaidOut(chips))
            names << w->objectName();
        QCOMPARE(
            names, QStringList({ "chat-place-5-1", "chat-place-5-2", "chat-place-5-3", "chat-report-5" }));
        // The invisible left-to-right marks around the brackets keep the coordinates in reading
        // order inside the right-to-left label.
        QCOMPARE(c.rig.Text("chat-place-5-1"), QStringLiteral("الخريطة \u200E(12|-7)\u200E"));
        QCOMPARE(c.rig.Text("chat-place-5-2"), QStringLiteral("الخريطة \u200E(5|5)\u200E"));
        QCOMPARE(c.rig.Text("chat-place-5-3"), QStringLiteral("الخريطة \u200E(1|1)\u200E"));
        QCOMPARE(c.rig.Text("chat-report-5"), QStringLiteral("افتح التقرير"));
        c.Click("chat-place-5-2");
        // Following a chip closes the chat, so the map isn't opened underneath it. The call
        // carries the second place, 5 and 5, which shows that each chip keeps its own coordinates.
        QVERIFY(!c.chat.IsShown());
        QCOMPARE(c.rig.host.Calls, QStringList({ "OpenMap 5 5 -" }));
    }

    void reportChipOpensTheReport()
    {
        Chat c;
        c.OpenOn({ Line(5, 7, Today, "هجوم", { { "reportId", 31 } }), Line(6, 7, Today + 1, "بلا شيء") });
        QVERIFY(!c.rig.W("chat-report-6"));
        c.Click("chat-report-5");
        QVERIFY(!c.rig.W("chat-screen"));
        QCOMPARE(c.rig.host.Calls, QStringList({ "OpenReportFromChat 31" }));
    }

    void voteOnAContinuingLineKeepsItsGroup()
    {
        Chat c;
        c.OpenOn({ Line(1, 7, Today, "a"), Line(2, 7, Today + 100, "b", { { "likes", 1 } }) });
        QCOMPARE(c.Top("chat-2"), 3);
        c.Tap("chat-bubble-2");
        QCOMPARE(c.rig.Text("chat-like-2"), QStringLiteral("أعجبني 1"));
        // The reply holds the two counts and not the player's own vote, so the selected look of
        // the button comes from what the screen remembers having sent.
        c.Serve("chat/2/vote", R"({"likes":2,"dislikes":0})");
        c.Click("chat-like-2");
        QCOMPARE(c.rig.http.Requests.last().Json().object(), QJsonObject({ { "vote", 1 } }));
        QCOMPARE(c.Top("chat-2"), 3);
        QVERIFY(!c.rig.W("chat-mark-2"));
        QVERIFY(!c.rig.W("chat-acts"));
        QCOMPARE(c.rig.Text("chat-votes-2"), QStringLiteral("\u200E+2  \u200E-0"));
        c.Tap("chat-bubble-2");
        QVERIFY(Classes::Has(c.rig.W("chat-like-2"), "selected"));
        // A second press withdraws the vote.
        c.Serve("chat/2/vote", R"({"likes":1,"dislikes":0})");
        c.Click("chat-like-2");
        c.Tap("chat-bubble-2");
        QVERIFY(!Classes::Has(c.rig.W("chat-like-2"), "selected"));
        QCOMPARE(c.rig.Text("chat-votes-2"), QStringLiteral("\u200E+1  \u200E-0"));
    }

    // After a refusal the line isn't redrawn. Its action row stays open and is enabled again, so
    // the player can choose something else.
    void aFailedVoteLeavesTheRowOpen()
    {
        Chat c;
        c.OpenOn({ Line(1, 7, Today, "a") });
        c.Tap("chat-bubble-1");
        c.Serve("chat/1/vote", Refusal("own_line", QStringLiteral("لا تصوّت لنفسك.")), 409);
        c.Click("chat-dislike-1");
        QCOMPARE(c.rig.host.Toasts, QStringList({ QStringLiteral("لا تصوّت لنفسك.") }));
        QVERIFY(c.rig.W("chat-acts"));
        QVERIFY(c.rig.W("chat-acts")->isEnabled());
    }

    // The actions depend on who wrote the line. An own line offers delete, and another player's
    // line offers mention, complain and ignore instead. A line with player id 0 has no ignore
    // chip, as there is no player to ignore.
    void actionRows()
    {
        Chat c;
        c.OpenOn({ Line(1, 1, Today, "لي", { { "mine", true } }), Line(2, 7, Today + 1, "لغيري"),
            Line(3, 0, Today + 2, "بلا لاعب") });
        auto chips = [&c] {
            QStringList out;
            for (QWidget *w : chattext::LaidOut(c.rig.W("chat-acts")))
                out << w->objectName();
            return out;
        };
        c.Tap("chat-bubble-1");
        QCOMPARE(chips(), QStringList({ "chat-reply-1", "chat-like-1", "chat-dislike-1", "chat-delete-1" }));
        QCOMPARE(c.rig.W("chat-acts")->property("lineId").toLongLong(), 1);
        c.Tap("chat-bubble-2");
        QCOMPARE(c.Entries(), QStringList({ "day", "chat-1", "chat-2", "chat-acts", "chat-3" }));
        QCOMPARE(chips(),
            QStringList({ "chat-reply-2", "chat-like-2", "chat-dislike-2", "chat-at-2", "chat-complain-2",
                "chat-ignore-2" }));
        c.Tap("chat-bubble-2");
        QVERIFY(!c.rig.W("chat-acts"));
        c.Tap("chat-bubble-3");
        QVERIFY(!c.rig.W("chat-ignore-3"));
        // Complaining first swaps the chips of the same row for the reasons. The order is sent
        // when a reason is chosen, and the word in the chip's name is what goes out as the reason.
        c.Click("chat-complain-3");
        QCOMPARE(chips(),
            QStringList({ "chat-complain-spam-3", "chat-complain-abuse-3", "chat-complain-ads-3",
                "chat-complain-other-3" }));
        QCOMPARE(c.rig.Text("chat-complain-abuse-3"), QStringLiteral("إساءة"));
        c.Click("chat-complain-ads-3");
        QCOMPARE(c.rig.http.Requests.last().Json().object(), QJsonObject({ { "reason", "ads" } }));
        QCOMPARE(c.rig.host.Toasts.last(), QStringLiteral("وصل بلاغك إلى الإدارة."));
        QVERIFY(!c.rig.W("chat-acts"));
    }

    // A deleted line keeps its row but loses its text and its votes, even with 3 likes. Ignoring
    // posts the player's id and then reloads the channel from since=0, so lines already drawn are
    // fetched anew.
    void deleteAndIgnore()
    {
        Chat c;
        c.OpenOn(
            { Line(1, 1, Today, "لي", { { "mine", true }, { "likes", 3 } }), Line(2, 7, Today + 1, "مزعج") });
        c.Tap("chat-bubble-1");
        c.Click("chat-delete-1");
        QCOMPARE(c.rig.host.Toasts.last(), QStringLiteral("حُذفت الرسالة."));
        QVERIFY(!c.rig.W("chat-acts"));
        QVERIFY(!c.rig.W("chat-text-1"));
        QVERIFY(!c.rig.W("chat-votes-1"));
        c.Tap("chat-bubble-2");
        c.rig.http.Requests.clear();
        c.Click("chat-ignore-2");
        QCOMPARE(c.rig.host.Toasts.last(), QStringLiteral("لن تصلك رسائل لاعب7 بعد الآن."));
        QCOMPARE(c.Paths().mid(0, 2), QStringList({ "POST chat/ignored", "GET chat?since=0&channel=world" }));
        QCOMPARE(c.rig.http.Requests[0].Json().object(), QJsonObject({ { "playerId", 7 } }));
    }

    // A mention is put in front of the typed text, which loses its trailing blanks and gets one
    // space at its end. With an empty field the space after the name and the one at the end stand
    // together, which is why two are expected below. Names and marks mention directly and open no
    // action row.
    void mentions()
    {
        Chat c;
        c.OpenOn({ Line(1, 7, Today, "a", { { "name", "علي" } }),
            Line(2, 8, Today + 1, "b", { { "name", "علي2" } }) });
        c.Field()->SetValue("مرحبا  ");
        c.Tap("chat-name-2");
        QCOMPARE(c.Field()->Value(), QStringLiteral("@علي2 مرحبا "));
        QVERIFY(!c.rig.W("chat-acts"));
        // "@علي" already stands there as the start of a longer name.
        c.Tap("chat-mark-1");
        QCOMPARE(c.Field()->Value(), QStringLiteral("@علي2 مرحبا "));
        c.Field()->SetValue("");
        c.Tap("chat-bubble-1");
        c.Click("chat-at-1");
        QCOMPARE(c.Field()->Value(), QStringLiteral("@علي  "));
        QVERIFY(!c.rig.W("chat-acts"));
    }

    void writerNamesAndMarks_data()
    {
        QTest::addColumn<QJsonObject>("more");
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("mark");
        QTest::newRow("alliance") << QJsonObject { { "name", "سامي" }, { "alliance", "ذئاب" } }
                                  << "[ذئاب] سامي"
                                  << "س";
        QTest::newRow("no alliance") << QJsonObject { { "name", "سامي" } } << "سامي"
                                     << "س";
        QTest::newRow("no name") << QJsonObject { { "name", "" } } << ""
                                 << "?";
        // The emoji takes two UTF-16 units in a QString. The mark has to take the whole character,
        // since the first unit alone isn't a valid one.
        QTest::newRow("emoji") << QJsonObject { { "name", "😀ok" } } << "😀ok"
                               << "😀";
    }
    void writerNamesAndMarks()
    {
        QFETCH(QJsonObject, more);
        QFETCH(QString, writer);
        QFETCH(QString, mark);
        Chat c;
        c.OpenOn({ Line(1, 7, Today, "x", more) });
        QCOMPARE(c.rig.Text("chat-name-1"), writer);
        QCOMPARE(c.rig.W("chat-mark-1")->findChild<QLabel *>()->text(), mark);
    }

    void colourTables()
    {
        auto rel = [](const QString &relation, bool broadcast = false) {
            ChatLineState l;
            l.Relation = relation;
            l.Broadcast = broadcast;
            return ChatScreen::RelationColour(l);
        };
        auto rgba
            = [](double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b), 1); };
        // A broadcast has its own colour even when the relation says war, so the flag is looked at
        // before the relation.
        QCOMPARE(rel("war", true), rgba(0.98, 0.8, 0.35));
        QCOMPARE(rel("own"), rgba(0.98, 0.82, 0.45));
        QCOMPARE(rel("ally"), rgba(0.5, 0.83, 1));
        QCOMPARE(rel("pact"), rgba(0.6, 0.9, 0.55));
        QCOMPARE(rel("war"), rgba(1, 0.48, 0.42));
        QCOMPARE(rel(""), rgba(0.92, 0.9, 0.86));
        // An unknown relation gets the same colour as an empty one. Tribe numbers 0 and 11, just
        // outside the numbers tested, share a neutral colour in the same way.
        QCOMPARE(rel("enemy"), rgba(0.92, 0.9, 0.86));
        QCOMPARE(ChatScreen::TribeColour(1), rgba(0.55, 0.16, 0.14));
        QCOMPARE(ChatScreen::TribeColour(7), rgba(0.35, 0.22, 0.45));
        QCOMPARE(ChatScreen::TribeColour(10), rgba(0.2, 0.36, 0.45));
        QCOMPARE(ChatScreen::TribeColour(0), rgba(0.3, 0.28, 0.26));
        QCOMPARE(ChatScreen::TribeColour(11), rgba(0.3, 0.28, 0.26));
    }

    void stamps_data()
    {
        QTest::addColumn<QJsonObject>("more");
        QTest::addColumn<QString>("votes");
        QTest::newRow("no votes") << QJsonObject {} << "<none>";
        QTest::newRow("likes only") << QJsonObject { { "likes", 2 } } << "\u200E+2  \u200E-0";
        QTest::newRow("voted") << QJsonObject { { "likes", 2 }, { "dislikes", 1 }, { "myVote", -1 } }
                               << "\u200E+2  \u200E-1";
    }
    void stamps()
    {
        QFETCH(QJsonObject, more);
        QFETCH(QString, votes);
        Chat c;
        c.OpenOn({ Line(1, 7, Today + 15 * 60, "x", more) });
        QCOMPARE(c.rig.Text("chat-time-1"), QStringLiteral("01:15"));
        QCOMPARE(c.rig.Text("chat-votes-1"), votes);
        // The player's own vote is marked by colour and not by text, so the label's style sheet is
        // searched for the gold.
        if (more.contains("myVote"))
            QCOMPARE(c.rig.W("chat-votes-1")->styleSheet().contains(Style::Css(ChatScreen::ChatGold)), true);
    }

    // ---- races ----

    void closedWhileInFlight_data()
    {
        QTest::addColumn<QString>("what");
        for (const char *w : { "load", "poll", "send", "vote", "delete", "ignore", "ignored", "unignore" })
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    // Each row starts one order, holds its reply, closes the screen and then lets the reply in. A
    // late answer must draw nothing, toast nothing, let no error escape and start no follow-up
    // request.
    void closedWhileInFlight()
    {
        QFETCH(QString, what);
        Chat c;
        c.OpenOn({ Line(1, 1, Today, "لي", { { "mine", true } }), Line(2, 7, Today + 1, "لغيري") });
        c.Serve("chat/ignored", R"([{"playerId":42,"name":"مزعج"}])");
        // The ignore list has to be open before the hold is taken. Otherwise the held request
        // would be the list's own, and there would be no entry to release.
        if (what == "unignore")
            c.Click("chat-ignored");
        auto hold = c.rig.http.HoldNext();
        if (what == "load")
            c.rig.host.Run([&c] { return c.chat.LoadChatAsync(); });
        if (what == "poll")
            c.rig.host.Run([&c] { return c.chat.PollAsync(); });
        if (what == "send") {
            c.Field()->SetValue("x");
            c.Click("chat-send");
        }
        if (what == "vote" || what == "ignore") {
            c.Tap("chat-bubble-2");
            c.Click(what == "vote" ? "chat-like-2" : "chat-ignore-2");
        }
        if (what == "delete") {
            c.Tap("chat-bubble-1");
            c.Click("chat-delete-1");
        }
        if (what == "ignored")
            c.Click("chat-ignored");
        if (what == "unignore")
            c.Click("chat-unignore-42");
        const qsizetype sent = c.rig.http.Requests.size();
        c.chat.Close();
        c.rig.Pump();
        // Counted after the close has settled. The equal count at the end proves that the late
        // reply started nothing more, such as the poll that normally follows a send.
        const qsizetype afterClose = c.rig.http.Requests.size();
        hold.Set(HttpReply { 200,
            what == "ignored" ? R"([{"playerId":5,"name":"late"}])"
                              : Page({ Line(3, 8, Today + 2, "late") }) });
        c.rig.Pump(100);
        QVERIFY(c.rig.host.Toasts.isEmpty());
        QVERIFY(!c.rig.W("chat-screen"));
        QVERIFY(!c.rig.W("chat-3"));
        QVERIFY(c.rig.host.runs.Escaped().isEmpty());
        QCOMPARE(c.rig.http.Requests.size(), afterClose);
        QVERIFY(sent > 0);
    }

    // The complaint is the exception to the rule tested above. Its confirmation is toasted even
    // though the screen was closed before the reply arrived.
    void aComplaintIsToastedAfterAClose()
    {
        Chat c;
        c.OpenOn({ Line(2, 7, Today + 1, "لغيري") });
        c.Tap("chat-bubble-2");
        c.Click("chat-complain-2");
        auto hold = c.rig.http.HoldNext();
        c.Click("chat-complain-spam-2");
        c.chat.Close();
        hold.Set(HttpReply { 200, "{}" });
        c.rig.Pump();
        QCOMPARE(c.rig.host.Toasts, QStringList({ QStringLiteral("وصل بلاغك إلى الإدارة.") }));
    }

    void aRowReplacedWhileItsVoteIsInFlight()
    {
        Chat c;
        c.OpenOn({ Line(1, 7, Today, "a"), Line(2, 8, Today + 1, "b") });
        c.Tap("chat-bubble-1");
        // Holds one request, the vote. The poll sent afterwards is answered normally and so
        // overtakes it.
        auto hold = c.rig.http.HoldNext();
        c.Click("chat-like-1");
        c.Serve("chat?since=2&channel=world", Page({ Line(1, 7, Today, "معدّلة") }));
        RunToEnd(c.rig.time, c.chat.PollAsync());
        hold.Set(HttpReply { 200, R"({"likes":5,"dislikes":0})" });
        c.rig.Pump();
        QCOMPARE(c.rig.Text("chat-text-1"), QStringLiteral("معدّلة"));
        // The row the vote belonged to was replaced by the poll, so its reply is dropped. The
        // counts 5 and 0 aren't put on the new row, which keeps the polled text.
        QVERIFY(!c.rig.W("chat-votes-1"));
        QCOMPARE(c.Entries(), QStringList({ "day", "chat-1", "chat-2" }));
    }

    void theScreenGoneWhileInFlight()
    {
        // Built without the shared fixture because the screen has to be destroyed while the rig
        // lives on to deliver the held reply.
        ScreenRig rig;
        auto chat = std::make_unique<ChatScreen>(&rig.host);
        rig.http.SetHandler([](const RecordedRequest &) { return HttpReply { 200, Page({}) }; });
        auto hold = rig.http.HoldNext();
        chat->Open(0);
        chat.reset();
        hold.Set(HttpReply { 200, Page({ Line(3, 8, Today + 2, "late") }) });
        // Two poll periods pass, so both the late reply and any timer left behind by the destroyed
        // screen would have had time to act.
        rig.Pump(ChatScreen::ChatPollMs * 2);
        QVERIFY(!rig.W("chat-3"));
        QVERIFY(rig.host.runs.Escaped().isEmpty());
    }

    // ---- against the sample world ----

    void sampleWorldEndToEnd()
    {
        // The server has to listen before the rig is built, since the rig takes its address. The
        // world then answers on that server and shares the rig's clock, so times agree on both
        // sides.
        ListeningServer listening;
        ScreenRig rig(listening.server.BaseUrl());
        SampleWorld world(listening.server, {}, &rig.time);
        const auto login = RunReal(rig.api.LoginAsync("demo", "demo1234", std::nullopt, {}));
        QVERIFY(login.Ok());
        ChatScreen chat(&rig.host);
        chat.Open(0);
        // Replies come over a real connection here, so the checks that depend on one use the QTRY
        // macros, which keep the event loop running until the condition holds or a timeout passes.
        QTRY_VERIFY(rig.W("chat-1"));
        QVERIFY(rig.W("chat-tab-alliance"));
        // The ignored player's line is not there; the own line offers delete.
        QVERIFY(!rig.W("chat-8"));
        QCOMPARE(rig.W("chat-6")->property("class").toString(), QStringLiteral("chat-line mine"));
        QCOMPARE(rig.Text("chat-tab-alliance"), QStringLiteral("التحالف  @"));
        rig.W<TextField>("chat-text")->SetValue("مرحبًا بالجميع");
        rig.W<QAbstractButton>("chat-send")->click();
        QTRY_VERIFY(rig.W("chat-12"));
        QCOMPARE(rig.Text("chat-text-12"), QStringLiteral("مرحبًا بالجميع"));
        QCOMPARE(rig.W("chat-12")->property("class").toString(), QStringLiteral("chat-line mine"));
        // An order changes the next read: a like is counted, then the ignore list lets a player back.
        QTest::mouseClick(rig.W("chat-bubble-9"), Qt::LeftButton, {}, QPoint(2, 2));
        rig.W<QAbstractButton>("chat-like-9")->click();
        QTRY_COMPARE(rig.Text("chat-votes-9"), QStringLiteral("\u200E+1  \u200E-0"));
        rig.W<QAbstractButton>("chat-ignored")->click();
        QTRY_VERIFY(rig.W("chat-unignore-57"));
        rig.W<QAbstractButton>("chat-unignore-57")->click();
        // Row 8 was absent at the start because its writer was ignored. Releasing player 57
        // reloads the channel and brings it back.
        QTRY_VERIFY(rig.W("chat-8"));
        rig.W<QAbstractButton>("chat-tab-alliance")->click();
        QTRY_VERIFY(rig.W("chat-11"));
        QVERIFY(Classes::Has(rig.W("chat-bubble-11"), "chat-mention"));
        // Waits for the running work to end before the errors are read, since an order still in
        // flight could fail after the check.
        QTRY_VERIFY(rig.host.runs.Idle());
        QCOMPARE(rig.host.runs.Escaped(), QStringList());
    }

    // ---- picture ----

    // The head at both phone sizes: the title keeps 18 from the tabs and the ignore-list button is a
    // pill, its corners showing the head behind it.
    void headKeepsItsShape_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1080x1920") << Screenshot::Phone;
        QTest::newRow("540x960") << Screenshot::HalfPhone;
        QTest::newRow("1280x800") << Screenshot::Landscape;
    }
    void headKeepsItsShape()
    {
        QFETCH(QSize, size);
        Chat c;
        c.OpenOn({ Line(1, 7, Today, "x") }, { Channel("world", 1), Channel("alliance", 1) });
        const double scale = Scale::For(QSizeF(size), Scale::Reference(), Scale::Match());
        // The scale is shared by the whole process and sizes are derived from it, so it is set
        // before the box is resized and put back to 1 at the end for the tests that follow.
        Scale::SetCurrent(scale);
        c.rig.host.RootBox()->resize(size);
        c.rig.host.RootBox()->show();
        c.rig.Pump(200);
        QWidget *head = c.rig.W("chat-head");
        QLabel *title = nullptr;
        for (QLabel *l : head->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("الدردشة"))
                title = l;
        QVERIFY(title);
        const QRect titleBox(title->mapTo(head, QPoint()), title->size());
        QWidget *tabs = c.rig.W("chat-tabs");
        // Right to left: the title sits right of the tabs; its glyphs start 18 beyond their end.
        const QImage shot = head->grab().toImage();
        const int tabsEnd = tabs->geometry().right();
        // Minus one means that no title pixel has been found. The scan moves right from the tabs'
        // end one column at a time, within the title's height, and stops at the first light pixel.
        // The inner break leaves one loop, and the outer condition ends the other.
        int firstInk = -1;
        for (int x = tabsEnd + 1; x < shot.width() && firstInk < 0; ++x)
            for (int y = titleBox.top(); y <= titleBox.bottom(); ++y) {
                const QColor p = shot.pixelColor(x, y);
                if (p.red() > 150 && p.green() > 110) {
                    firstInk = x;
                    break;
                }
            }
        QVERIFY(firstInk > 0);
        // The gap is measured to the drawn glyphs and not to the label's box, which may have
        // padding. Cutting 18 * scale down to a whole number allows for rounding, so a scale of
        // 0.5 asks for 9.
        QVERIFY2(firstInk - tabsEnd >= int(18 * scale), qPrintable(QString::number(firstInk - tabsEnd)));
        QWidget *ignored = c.rig.W("chat-ignored");
        QCOMPARE(ignored->height(), qRound(64 * scale));
        QCOMPARE(c.rig.W("chat-close")->height(), qRound(64 * scale));
        const QImage face = ignored->grab().toImage();
        const QColor middle = face.pixelColor(face.width() / 2, face.height() / 2);
        // On a rounded button the pixel at 1,1 lies outside the curve and shows the head. If it
        // equalled the middle, the button would be a filled rectangle.
        const QColor corner = face.pixelColor(1, 1);
        QVERIFY2(corner != middle, qPrintable(corner.name() + " " + middle.name()));
        Scale::SetCurrent(1);
    }

    void screenshot()
    {
        Chat c;
        VillageOverviewResponse v;
        v.X = 12;
        v.Y = -7;
        c.rig.host.SetVillage(v);
        // The stored mark 1 lies below the mention at 8, so the alliance tab shows its @ in the
        // picture.
        c.rig.prefs.Values.insert("chat-seen-alliance", "1");
        // The first two lines are 60 s apart and form a group on the previous day. The system line
        // at 00:43:20 opens the new day, followed by an own line with a report and a reply with a
        // mention, so one picture covers many kinds of row.
        c.OpenOn(
            {
                Line(1, 7, Today - 86400, "صباح الخير يا جماعة",
                    { { "name", "سامي" }, { "alliance", "ذئاب" }, { "relation", "ally" }, { "tribe", 2 } }),
                Line(2, 7, Today - 86400 + 60, "من يساعدني في الهجوم على (45|-12)؟",
                    { { "name", "سامي" }, { "alliance", "ذئاب" }, { "relation", "ally" }, { "tribe", 2 } }),
                Line(3, 0, Today - 1000, "بدأت صيانة الخادم الليلة", { { "isSystem", true } }),
                Line(4, 1, Today, "أنا قادم، انظر التقرير",
                    { { "mine", true }, { "reportId", 9 }, { "likes", 2 } }),
                Line(5, 9, Today + 30, "شكرًا لكم جميعًا",
                    { { "name", "ليلى" }, { "relation", "war" }, { "tribe", 3 }, { "mentionsMe", true },
                        { "replyTo", 4 }, { "replyName", "demo" }, { "replyText", "أنا قادم" } }),
            },
            { Channel("world", 5), Channel("alliance", 8, 8) });
        c.Field()->SetValue("مرحبا");
        // Opens the action row so that its chips are in the picture too.
        c.Tap("chat-bubble-5");
        c.rig.host.RootBox()->show();
        c.rig.Pump(200);
        // The panel is moved sideways when it opens. Waiting until its offset is 0 keeps a
        // half-open panel out of the pictures.
        QTRY_COMPARE(Element::Translate(c.rig.W("chat-panel")).x(), 0);
        for (const QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape }) {
            Scale::SetCurrent(Scale::For(QSizeF(size), Scale::Reference(), Scale::Match()));
            c.rig.host.RootBox()->resize(size);
            c.rig.Pump(200);
            // Checks that a picture was produced for each size. How it looks isn't compared with
            // anything.
            QVERIFY(!Screenshot::Save(c.rig.host.RootBox(), "chat-overlay", size).isNull());
        }
        Scale::SetCurrent(1);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(ChatScreenTest)
#include "tst_chat_screen.moc"
