// The broadcast bar, the broadcasts panel, the popup notices and the bell.
#include "ChatRig.h"

#include "SampleWorld.h"
#include "Screenshot.h"
#include "social/BroadcastLayer.h"
#include "social/ChatScreen.h"
#include "ui/Scale.h"
#include "social/ChatText.h"
#include "ui/Classes.h"
#include "ui/TextField.h"

#include <QApplication>
#include <QTest>

#include <cmath>

namespace {

// Builds one broadcast as the server sends it. The end is fixed one day (86400 s) after the start,
// and the default start, 1767225600, is 2026-01-01 00:00 UTC, so expected dates can be worked out
// from offsets to it.
QJsonObject Cast(qint64 id, const QString &kind, const QString &title, const QString &body = QString(),
    qint64 startsAt = 1767225600)
{
    return { { "id", id }, { "kind", kind }, { "title", title }, { "body", body }, { "startsAt", startsAt },
        { "endsAt", startsAt + 86400 } };
}

// Wraps broadcasts into the reply body of a "broadcasts" read. `active` feeds the bar and marks
// what is on air, `recent` fills the panel's history, and `canPost` brings in the compose card,
// the queue read and the stop buttons. The defaults describe a plain player with no history.
QByteArray Casts(const QJsonArray &active, const QJsonArray &recent = {}, bool canPost = false)
{
    return QJsonDocument(QJsonObject { { "active", active }, { "recent", recent }, { "canPost", canPost } })
        .toJson(QJsonDocument::Compact);
}

// Builds one notice. The default time of 3000 matters to the duplicate check, which works in slots
// of 300 s: two notices left at the default fall in the same slot (3000 / 300 = 10), so they
// differ only by type, title or target.
QJsonObject Notice(const QString &type, const QString &title, qint64 at = 3000,
    const QString &target = "reports", const QString &body = QString())
{
    return { { "type", type }, { "title", title }, { "body", body }, { "target", target }, { "at", at } };
}

QByteArray Notices(const QJsonArray &items)
{
    return QJsonDocument(items).toJson(QJsonDocument::Compact);
}

// The fixture most tests share. `rig` is declared before `layer` because the layer is built from a
// pointer to `rig.host`; members are destroyed in reverse order, so the host outlives the layer
// too. A test sets its replies with Serve, then calls Make or OpenPanel, then looks widgets up by
// object name.
struct Layer {
    ScreenRig rig;
    std::unique_ptr<BroadcastLayer> layer = std::make_unique<BroadcastLayer>(&rig.host);

    // Sets quiet defaults: no broadcasts, no notices, an empty chat reply. A test that wants data
    // calls Serve again with the same path before Make, which replaces the default.
    Layer()
    {
        HudSide(rig);
        // The handler captures the fixture rather than the layer, so it reads the `layer` pointer
        // when a panel opens and still reaches the right object after a test has swapped the layer
        // for a new one.
        rig.host.OnLoad("broadcasts", [this](QString p, qint64 s) { return layer->LoadAsync(p, s); });
        Serve("broadcasts", Casts({}));
        Serve("notify", "[]");
        ServeChat(rig, "{}");
    }
    // Sets the reply for a path from now on, so a test can change the server's answer halfway
    // through. The path may start with a method, as in "DELETE broadcasts/2", or carry a query
    // string, as the chat replies do.
    void Serve(const QString &path, const QByteArray &body, int status = 200)
    {
        rig.Answer(path, body, status);
    }
    // Lists the requests sent with one method, in order and without the "api/v1/" prefix. With the
    // default of GET, posts and deletes are left out, so a test of the reads after a stop does not
    // have to count the stop itself.
    QStringList Sent(const QString &method = "GET") const
    {
        QStringList out;
        for (const RecordedRequest &r : rig.http.Requests)
            if (r.Method == method)
                out << r.Path.mid(int(qstrlen("api/v1/")));
        return out;
    }
    // Builds the widgets and then pumps, so the first reads are answered by the time it returns.
    // Tests that need those reads still open call `layer->Make()` directly.
    void Make()
    {
        layer->Make();
        rig.Pump();
    }
    // Starts one notices poll by hand, beside the one the timer drives, and lets its answer
    // arrive.
    void Poll()
    {
        rig.host.Run([this] { return layer->PollNoticesAsync(); });
        rig.Pump();
    }
    QWidget *Bar() const { return rig.W("broadcast-bar"); }
    QString BarText() const { return rig.Text("broadcast-text"); }
    // Returns the count label inside the bell's button, not the button. It is null when there is
    // no bell, or when the label is missing or is not a QLabel.
    QLabel *Bell() const
    {
        QWidget *bell = rig.W("nav-notices");
        return bell ? qobject_cast<QLabel *>(Element::QClass(bell, "nav-count")) : nullptr;
    }
    // Describes the popup cards as "object name:title" in layout order, so one comparison checks
    // which cards are up and which of them is older.
    QStringList Cards() const
    {
        QStringList out;
        for (QWidget *w : chattext::LaidOut(rig.W("notices")))
            out << w->objectName() + ":" + qobject_cast<QLabel *>(Element::Q(w, "notice-title"))->text();
        return out;
    }
    // Opens the panel through the host, as the game does; the host calls the handler registered in
    // the constructor. It does not need Make, so tests of the panel see no requests from the bar
    // or the timers.
    void OpenPanel()
    {
        rig.host.OpenWork("broadcasts", 0, "الإعلانات");
        rig.Pump();
    }
};

} // namespace

