// The adventures tab: the send matrix, the trips under way, the outcomes and the send order.
#include "HeroFixture.h"

#include <QLayout>

namespace {
// Drives the adventures tab through a real client: each test scripts the answers to the two reads
// below, opens the tab, and then checks the widgets, the recorded requests and the toasts. The
// replies must be scripted before the sheet opens, because opening drains all pending work and
// draws from whatever was answered. Every test builds its own HeroFix, so no server script,
// virtual clock or widget carries over from one data row to the next. The builders supply fixed
// values such as 12345 silver, which the assertions then expect in their displayed form.
const QString HeroPath = QStringLiteral("GET hero?villageId=1001");
const QString AdventuresPath = QStringLiteral("GET hero/adventures?villageId=1001");

// State 1 is a trip going out, 2 one coming back and 3 a finished one; open adventures keep the
// default 0. The times are in seconds, with arrive used while going and back while returning. The
// id doubles as the displayed number, so id 6 is looked for as 6 in the row text.
QJsonObject Adventure(qint64 id, bool heavy, int state = 0, qint64 trip = 600, qint64 arrive = 0,
    qint64 back = 0, const QString &outcome = QString())
{
    return QJsonObject { { "id", id }, { "x", 14 }, { "y", -9 }, { "heavy", heavy }, { "number", int(id) },
        { "tripSeconds", trip }, { "state", state }, { "arriveIn", arrive }, { "backIn", back },
        { "outcome", outcome } };
}

// The open list holds a normal adventure 5 and a heavy 6 in every reply, so tests can name their
// send buttons without setting them up. Only the hero's presence and the recent trips vary.
QJsonObject Adventures(bool here, const QJsonArray &recent)
{
    return QJsonObject { { "open", QJsonArray { Adventure(5, false), Adventure(6, true) } },
        { "recent", recent }, { "silver", 12345 }, { "heroHere", here }, { "done", 7 } };
}

// Finds the filled part by the naming rule "<bar name>-fill", so "adventure-progress" leads to
// "adventure-progress-fill". A null bar gives null.
QWidget *Fill(QWidget *bar)
{
    return bar ? bar->findChild<QWidget *>(bar->objectName() + QStringLiteral("-fill")) : nullptr;
}
} // namespace

// QTest runs the private slots as tests, and a slot ending in _data supplies the rows for the slot
// of the same name without that ending.
class TestHeroAdventures : public QObject {
    Q_OBJECT

private slots:
    // The buttons are open when the hero is here and no trip is in state 1 or 2. Life does not
    // count towards this: a dead hero who is here still leaves them enabled and only adds a note.
    // The note for a dead hero wins over the one for an absent hero, and a trip under way leaves
    // the note empty.
    void sendMatrix_data()
    {
        QTest::addColumn<bool>("alive");
        QTest::addColumn<bool>("here");
        QTest::addColumn<int>("going");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("note");
        const QString away = QStringLiteral("البطل ليس في هذه القرية: يُرسَل من القرية التي يقف فيها.");
        const QString dead = QStringLiteral("البطل ميّت: أحيِه من تبويب الصفات.");
        QTest::newRow("here, free") << true << true << 0 << true << QString();
        QTest::newRow("away, free") << true << false << 0 << false << away;
        QTest::newRow("away, coming back") << true << false << 2 << false << QString();
        QTest::newRow("here, on the way") << true << true << 1 << false << QString();
        // Expects enabled buttons along with the note, so the note alone must not be taken as a
        // sign that sending is closed.
        QTest::newRow("dead, here") << false << true << 0 << true << dead;
        QTest::newRow("dead, away") << false << false << 0 << false << dead;
        QTest::newRow("finished only") << true << true << 3 << true << QString();
    }
    void sendMatrix()
    {
        QFETCH(bool, alive);
        QFETCH(bool, here);
        QFETCH(int, going);
        QFETCH(bool, enabled);
        QFETCH(QString, note);
        HeroFix f;
        // A dead hero is a reply without the "hero" key, not one with zero health.
        f.Reply(HeroPath, alive ? HeroReply() : HeroReply(std::nullopt));
        QJsonArray recent;
        // Zero means no recent trip at all; any other value becomes the state of trip 9.
        if (going)
            recent.append(Adventure(9, false, going, 600, 100, 200, going == 3 ? "عاد بـ 50 فضّة" : ""));
        f.Reply(AdventuresPath, Adventures(here, recent));
        f.Open("adventures");
        for (const char *name : { "adventure-send-5", "adventure-send-6" })
            QCOMPARE(f.ButtonNamed(name)->isEnabled(), enabled);
        // A missing note element reads as an empty string, so rows without a note pass whether it
        // is absent or blank.
        QCOMPARE(f.Q("adventures-note") ? f.TextOf("adventures-note") : QString(), note);
        // A trip is shown either in its own going panel (states 1 and 2) or in the past panel
        // (state 3), never in both.
        QCOMPARE(f.Q("adventure-going-9") != nullptr, going == 1 || going == 2);
        QCOMPARE(f.Q("adventures-past") != nullptr, going == 3);
    }

