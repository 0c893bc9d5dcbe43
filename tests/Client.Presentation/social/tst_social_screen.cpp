/*
 * Drives SocialScreen, which draws the message and report panels, against a fake host and scripted
 * HTTP replies, then checks the widgets, requests, toasts and panel changes that follow. Most
 * tests build a Social rig, register a reply with Answer under the path the screen will ask for,
 * open a panel, call Pump, and read widgets back by object name or class. A reply has to be
 * registered before the step that requests it. Tests about timing hold one reply back with
 * HoldNext, move elsewhere, and then release it. The static helpers, such as SideIcon and
 * ArmyCard, are called directly without the rig.
 */
#include "ChatRig.h"
#include "FakePlatform.h"
#include "FakeScreenHost.h"
#include "SampleWorld.h"
#include "Screenshot.h"
#include "TestAssets.h"
#include "social/SocialScreen.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Image.h"
#include "ui/Placement.h"
#include "ui/Scale.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

namespace {

QByteArray Json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// One row of a message list. The id ends up in the widget name, so Letter(4, false) is found as
// "message-4". The sender is fixed, and a test that needs another one overwrites "playerName" in
// the returned object.
QJsonObject Letter(qint64 id, bool read, const QString &subject = QStringLiteral("موضوع"))
{
    return { { "id", id }, { "playerId", 5 }, { "playerName", "سامي" }, { "subject", subject },
        { "read", read }, { "date", "2026/01/01 10:00" } };
}

// One page of a message list, with pages counted from 0. The defaults describe a lone page with no
// saved friends and no right to write to the alliance. The composer tests answer the inbox path
// with it too, since the quick recipient buttons come from "friends" and "canWriteAlliance" in
// this same reply.
QByteArray MessageBox(
    bool inbox, QJsonArray messages, int page = 0, int pages = 1, QJsonArray friends = {}, bool ally = false)
{
    return Json({ { "inbox", inbox }, { "page", page }, { "pages", pages }, { "messages", messages },
        { "friends", friends }, { "canWriteAlliance", ally } });
}

// Body of a failed request; the HTTP status is passed separately to Answer or HttpReply. With a
// message, the tests expect that text as the toast. With the message left empty, they expect the
// screen's general failure text instead.
QByteArray Refusal(const QString &code, const QString &message = QString())
{
    return Json({ { "code", code }, { "message", message } });
}

// The host comes from the ScreenRig base, so it is already built when social takes its address.
// assets is declared before social, so it is constructed earlier and destroyed later than the
// screen.
struct Social : ScreenRig {
    TestAssets assets;
    SocialScreen social { &host };

    // Puts the screen in charge of these five panel names. "alliance", which the back test opens,
    // is left out on purpose to stand for a panel that belongs to someone else.
    Social() { host.Serve(social, { "messages", "message", "message-write", "reports", "report" }); }
    QString ClassText(const QString &cls) const
    {
        return Probe::TextOf(Element::QClass(host.RootBox(), cls));
    }
    QJsonObject LastBody() const { return http.Requests.last().Json().object(); }
};

// The JSON form of a troop line, for reports that arrive over HTTP. Tests of the static helpers
// use ReportTroopState values with ArmyOf instead.
QJsonObject Troop(int id, const QString &name, qint64 number, qint64 dead)
{
    return { { "troopId", id }, { "name", name }, { "number", number }, { "dead", dead } };
}

// Builds an army without going through JSON. A hero count of 0 stands for an army without a hero,
// and no hero row is expected for it.
ReportArmyState ArmyOf(QList<ReportTroopState> troops, qint64 hero = 0, qint64 heroDead = 0)
{
    ReportArmyState a;
    a.Troops = troops;
    a.Hero = hero;
    a.HeroDead = heroDead;
    return a;
}

// Collects the label texts in the order findChildren walks the row, so comparing with a list
// checks the order of the columns as well as their words. Empty labels are kept, which is how a
// blank column shows up as "".
QStringList Cells(QWidget *row)
{
    QStringList out;
    for (QLabel *l : row->findChildren<QLabel *>())
        out << l->text();
    return out;
}

// The three screen sizes, each at its panel scale.
bool SaveScaled(Social &s, const QString &name)
{
    // Pumping here lets a caller save straight after a tap, as the letter picture does, without a
    // pump of its own.
    s.Pump();
    return Screenshot::SavePhoneSizes(s.host.RootBox(), name);
}

} // namespace

// sideIcon_data passes whole armies through a QTest column, and that needs a type known to the Qt
// meta-type system. The macro specialises a Qt template, so it has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(ReportArmyState)

class SocialScreenTest : public QObject {
    Q_OBJECT

private slots:
    // ---- messages ----

    void unreadNote_data()
    {
        // "unread" is how many of the four letters are unread, and "note" is the expected line
        // above the list. One letter has a wording without a digit. The outbox row still sends
        // three unread letters, to prove that the read flag has no effect there.
        QTest::addColumn<bool>("inbox");
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("note");
        QTest::newRow("one") << true << 1 << "رسالة واحدة لم تُقرأ";
        QTest::newRow("three") << true << 3 << "3 رسائل لم تُقرأ";
        QTest::newRow("none") << true << 0 << "<none>";
        QTest::newRow("outbox") << false << 3 << "<none>";
    }
    void unreadNote()
    {
        QFETCH(bool, inbox);
        QFETCH(int, unread);
        QFETCH(QString, note);
        Social s;
        QJsonArray rows;
        // The unread letters come first: with unread = 3, ids 1 to 3 are unread and id 4 is read.
        // So message-1 is unread whenever the count is above 0, and the checks below need to look
        // at that row alone.
        for (int i = 0; i < 4; ++i)
            rows.append(Letter(i + 1, i >= unread));
        s.Answer(inbox ? "messages?box=in&page=0" : "messages?box=out&page=0", MessageBox(inbox, rows));
        // The argument asks for the outbox, so the inbox flag is turned round.
        s.social.OpenMessages(!inbox);
        s.Pump();
        QCOMPARE(s.ClassText("msg-unread-note"), note);
        // The class and the dot must agree: both appear for an unread letter in the inbox, and
        // neither appears in the outbox even though the reply says "read": false.
        QCOMPARE(Classes::Has(s.W("message-1"), "unread"), inbox && unread > 0);
        QCOMPARE(bool(Element::QClass(s.W("message-1"), "msg-dot")), inbox && unread > 0);
        QCOMPARE(s.Text("work-subtitle"), inbox ? QStringLiteral("الوارد") : QStringLiteral("الصادر"));
        QVERIFY(Classes::Has(s.W(inbox ? "messages-in" : "messages-out"), "selected"));
        // The same name is introduced as sender in the inbox and as recipient in the outbox. The
        // two spaces on each side of the dot are part of the expected text.
        const QString meta = qobject_cast<QLabel *>(Element::QClass(s.W("message-1"), "msg-meta"))->text();
        QCOMPARE(
            meta, (inbox ? QStringLiteral("من ") : QStringLiteral("إلى ")) + "سامي  ·  2026/01/01 10:00");
    }