// The tests drive the layer through a fake host and a clock they move by hand, so periods of many
// seconds pass at once and can be checked to the millisecond. Replies are either served by path or
// held back with HoldNext, which leaves a request open while the test changes something underneath
// it.
class BroadcastLayerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SocialTestSetup(); }

    // ---- the bar ----

    void theBarRotates()
    {
        // Three broadcasts, of which the first has a body and the others none, so the joined and
        // the bare form of the text both appear in one round.
        Layer l;
        l.Serve("broadcasts",
            Casts({ Cast(1, "war", "حرب بين ذئاب ونسور", "بدأت اليوم"), Cast(2, "peace", "سلام"),
                Cast(3, "round", "الجولة الثانية") }));
        l.Make();
        QVERIFY(Element::Displayed(l.Bar()));
        QCOMPARE(Element::ParentOf(l.Bar()), l.rig.W("village-top"));
        QCOMPARE(l.rig.Text("broadcast-kind"), QStringLiteral("حرب"));
        // The expected round: a body is joined to its title by a dash, an empty body leaves no
        // dash behind, and the suffix counts from 1. The fourth entry equals the first because the
        // rotation wraps from 3/3 to 1/3.
        const QStringList texts { QStringLiteral("حرب بين ذئاب ونسور  —  بدأت اليوم   (1/3)"),
            QStringLiteral("سلام   (2/3)"), QStringLiteral("الجولة الثانية   (3/3)"),
            QStringLiteral("حرب بين ذئاب ونسور  —  بدأت اليوم   (1/3)") };
        QCOMPARE(l.BarText(), texts[0]);
        for (int i = 1; i < texts.size(); ++i) {
            // Stopping 10 ms short of the period and then stepping over it pins the change to
            // RotateMs exactly: a bar that turned early fails the first comparison, one that
            // turned late fails the second.
            l.rig.Pump(BroadcastLayer::RotateMs - 10);
            QCOMPARE(l.BarText(), texts[i - 1]);
            l.rig.Pump(10);
            QCOMPARE(l.BarText(), texts[i]);
        }
        // The kind label has to wrap along with the text; it would still name the third
        // broadcast's kind if only the text were updated.
        QCOMPARE(l.rig.Text("broadcast-kind"), QStringLiteral("حرب"));
        // A read starts the rotation again at the first broadcast.
        l.rig.Pump(BroadcastLayer::RotateMs);
        QCOMPARE(l.BarText(), texts[1]);
        // The bar stands at the second text here, so going back to the first can only come from
        // the read, not from time passing.
        l.rig.host.Run([&l] { return l.layer->RefreshAsync(); });
        l.rig.Pump();
        QCOMPARE(l.BarText(), texts[0]);
    }

    void oneBroadcastHasNoSuffixAndStays()
    {
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(4, "admin", "صيانة") }));
        l.Make();
        QCOMPARE(l.BarText(), QStringLiteral("صيانة"));
        // Two full periods pass, so a rotation that ran with a single entry would have had two
        // chances to alter the text.
        l.rig.Pump(BroadcastLayer::RotateMs * 2);
        QCOMPARE(l.BarText(), QStringLiteral("صيانة"));
        QCOMPARE(l.rig.Text("broadcast-kind"), QStringLiteral("الإدارة"));
    }

    void looks_data()
    {
        // One row for each kind with a look of its own, plus "dragons" for a kind the client does
        // not know. That one falls back to a general label and grey, so a kind added on the server
        // still gives a readable bar.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("admin") << "admin"
                               << "الإدارة" << UiKit::Rgba(0.18, 0.35, 0.54, 1);
        QTest::newRow("war") << "war"
                             << "حرب" << UiKit::Rgba(0.6, 0.18, 0.14, 1);
        QTest::newRow("peace") << "peace"
                               << "سلام" << UiKit::Rgba(0.18, 0.45, 0.3, 1);
        QTest::newRow("round") << "round"
                               << "الجولة" << UiKit::Rgba(0.48, 0.35, 0.07, 1);
        QTest::newRow("medals") << "medals"
                                << "الأوسمة" << UiKit::Rgba(0.55, 0.42, 0.1, 1);
        QTest::newRow("event") << "event"
                               << "فعاليّة" << UiKit::Rgba(0.42, 0.22, 0.5, 1);
        QTest::newRow("other") << "dragons"
                               << "إعلان" << UiKit::Rgba(0.3, 0.3, 0.3, 1);
    }
    void looks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, label);
        QFETCH(QColor, colour);
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(4, kind, "x") }));
        l.Make();
        QCOMPARE(l.rig.Text("broadcast-kind"), label);
        // The table's colour is compared opaque; the transparency belongs to the bar and is
        // checked separately below.
        QCOMPARE(BroadcastLayer::LookOf(kind).Colour, colour);
        // The bar's fill is the kind's colour at 0.92.
        QColor fill = colour;
        fill.setAlphaF(0.92f);
        // Both colours are compared as #AARRGGBB text. QColor keeps 16 bits per channel, so
        // comparing the objects could fail on a rounding difference that does not show in 8 bits.
        QCOMPARE(
            l.Bar()->palette().color(QPalette::Window).name(QColor::HexArgb), fill.name(QColor::HexArgb));
    }

    void aTapOnTheBarOpensThePanel()
    {
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(4, "admin", "صيانة") }));
        l.Make();
        // A simulated mouse press needs real geometry, so the root is given a size, shown and
        // pumped before the click. Tests that call `click()` on a button can skip this.
        l.rig.host.RootBox()->resize(1080, 1920);
        l.rig.host.RootBox()->show();
        l.rig.Pump();
        // The press lands on the text label, which is not a button, so this shows that a tap
        // anywhere on the wording reaches the bar.
        QTest::mouseClick(l.rig.W("broadcast-text"), Qt::LeftButton, {}, QPoint(4, 4));
        l.rig.Pump();
        QCOMPARE(l.rig.host.WorkPanel(), QStringLiteral("broadcasts"));
        QCOMPARE(l.rig.Text("work-title"), QStringLiteral("الإعلانات"));
        // The panel is closed before the bar's close button is pressed, so an empty WorkPanel
        // afterwards proves that closing the bar does not also count as a tap that opens the
        // panel.
        l.rig.host.CloseWork();
        l.rig.W<QAbstractButton>("broadcast-close")->click();
        l.rig.Pump();
        QCOMPARE(l.rig.host.WorkPanel(), QString());
        QVERIFY(!Element::Displayed(l.Bar()));
        l.rig.host.RootBox()->hide();
    }

    void dismissing()
    {
        Layer l;
        // A stored list with damage in it: "x" is not a number and there is an empty entry between
        // two commas. Both are skipped, and the numbers around them survive.
        l.rig.prefs.Values.insert(BroadcastLayer::DismissedKey, "12,x,,7");
        QCOMPARE(BroadcastLayer::Dismissed(), QSet<qint64>({ 12, 7 }));
        l.Serve("broadcasts",
            Casts({ Cast(7, "admin", "قديم"), Cast(30, "war", "حرب"), Cast(31, "event", "عيد") }));
        l.Make();
        // Three are served, but 7 is in the stored list, so two are left. The suffix counts those
        // two as well, giving 1/2 and not 1/3.
        QCOMPARE(l.layer->Listed().size(), 2);
        QCOMPARE(l.BarText(), QStringLiteral("حرب   (1/2)"));
        // Taken before the click, so the check below shows that one dismissal writes the
        // preferences once, whatever was saved earlier.
        const int saves = l.rig.prefs.Saves;
        l.rig.W<QAbstractButton>("broadcast-close")->click();
        // The list is written back as numbers from high to low, so 30 goes in front of 12 and 7,
        // and the unreadable entries vanish with this first write.
        QCOMPARE(
            l.rig.prefs.Values.value(BroadcastLayer::DismissedKey).toString(), QStringLiteral("30,12,7"));
        QCOMPARE(l.rig.prefs.Saves, saves + 1);
        // The next broadcast moves up at once, without a read. It is now alone, so its suffix is
        // gone.
        QCOMPARE(l.BarText(), QStringLiteral("عيد"));
        // The last one goes too: the bar hides, and no read brings them back.
        l.rig.W<QAbstractButton>("broadcast-close")->click();
        QVERIFY(!Element::Displayed(l.Bar()));
        l.rig.host.Run([&l] { return l.layer->RefreshAsync(); });
        l.rig.Pump();
        QVERIFY(!Element::Displayed(l.Bar()));
        QCOMPARE(
            l.rig.prefs.Values.value(BroadcastLayer::DismissedKey).toString(), QStringLiteral("31,30,12,7"));
    }

    void aDismissedBroadcastStaysHiddenUnderANewLayer()
    {
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(5, "admin", "صيانة") }));
        l.Make();
        l.rig.W<QAbstractButton>("broadcast-close")->click();
        // The old layer goes first, while its widgets still exist. They hang in the host's tree
        // and outlive it, so they are removed by name afterwards; left in place, a lookup by name
        // could find the old bar instead of the new one.
        l.layer.reset();
        for (const char *name : { "broadcast-bar", "notices", "nav-notices" })
            Element::Remove(l.rig.W(name));
        l.layer = std::make_unique<BroadcastLayer>(&l.rig.host);
        l.Make();
        // The bar has to exist and be hidden. Without this line, a layer that never built a bar
        // could be taken for one that hid it.
        QVERIFY(l.Bar());
        QVERIFY(!Element::Displayed(l.Bar()));
        QVERIFY(l.layer->Listed().isEmpty());
    }

    void theStoredListKeepsTheHundredHighest()
    {
        Layer l;
        // Fills the store to its limit of 100 ids, 200 down to 101, so the next dismissal has to
        // push one out.
        QStringList ids;
        for (int id = 200; id > 100; --id)
            ids << QString::number(id);
        l.rig.prefs.Values.insert(BroadcastLayer::DismissedKey, ids.join(','));
        l.Serve("broadcasts", Casts({ Cast(5, "admin", "قديم"), Cast(250, "war", "جديد") }));
        l.Make();
        // Dismisses 5. With 101 ids the lowest is dropped, and that is 5 itself, so the stored
        // text does not change. The layer still takes it off its own list, which is why the next
        // click hits 250.
        l.rig.W<QAbstractButton>("broadcast-close")->click();
        QCOMPARE(l.rig.prefs.Values.value(BroadcastLayer::DismissedKey).toString(), ids.join(','));
        l.rig.W<QAbstractButton>("broadcast-close")->click();
        QStringList now = ids;
        // Dismissing 250 puts it at the front and drops the lowest, 101, keeping the length at
        // 100.
        now.prepend("250");
        now.removeLast();
        QCOMPARE(l.rig.prefs.Values.value(BroadcastLayer::DismissedKey).toString(), now.join(','));
        // The one that fell off comes back with the next read.
        l.rig.host.Run([&l] { return l.layer->RefreshAsync(); });
        l.rig.Pump();
        // Id 5 was never stored, so the read lists it again, while 250 stays hidden. The missing
        // suffix confirms that it is alone.
        QCOMPARE(l.BarText(), QStringLiteral("قديم"));
    }

    void aFailedReadKeepsTheBar()
    {
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(5, "admin", "صيانة") }));
        l.Make();
        // The reply is changed after Make, so the bar already shows something when the timer's
        // next read fails.
        l.Serve("broadcasts", "oops", 500);
        l.rig.Pump(BroadcastLayer::RefreshMs);
        QCOMPARE(l.BarText(), QStringLiteral("صيانة"));
        QVERIFY(Element::Displayed(l.Bar()));
        // A background read fails silently: the player did not ask for it, so no toast appears and
        // the old text stays up.
        QVERIFY(l.rig.host.Toasts.isEmpty());
    }

    void timersRunOnTheView()
    {
        Layer l;
        l.Make();
        // At once: a read and a notices poll of their own, and each timer's first run.
        QCOMPARE(l.Sent().count("broadcasts"), 2);
        QCOMPARE(l.Sent().count("notify"), 2);
        // One poll period brings one more notices request, from 2 to 3, while the broadcasts timer
        // is not due yet.
        l.rig.Pump(BroadcastLayer::NoticePollSeconds * 1000);
        QCOMPARE(l.Sent().count("notify"), 3);
        // Moves on to exactly RefreshMs after Make. That gives the third broadcasts read, and the
        // notices count reaches 5, since three poll periods fit into one refresh period.
        l.rig.Pump(BroadcastLayer::RefreshMs - BroadcastLayer::NoticePollSeconds * 1000);
        QCOMPARE(l.Sent().count("broadcasts"), 3);
        QCOMPARE(l.Sent().count("notify"), 5);
        // They end with the view.
        l.rig.host.LeaveView();
        // The count is taken after leaving, and two whole refresh periods follow; a timer that
        // survived the view would add requests to it.
        const qsizetype sent = l.rig.http.Requests.size();
        l.rig.Pump(BroadcastLayer::RefreshMs * 2);
        QCOMPARE(l.rig.http.Requests.size(), sent);
    }

    void aRefreshAnsweredAfterTheViewLeftIsDropped()
    {
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(5, "admin", "صيانة") }));
        l.Make();
        // Holds the answer to the next request until `Set`, so the view can be left while the
        // refresh is waiting.
        auto held = l.rig.http.HoldNext();
        l.rig.host.Run([&l] { return l.layer->RefreshAsync(); });
        l.rig.host.LeaveView();
        // The late answer has two broadcasts and the list holds one, so the size alone tells
        // whether the answer was applied.
        held.Set(HttpReply { 200, Casts({ Cast(6, "war", "حرب"), Cast(7, "war", "حرب") }) });
        l.rig.Pump();
        QCOMPARE(l.layer->Listed().size(), 1);
        QCOMPARE(l.rig.host.runs.Escaped(), QStringList());
    }

    // ---- the panel ----

    void thePanelForAPlayer()
    {
        Layer l;
        // Broadcast 2 is in both lists with different starts: the active one has the default, the
        // recent one is 5 h 7 min later. The 05:07 expected below shows that the card takes its
        // time from the history, while the active list only decides whether it is marked as on
        // air.
        l.Serve("broadcasts",
            Casts({ Cast(2, "war", "حرب") },
                { Cast(2, "war", "حرب", "بين ذئاب ونسور", 1767225600 + 3600 * 5 + 60 * 7),
                    Cast(1, "admin", "<b>صيانة</b>", QString(), 1767225600 - 86400) }));
        l.OpenPanel();
        // One read only. The queue is not asked for, because the reply says this player cannot
        // post.
        QCOMPARE(l.Sent(), QStringList({ "broadcasts" }));
        QVERIFY(!l.rig.W("broadcast-compose"));
        QVERIFY(!l.rig.W("queue-stats"));
        QVERIFY(!l.rig.W("broadcast-stop-2"));
        QWidget *war = l.rig.W("broadcast-2");
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(war, "option-name"))->text(),
            QStringLiteral("حرب  ·  حرب"));
        QCOMPARE(l.rig.Text("broadcast-when-2"), QStringLiteral("2026/01/01 05:07  ·  ظاهر الآن"));
        // The date line is set left to right explicitly; in a right-to-left interface the parts of
        // the date and the dot could otherwise change places.
        QCOMPARE(l.rig.W("broadcast-when-2")->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(war, "option-desc"))->text(),
            QStringLiteral("بين ذئاب ونسور"));
        QWidget *admin = l.rig.W("broadcast-1");
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(admin, "option-name"))->text(),
            QStringLiteral("الإدارة  ·  <b>صيانة</b>"));
        // QLabel guesses by default whether a text is rich, and would render the tags. Plain text
        // keeps a title written with tags exactly as it was typed.
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(admin, "option-name"))->textFormat(), Qt::PlainText);
        QCOMPARE(l.rig.Text("broadcast-when-1"), QStringLiteral("2025/12/31 00:00"));
        // Two broadcasts give two entries, so nothing else, such as an empty-history line, is laid
        // out beside them.
        QCOMPARE(chattext::LaidOut(l.rig.W("work-list")).size(), 2);
    }

    void anEmptyHistory()
    {
        Layer l;
        l.OpenPanel();
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(l.rig.W("work-list"), "empty"))->text(),
            QStringLiteral("لا إعلانات بعد."));
    }

    void thePanelForAPoster_data()
    {
        QTest::addColumn<int>("queueStatus");
        // The queue read may be refused to someone who can post. The second row checks that this
        // costs just the queue card and not the rest of the panel.
        QTest::newRow("queue read") << 200;
        QTest::newRow("queue refused") << 403;
    }
    void thePanelForAPoster()
    {
        QFETCH(int, queueStatus);
        Layer l;
        l.Serve("broadcasts",
            Casts({ Cast(2, "war", "حرب") }, { Cast(2, "war", "حرب"), Cast(1, "admin", "قديم") }, true));
        l.Serve("admin/queue", R"({"runs":1250,"averageMilliseconds":40,"pulseSeconds":5})", queueStatus);
        l.OpenPanel();
        // The order is fixed: the queue read depends on `canPost`, which is known once the
        // broadcasts have been read.
        QCOMPARE(l.Sent(), QStringList({ "broadcasts", "admin/queue" }));
        QStringList names;
        for (QWidget *w : chattext::LaidOut(l.rig.W("work-list")))
            names << w->objectName();
        QCOMPARE(names,
            queueStatus == 200
                ? QStringList({ "broadcast-compose", "queue-stats", "broadcast-2", "broadcast-1" })
                : QStringList({ "broadcast-compose", "broadcast-2", "broadcast-1" }));
        QVERIFY(l.rig.W("broadcast-stop-2"));
        QCOMPARE(l.rig.Text("broadcast-stop-2"), QStringLiteral("إيقاف"));
        QVERIFY(Classes::Has(l.rig.W("broadcast-stop-2"), "line-action"));
        // Broadcast 1 is in the history but not active, so there is nothing to stop and it has no
        // button, even for a poster.
        QVERIFY(!l.rig.W("broadcast-stop-1"));
    }

    void aFailedReadShowsInThePanel()
    {
        Layer l;
        l.Serve("broadcasts", "oops", 500);
        l.OpenPanel();
        QVERIFY(Element::Displayed(l.rig.W("work-loading")));
        // The loading line stays on screen but has to change from its waiting text to the error; a
        // panel stuck on "one moment" would pass the check above.
        QVERIFY(l.rig.Text("work-loading") != QStringLiteral("لحظة…"));
        // After a failed read there is no `canPost` to act on, so no queue read follows.
        QCOMPARE(l.Sent(), QStringList({ "broadcasts" }));
    }

    void stopping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        // The four outcomes and their toasts. A refusal that brings its own words is shown with
        // those words; one with just a code, and a server error, get general texts.
        QTest::newRow("stopped") << 204 << "أُوقف الإعلان.";
        QTest::newRow("server error") << 500 << "حدث خطأ في الخادم. حاول بعد قليل.";
        QTest::newRow("refused") << 409 << "تعذّر الأمر الآن.";
        QTest::newRow("refused with words") << 403 << "لا يحقّ لك.";
    }
    void stopping()
    {
        QFETCH(int, status);
        QFETCH(QString, toast);
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(2, "war", "حرب") }, { Cast(2, "war", "حرب") }, true));
        l.Serve("admin/queue", "{}");
        // Each status gets the body that goes with it: 403 has a code and words, 409 a code only,
        // 204 and 500 nothing.
        l.Serve("DELETE broadcasts/2",
            status == 403       ? chatjson::Refusal("forbidden", "لا يحقّ لك.")
                : status == 409 ? chatjson::Refusal("taken")
                                : QByteArray(),
            status);
        l.OpenPanel();
        // The delete is held open so the button can be seen disabled in between, which keeps a
        // second press from sending a second delete.
        auto held = l.rig.http.HoldNext();
        l.rig.W<QAbstractButton>("broadcast-stop-2")->click();
        l.rig.Pump();
        QVERIFY(!l.rig.W<QAbstractButton>("broadcast-stop-2")->isEnabled());
        // A held request does not get its answer from the served replies by itself, so the test
        // fetches the prepared one and passes it on.
        held.Set(l.rig.replies.value("DELETE broadcasts/2"));
        l.rig.Pump();
        QCOMPARE(l.rig.host.Toasts, QStringList({ toast }));
        // Refreshed and opened again whatever the outcome.
        QCOMPARE(l.Sent().mid(2), QStringList({ "broadcasts", "broadcasts", "admin/queue" }));
        // One load from opening the panel and one from opening it again after the stop. The button
        // found next belongs to the rebuilt panel; it is there because the served reply still
        // lists broadcast 2 as active.
        QCOMPARE(l.rig.host.Loads, QStringList({ "broadcasts 0", "broadcasts 0" }));
        QVERIFY(l.rig.W<QAbstractButton>("broadcast-stop-2")->isEnabled());
    }

    void theComposeCard()
    {
        Layer l;
        l.Serve("broadcasts", Casts({}, {}, true));
        l.Serve("admin/queue", "{}");
        l.OpenPanel();
        QWidget *card = l.rig.W("broadcast-compose");
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(card, "option-name"))->text(),
            QStringLiteral("إعلان جديد للجميع"));
        // The administration kind is selected from the start, so a poster who picks nothing still
        // sends a valid kind.
        auto *admin = l.rig.W<QAbstractButton>("broadcast-kind-admin");
        auto *event = l.rig.W<QAbstractButton>("broadcast-kind-event");
        QCOMPARE(Button::CaptionOf(admin), QStringLiteral("الإدارة"));
        QCOMPARE(Button::CaptionOf(event), QStringLiteral("فعاليّة"));
        QVERIFY(Classes::Has(Element::ParentOf(admin), "war-tabs"));
        QVERIFY(Classes::Has(admin, "war-tab") && Classes::Has(admin, "selected"));
        QVERIFY(!Classes::Has(event, "selected"));
        // Selecting one tab has to clear the other; both are checked after the click because they
        // are separate buttons.
        event->click();
        QVERIFY(!Classes::Has(admin, "selected"));
        QVERIFY(Classes::Has(event, "selected"));
        auto *title = l.rig.W<TextField>("broadcast-title");
        auto *body = l.rig.W<TextField>("broadcast-body");
        auto *hours = l.rig.W<TextField>("broadcast-hours");
        QCOMPARE(title->LabelText(), QStringLiteral("العنوان"));
        QCOMPARE(title->MaxLength(), 120);
        QCOMPARE(body->LabelText(), QStringLiteral("التفاصيل"));
        QVERIFY(body->Multiline());
        // The limit also holds for text set from code and not just for typing: 600 characters go
        // in and 500 remain.
        body->SetValue(QString(600, QChar(u'ب')));
        QCOMPARE(body->Value().size(), 500);
        QCOMPARE(hours->LabelText(), QStringLiteral("المدّة بالساعات"));
        QCOMPARE(hours->Value(), QStringLiteral("24"));
        QCOMPARE(hours->MaxLength(), 4);
        QCOMPARE(l.rig.Text("broadcast-send"), QStringLiteral("نشر الإعلان"));
        QVERIFY(Classes::Has(l.rig.W("broadcast-send"), "primary"));
    }

    void hours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("hours");
        // Text that is not a finite number becomes 24, the field's initial value. Blanks around a
        // number are ignored, and an exponent is read, so " 2e1 " gives 20.
        QTest::newRow("one and a half") << "1.5" << 1.5;
        QTest::newRow("empty") << "" << 24.0;
        QTest::newRow("letters") << "abc" << 24.0;
        QTest::newRow("blanks and exponent") << " 2e1 " << 20.0;
        // The sign is kept: this function only reads the number and puts no range on it.
        QTest::newRow("signed") << "-3" << -3.0;
        QTest::newRow("nan") << "nan" << 24.0;
        QTest::newRow("inf") << "inf" << 24.0;
        // A decimal comma is not understood, so "1,5" gives 24 and not 1.5.
        QTest::newRow("comma") << "1,5" << 24.0;
    }
    void hours()
    {
        QFETCH(QString, text);
        QFETCH(double, hours);
        QCOMPARE(BroadcastLayer::Hours(text), hours);
    }

    void publishing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        QTest::newRow("published") << 200 << "نُشر الإعلان للجميع.";
        QTest::newRow("server error") << 500 << "حدث خطأ في الخادم. حاول بعد قليل.";
        QTest::newRow("refused") << 409 << "تعذّر الأمر الآن.";
    }
    void publishing()
    {
        QFETCH(int, status);
        QFETCH(QString, toast);
        Layer l;
        l.Serve("broadcasts", Casts({}, {}, true));
        l.Serve("admin/queue", "{}");
        l.Serve("POST broadcasts", status == 409 ? chatjson::Refusal("taken") : QByteArray("{}"), status);
        l.OpenPanel();
        l.rig.W<QAbstractButton>("broadcast-kind-event")->click();
        // The title has blanks at both ends and tags inside. The checks below expect it unchanged
        // in the request, so the client neither trims nor escapes it; the hours, in contrast, are
        // parsed from " 1.5" to the number 1.5.
        l.rig.W<TextField>("broadcast-title")->SetValue("  عيد <b>الحصاد</b> ");
        l.rig.W<TextField>("broadcast-body")->SetValue("سطر\nسطر ثانٍ");
        l.rig.W<TextField>("broadcast-hours")->SetValue(" 1.5");
        auto held = l.rig.http.HoldNext();
        // A QPointer, because a successful post rebuilds the panel and may delete this button. The
        // pointer then turns null instead of dangling.
        QPointer<QAbstractButton> send = l.rig.W<QAbstractButton>("broadcast-send");
        send->click();
        l.rig.Pump();
        QVERIFY(!send->isEnabled());
        held.Set(l.rig.replies.value("POST broadcasts"));
        l.rig.Pump();
        // Looked up after the pumping is done, since a pointer into the request list may not
        // survive the list growing.
        const RecordedRequest *post = nullptr;
        for (const RecordedRequest &r : l.rig.http.Requests)
            if (r.Method == "POST")
                post = &r;
        QVERIFY(post);
        const QJsonObject body = post->Json().object();
        QCOMPARE(body.value("kind").toString(), QStringLiteral("event"));
        QCOMPARE(body.value("title").toString(), QStringLiteral("  عيد <b>الحصاد</b> "));
        QCOMPARE(body.value("body").toString(), QStringLiteral("سطر\nسطر ثانٍ"));
        QCOMPARE(body.value("hours").toDouble(), 1.5);
        QCOMPARE(l.rig.host.Toasts, QStringList({ toast }));
        // Success opens the panel again, which is seen in the second load and the emptied title
        // field. After a failure there is no second load and the same button is alive and enabled,
        // so the poster can try again in the card they filled in.
        if (status == 200) {
            QCOMPARE(l.rig.host.Loads, QStringList({ "broadcasts 0", "broadcasts 0" }));
            QVERIFY(l.rig.W<TextField>("broadcast-title")->Value().isEmpty());
        } else {
            QCOMPARE(l.rig.host.Loads, QStringList({ "broadcasts 0" }));
            QVERIFY(send && send->isEnabled());
        }
    }

    void anUnreadableHoursFieldSends24()
    {
        Layer l;
        l.Serve("broadcasts", Casts({}, {}, true));
        l.Serve("admin/queue", "{}");
        l.OpenPanel();
        // NaN has no form in JSON, and Qt writes it as null, so it has to be replaced before the
        // body is built.
        l.rig.W<TextField>("broadcast-hours")->SetValue("nan");
        l.rig.W<QAbstractButton>("broadcast-send")->click();
        l.rig.Pump();
        QByteArray sent;
        for (const RecordedRequest &r : l.rig.http.Requests)
            if (r.Method == "POST")
                sent = r.Body.value_or(QByteArray());
        // The raw bytes are searched rather than the parsed value, which also shows that 24 goes
        // out as a JSON number and not as text. The body is the failure message, so a mismatch can
        // be read directly.
        QVERIFY2(sent.contains("\"hours\":24"), sent.constData());
        QCOMPARE(l.rig.host.Toasts.last(), QStringLiteral("نُشر الإعلان للجميع."));
    }

    void queueCard()
    {
        QueueStatsResponse q;
        q.Runs = 1250;
        q.AverageMilliseconds = 40;
        // Over the 5000 ms limit, so this row is expected in the danger tone, while the 3 s of
        // delay below stays within its limit of 5.
        q.LongestMilliseconds = 12500;
        q.TasksRun = 98765;
        q.MostLateSeconds = 3;
        q.Waiting = 7;
        q.Failures = 0;
        q.PulseSeconds = 5;
        // Ten recent runs, one second apart from 01:00:00 UTC, with times from 1500 to 1509 ms so
        // the rows can be told apart. Only the second has its last flag set, and its row is the
        // one marked as danger.
        for (int i = 0; i < 10; ++i)
            q.Recent.append(QueueRunState { 1767225600 + 3600 + i, 1500 + i, 12, 2, false, i == 1 });
        // The card is made without a parent, so the test owns it and has to free it.
        std::unique_ptr<QWidget> card(BroadcastLayer::QueueCard(q));
        QCOMPARE(card->objectName(), QStringLiteral("queue-stats"));
        QStringList rows;
        for (QWidget *line : Element::QAllClass(card.get(), "line")) {
            // The first class of a row is "line" itself; what follows it is the tone, and a row
            // without a tone has nothing left.
            const QStringList tone = Classes::List(line).mid(1);
            rows << qobject_cast<QLabel *>(Element::QClass(line, "line-name"))->text() + " = "
                    + qobject_cast<QLabel *>(Element::QClass(line, "line-value"))->text()
                    + (tone.isEmpty() ? QString() : " [" + tone.join(' ') + "]");
        }
        QCOMPARE(rows.mid(0, 9),
            QStringList({ "الدورات المسجّلة = 1,250", "متوسّط الدورة = 40 ms", "أطول دورة = 12,500 ms [danger]",
                "المهامّ المنفَّذة = 98,765", "أكبر تأخّر لمهمّة = 3 ث [ally]", "المهامّ المنتظِرة الآن = 7",
                "الإخفاقات = 0", "01:00:00 = 12 مهمّة · 1,500 ms · تأخّر 2 ث",
                "01:00:01 = 12 مهمّة · 1,501 ms · تأخّر 2 ث [danger]" }));
        // Seven totals and eight runs: the card cuts the ten recent runs down to the first eight.
        QCOMPARE(rows.size(), 7 + 8);
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(card.get(), "option-desc"))->text(),
            QStringLiteral("يُفحص الطابور كلّ ثانية، والنبضات كلّ 5 ثوانٍ."));
    }

    void queueTones_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("tone");
        // The rows come in pairs on both sides of a limit. 5000 ms, 5 s and 0 failures are still
        // fine; one more of any of them is danger. The delay row differs from the other two in
        // that it has a tone of its own when it is fine.
        QTest::newRow("longest 5000") << "أطول دورة" << qint64(5000) << "";
        QTest::newRow("longest 5001") << "أطول دورة" << qint64(5001) << "danger";
        QTest::newRow("late 5") << "أكبر تأخّر لمهمّة" << qint64(5) << "ally";
        QTest::newRow("late 6") << "أكبر تأخّر لمهمّة" << qint64(6) << "danger";
        QTest::newRow("failures 0") << "الإخفاقات" << qint64(0) << "";
        QTest::newRow("failures 1") << "الإخفاقات" << qint64(1) << "danger";
    }
    void queueTones()
    {
        QFETCH(QString, row);
        QFETCH(qint64, value);
        QFETCH(QString, tone);
        QueueStatsResponse q;
        // Only the value of the row under test is set and the other two stay 0, so a tone taken
        // from the wrong field would show.
        q.LongestMilliseconds = row == "أطول دورة" ? value : 0;
        q.MostLateSeconds = row == "أكبر تأخّر لمهمّة" ? value : 0;
        q.Failures = row == "الإخفاقات" ? qint32(value) : 0;
        std::unique_ptr<QWidget> card(BroadcastLayer::QueueCard(q));
        for (QWidget *line : Element::QAllClass(card.get(), "line"))
            if (qobject_cast<QLabel *>(Element::QClass(line, "line-name"))->text() == row)
                QCOMPARE(Classes::List(line).mid(1).join(' '), tone);
    }

    void theStopRaceAfterThePanelClosed()
    {
        Layer l;
        l.Serve("broadcasts", Casts({ Cast(2, "war", "حرب") }, { Cast(2, "war", "حرب") }, true));
        l.Serve("admin/queue", "{}");
        l.OpenPanel();
        // The delete is already on its way when the view is left, and its success arrives
        // afterwards. Neither the toast nor the reopening of the panel may then happen, as both
        // belong to a view that is gone.
        auto held = l.rig.http.HoldNext();
        l.rig.W<QAbstractButton>("broadcast-stop-2")->click();
        l.rig.host.LeaveView();
        held.Set(HttpReply { 204, QByteArray() });
        l.rig.Pump();
        QVERIFY(l.rig.host.Toasts.isEmpty());
        QCOMPARE(l.rig.host.Loads, QStringList({ "broadcasts 0" }));
        QCOMPARE(l.rig.host.runs.Escaped(), QStringList());
    }

    void aPanelReadAnsweredAfterClosingIsDropped()
    {
        Layer l;
        l.Serve("broadcasts", Casts({}, { Cast(2, "war", "حرب") }, true));
        // Held before the panel opens, so the read is still waiting when the panel closes. Filling
        // it then would put cards in a panel the player has already left.
        auto held = l.rig.http.HoldNext();
        l.rig.host.OpenWork("broadcasts", 0, "الإعلانات");
        l.rig.host.CloseWork();
        held.Set(HttpReply { 200, Casts({}, { Cast(2, "war", "حرب") }, false) });
        l.rig.Pump();
        QVERIFY(!l.rig.W("broadcast-2"));
        QCOMPARE(l.rig.host.runs.Escaped(), QStringList());
    }

    // ---- notices ----

    void theBellAndTheBox()
    {
        Layer l;
        l.Make();
        QWidget *side = l.rig.W("hud-side");
        QWidget *bell = l.rig.W("nav-notices");
        // The bell is expected first in the side column.
        QCOMPARE(chattext::LaidOut(side).value(0), bell);
        QVERIFY(Classes::Has(bell, "orb") && Classes::Has(bell, "orb-side"));
        QVERIFY(Classes::Has(Element::QClass(bell, "icon-bell"), "orb-icon"));
        // With no notices the number is hidden, while the bell stays in place and can be pressed.
        QVERIFY(!Element::Displayed(l.Bell()));
        QCOMPARE(Element::ParentOf(l.rig.W("notices")), l.rig.W(QStringLiteral("village")));
        QCOMPARE(l.layer->Notices(), l.rig.W("notices"));
        qobject_cast<QAbstractButton *>(bell)->click();
        QCOMPARE(l.rig.host.WorkPanel(), QStringLiteral("notify"));
        QCOMPARE(l.rig.Text("work-title"), QStringLiteral("التنبيهات"));
    }

    void theFirstPollPopsOnlyUrgentOnes()
    {
        Layer l;
        // Three notices waiting before the player arrives, of which only the attack is urgent. The
        // other two count on the bell but get no card, so opening the village does not release a
        // pile of old news.
        const QByteArray three = Notices({ Notice("storage", "المخزن ممتلئ", 3000, "centre"),
            Notice("attack", "هجوم قادم", 3000, "village", "بعد 10 دقائق"), Notice("medal", "وسام جديد") });
        l.Serve("notify", three);
        l.Make();
        QCOMPARE(l.Cards(), QStringList({ "notice-attack:هجوم قادم" }));
        QCOMPARE(l.Bell()->text(), QStringLiteral("3"));
        QVERIFY(Element::Displayed(l.Bell()));
        QWidget *attack = l.rig.W("notice-attack");
        QCOMPARE(Classes::List(attack).mid(0, 2), QStringList({ "notice", "notice-danger" }));
        QVERIFY(Classes::Has(Element::QClass(attack, "notice-icon"), "icon-swords"));
        QCOMPARE(l.rig.Text("notice-body"), QStringLiteral("بعد 10 دقائق"));
        // An urgent card does not go away on a timer, so it needs a close button; other cards have
        // none.
        QVERIFY(l.rig.W("notice-close"));
        // The two that were there before never pop up in this run.
        l.Poll();
        // A poll by hand and one by the timer bring the same list again. The attack is not added
        // twice, and the two silent ones stay silent because the first poll already counted them
        // as seen.
        l.rig.Pump(BroadcastLayer::NoticePollSeconds * 1000);
        QCOMPARE(l.Cards(), QStringList({ "notice-attack:هجوم قادم" }));
        QVERIFY(l.layer->Primed());
    }

    void noticeKinds_data()
    {
        // The urgent types are the two with danger as their kind. "gold" is both a type and a
        // kind, and they are unrelated: the type "medal" has the gold kind, while the type "gold"
        // falls through to calm with the bell, like an unknown type.
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("urgent");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("icon");
        QTest::newRow("attack") << "attack" << true << "danger"
                                << "icon-swords";
        QTest::newRow("crop") << "crop" << true << "danger"
                              << "icon-crop";
        QTest::newRow("storage") << "storage" << false << "warn"
                                 << "icon-warehouse";
        QTest::newRow("protection") << "protection" << false << "warn"
                                    << "icon-shield";
        QTest::newRow("medal") << "medal" << false << "gold"
                               << "icon-gold";
        QTest::newRow("gold") << "gold" << false << "calm"
                              << "icon-bell";
        QTest::newRow("other") << "x" << false << "calm"
                               << "icon-bell";
    }
    void noticeKinds()
    {
        QFETCH(QString, type);
        QFETCH(bool, urgent);
        QFETCH(QString, kind);
        QFETCH(QString, icon);
        QCOMPARE(BroadcastLayer::Urgent(type), urgent);
        QCOMPARE(BroadcastLayer::NoticeKind(type), kind);
        QCOMPARE(BroadcastLayer::NoticeIcon(type), icon);
    }

    void aLaterNoticeComesAndGoes()
    {
        Layer l;
        // This first poll finds an empty list and marks the layer as primed. From here on a notice
        // that is not urgent counts as new and gets a card; on the first poll it would be passed
        // over.
        l.Make();
        l.Serve("notify", Notices({ Notice("storage", "المخزن ممتلئ", 3000, "centre") }));
        l.rig.host.Run([&l] { return l.layer->PollNoticesAsync(); });
        // Pumps by 0 ms instead of using Poll, so the clock stands at the moment the card was made
        // and the steps below are exact. The card gets "shown" at 20 ms, loses it at 5500 (20 +
        // 5480) and is removed at 5900, each checked 1 ms before and then on time.
        l.rig.Pump(0);
        QWidget *card = l.rig.W("notice-storage");
        QVERIFY(card);
        QCOMPARE(Classes::List(card), QStringList({ "notice", "notice-warn" }));
        QVERIFY(!l.rig.W("notice-close"));
        QVERIFY(!l.rig.W("notice-body"));
        l.rig.Pump(19);
        QVERIFY(!Classes::Has(card, "shown"));
        l.rig.Pump(1);
        QVERIFY(Classes::Has(card, "shown"));
        l.rig.Pump(5479);
        QVERIFY(Classes::Has(card, "shown"));
        l.rig.Pump(1);
        QVERIFY(!Classes::Has(card, "shown"));
        l.rig.Pump(399);
        QVERIFY(l.rig.W("notice-storage"));
        l.rig.Pump(1);
        QVERIFY(!l.rig.W("notice-storage"));
    }

    void anUrgentCardStays()
    {
        Layer l;
        l.Serve("notify", Notices({ Notice("crop", "القمح ينفد") }));
        l.Make();
        // A minute is about ten times the life of an ordinary card and also covers further polls
        // that bring the same notice.
        l.rig.Pump(60000);
        QVERIFY(l.rig.W("notice-crop"));
        QVERIFY(Classes::Has(l.rig.W("notice-crop"), "shown"));
    }

    void deduplication_data()
    {
        QTest::addColumn<qint64>("second");
        QTest::addColumn<int>("cards");
        // The time is divided by 300 and cut to a whole number: 3000 and 3100 both give 10 and
        // count as one notice, while 3400 gives 11 and counts as a second.
        QTest::newRow("100 s apart, one slot") << qint64(3100) << 1;
        QTest::newRow("400 s apart") << qint64(3400) << 2;
    }
    void deduplication()
    {
        QFETCH(qint64, second);
        QFETCH(int, cards);
        Layer l;
        l.Make();
        l.Serve("notify",
            Notices({ Notice("protection", "تنتهي الحماية", 3000, "profile"),
                Notice("protection", "تنتهي الحماية", second, "profile") }));
        l.Poll();
        QCOMPARE(l.Cards().size(), cards);
        // The key shows the slot directly, as 3599 / 300 cut to a whole number is 11. The third
        // string, "c", is left out, so a change in that text alone does not make a new notice.
        QCOMPARE(BroadcastLayer::NoticeKey(NotifyItemState { "a", "b", "c", "d", 3599 }),
            QStringLiteral("a|b|11|d"));
    }

    void aThirdCardPushesOutTheOldest()
    {
        Layer l;
        l.Make();
        l.Serve("notify",
            Notices(
                { Notice("attack", "أوّل"), Notice("medal", "ثانٍ"), Notice("crop", "ثالث", 3000, "centre") }));
        // Two cards fit. The third pushes out the one that came first, although that one is
        // urgent: age decides here, not urgency.
        l.Poll();
        QCOMPARE(l.Cards(), QStringList({ "notice-medal:ثانٍ", "notice-crop:ثالث" }));
    }

    void tappingACard()
    {
        Layer l;
        l.rig.host.RootBox()->resize(1080, 1920);
        l.rig.host.RootBox()->show();
        l.Make();
        l.Serve("notify",
            Notices({ Notice("attack", "هجوم", 3000, "reports"), Notice("crop", "قمح", 3000, "centre") }));
        l.Poll();
        // Lets the 20 ms before a card is shown pass, so the click meets a card that is in place.
        l.rig.Pump(30);
        QWidget *attack = l.rig.W("notice-attack");
        QTest::mouseClick(attack, Qt::LeftButton, {}, QPoint(attack->width() / 2, attack->height() / 2));
        l.rig.Pump();
        QCOMPARE(l.rig.host.Calls.filter("Follow"), QStringList({ "Follow reports" }));
        QVERIFY(!l.rig.W("notice-attack"));
        // The tapped card is gone, so this name finds the other card's button. Closing removes
        // that card without following its target, and the list of Follow calls stays at one.
        l.rig.W<QAbstractButton>("notice-close")->click();
        l.rig.Pump();
        QVERIFY(!l.rig.W("notice-crop"));
        QCOMPARE(l.rig.host.Calls.filter("Follow"), QStringList({ "Follow reports" }));
        l.rig.host.RootBox()->hide();
    }

    void theBoxLetsPressesThroughBesideItsCards()
    {
        Layer l;
        l.rig.host.RootBox()->resize(1080, 1920);
        l.rig.host.RootBox()->show();
        l.Make();
        l.Serve("notify", Notices({ Notice("attack", "هجوم"), Notice("crop", "قمح") }));
        l.Poll();
        l.rig.Pump(30);
        QWidget *box = l.rig.W("notices");
        QWidget *first = l.rig.W("notice-attack");
        QWidget *second = l.rig.W("notice-crop");
        // The gap between the cards has to be real, as the point tested below lies in the middle
        // of it.
        QVERIFY(second->y() > first->y() + first->height());
        // Qt's attribute for passing presses through would cover the cards as well as the box, so
        // the box has to get out of the way by other means, and the attribute stays off.
        QVERIFY(box->testAttribute(Qt::WA_TransparentForMouseEvents) == false);
        // On a card the card is hit; in the gap between the cards the box is not.
        const QPoint onCard = first->mapTo(
            l.rig.W(QStringLiteral("village")), QPoint(first->width() / 2, first->height() / 2));
        // childAt returns the deepest widget at a point, so the hit may be a label inside the
        // card; an ancestor check covers that.
        QWidget *hit = l.rig.W(QStringLiteral("village"))->childAt(onCard);
        QVERIFY(hit == first || first->isAncestorOf(hit));
        const int gapY = (first->y() + first->height() + second->y()) / 2;
        const QPoint gap = box->mapTo(l.rig.W(QStringLiteral("village")), QPoint(box->width() / 2, gapY));
        QVERIFY(l.rig.W(QStringLiteral("village"))->childAt(gap) != box);
        // An empty box takes no press at all.
        for (QAbstractButton *close : box->findChildren<QAbstractButton *>("notice-close"))
            close->click();
        l.rig.Pump();
        QVERIFY(chattext::LaidOut(box).isEmpty());
        QVERIFY(l.rig.W(QStringLiteral("village"))
                    ->childAt(box->mapTo(l.rig.W(QStringLiteral("village")), QPoint(2, 2)))
            != box);
        l.rig.host.RootBox()->hide();
    }

    void theBoxSitsBelowTheTopBar()
    {
        Layer l;
        l.rig.host.RootBox()->resize(1080, 1920);
        l.rig.host.RootBox()->show();
        l.Make();
        QWidget *top = l.rig.W("village-top");
        // Makes the bar 40 higher after the box has been placed, so a box positioned just once at
        // the start would now be covered by it.
        top->setMinimumHeight(top->height() + 40);
        l.rig.Pump();
        // 6 under the bar, where the stage's placement pass keeps it too.
        QTRY_COMPARE(l.rig.W("notices")->y(), top->y() + top->height() + 6);
        l.rig.host.RootBox()->hide();
    }

    void emptyListHidesTheBell()
    {
        Layer l;
        l.Serve("notify", Notices({ Notice("medal", "وسام") }));
        l.Make();
        QVERIFY(Element::Displayed(l.Bell()));
        QCOMPARE(l.Bell()->text(), QStringLiteral("1"));
        // An empty list is a valid answer and clears the count, unlike the failed poll further
        // down, which says nothing about how many notices there are.
        l.Serve("notify", "[]");
        l.Poll();
        QVERIFY(!Element::Displayed(l.Bell()));
        // A failed poll keeps the count as it was.
        l.Serve("notify", Notices({ Notice("medal", "وسام") }));
        l.Poll();
        l.Serve("notify", "oops", 500);
        l.Poll();
        QCOMPARE(l.Bell()->text(), QStringLiteral("1"));
        QVERIFY(Element::Displayed(l.Bell()));
    }

    void pollsDoNotOverlap()
    {
        Layer l;
        l.Make();
        const int before = l.Sent().count("notify");
        // Keeps the first poll open. The poll by hand and the timer's poll that follow both find
        // it running and send nothing, so just one request is added.
        auto held = l.rig.http.HoldNext();
        l.rig.host.Run([&l] { return l.layer->PollNoticesAsync(); });
        l.Poll();
        l.rig.Pump(BroadcastLayer::NoticePollSeconds * 1000);
        QCOMPARE(l.Sent().count("notify"), before + 1);
        held.Set(HttpReply { 200, "[]" });
        l.rig.Pump();
        // Once the answer is in, the next poll goes out again, so the guard is released and does
        // not block later polls.
        l.Poll();
        QCOMPARE(l.Sent().count("notify"), before + 2);
    }

    void readsAnsweredAfterTheViewLeftChangeNothing()
    {
        Layer l;
        // Holds are used up in the order requests go out: the first catches the broadcasts read
        // and the second the notices poll, which the check after Make confirms.
        auto refresh = l.rig.http.HoldNext();
        auto poll = l.rig.http.HoldNext();
        // Called on the layer and not on the fixture, so nothing is pumped: the two direct reads
        // are out, and the timers have not had their first run.
        l.layer->Make();
        QCOMPARE(l.Sent(), QStringList({ "broadcasts", "notify" }));
        l.rig.host.LeaveView();
        poll.Set(HttpReply { 200, Notices({ Notice("attack", "هجوم") }) });
        refresh.Set(HttpReply { 200, Casts({ Cast(1, "war", "حرب") }) });
        l.rig.Pump(BroadcastLayer::RefreshMs);
        // A dropped answer must not count as the first poll, and the clock has moved a full
        // refresh period without adding a request.
        QVERIFY(!l.layer->Primed());
        QVERIFY(l.layer->Listed().isEmpty());
        QCOMPARE(l.Sent(), QStringList({ "broadcasts", "notify" }));
        QCOMPARE(l.rig.host.runs.Escaped(), QStringList());
        // A new village screen's layer starts unprimed: only the urgent card of its first poll pops.
        PathReplies replies;
        replies.insert(
            "notify", HttpReply { 200, Notices({ Notice("medal", "وسام"), Notice("attack", "هجوم") }) });
        ScreenRig other;
        HudSide(other);
        // Paths without a reply of their own get an empty broadcasts answer, which is enough for
        // the bar here.
        other.http.SetHandler(replies.Handler(HttpReply { 200, Casts({}) }));
        BroadcastLayer fresh(&other.host);
        fresh.Make();
        other.Pump();
        QVERIFY(other.W("notice-attack"));
        QVERIFY(!other.W("notice-medal"));
    }

    void aStoppedGameEndsTheBackgroundReads()
    {
        PathReplies replies;
        replies.insert("chat", HttpReply { 200, chatjson::Page({}) });
        replies.insert("notify", HttpReply { 200, "[]" });
        ScreenRig rig;
        rig.http.SetHandler(replies.Handler(HttpReply { 200, Casts({}) }));
        // The stop source is declared before the host, and the host before the two screens that
        // use it, so they are torn down in the opposite order.
        std::stop_source stop;
        FakeScreenHost game(&rig.api, stop.get_token());
        ChatScreen chat(&game);
        BroadcastLayer layer(&game);
        chat.MakeBar();
        layer.Make();
        rig.Pump();
        // At least three requests have gone out before the stop. Without this, the silence
        // afterwards could simply mean that nothing had ever started.
        QVERIFY(rig.http.Requests.size() >= 3);
        // A restart stops the game's token (and releases its client): nothing more is sent.
        stop.request_stop();
        const qsizetype sent = rig.http.Requests.size();
        rig.Pump(BroadcastLayer::RefreshMs * 2);
        // The timers are covered by the pump above; these two calls check that a poll started
        // directly after the stop sends nothing either.
        game.Run([&chat] { return chat.PollBarAsync(); });
        game.Run([&layer] { return layer.PollNoticesAsync(); });
        rig.Pump();
        QCOMPARE(rig.http.Requests.size(), sent);
        QCOMPARE(game.runs.Escaped(), QStringList());
    }

    // ---- against the sample world ----

    void theVillageViewAgainstTheSampleWorld()
    {
        // This test talks to a real listening server instead of served replies. Answers take real
        // time to arrive, so most checks wait with QTRY, while the game's clock is still moved by
        // hand.
        ListeningServer listening;
        ScreenRig rig(listening.server.BaseUrl());
        // The world gets the rig's clock, so the server's times and the client's timers move
        // together.
        SampleWorld world(listening.server, {}, &rig.time);
        // The login comes before any screen is built, since their reads run as the logged-in
        // player.
        QVERIFY(RunReal(rig.api.LoginAsync("demo", "demo1234", std::nullopt, {})).Ok());
        HudSide(rig);
        ChatScreen chat(&rig.host);
        BroadcastLayer layer(&rig.host);
        rig.host.OnLoad("broadcasts", [&layer](QString p, qint64 s) { return layer.LoadAsync(p, s); });
        chat.MakeBar();
        layer.Make();
        // The timers' first runs, then both first reads in (each restarts the rotation).
        rig.time.Advance(0);
        QTRY_VERIFY(rig.host.runs.Idle());
        // The bar rotates through the two active broadcasts.
        QCOMPARE(rig.Text("broadcast-text"),
            QStringLiteral("صيانة قصيرة الليلة  —  يتوقّف الخادم عشر دقائق عند الثانية.   (1/2)"));
        // Moves the rotation by one step; the wait that follows is needed because this clock does
        // not run the event loop the way Pump does.
        rig.time.Advance(BroadcastLayer::RotateMs);
        QTRY_COMPARE(rig.Text("broadcast-text"), QStringLiteral("ذئاب تعلن الحرب على نسور   (2/2)"));
        QCOMPARE(rig.Text("broadcast-kind"), QStringLiteral("حرب"));
        // The urgent notice pops, the bell counts both, the orb marks the mention in "alliance".
        QTRY_VERIFY(rig.W("notice-attack"));
        // Safe to check right away: the attack card and this one would come from the same poll.
        QVERIFY(!rig.W("notice-storage"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(rig.W("nav-notices"), "nav-count"))->text(),
            QStringLiteral("2"));
        QTRY_COMPARE(rig.Text("chat-unread"), QStringLiteral("@"));
        QTRY_COMPARE(rig.host.Toasts, QStringList({ QStringLiteral("ذكرك أحدهم في دردشة التحالف.") }));
        // A tap on the notice follows its target.
        QTest::mouseClick(rig.W("notice-attack"), Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(rig.host.Calls.filter("Follow"), QStringList({ "Follow reports" }));
        // The orb opens the overlay, filled; a line sent there appears.
        rig.W<QAbstractButton>("chat-bar")->click();
        QTRY_VERIFY(rig.W("chat-1"));
        rig.W<TextField>("chat-text")->SetValue("مرحبًا من القرية");
        rig.W<QAbstractButton>("chat-send")->click();
        // The id comes from the server, so this waits for the line to make the whole trip: sent,
        // stored and read back.
        QTRY_VERIFY(rig.W("chat-12"));
        QCOMPARE(rig.Text("chat-text-12"), QStringLiteral("مرحبًا من القرية"));
        chat.Close();
        // The panel for a poster: compose and queue cards; a stop ends a broadcast for the next read.
        rig.host.OpenWork("broadcasts", 0, "الإعلانات");
        QTRY_VERIFY(rig.W("queue-stats"));
        QVERIFY(rig.W("broadcast-compose"));
        QVERIFY(rig.W("broadcast-stop-3"));
        rig.W<QAbstractButton>("broadcast-stop-3")->click();
        QTRY_COMPARE(rig.host.Toasts.last(), QStringLiteral("أُوقف الإعلان."));
        // Both halves matter: the broadcast remains in the history while its stop button is gone,
        // which tells the rebuilt panel from the old one.
        QTRY_VERIFY(rig.W("broadcast-3") && !rig.W("broadcast-stop-3"));
        // The bar is refreshed by the stop as well. One broadcast is left, so the suffix
        // disappears.
        QTRY_COMPARE(rig.Text("broadcast-text"),
            QStringLiteral("صيانة قصيرة الليلة  —  يتوقّف الخادم عشر دقائق عند الثانية."));
        // Publishing lists the new broadcast.
        rig.W<TextField>("broadcast-title")->SetValue("سباق الواحات");
        rig.W<TextField>("broadcast-hours")->SetValue("2");
        rig.W<QAbstractButton>("broadcast-kind-event")->click();
        rig.W<QAbstractButton>("broadcast-send")->click();
        // Here too the id is the server's, and the stop button that follows shows the new
        // broadcast is active at once.
        QTRY_VERIFY(rig.W("broadcast-5"));
        QTRY_VERIFY(rig.W("broadcast-stop-5"));
        // Waits until no work is running, so an error from a late read would be in the list
        // checked next.
        QTRY_VERIFY(rig.host.runs.Idle());
        QCOMPARE(rig.host.runs.Escaped(), QStringList());
    }

    // ---- pictures ----

    void screenshots()
    {
        Layer l;
        ChatScreen chat(&l.rig.host);
        l.Serve("broadcasts",
            Casts({ Cast(3, "war", "ذئاب تعلن الحرب على نسور", "تبدأ المعارك عند الفجر"),
                      Cast(2, "admin", "صيانة") },
                { Cast(3, "war", "ذئاب تعلن الحرب على نسور", "تبدأ المعارك عند الفجر", 1767225600 + 3600),
                    Cast(2, "admin", "صيانة قصيرة الليلة", "يتوقّف الخادم عشر دقائق.", 1767225600),
                    Cast(1, "medals", "أوسمة الأسبوع", QString(), 1767225600 - 86400) },
                true));
        // On a first poll the attack pops and the full store does not, so the picture has one card
        // and a bell count of 2.
        l.Serve("notify",
            Notices(
                { Notice("attack", "هجوم قادم على قرية النخيل", 3000, "reports", "يصل الجيش بعد 42 دقيقة."),
                    Notice("storage", "المخزن ممتلئ", 3000, "centre") }));
        // Chosen to show the danger tones in the picture: 6120 ms is over 5000, 7 s is over 5, and
        // there is one failure. The two recent runs are 5 s apart, matching the pulse.
        l.Serve("admin/queue",
            R"({"runs":86400,"averageMilliseconds":42,"longestMilliseconds":6120,"tasksRun":1250340,)"
            R"("mostLateSeconds":7,"failures":1,"pulseSeconds":5,"waiting":18,"recent":[)"
            R"({"at":1767229200,"milliseconds":31,"tasks":4,"mostLateSeconds":1},)"
            R"({"at":1767229195,"milliseconds":1250,"tasks":6,"mostLateSeconds":7,"failed":true}]})");
        const QJsonArray channels { chatjson::Channel("world", 4), chatjson::Channel("alliance", 9) };
        l.Serve("chat?since=0&channel=world",
            chatjson::Page(
                { chatjson::Line(1, 7, 1767229000, "صباح الخير"), chatjson::Line(2, 7, 1767229010, "من هنا؟"),
                    chatjson::Line(3, 8, 1767229020, "أنا") },
                channels));
        l.Serve("chat?since=3&channel=world",
            chatjson::Page({ chatjson::Line(4, 9, 1767229100, "من يساعدني في الهجوم على الواحة القريبة؟",
                               { { "name", "ليلى" }, { "relation", "ally" } }) },
                channels));
        l.rig.host.RootBox()->resize(1080, 1920);
        l.rig.host.RootBox()->show();
        chat.MakeBar();
        l.Make();
        // A second bar read, which brings the new line; the first one only sets where to read on
        // from.
        l.rig.host.Run([&chat] { return chat.PollBarAsync(); });
        l.rig.Pump(100);
        QVERIFY(Classes::Has(l.rig.W("chat-preview"), "shown"));
        QCOMPARE(l.rig.Text("chat-unread"), QStringLiteral("4"));
        for (const QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape }) {
            // The scale is shared by the whole program, so it is set before the resize, and the
            // layout that follows already uses it.
            Scale::SetCurrent(Scale::For(QSizeF(size), Scale::Reference(), Scale::Match()));
            l.rig.host.RootBox()->resize(size);
            l.rig.Pump(50);
            // The bubble is placed by hand once the new size has settled, and the second pump lets
            // the move take effect before the picture is taken.
            chat.PlaceBubble();
            l.rig.Pump(50);
            QVERIFY(!Screenshot::Save(l.rig.host.RootBox(), "village-broadcasts-notices", size).isNull());
            QCOMPARE(l.rig.W<Label>("chat-bar-writer")->ShownText(), QStringLiteral("ليلى:"));
        }
        // Puts the shared scale back to 1, so that the panel below and later tests do not start
        // with the last picture's scale.
        Scale::SetCurrent(1);
        l.rig.host.RootBox()->resize(1080, 1920);
        l.OpenPanel();
        QVERIFY(l.rig.W("queue-stats"));
        for (const QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape }) {
            Scale::SetCurrent(Scale::For(QSizeF(size), Scale::Reference(), Scale::Match()));
            l.rig.host.RootBox()->resize(size);
            l.rig.Pump(50);
            QVERIFY(!Screenshot::Save(l.rig.host.RootBox(), "broadcasts-panel", size).isNull());
        }
        Scale::SetCurrent(1);
        // The notifications panel behind the bell.
        l.rig.host.OnLoad("notify", [&chat](QString p, qint64 s) { return chat.LoadAsync(p, s); });
        // Five notices covering the danger, warn and gold kinds, one of them with a body long
        // enough to test the layout.
        l.Serve("notify",
            Notices(
                { Notice("attack", "هجوم قادم على قرية النخيل", 3000, "reports", "يصل الجيش بعد 42 دقيقة."),
                    Notice("crop", "القمح ينفد في قرية الواحة", 3000, "centre",
                        "الاستهلاك يفوق الإنتاج بـ 120 في الساعة."),
                    Notice("storage", "المخزن ممتلئ", 3000, "centre", "الخشب والطين بلغا سعة المخزن."),
                    Notice("protection", "تنتهي حماية المبتدئين غدًا", 3000, "profile"),
                    Notice("medal", "نلت وسام أفضل مهاجم هذا الأسبوع", 3000, "profile") }));
        l.rig.host.OpenWork("notify", 0, "التنبيهات");
        l.rig.Pump();
        // The entries are numbered from 0, so the fifth being there means the whole list was built
        // before the picture.
        QVERIFY(l.rig.W("notify-4"));
        QVERIFY(Screenshot::SavePhoneSizes(l.rig.host.RootBox(), "notify-panel"));
        l.rig.host.RootBox()->hide();
    }
};

// The macro creates the QApplication that widgets need and runs the slots above. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(BroadcastLayerTest)
#include "tst_broadcast_layer.moc"