    void headAndOpenList()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(AdventuresPath, Adventures(true, {}));
        f.Open("adventures");
        QCOMPARE(f.TextOf("adventures-silver"), QStringLiteral("12,345"));
        QCOMPARE(f.TextOf("adventures-done"), QStringLiteral("المنجزة 7"));
        QCOMPARE(f.TextOf("adventures-count"), QStringLiteral("2"));
        const QStringList row = HeroFix::Texts(f.Q("adventure-6"));
        QVERIFY(row.contains("المغامرة 6"));
        QVERIFY(row.contains("صعبة"));
        // The 600 seconds of the trip become 0:10:00. The left-to-right marks are part of the
        // expected text, since contains() on a string list matches whole entries only.
        QVERIFY(row.contains("\u200E(14|-9)\u200E  ·  الذهاب 0:10:00"));
        QVERIFY(HeroFix::Texts(f.Q("adventure-5")).contains("عاديّة"));
        // The hard adventure's picture differs.
        QCOMPARE(f.Q("adventure-6")->findChild<QWidget *>("item-icon")->property("picture").toString(),
            QStringLiteral("Items/item_79"));
        QCOMPARE(f.Q("adventure-5")->findChild<QWidget *>("item-icon")->property("picture").toString(),
            QStringLiteral("Items/item_61"));
        // The open rows keep the server's order, from the right.
        f.Layout();
        // Positions are valid only after the layout pass above. Both top edges are mapped to the
        // root, because the rows' own coordinates depend on their parents.
        QVERIFY(f.Q("adventure-5")->mapTo(f.host.RootBox(), QPoint()).y()
            < f.Q("adventure-6")->mapTo(f.host.RootBox(), QPoint()).y());
    }

    void noOpenAdventures()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        // Leaves out the open list, the silver and the done count, so missing keys have to be read
        // as an empty list rather than fail the load.
        f.Reply(AdventuresPath, QJsonObject { { "heroHere", true } });
        f.Open("adventures");
        QCOMPARE(f.TextOf("adventures-count"), QStringLiteral("0"));
        QVERIFY(HeroFix::Texts(f.Q("adventures-open")).contains("لا مغامرات الآن. تظهر الجديدة مع الوقت."));
    }

    // The expected share is 1 - left / trip, where left is 150 going out and 300 coming back: 1 -
    // 150/600 = 0.75 and 1 - 300/600 = 0.5.
    void progress_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<qint64>("trip");
        QTest::addColumn<double>("share");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("going, 150 of 600 left") << 1 << qint64(600) << 0.75 << "يصل بعد 0:02:30"
                                                << "البطل في الطريق إلى المغامرة";
        QTest::newRow("coming back") << 2 << qint64(600) << 0.5 << "يعود بعد 0:05:00"
                                     << "البطل عائد من المغامرة";
        // With a trip of zero there is nothing to divide by, and the share is 0 while the
        // remaining time is still shown.
        QTest::newRow("no trip time") << 1 << qint64(0) << 0.0 << "يصل بعد 0:02:30"
                                      << "البطل في الطريق إلى المغامرة";
        // Here 1 - 300/100 would be -2, so the share has to stop at 0.
        QTest::newRow("more left than the trip") << 2 << qint64(100) << 0.0 << "يعود بعد 0:05:00"
                                                 << "البطل عائد من المغامرة";
    }
    void progress()
    {
        QFETCH(int, state);
        QFETCH(qint64, trip);
        QFETCH(double, share);
        QFETCH(QString, text);
        QFETCH(QString, title);
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(AdventuresPath,
            Adventures(false, QJsonArray { Adventure(9, true, state, trip, 150, 300, "وجد البطل سيفًا") }));
        f.Open("adventures");
        auto *panel = f.Q("adventure-going-9");
        QVERIFY(panel);
        auto *bar = Element::Q(panel, "adventure-progress");
        QCOMPARE(Fill(bar)->property("share").toDouble(), share);
        QCOMPARE(Element::Q<QLabel>(panel, "adventure-progress-text")->text(), text);
        const QStringList texts = HeroFix::Texts(panel);
        QVERIFY(texts.contains(title));
        QVERIFY(texts.contains("(14|-9)"));
        QVERIFY(texts.contains("صعبة"));
        QVERIFY(texts.contains("وجد البطل سيفًا"));
        // Drawn once: time moving on changes nothing.
        f.time.Advance(60000);
        // Sixty virtual seconds would turn 0:02:30 into 0:01:30 if the text were counting down.
        f.Drain();
        QCOMPARE(Element::Q<QLabel>(panel, "adventure-progress-text")->text(), text);
    }

    void outcomeColours()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(AdventuresPath,
            Adventures(true,
                QJsonArray { Adventure(1, true, 3, 600, 0, 0, "مات البطل في المغامرة"),
                    Adventure(2, false, 3, 600, 0, 0, "عاد البطل ومعه 40 فضّة، لم يمت أحد") }));
        f.Open("adventures");
        const auto outcomes = f.Q("adventures-past")->findChildren<QLabel *>("adventure-outcome");
        QCOMPARE(outcomes.size(), 2);
        QCOMPARE(Style::Of(outcomes[0]).Get("color"), Style::Css(HeroScreen::HealthRed));
        QCOMPARE(Style::Of(outcomes[1]).Get("color"), Style::Css(UiKit::StoreInk));
        // The past panel comes last.
        auto *list = f.Q("hero-list");
        // Being last means the index equals the number of layout items minus one.
        QCOMPARE(Element::IndexOf(f.Q("adventures-past")), list->layout()->count() - 1);
    }

    void sendOrder()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(AdventuresPath, Adventures(true, {}));
        f.Open("adventures");
        // Drops the reads made while opening, so the trail below starts at the press.
        f.http.Requests.clear();
        f.Press("adventure-send-6");
        // The order goes out first, with the adventure id and then the village id in its path. The
        // hero is read again before the adventures, as on a normal load.
        QCOMPARE(f.Trail(), (QStringList { "POST hero/adventures/6/send/1001", HeroPath, AdventuresPath }));
        QCOMPARE(f.Calls("ReadVillageAsync"), 1);
        QCOMPARE(f.host.Toasts, QStringList { "انطلق البطل إلى المغامرة." });
    }

    void failedSendEnablesTheButton()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(AdventuresPath, Adventures(true, {}));
        // The refusal is scripted for adventure 5 alone; its message, not its code, is what the
        // toast shows.
        f.Refuse("POST hero/adventures/5/send/1001", 409, "hero_busy", "البطل مشغول.");
        f.Open("adventures");
        f.Press("adventure-send-5");
        QCOMPARE(f.host.Toasts, QStringList { "البطل مشغول." });
        QVERIFY(f.ButtonNamed("adventure-send-5")->isEnabled());
    }

    void failedReadIsTheOnlyLine()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Refuse(AdventuresPath, 403, "locked", "المغامرات مغلقة.");
        f.Open("adventures");
        // Comparing the full list of texts proves that no head, note or panel was drawn beside the
        // message. The hero card and the tabs come from the other read and stay.
        QCOMPARE(HeroFix::Texts(f.Q("hero-list")), QStringList { "المغامرات مغلقة." });
        QVERIFY(f.Q("hero-card"));
        QVERIFY(f.Q("hero-tab-adventures"));
    }

    void lateReadDrawsNowhere()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        f.Reply(AdventuresPath, Adventures(true, {}));
        f.Open("adventures");
        // Each hold must be placed before the request it is meant to catch: the first catches the
        // hero read of the reload, the second the adventures read that follows once the hero
        // answer is released.
        auto hero = f.http.HoldNext();
        f.Press("hero-tab-adventures");
        auto adventures = f.http.HoldNext();
        hero.Set(HttpReply { 200, QJsonDocument(HeroReply()).toJson() });
        f.Drain();
        // The sheet closes while the adventures read is still open, so its answer arrives with no
        // sheet to draw on. The test expects no escaped error and no head.
        f.host.CloseSheetScreen();
        adventures.Set(HttpReply { 200, QJsonDocument(Adventures(true, {})).toJson() });
        f.Drain();
        QCOMPARE(f.host.runs.Escaped(), QStringList());
        QVERIFY(!f.Q("adventures-head"));
    }

    void screenshots()
    {
        HeroFix f;
        f.Reply(HeroPath, HeroReply());
        // One trip going out and two finished ones, one of them deadly, put both kinds of panel
        // and both outcome colours in one picture.
        f.Reply(AdventuresPath,
            Adventures(false,
                QJsonArray { Adventure(9, true, 1, 600, 150, 0),
                    Adventure(1, true, 3, 600, 0, 0, "مات البطل في المغامرة"),
                    Adventure(2, false, 3, 600, 0, 0, "عاد البطل ومعه 40 فضّة") }));
        f.Open("adventures");
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), "hero-adventures"));
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestHeroAdventures)
#include "tst_hero_adventures.moc"