    // The tabs carry their pictures, and an unread row is marked and set apart as the theme draws it.
    void rowsAndTabsAsDrawn()
    {
        Social s;
        s.Answer("messages?box=in&page=0", MessageBox(true, { Letter(1, false), Letter(2, true) }));
        s.social.OpenMessages(false);
        s.Pump();
        // Pixels are read below, so the box gets a phone size first and is pumped again before
        // anything is grabbed.
        s.host.RootBox()->resize(Screenshot::Phone);
        s.Pump();
        // HasPicture alone would pass for an icon squeezed to nothing, so the width and visibility
        // are checked too. The tab name is the failure message, which tells the three rounds
        // apart.
        for (const char *tab : { "messages-in", "messages-out", "messages-write" }) {
            auto *icon = qobject_cast<Image *>(Element::QClass(s.W(tab), "msg-tab-icon"));
            QVERIFY2(icon && icon->HasPicture(), tab);
            QVERIFY2(icon->width() > 0 && icon->isVisible(), tab);
        }
        // The mark is a gold dot; read and unread rows are boxes of different colours.
        QWidget *dot = Element::QClass(s.W("message-1"), "msg-dot");
        QVERIFY(dot && dot->width() > 0 && dot->isVisible());
        // Samples the middle of the dot, away from its smoothed edge, and accepts a range of each
        // channel instead of one exact colour. A failure prints the colour that was found.
        const QImage mark = dot->grab().toImage();
        const QColor centre = mark.pixelColor(mark.width() / 2, mark.height() / 2);
        QVERIFY2(
            centre.red() > 200 && centre.green() > 150 && centre.blue() < 120, qPrintable(centre.name()));
        const auto middle = [](QWidget *row) {
            const QImage image = row->grab().toImage();
            return image.pixelColor(image.width() / 2, image.height() - 4);
        };
        QVERIFY(middle(s.W("message-1")) != middle(s.W("message-2")));
        QWidget *seal = Element::QClass(s.W("message-1"), "msg-seal");
        // Only the square shape is fixed here; the size itself is free to change as long as it is
        // not 0.
        QVERIFY(seal && seal->width() == seal->height() && seal->width() > 0);
    }

    // Covers two separate fallbacks: an empty subject gets the words for "no subject", and an
    // empty name gets a question mark in the seal. The second letter has both fields empty.
    void emptySubjectsAndNames()
    {
        Social s;
        QJsonObject nameless = Letter(2, true, "");
        nameless["playerName"] = "";
        s.Answer("messages?box=in&page=0", MessageBox(true, { Letter(1, true, ""), nameless }));
        s.social.OpenMessages(false);
        s.Pump();
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(s.W("message-1"), "msg-subject"))->text(),
            QStringLiteral("بلا موضوع"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(s.W("message-2"), "msg-seal-letter"))->text(),
            QStringLiteral("؟"));
    }

    // The Latin row shows that the letter is put in upper case. The emoji takes two UTF-16 units
    // in a QString, so taking one QChar would leave half a character; the seal must keep both
    // units and drop the "x". An empty name has no first character and gives the question mark.
    void sealTakesTheFirstWholeCharacter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("latin") << "bob"
                               << "B";
        QTest::newRow("arabic") << "سامي"
                                << "س";
        QTest::newRow("emoji") << "😀x"
                               << "😀";
        QTest::newRow("empty") << ""
                               << "؟";
    }
    void sealTakesTheFirstWholeCharacter()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        // No parent is passed, so the test owns the widget and the unique_ptr deletes it at the
        // end of each data row.
        std::unique_ptr<QWidget> seal(SocialScreen::Seal(name, "msg-seal"));
        QVERIFY(Classes::Has(seal.get(), "msg-seal"));
        QCOMPARE(seal->findChild<QLabel *>()->text(), letter);
    }

    // The second row is an empty page in a box of two pages. The pager must still be drawn there,
    // or the player could not reach the other page.
    void emptyBoxes_data()
    {
        QTest::addColumn<bool>("inbox");
        QTest::addColumn<int>("pages");
        QTest::newRow("inbox") << true << 1;
        QTest::newRow("outbox two pages") << false << 2;
    }
    void emptyBoxes()
    {
        QFETCH(bool, inbox);
        QFETCH(int, pages);
        Social s;
        s.Answer(
            inbox ? "messages?box=in&page=0" : "messages?box=out&page=0", MessageBox(inbox, {}, 0, pages));
        s.social.OpenMessages(!inbox);
        s.Pump();
        QCOMPARE(s.ClassText("msg-empty-words"),
            inbox ? QStringLiteral("صندوق الوارد فارغ") : QStringLiteral("لم ترسل رسائل بعد"));
        QCOMPARE(s.Text("messages-empty-write"), QStringLiteral("اكتب رسالة"));
        // The pager carries the class "war-tabs" and is expected only with more than one page. The
        // search stays inside work-list, so a match elsewhere in the host does not count.
        QCOMPARE(bool(Element::QClass(s.W("work-list"), "war-tabs")), pages > 1);
        s.Press("messages-empty-write");
        QCOMPARE(s.host.WorkPanel(), QStringLiteral("message-write"));
    }

    // Both pages are registered before the list opens. Letter 9 exists in the second reply alone,
    // so finding its row proves that the new page was drawn and not just requested.
    void pagerReadsTheNextPage()
    {
        Social s;
        s.Answer("messages?box=in&page=0", MessageBox(true, { Letter(1, true) }, 0, 2));
        s.Answer("messages?box=in&page=1", MessageBox(true, { Letter(9, true) }, 1, 2));
        s.social.OpenMessages(false);
        s.Pump();
        auto *pager = Element::QClass(s.W("work-list"), "war-tabs");
        QVERIFY(pager);
        // The pager's last button is the one that goes forward. Pages count from 0, so leaving the
        // first page asks for page=1.
        pager->findChildren<QAbstractButton *>().last()->click();
        s.Pump();
        QVERIFY(s.W("message-9"));
        QCOMPARE(s.Paths().last(), QStringLiteral("GET messages?box=in&page=1"));
    }

    void deleteOnARowDoesNotOpen()
    {
        Social s;
        s.Answer("messages?box=in&page=0", MessageBox(true, { Letter(4, false) }));
        s.social.OpenMessages(false);
        s.Pump();
        // Forgets the requests that loaded the list, so that index 0 below is the first one the
        // delete button sends.
        s.http.Requests.clear();
        s.Press("message-delete-4");
        QCOMPARE(s.Paths().value(0), QStringLiteral("POST messages/delete"));
        QCOMPARE(s.http.Requests[0].Json().object(), QJsonObject({ { "ids", QJsonArray { 4 } } }));
        // The delete button lies inside a row that opens the letter when tapped. Staying on
        // "messages" shows that the press was not also taken as a tap on the row.
        QCOMPARE(s.host.WorkPanel(), QStringLiteral("messages"));
        QCOMPARE(s.host.Toasts.value(0), QStringLiteral("حُذفت الرسالة."));
        // A tap elsewhere on the row opens the letter.
        s.Answer("messages/4", Json({ { "id", 4 }, { "inbox", true }, { "playerName", "سامي" } }));
        s.Tap("message-4");
        QCOMPARE(s.host.WorkPanel(), QStringLiteral("message"));
        QVERIFY(s.W("message-read"));
    }

    // The flag goes into the letter's own reply. The list it is opened from is the inbox in both
    // cases, so the wording and the reply button must follow the letter and not the box behind it.
    void readingALetter_data()
    {
        QTest::addColumn<bool>("inbox");
        QTest::newRow("received") << true;
        QTest::newRow("sent") << false;
    }
    void readingALetter()
    {
        QFETCH(bool, inbox);
        Social s;
        s.Answer("messages?box=in&page=0", MessageBox(true, { Letter(7, false) }));
        // The empty subject checks the fallback in the letter view, and the body contains tags to
        // go with the text format check below. The reply fields are sent for a sent letter too,
        // which must still offer no reply button.
        s.Answer("messages/7",
            Json({ { "id", 7 }, { "inbox", inbox }, { "playerName", "سامي" }, { "subject", "" },
                { "body", "<b>نص</b>" }, { "date", "2026/01/01" }, { "time", "10:00" },
                { "replySubject", "رد: سؤال" }, { "replyBody", "> نص" } }));
        s.social.OpenMessages(false);
        s.Pump();
        s.Tap("message-7");
        QCOMPARE(
            s.Text("work-subtitle"), inbox ? QStringLiteral("رسالة واردة") : QStringLiteral("رسالة صادرة"));
        QCOMPARE(s.Text("msg-letter-subject"), QStringLiteral("بلا موضوع"));
        QCOMPARE(s.Text("msg-letter-meta"),
            (inbox ? QStringLiteral("من ") : QStringLiteral("إلى ")) + "سامي  ·  2026/01/01  10:00");
        // A QLabel left on its default format would guess from the tags that the body is rich text
        // and draw it bold. Plain text keeps what another player wrote visible as written.
        QCOMPARE(s.W<QLabel>("message-body")->textFormat(), Qt::PlainText);
        QVERIFY(s.host.Calls.contains("ReadVillageAsync"));
        QCOMPARE(bool(s.W("message-reply")), inbox);
        // A sent letter has no reply button, so the rest applies to received ones.
        if (!inbox)
            return;
        // Registered again before the reply opens the composer, which uses the inbox reply. The
        // subject and body are expected exactly as the letter's replySubject and replyBody gave
        // them, and the recipient is the letter's playerName.
        s.Answer("messages?box=in&page=0", MessageBox(true, {}));
        s.Press("message-reply");
        QCOMPARE(s.W<TextField>("write-to")->Value(), QStringLiteral("سامي"));
        QCOMPARE(s.W<TextField>("write-subject")->Value(), QStringLiteral("رد: سؤال"));
        QCOMPARE(s.W<TextField>("write-body")->Value(), QStringLiteral("> نص"));
    }

    // A delete that was started from an open letter still reports its result and goes back to the
    // inbox, even when another panel of this screen has been opened in the meantime. The refusal
    // has no message, so the general failure text is expected.
    void aLetterDeleteActsAfterThePanelWasLeft()
    {
        Social s;
        s.Answer("messages/7", Json({ { "id", 7 }, { "inbox", true }, { "playerName", "سامي" } }));
        s.Answer("messages?box=in&page=0", MessageBox(true, { Letter(7, false) }));
        s.social.OpenMessages(false);
        s.Pump();
        s.Tap("message-7");
        // Must come before the press: it catches the next request, which is the delete. While that
        // reply is held the button stays disabled, so a second tap cannot send the order twice.
        auto hold = s.http.HoldNext();
        s.Press("message-delete");
        QVERIFY(!s.W("message-delete")->isEnabled());
        s.social.OpenReports(2);
        s.Pump();
        hold.Set(HttpReply { 404, Refusal("not_found") });
        s.Pump();
        QCOMPARE(s.host.Toasts.last(), QStringLiteral("تعذّر الأمر الآن."));
        QCOMPARE(s.host.WorkPanel(), QStringLiteral("messages"));
        QCOMPARE(s.Text("work-subtitle"), QStringLiteral("الوارد"));
    }

    // The alliance button comes first and the friends follow in the order of the reply. Each
    // friend button is named after the player id. The "&" in one name is there because Qt buttons
    // read a single "&" in their text as a shortcut mark.
    void quickRecipients_data()
    {
        QTest::addColumn<QJsonArray>("friends");
        QTest::addColumn<bool>("ally");
        QTest::addColumn<QStringList>("buttons");
        const QJsonArray two { QJsonObject { { "playerId", 21 }, { "name", "سامي" } },
            QJsonObject { { "playerId", 63 }, { "name", "هدى & ليلى" } } };
        QTest::newRow("nothing") << QJsonArray {} << false << QStringList {};
        QTest::newRow("alliance only") << QJsonArray {} << true << QStringList { "write-ally" };
        QTest::newRow("book and alliance")
            << two << true << QStringList { "write-ally", "write-friend-21", "write-friend-63" };
    }
    void quickRecipients()
    {
        QFETCH(QJsonArray, friends);
        QFETCH(bool, ally);
        QFETCH(QStringList, buttons);
        Social s;
        s.Answer("messages?box=in&page=0", MessageBox(true, {}, 0, 1, friends, ally));
        s.social.Write({});
        s.Pump();
        // With no friends and no alliance right there is no button row at all. The list of names
        // then stays empty and matches the "nothing" case.
        QWidget *row = Element::QClass(s.W("write-form"), "war-tabs");
        QStringList names;
        if (row)
            for (QAbstractButton *b : row->findChildren<QAbstractButton *>())
                names << b->objectName();
        QCOMPARE(names, buttons);
        if (buttons.isEmpty())
            return;
        // The alliance is addressed by the fixed text "[ally]" in the ordinary recipient field.
        // Pressing a friend afterwards replaces that text and does not add to it.
        s.Press("write-ally");
        QCOMPARE(s.W<TextField>("write-to")->Value(), QStringLiteral("[ally]"));
        if (buttons.size() > 2) {
            s.Press("write-friend-63");
            QCOMPARE(s.W<TextField>("write-to")->Value(), QStringLiteral("هدى & ليلى"));
            // The button must show the name with its "&", just as the field received it.
            QCOMPARE(s.Text("write-friend-63"), QStringLiteral("هدى & ليلى"));
        }
    }

    // Reads the limits from the fields instead of typing past them. The recipient field takes 40
    // characters while the field for adding a friend takes 20, so the two limits must not be
    // merged.
    void theComposerLimits()
    {
        Social s;
        s.Answer("messages?box=in&page=0", MessageBox(true, {}));
        s.social.Write({});
        s.Pump();
        QCOMPARE(s.Text("work-subtitle"), QStringLiteral("كتابة رسالة"));
        QCOMPARE(s.W<TextField>("write-to")->MaxLength(), 40);
        QCOMPARE(s.W<TextField>("write-subject")->MaxLength(), 120);
        QCOMPARE(s.W<TextField>("write-body")->MaxLength(), 20000);
        QVERIFY(s.W<TextField>("write-body")->Multiline());
        QCOMPARE(s.W<TextField>("friend-add")->MaxLength(), 20);
    }

    // Both outcomes of the book order are tried because the form is drawn again after a refusal as
    // well as after a success.
    void aDraftServesOneDrawing_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("book order succeeds") << 200;
        QTest::newRow("book order fails") << 409;
    }
    // A draft handed to Write fills the form once. The order to remove a friend causes a new
    // drawing, and by then the draft is used up: all three fields come back empty, including the
    // subject typed by hand in between.
    void aDraftServesOneDrawing()
    {
        QFETCH(int, status);
        Social s;
        const QJsonArray friends { QJsonObject { { "playerId", 42 }, { "name", "سامي" } } };
        s.Answer("messages?box=in&page=0", MessageBox(true, {}, 0, 1, friends));
        SendMessageRequest draft;
        draft.To = "ليلى";
        draft.Body = "مرحبًا";
        s.social.Write(draft);
        s.Pump();
        QCOMPARE(s.W<TextField>("write-to")->Value(), QStringLiteral("ليلى"));
        s.W<TextField>("write-subject")->SetValue("نصف مكتوبة");
        s.Answer(
            "messages/friends", status == 200 ? QByteArray("[]") : Refusal("full", "الدفتر ممتلئ."), status);
        s.Press("friend-remove-42");
        // The order is followed by exactly one more request by the time Press returns, so the PUT
        // is the last but one. Its body has an empty "add" list beside the id to remove.
        QCOMPARE(s.http.Requests[s.http.Requests.size() - 2].Method, QStringLiteral("PUT"));
        QCOMPARE(s.http.Requests[s.http.Requests.size() - 2].Json().object(),
            QJsonObject({ { "add", QJsonArray {} }, { "remove", 42 } }));
        QCOMPARE(s.host.Toasts.value(0),
            status == 200 ? QStringLiteral("حُذف من الدفتر.") : QStringLiteral("الدفتر ممتلئ."));
        QCOMPARE(s.W<TextField>("write-to")->Value(), QString());
        QCOMPARE(s.W<TextField>("write-subject")->Value(), QString());
        QCOMPARE(s.W<TextField>("write-body")->Value(), QString());
    }

    // The opposite of the removal above: when a name is added, the "remove" key must be absent
    // altogether, not null or 0.
    void addingToTheBookSendsNoRemove()
    {
        Social s;
        s.Answer("messages?box=in&page=0", MessageBox(true, {}));
        s.social.Write({});
        s.Pump();
        s.W<TextField>("friend-add")->SetValue(" x");
        s.Answer("messages/friends", "[]");
        s.Press("friend-add-go");
        // Searches by method because the order is not the last request sent. The check for end()
        // comes before the iterator is used.
        const auto put = std::find_if(s.http.Requests.begin(), s.http.Requests.end(),
            [](const RecordedRequest &r) { return r.Method == "PUT"; });
        QVERIFY(put != s.http.Requests.end());
        // Compares the raw bytes, so an extra key or a trimmed name would fail. The leading space
        // in " x" must reach the server.
        QCOMPARE(QString::fromUtf8(*put->Body), QStringLiteral(R"({"add":[" x"]})"));
        QCOMPARE(s.host.Toasts.value(0), QStringLiteral("أُضيف إلى الدفتر."));
    }

    // The screen must not tidy the text: a subject of two spaces and a body with spaces and a line
    // break around it are sent unchanged. After a success the outbox opens, so its reply is
    // registered in advance and holds letter 30 as proof of the reload.
    void aSendGoesOutAsTyped()
    {
        Social s;
        s.Answer("messages?box=in&page=0", MessageBox(true, {}));
        s.Answer("messages?box=out&page=0", MessageBox(false, { Letter(30, true) }));
        SendMessageRequest reply;
        reply.To = "سامي";
        s.social.Write(reply);
        s.Pump();
        s.W<TextField>("write-subject")->SetValue("  ");
        s.W<TextField>("write-body")->SetValue(" نص \n");
        s.Press("write-send");
        const auto post = std::find_if(s.http.Requests.begin(), s.http.Requests.end(),
            [](const RecordedRequest &r) { return r.Method == "POST"; });
        QCOMPARE(post->Json().object(),
            QJsonObject({ { "to", "سامي" }, { "subject", "  " }, { "body", " نص \n" } }));
        QCOMPARE(s.host.Toasts.value(0), QStringLiteral("أُرسلت الرسالة."));
        QCOMPARE(s.host.WorkPanel(), QStringLiteral("messages"));
        QVERIFY(s.social.Outbox());
        QVERIFY(s.W("message-30"));
    }

    // A refused send must cost the player nothing: the server's message becomes the toast, the
    // typed body remains, and the button is enabled again for another try.
    void aFailedSendStays()
    {
        Social s;
        s.Answer("messages?box=in&page=0", MessageBox(true, {}));
        s.social.Write({});
        s.Pump();
        s.W<TextField>("write-body")->SetValue("نص");
        s.Answer("messages", Refusal("no_recipient", "اكتب اسم المستلم."), 422);
        s.Press("write-send");
        QCOMPARE(s.host.Toasts.value(0), QStringLiteral("اكتب اسم المستلم."));
        QCOMPARE(s.W<TextField>("write-body")->Value(), QStringLiteral("نص"));
        QVERIFY(s.W("write-send")->isEnabled());
    }

    // "after" is the panel expected once Back has run, and an empty text means that no work panel
    // is open. "chat" is a marker, not a work panel, and is checked through the host's calls. The
    // last row is a panel of another screen: Back must return false and leave it open.
    void back_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("fromChat");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("after");
        QTest::newRow("message") << "message" << false << true << "messages";
        QTest::newRow("composer") << "message-write" << false << true << "messages";
        QTest::newRow("report") << "report" << false << true << "reports";
        QTest::newRow("report from chat") << "report" << true << true << "chat";
        QTest::newRow("messages") << "messages" << false << true << "";
        QTest::newRow("reports") << "reports" << false << true << "";
        QTest::newRow("another panel") << "alliance" << false << false << "alliance";
    }
    void back()
    {
        QFETCH(QString, panel);
        QFETCH(bool, fromChat);
        QFETCH(bool, handled);
        QFETCH(QString, after);
        Social s;
        // Sets the outbox and report tab 3 before the panel under test opens. The checks at the
        // end can then see that Back returns to the same box and the same tab.
        s.social.OpenMessages(true);
        s.social.OpenReports(3);
        if (panel == "report" && fromChat)
            s.social.OpenReportFromChat(5);
        else
            s.host.OpenWork(panel, 0, "x");
        // Drops the calls made while opening, so the comparison for the chat covers what Back
        // itself does: one OpenChat with 0, meaning no report to share.
        s.host.Calls.clear();
        QCOMPARE(s.social.Back(), handled);
        if (after == "chat") {
            QCOMPARE(s.host.Calls, QStringList({ "OpenChat 0" }));
            return;
        }
        QCOMPARE(s.host.WorkPanel(), after);
        if (after == "messages")
            QVERIFY(s.social.Outbox());
        if (after == "reports")
            QCOMPARE(s.social.ReportTab(), 3);
    }

    // ---- reports ----

    void toneAndIcon_data()
    {
        // Tone and icon are chosen separately. 100 and 10 share the icon report-10, yet one is
        // "won" and the other "mixed". The last rows mark the edges: 14 still has an icon of its
        // own, while 15 and -1 fall back to report-0.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("icon");
        QTest::newRow("1") << 1 << "won"
                           << "report-1";
        QTest::newRow("4") << 4 << "won"
                           << "report-4";
        QTest::newRow("100") << 100 << "won"
                             << "report-10";
        QTest::newRow("2") << 2 << "mixed"
                           << "report-2";
        QTest::newRow("10") << 10 << "mixed"
                            << "report-10";
        QTest::newRow("3") << 3 << "lost"
                           << "report-3";
        QTest::newRow("9") << 9 << "lost"
                           << "report-9";
        QTest::newRow("8") << 8 << "plain"
                           << "report-8";
        QTest::newRow("11") << 11 << "plain"
                            << "report-11";
        QTest::newRow("0") << 0 << "plain"
                           << "report-0";
        QTest::newRow("14") << 14 << "plain"
                            << "report-14";
        QTest::newRow("15") << 15 << "plain"
                            << "report-0";
        QTest::newRow("-1") << -1 << "plain"
                            << "report-0";
    }
    void toneAndIcon()
    {
        QFETCH(int, result);
        QFETCH(QString, tone);
        QFETCH(QString, icon);
        QCOMPARE(SocialScreen::Tone(result), tone);
        QCOMPARE(SocialScreen::ReportIconName(result), icon);
    }

    void sideIcon_data()
    {
        // The icon follows from the side and from comparing the dead with the total. In the first
        // row 100 spears and 1 hero make 101, and 100 + 1 are dead, so everything is lost and the
        // attacker gets report-3. With 40 dead out of 100 it is report-2, and with none dead
        // report-1.
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("deaths");
        QTest::addColumn<ReportArmyState>("army");
        QTest::addColumn<QString>("icon");
        const ReportTroopState spears { 1, "رماح", 100, 0 };
        const ReportTroopState lostSpears { 1, "رماح", 100, 100 };
        const ReportTroopState someLost { 1, "رماح", 100, 40 };
        // A count of -1 means that the number is not known, and the army card shows it as "?".
        // Such a troop adds nothing to the total, even with 5 dead, so a defender made of it alone
        // gets report-7.
        const ReportTroopState hidden { 1, "رماح", -1, 5 };
        // Two of these and a hero do not fit in a qint64. Plain signed addition would overflow,
        // which is undefined in C++ and commonly gives a negative total. The sum must stop at the
        // maximum, so an army without losses still gets report-1.
        const ReportTroopState huge { 1, "رماح", std::numeric_limits<qint64>::max(), 0 };
        QTest::newRow("attacker all lost") << 0 << true << ArmyOf({ lostSpears }, 1, 1) << "report-3";
        QTest::newRow("attacker some lost") << 0 << true << ArmyOf({ someLost }) << "report-2";
        QTest::newRow("attacker none lost") << 0 << true << ArmyOf({ spears }) << "report-1";
        QTest::newRow("defender without losses") << 1 << true << ArmyOf({ spears }) << "report-4";
        QTest::newRow("defender all lost") << 1 << true << ArmyOf({ lostSpears }) << "report-6";
        QTest::newRow("defender nothing counted") << 1 << true << ArmyOf({ hidden }) << "report-7";
        QTest::newRow("attacker nothing counted") << 0 << true << ArmyOf({}) << "report-2";
        // The same wiped army as above, but without death figures: the losses are ignored and the
        // attacker gets the middle icon, report-2, not report-3.
        QTest::newRow("no deaths") << 0 << false << ArmyOf({ lostSpears }) << "report-2";
        QTest::newRow("reinforcement") << 2 << false << ArmyOf({ spears }) << "report-8";
        QTest::newRow("sums saturate") << 0 << true << ArmyOf({ huge, huge }, 1) << "report-1";
    }
    void sideIcon()
    {
        QFETCH(int, side);
        QFETCH(bool, deaths);
        QFETCH(ReportArmyState, army);
        QFETCH(QString, icon);
        // The side travels through the data table as an int and is cast here, so the enum needs no
        // column type of its own.
        QCOMPARE(SocialScreen::SideIcon(SocialScreen::ArmySide(side), army, deaths), icon);
    }

    void armyRows()
    {
        TestAssets assets;
        // Each troop has its own edge case: all lost, a count of zero, an unknown count, and a
        // negative number of dead. The hero is present and dead.
        const ReportArmyState army = ArmyOf(
            { { 1, "رماح", 1500, 1500 }, { 2, "سيوف", 0, 0 }, { 3, "فرسان", -1, 2 }, { 4, "كشافة", 10, -3 } },
            1, 1);
        std::unique_ptr<QWidget> card(
            SocialScreen::ArmyCard("report-attacker", "المهاجم", SocialScreen::ArmySide::Attack, army, true));
        const QList<QWidget *> rows = Element::QAllClass(card.get(), "army-row");
        QCOMPARE(rows.size(), 5); // header, three troops (the zero row left out), the hero
        QVERIFY(Classes::Has(rows[0], "army-head"));
        QCOMPARE(Cells(rows[0]), QStringList({ "الوحدة", "العدد", "الخسائر", "الناجون" }));
        // Survivors are the count less the dead: 1500 - 1500 = 0. A row with none left is also
        // marked "wiped".
        QCOMPARE(Cells(rows[1]), QStringList({ "رماح", "1,500", "1,500", "0" }));
        QVERIFY(Classes::Has(rows[1], "wiped"));
        // With an unknown count the survivors are unknown too, so both show "?", while the 2 dead
        // are still given. Such a row must not be marked as wiped.
        QCOMPARE(Cells(rows[2]), QStringList({ "فرسان", "?", "2", "?" }));
        QVERIFY(!Classes::Has(rows[2], "wiped"));
        // The -3 dead are treated as 0. Subtracting them as they stand would give 13 survivors out
        // of 10.
        QCOMPARE(Cells(rows[3]), QStringList({ "كشافة", "10", "0", "10" }));
        QCOMPARE(Cells(rows[4]), QStringList({ "البطل", "1", "1", "0" }));
        QVERIFY(Classes::Has(rows[4], "wiped"));
        QVERIFY(Element::QClass(card.get(), "report-army-icon"));

        // Without death figures the two last headings and cells are blank but still there, so a
        // row keeps its four columns. Row 0 is the header and row 1 the troop, which puts the hero
        // at index 2.
        std::unique_ptr<QWidget> calm(SocialScreen::ArmyCard("report-attacker", "وحدات الجيش",
            SocialScreen::ArmySide::Reinforcement, ArmyOf({ { 1, "رماح", 5, 0 } }, 1), false));
        const QList<QWidget *> calmRows = Element::QAllClass(calm.get(), "army-row");
        QCOMPARE(Cells(calmRows[0]), QStringList({ "الوحدة", "العدد", "", "" }));
        QCOMPARE(Cells(calmRows[2]), QStringList({ "البطل", "1", "", "" }));

        // When nothing is left to list, the header goes as well and one line saying "nothing"
        // takes the place of the table.
        std::unique_ptr<QWidget> empty(SocialScreen::ArmyCard("report-defender-0", "المدافع",
            SocialScreen::ArmySide::Defence, ArmyOf({ { 1, "رماح", 0, 0 } }), true));
        QVERIFY(Element::QAllClass(empty.get(), "army-row").isEmpty());
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(empty.get(), "option-desc"))->text(),
            QStringLiteral("لا شيء"));
    }

    // The fill is the carried amount as a share of the load, held at 100: 150 of 100 gives 100,
    // and 1500 of 3000 gives 50. A load of 0 gives 0 and must not be divided by. The figures
    // beside the bar keep the true amounts, even above the load.
    void carryBar_data()
    {
        QTest::addColumn<qint64>("carried");
        QTest::addColumn<qint64>("load");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("figures");
        QTest::newRow("over the load") << qint64(150) << qint64(100) << 100.0 << "150 / 100";
        QTest::newRow("half") << qint64(1500) << qint64(3000) << 50.0 << "1,500 / 3,000";
        QTest::newRow("load 0") << qint64(20) << qint64(0) << 0.0 << "20 / 0";
    }
    void carryBar()
    {
        QFETCH(qint64, carried);
        QFETCH(qint64, load);
        QFETCH(double, percent);
        QFETCH(QString, figures);
        std::unique_ptr<QWidget> bar(SocialScreen::CarryBar(carried, load));
        QCOMPARE(bar->objectName(), QStringLiteral("report-carry"));
        // The share is read from the fill's "percent" property, so the test does not depend on the
        // bar being laid out or drawn.
        QCOMPARE(Element::Q(bar.get(), "carry-fill")->property("percent").toDouble(), percent);
        QCOMPARE(Element::Q<QLabel>(bar.get(), "carry-figures")->text(), figures);
    }

    void reportList()
    {
        Social s;
        // The second report leaves out "resultText" and "date", so the list must also cope with
        // rows that lack them.
        const QJsonArray rows { QJsonObject { { "id", 9 }, { "title", "هجوم" }, { "result", 1 },
                                    { "read", false }, { "resultText", "نصر" }, { "date", "أمس" } },
            QJsonObject { { "id", 10 }, { "title", "تجارة" }, { "result", 12 }, { "read", true } } };
        s.Answer("reports?category=3&page=0",
            Json({ { "page", 0 }, { "pages", 1 }, { "unread", 1234 }, { "reports", rows } }));
        s.social.OpenReports(3);
        s.Pump();
        QCOMPARE(s.Text("work-subtitle"), QStringLiteral("الهجمات"));
        QCOMPARE(s.Text("reports-unread"), QStringLiteral("لديك 1,234 تقرير غير مقروء"));
        QVERIFY(Classes::Has(s.W("reports-tab-3"), "selected"));
        // Compares the whole class text, so the order of the classes counts too. Result 1 gives
        // "report-won" and 12 gives "report-plain"; a read report must not carry "unread".
        QCOMPARE(
            s.W("report-9")->property("class").toString(), QStringLiteral("report-row report-won unread"));
        QCOMPARE(s.W("report-10")->property("class").toString(), QStringLiteral("report-row report-plain"));
        QVERIFY(Element::Q(s.W("report-9"), "report-row-new"));
        // Delete all: the first tap only arms the button.
        s.http.Requests.clear();
        s.Press("reports-delete-all");
        QVERIFY(s.http.Requests.isEmpty());
        QCOMPARE(s.Text("reports-delete-all"), QStringLiteral("اضغط مرّة أخرى للتأكيد"));
        // Replaces the reply for the same path between the two taps, so the reload that follows
        // the deletion finds an empty list.
        s.Answer("reports?category=3&page=0",
            Json({ { "page", 0 }, { "pages", 1 }, { "reports", QJsonArray {} } }));
        s.Press("reports-delete-all");
        QCOMPARE(s.Paths().value(0), QStringLiteral("POST reports/delete"));
        // "all" is limited by the category of the open tab, here 3, and the list of ids stays
        // empty. Deleting a single report sends the opposite: its id, "all" false and category 0.
        QCOMPARE(s.http.Requests[0].Json().object(),
            QJsonObject({ { "ids", QJsonArray {} }, { "all", true }, { "category", 3 } }));
        QCOMPARE(s.host.Toasts.value(0), QStringLiteral("حُذفت التقارير."));
        QCOMPARE(s.ClassText("empty"), QStringLiteral("لا يوجد تقارير"));
        // An empty list offers nothing to delete, so the button is gone after the reload.
        QVERIFY(!s.W("reports-delete-all"));
        s.Press("reports-tab-1");
        QCOMPARE(s.social.ReportTab(), 1);
    }

    void oneReport()
    {
        Social s;
        // The same army serves as the attacker and as both defenders. The defender cards are
        // numbered from 0, and the second one, report-defender-1, is expected under the title for
        // reinforcements.
        const QJsonObject attacker { { "troops", QJsonArray { Troop(1, "رماح", 100, 10) } }, { "hero", 1 } };
        s.Answer("reports/9",
            Json({ { "id", 9 }, { "category", 3 }, { "title", "هجوم على الصخرة" }, { "date", "2026/01/01" },
                { "time", "10:00:00" }, { "fromPlayerName", "demo" }, { "fromVillageId", 1001 },
                { "fromVillageName", "النخيل" }, { "toPlayerName", "مروان" }, { "toVillageId", 2044 },
                { "toVillageName", "الصخرة" }, { "result", 2 }, { "resultText", "نصر بخسائر" },
                { "resources", QJsonArray { 1, 2, 3, 4 } }, { "carryLoad", 100 }, { "carried", 150 },
                { "attacker", attacker }, { "defenders", QJsonArray { attacker, attacker } },
                { "notes", QJsonArray { "هُدم السور." } } }));
        s.social.OpenReport(9);
        s.Pump();
        QCOMPARE(s.Text("work-subtitle"), QStringLiteral("2026/01/01  10:00:00"));
        QVERIFY(Classes::Has(s.W("report-head"), "report-mixed"));
        QCOMPARE(s.Text("report-head-title"), QStringLiteral("هجوم على الصخرة"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(s.W("report-attacker"), "option-name"))->text(),
            QStringLiteral("المهاجم"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(s.W("report-defender-1"), "option-name"))->text(),
            QStringLiteral("تعزيزات"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(s.W("report-resources"), "option-name"))->text(),
            QStringLiteral("الغنيمة"));
        // The report says 150 carried with a load of 100, so the bar stops at 100 here as well.
        QCOMPARE(Element::Q(s.W("report-carry"), "carry-fill")->property("percent").toDouble(), 100.0);
        QVERIFY(s.W("report-notes"));
        QVERIFY(s.W("report-share"));
        QVERIFY(s.host.Calls.contains("ReadVillageAsync"));
        // "من" opens the map on the cell alone.
        s.host.Calls.clear();
        // Clicks near the corner of the head's first line, the one for the sender. The call must
        // carry 1001, the fromVillageId of the reply, and not the id of the target village.
        QTest::mouseClick(
            Element::QAllClass(s.W("report-head"), "line")[0], Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(s.host.Calls.value(0), QStringLiteral("OpenMap - - 1001"));
        s.Press("report-share");
        // Sharing passes the report's id to the chat. Going back to the chat passes 0 instead.
        QCOMPARE(s.host.Calls.last(), QStringLiteral("OpenChat 9"));
    }

    // A category 2 report has its own title for the army card, shows the hourly upkeep, and has no
    // resources block. Its resource list has three entries, where the full report above sends
    // four.
    void reinforcementReport()
    {
        Social s;
        const QJsonObject army { { "troops", QJsonArray { Troop(1, "رماح", 200, 0) } } };
        s.Answer("reports/4",
            Json({ { "id", 4 }, { "category", 2 }, { "attacker", army }, { "cropPerHour", 1250 },
                { "resources", QJsonArray { 1, 2, 3 } } }));
        s.social.OpenReport(4);
        s.Pump();
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(s.W("report-attacker"), "option-name"))->text(),
            QStringLiteral("وحدات الجيش"));
        QVERIFY(!s.W("report-resources"));
        // The upkeep line is looked for by its texts among all lines of the panel, so its position
        // does not matter. 1250 must appear grouped as 1,250.
        bool upkeep = false;
        for (QWidget *line : Element::QAllClass(s.W("work-list"), "line"))
            upkeep |= Cells(line) == QStringList({ "تكاليف الصيانة", "1,250 في كل ساعة" });
        QVERIFY(upkeep);
    }

    void aReportFromTheChat()
    {
        Social s;
        s.Answer("reports/9", Json({ { "id", 9 }, { "category", 3 } }));
        // The reply is already there: the drawing happens inside the opener.
        s.social.OpenReportFromChat(9);
        // Checked without a Pump, because the panel must be complete as soon as the opener
        // returns. The share button is left out, as the player has just come from the chat.
        QVERIFY(s.W("report-delete"));
        QVERIFY(!s.W("report-share"));
        QVERIFY(s.social.Back());
        QCOMPARE(s.host.Calls.last(), QStringLiteral("OpenChat 0"));
        // The same report opened the usual way offers sharing again, so having come from the chat
        // must not stick to the screen after Back.
        s.social.OpenReport(9);
        s.Pump();
        QVERIFY(s.W("report-share"));
    }

    // Like the delete of a letter, but with a success: the toast appears and the report list
    // returns on tab 2, although the messages were opened while the reply was held.
    void deletingTheOpenReport()
    {
        Social s;
        s.Answer("reports/9", Json({ { "id", 9 } }));
        s.social.OpenReports(2);
        s.social.OpenReport(9);
        s.Pump();
        s.http.Requests.clear();
        auto hold = s.http.HoldNext();
        s.Press("report-delete");
        QCOMPARE(s.http.Requests[0].Json().object(),
            QJsonObject({ { "ids", QJsonArray { 9 } }, { "all", false }, { "category", 0 } }));
        // Leaves the report while its deletion is still waiting, so the reply arrives with a
        // different panel of this screen open.
        s.social.OpenMessages(false);
        hold.Set(HttpReply { 200, "{}" });
        s.Pump();
        QCOMPARE(s.host.Toasts.last(), QStringLiteral("حُذف التقرير."));
        QCOMPARE(s.host.WorkPanel(), QStringLiteral("reports"));
        QCOMPARE(s.social.ReportTab(), 2);
    }

    // ---- races ----

    void leftWhileInFlight_data()
    {
        // One row for each kind of request that may still be waiting when the player leaves. The
        // names choose the branches in the test below, so both places must change together.
        QTest::addColumn<QString>("what");
        for (const char *w : { "row delete", "book", "send", "delete all", "report load" })
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    // Here the work panel is closed altogether, unlike the delete tests above, which only switch
    // to another panel. A late reply must then do nothing that can be seen: no toast, no further
    // request and no drawing.
    void leftWhileInFlight()
    {
        QFETCH(QString, what);
        Social s;
        const QJsonArray friends { QJsonObject { { "playerId", 42 }, { "name", "سامي" } } };
        s.Answer("messages?box=in&page=0", MessageBox(true, { Letter(4, false) }, 0, 1, friends));
        s.Answer(
            "reports?category=0&page=0", Json({ { "reports", QJsonArray { QJsonObject { { "id", 9 } } } } }));
        // Opens the panel that holds the button in question. "book" and "send" share the composer,
        // and "report load" needs no panel beforehand.
        if (what == "row delete")
            s.social.OpenMessages(false);
        else if (what == "delete all")
            s.social.OpenReports(0);
        else if (what != "report load")
            s.social.Write({});
        s.Pump();
        // The first tap arms the button and sends nothing. The second tap, made after the hold is
        // set, sends the request that gets caught.
        if (what == "delete all")
            s.Press("reports-delete-all");
        // Set after the panel has loaded, so the request held back is the one under test and not
        // the loading of the list.
        auto hold = s.http.HoldNext();
        if (what == "row delete")
            s.Press("message-delete-4");
        if (what == "book")
            s.Press("friend-remove-42");
        if (what == "send")
            s.Press("write-send");
        if (what == "delete all")
            s.Press("reports-delete-all");
        if (what == "report load")
            s.social.OpenReport(9);
        s.Pump();
        s.host.CloseWork();
        // A send is also tested with the whole view left, beyond closing the panel.
        if (what == "send")
            s.host.LeaveView();
        // Counted after leaving and before the reply is released, so a reload started by the late
        // reply would raise the number.
        const qsizetype sent = s.http.Requests.size();
        // The reply is a success, the case most likely to cause a toast or a reload. It also has a
        // title, so a report drawn late would have something to show in its head.
        hold.Set(HttpReply {
            200, what == "book" ? QByteArray("[]") : Json({ { "id", 9 }, { "title", "late" } }) });
        s.Pump();
        QVERIFY(s.host.Toasts.isEmpty());
        QCOMPARE(s.http.Requests.size(), sent);
        QVERIFY(!s.W("report-head"));
        QCOMPARE(s.host.runs.Escaped(), QStringList());
    }

    // ---- pictures ----

    void screenshots()
    {
        // Fills the panels with varied data and saves a picture of each. What is checked is that
        // saving succeeds; the pictures are not compared with anything.
        Social s;
        const QJsonArray friends { QJsonObject { { "playerId", 21 }, { "name", "سامي" } },
            QJsonObject { { "playerId", 63 }, { "name", "هدى" } } };
        // Both lists need six entries to match the loop below. Each has one empty text, so the
        // fallbacks for a missing name and a missing subject appear in the inbox picture.
        const char *senders[] = { "سامي", "ليلى", "مروان", "هدى", "أبو خالد", "" };
        const char *subjects[] = { "عن الهجوم القادم", "طلب تعزيزات عاجل", "عرض تجارة: حديد مقابل قمح", "",
            "دعوة إلى التحالف", "تهنئة بالوسام" };
        QJsonArray rows;
        for (int i = 0; i < 6; ++i) {
            // The first two letters are unread and the other four read, so both styles are in the
            // picture.
            QJsonObject row = Letter(i + 1, i > 1, QString::fromUtf8(subjects[i]));
            row["playerName"] = QString::fromUtf8(senders[i]);
            // Makes dates that fall from row to row. For i = 4 the parts are 2, 4 and 12 % 10 = 2,
            // which gives 2026/01/02 14:22. Each part has to stay a single digit, which holds for
            // six rows.
            row["date"] = QStringLiteral("2026/01/0%1 1%2:2%3").arg(6 - i).arg(i).arg(i * 3 % 10);
            rows.append(row);
        }
        s.Answer("messages?box=in&page=0", MessageBox(true, rows, 0, 2, friends, true));
        s.Answer("messages/1",
            Json(
                { { "id", 1 }, { "inbox", true }, { "playerName", "سامي" }, { "subject", "عن الهجوم القادم" },
                    { "body", "مرحبًا،\nسنهاجم قرية الصخرة فجرًا، جهّز الفرسان.\nتحياتي." },
                    { "date", "2026/01/01" }, { "time", "10:00" } }));
        const QJsonObject attacker {
            { "troops", QJsonArray { Troop(1, "رماح", 120, 14), Troop(3, "فرسان", 40, 40) } }, { "hero", 1 }
        };
        const QJsonObject defender { { "troops", QJsonArray { Troop(11, "حراس", 60, 60) } } };
        s.Answer("reports/9",
            Json({ { "id", 9 }, { "category", 3 }, { "title", "demo يهاجم قرية الصخرة" },
                { "date", "2026/01/01" }, { "time", "05:12:40" }, { "fromPlayerName", "demo" },
                { "fromVillageName", "قرية النخيل" }, { "toPlayerName", "مروان" },
                { "toVillageName", "قرية الصخرة" }, { "result", 2 }, { "resultText", "انتصار مع خسائر" },
                { "resources", QJsonArray { 1200, 950, 400, 800 } }, { "carryLoad", 4000 },
                { "carried", 3350 }, { "attacker", attacker }, { "defenders", QJsonArray { defender } } }));
        s.social.OpenMessages(false);
        s.Pump();
        QVERIFY(SaveScaled(s, "social-inbox"));
        s.Tap("message-1");
        QVERIFY(SaveScaled(s, "social-letter"));
        s.social.Write({});
        s.Pump();
        QVERIFY(SaveScaled(s, "social-write"));
        s.social.OpenReport(9);
        s.Pump();
        QVERIFY(SaveScaled(s, "social-report"));
        // The results 2, 4, 11, 8 and 3 bring all four tones into one list: mixed, won, plain
        // twice, and lost. The texts are kept as UTF-8 and converted when the JSON is built.
        const struct {
            int id, result;
            bool read;
            const char *title, *outcome, *date;
        } reports[] = {
            { 9, 2, false, "demo يهاجم قرية الصخرة", "انتصار مع خسائر", "اليوم 05:12" },
            { 8, 4, false, "مروان يهاجم قرية النخيل", "صدّ الهجوم", "اليوم 03:40" },
            { 7, 11, true, "وصلت البضائع من هدى", "تجارة", "أمس 22:05" },
            { 6, 8, true, "تعزيزات من ليلى", "تعزيزات", "أمس 18:30" },
            { 5, 3, true, "demo يهاجم الواحة (14|-9)", "هزيمة", "2026/01/04 09:15" },
        };
        QJsonArray lines;
        for (const auto &r : reports)
            lines.append(QJsonObject { { "id", r.id }, { "title", QString::fromUtf8(r.title) },
                { "result", r.result }, { "read", r.read }, { "resultText", QString::fromUtf8(r.outcome) },
                { "date", QString::fromUtf8(r.date) } });
        // The unread count matches the two unread entries in the table, and three pages make room
        // for a pager in the picture.
        s.Answer("reports?category=0&page=0",
            Json({ { "page", 0 }, { "pages", 3 }, { "unread", 2 }, { "reports", lines } }));
        s.social.OpenReports(0);
        s.Pump();
        QVERIFY(SaveScaled(s, "social-reports"));
    }
};

// Supplies main with the application object that widgets need before they can be created. The moc
// file is included after it because the class with Q_OBJECT is defined in this .cpp and not in a
// header.
QTEST_MAIN(SocialScreenTest)
#include "tst_social_screen.moc"
