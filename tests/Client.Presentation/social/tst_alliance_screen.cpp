// The alliance panels: overview, events, options, role editor, bonuses, charts and reports.
#include "ChatRig.h"

#include "AllianceRights.h"
#include "SampleWorld.h"
#include "Screenshot.h"
#include "social/AllianceScreen.h"
#include "social/SocialScreen.h"
#include "Clock.h"
#include "social/ChatText.h"
#include "ui/Classes.h"
#include "ui/Scale.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

#include <QTest>

namespace {

// The panel keys that AllianceScreen fills. Ally and the sample world test register the same
// LoadAsync for each of them, and the key passed in tells the panels apart.
const QStringList AlliancePanels { "alliance", "alliance-events", "alliance-options", "alliance-role",
    "alliance-reports", "alliance-bonuses", "alliance-charts" };

// The rights value 9 is 1 + 8, which the role editor shows as its first and fourth toggles on. A
// member without a title or attacks gets neither that note nor that line.
QJsonObject Member(qint64 id, const QString &name, const QString &title = QString(), qint64 attacks = 0)
{
    return { { "id", id }, { "name", name }, { "people", 1250 }, { "villages", 3 }, { "title", title },
        { "rights", 9 }, { "lastLoginHours", 4 }, { "attacks", attacks } };
}

// Status 0 is a pact in force, 1 an offer made by the own alliance and 2 an offer made to it. The
// overview shows only the first kind; the options panel shows all three.
QJsonObject Tie(qint64 id, const QString &name, int status = 0)
{
    return { { "allianceId", id }, { "name", name }, { "status", status } };
}

// The default rights 47 are 1 + 2 + 4 + 8 + 32, everything except 16. The mine flag tells the own
// alliance from another one whose page is only being viewed.
QJsonObject Own(qint64 rights = 47, bool mine = true)
{
    // The first description holds markup that must stay text. The second is only white space: the
    // overview leaves it out, but the edit card has to send it back unchanged. Of the two members
    // one has a title and attacks, and the other has neither.
    return { { "id", 5 }, { "tag", "ذئاب" }, { "name", "فرسان الصحراء" }, { "rank", 3 }, { "points", 125430 },
        { "members", 2 }, { "maxMembers", 60 }, { "description1", "وصف <b>أوّل</b>" },
        { "description2", "  \n " }, { "mine", mine }, { "rights", rights },
        { "players", QJsonArray { Member(21, "سامي", "الدبلوماسيّ", 2), Member(63, "هدى") } },
        { "pacts", QJsonArray { Tie(31, "صقور الشمال"), Tie(32, "رمال", 1), Tie(33, "نجوم", 2) } },
        { "wars", QJsonArray { Tie(9, "نسور") } },
        { "invites", QJsonArray { QJsonObject { { "playerId", 90 }, { "name", "باسل" } } } },
        { "events", QJsonArray { QJsonObject { { "text", "انضمّت ريم." }, { "date", "12/28 09:14" } } } } };
}

QByteArray Bytes(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The reply with the reports is an array at the top level, so it needs this form beside the one
// for objects.
QByteArray Bytes(const QJsonArray &a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// The unlock time is absolute, in seconds, and 0 means that nothing is being unlocked. A required
// amount of 0 is allowed and must not lead to a division by zero.
QJsonObject Bonus(int kind, int level, qint64 donated = 0, qint64 required = 1000, qint64 unlockAt = 0)
{
    return { { "kind", kind }, { "level", level }, { "donated", donated }, { "required", required },
        { "unlockAt", unlockAt } };
}

// Puts an AllianceScreen on a scripted server. The rig comes first because the screen takes its
// host's address: it is built before the screen and destroyed after it.
struct Ally {
    ScreenRig rig;
    AllianceScreen screen { &rig.host };

    Ally()
    {
        // Requests without an answer in the table get an empty object, so orders succeed unless a
        // test scripts a refusal. The table is searched at each request, so answers can be changed
        // in the middle of a test.
        ServeChat(rig, "{}");
        rig.Answer("GET alliance", Bytes(Own()));
        // The loaders hold a pointer to this object and call its screen, so an Ally has to stay
        // where it was built.
        for (const QString &key : AlliancePanels)
            rig.host.OnLoad(key, [this](QString p, qint64 s) { return screen.LoadAsync(p, s); });
    }
    // OpenWork starts the loader registered for the panel, and Pump lets the reply arrive and the
    // panel be drawn. Tests that need the time in between call the two themselves.
    void Open(const QString &panel)
    {
        rig.host.OpenWork(panel, 0, "التحالف");
        rig.Pump();
    }
    // Method and path without the common prefix, in the order of sending, as in "GET
    // alliance?id=7". A held request is listed from the moment it is sent and not from its answer.
    QStringList Sent() const
    {
        QStringList out;
        for (const RecordedRequest &r : rig.http.Requests)
            out << r.Method + ' ' + r.Path.mid(int(qstrlen("api/v1/")));
        return out;
    }
    QJsonObject LastBody() const { return rig.http.Requests.last().Json().object(); }
    // Object names in layout order, so a comparison checks which cards there are and also how they
    // are arranged.
    QStringList Names(const QString &parent) const
    {
        QStringList out;
        for (QWidget *w : chattext::LaidOut(rig.W(parent)))
            out << w->objectName();
        return out;
    }
    void Click(const QString &name) { rig.Press(name); }
    // Takes the first line whose name matches. The marker for a missing line differs from an empty
    // value, so a failed comparison tells the two apart.
    QString LineValue(QWidget *scope, const QString &name) const
    {
        for (QWidget *line : Element::QAllClass(scope, "line"))
            if (qobject_cast<QLabel *>(Element::QClass(line, "line-name"))->text() == name)
                return qobject_cast<QLabel *>(Element::QClass(line, "line-value"))->text();
        return "<none>";
    }
};

// A missing card is passed on as a missing label, so no search is made in a null widget.
QString Title(QWidget *card)
{
    return Probe::TextOf(card ? Element::QClass(card, "option-name") : nullptr);
}

// The notes in the order the search finds them. Tests use the count too, since a note that does
// not apply is left out and not drawn empty.
QStringList Notes(QWidget *card)
{
    QStringList out;
    for (QWidget *w : Element::QAllClass(card, "option-desc"))
        out << qobject_cast<QLabel *>(w)->text();
    return out;
}

} // namespace

class AllianceScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests, so the time zone and the layout direction are set before
    // the first widget is built.
    void initTestCase() { SocialTestSetup(); }

    // ---- overview ----

    void theOverview()
    {
        Ally a;
        // No id means the own alliance, and the request then carries no id parameter.
        a.screen.Open(std::nullopt);
        a.rig.Pump();
        QCOMPARE(a.Sent(), QStringList({ "GET alliance" }));
        QCOMPARE(a.rig.Text("work-title"), QStringLiteral("ذئاب"));
        QCOMPARE(a.rig.Text("work-subtitle"), QStringLiteral("فرسان الصحراء"));
        QWidget *head = a.rig.W("alliance-head");
        // The card's title joins the tag and the name, while the panel's own heading above keeps
        // them as title and subtitle.
        QCOMPARE(Title(head), QStringLiteral("ذئاب  ·  فرسان الصحراء"));
        QCOMPARE(a.LineValue(head, "الرتبه"), QStringLiteral("3"));
        QCOMPARE(a.LineValue(head, "النقاط"), QStringLiteral("125,430"));
        QCOMPARE(a.LineValue(head, "الاعضاء"), QStringLiteral("2/60"));
        // A blank description is left out; markup stays text.
        const QList<QWidget *> bodies = Element::QAllClass(head, "message-body");
        // Own() sends two descriptions. One body label here means that the blank one was dropped.
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(qobject_cast<QLabel *>(bodies[0])->text(), QStringLiteral("وصف <b>أوّل</b>"));
        QCOMPARE(qobject_cast<QLabel *>(bodies[0])->textFormat(), Qt::PlainText);
        // The six tabs of the own alliance, the overview selected.
        QStringList tabs;
        // The star marks the selected tab, so one comparison checks the tabs, their order and the
        // selection.
        for (QWidget *t : Element::QAllClass(a.rig.W("work-running"), "war-tab"))
            tabs << t->objectName() + (Classes::Has(t, "selected") ? "*" : "");
        QCOMPARE(tabs,
            QStringList({ "alliance-tab-alliance*", "alliance-tab-alliance-events",
                "alliance-tab-alliance-reports", "alliance-tab-alliance-bonuses",
                "alliance-tab-alliance-charts", "alliance-tab-alliance-options" }));
        QCOMPARE(Button::CaptionOf(a.rig.W<QAbstractButton>("alliance-tab-alliance-options")),
            QStringLiteral("خيارات"));
        // Members: title note, people and villages, last login, incoming attacks.
        QWidget *sami = a.rig.W("member-21");
        QCOMPARE(Title(sami), QStringLiteral("سامي"));
        // The title comes as a note of its own, before the note with the figures.
        QCOMPARE(
            Notes(sami), QStringList({ "الدبلوماسيّ", "السكان 1,250  ·  القرى 3  ·  آخر دخول قبل 4 ساعة" }));
        QCOMPARE(a.LineValue(sami, "هجمات قادمة"), QStringLiteral("2"));
        QVERIFY(Classes::Has(Element::QClass(sami, "line"), "danger"));
        QWidget *huda = a.rig.W("member-63");
        // Without a title only the note with the figures is left, and with no attacks on the way
        // there is no line at all.
        QCOMPARE(Notes(huda).size(), 1);
        QVERIFY(!Element::QClass(huda, "line"));
        // The default rights hold both bits 1 and 2, so both buttons are there.
        QVERIFY(a.rig.W("member-role-21"));
        QVERIFY(a.rig.W("member-remove-21"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(a.rig.W("work-list"), "war-section"))->text(),
            QStringLiteral("اللاعبون  (2)"));
    }

    void theTies()
    {
        Ally a;
        a.Open("alliance");
        QWidget *ties = a.rig.W("alliance-ties");
        QCOMPARE(Title(ties), QStringLiteral("الدبلوماسية"));
        QStringList lines;
        // Joins name and value and adds a mark for the danger class, so the war stands out from
        // the pact in the comparison.
        for (QWidget *line : Element::QAllClass(ties, "line"))
            lines << qobject_cast<QLabel *>(Element::QClass(line, "line-name"))->text() + " = "
                    + qobject_cast<QLabel *>(Element::QClass(line, "line-value"))->text()
                    + (Classes::Has(line, "danger") ? " !" : "");
        // Of the three pacts in Own() only number 31 is in force. The offers 32 and 33 are left
        // out here.
        QCOMPARE(lines, QStringList({ "ميثاق عدم أعتداء = صقور الشمال", "في الحرب مع = نسور !" }));
        // A tie opens that alliance.
        QWidget *link = Element::QAllClass(ties, "line").first();
        // The first line is the pact with alliance 31. The line is clicked itself, since it is no
        // button.
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, 4));
        a.rig.Pump();
        // The screen remembers the alliance that was opened, and the read carries its id.
        QCOMPARE(a.screen.AllianceId(), std::optional<qint64>(31));
        QCOMPARE(a.Sent().last(), QStringLiteral("GET alliance?id=31"));
    }

    void offersAloneGiveNoTiesCard()
    {
        Ally a;
        QJsonObject own = Own();
        // Nothing is left but offers, so the overview would have an empty ties card and draws
        // none.
        own["pacts"] = QJsonArray { Tie(32, "رمال", 1), Tie(33, "نجوم", 2) };
        own["wars"] = QJsonArray {};
        a.rig.Answer("GET alliance", Bytes(own));
        a.Open("alliance");
        QVERIFY(a.rig.W("alliance-head"));
        QVERIFY(!a.rig.W("alliance-ties"));
        a.Open("alliance-options");
        QWidget *card = a.rig.W("alliance-diplomacy");
        QCOMPARE(a.LineValue(card, "رمال"), QStringLiteral("عرضٌ منّا"));
        QCOMPARE(a.LineValue(card, "نجوم"), QStringLiteral("عرضٌ إلينا"));
        // An offer of our own can only be withdrawn; one made to us can be accepted as well as
        // dropped.
        QVERIFY(a.rig.W("alliance-pact-drop-32"));
        QVERIFY(!a.rig.W("alliance-pact-accept-32"));
        QVERIFY(a.rig.W("alliance-pact-accept-33"));
        // The accept button comes before the drop button, both before the name.
        QWidget *line = Element::ParentOf(a.rig.W("alliance-pact-accept-33"));
        // Checks the places in the layout and not just that the buttons exist, because the order
        // is what the user sees.
        QCOMPARE(chattext::LaidOut(line).value(0)->objectName(), QStringLiteral("alliance-pact-accept-33"));
        QCOMPARE(chattext::LaidOut(line).value(1)->objectName(), QStringLiteral("alliance-pact-drop-33"));
    }

    void anotherAlliance()
    {
        Ally a;
        // All six rights together with mine false: the member buttons must still be missing, so
        // the rights alone do not bring them.
        QJsonObject other = Own(63, false);
        other["tag"] = "صقور";
        a.rig.Answer("GET alliance?id=7", Bytes(other));
        a.screen.Open(7);
        a.rig.Pump();
        QCOMPARE(a.Sent(), QStringList({ "GET alliance?id=7" }));
        // The tabs for events, options and the rest belong to the own alliance. Another one gets a
        // single tab as the way back.
        QCOMPARE(Element::QAllClass(a.rig.W("work-running"), "war-tab").size(), 1);
        // The last login is left out for members of another alliance, though the reply holds it.
        QCOMPARE(Notes(a.rig.W("member-21")).last(), QStringLiteral("السكان 1,250  ·  القرى 3"));
        QVERIFY(!a.rig.W("member-role-21"));
        QVERIFY(!a.rig.W("member-remove-21"));
        // Its one tab leads to the own alliance.
        a.Click("alliance-tab-alliance");
        QCOMPARE(a.Sent().last(), QStringLiteral("GET alliance"));
        // The tab clears the chosen id, so later reads ask for the own alliance again.
        QCOMPARE(a.screen.AllianceId(), std::nullopt);
        QCOMPARE(a.rig.Text("work-title"), QStringLiteral("ذئاب"));
    }

    // Each bit gives one button and neither depends on the other. The value 3 is both bits
    // together.
    void memberButtonsFollowTheRights_data()
    {
        QTest::addColumn<qint64>("rights");
        QTest::addColumn<bool>("role");
        QTest::addColumn<bool>("remove");
        QTest::newRow("none") << qint64(0) << false << false;
        QTest::newRow("roles") << qint64(AllianceRights::Roles) << true << false;
        QTest::newRow("remove") << qint64(AllianceRights::Remove) << false << true;
        QTest::newRow("both") << qint64(3) << true << true;
    }
    void memberButtonsFollowTheRights()
    {
        QFETCH(qint64, rights);
        QFETCH(bool, role);
        QFETCH(bool, remove);
        Ally a;
        a.rig.Answer("GET alliance", Bytes(Own(rights)));
        a.Open("alliance");
        // The lookup gives null for a missing widget, so turning it into a bool tells whether the
        // button was drawn.
        QCOMPARE(bool(a.rig.W("member-role-63")), role);
        QCOMPARE(bool(a.rig.W("member-remove-63")), remove);
        if (role)
            QCOMPARE(Element::ParentOf(a.rig.W("member-role-63")),
                Element::QClass(a.rig.W("member-63"), "option-head"));
    }

    void events()
    {
        Ally a;
        a.Open("alliance-events");
        // The events are part of the alliance's own reply, so this panel asks for the same path as
        // the overview.
        QCOMPARE(a.Sent(), QStringList({ "GET alliance" }));
        QCOMPARE(a.LineValue(a.rig.W("work-list"), "انضمّت ريم."), QStringLiteral("12/28 09:14"));
        QVERIFY(Classes::Has(a.rig.W("alliance-tab-alliance-events"), "selected"));
        QJsonObject own = Own();
        own["events"] = QJsonArray {};
        a.rig.Answer("GET alliance", Bytes(own));
        // Opening the panel again reads again, so the changed answer is drawn and the empty list
        // shows its text.
        a.Open("alliance-events");
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(a.rig.W("work-list"), "empty"))->text(),
            QStringLiteral("لايوجد اخبار"));
    }

    void removalTakesTwoTaps()
    {
        Ally a;
        a.Open("alliance");
        const qsizetype sent = a.rig.http.Requests.size();
        // The first tap only arms the button: its caption asks for confirmation and nothing is
        // sent.
        a.Click("member-remove-21");
        QCOMPARE(a.rig.http.Requests.size(), sent);
        QCOMPARE(a.rig.Text("member-remove-21"), QStringLiteral("تأكيد الإزالة"));
        a.Click("member-remove-21");
        // Skips the read made by opening the panel. The second tap sends the order, and the panel
        // is then read again.
        QCOMPARE(a.Sent().mid(1), QStringList({ "DELETE alliance/members/21", "GET alliance" }));
        QCOMPARE(a.rig.host.Toasts, QStringList({ "أُزيل اللاعب من التحالف." }));
        QVERIFY(a.rig.host.Calls.contains("ReadVillageAsync"));
        // The redraw disarms.
        QCOMPARE(a.rig.Text("member-remove-21"), QStringLiteral("إزالة"));
        // The redrawn button starts unarmed, so this tap is a first one again. The count stays at
        // three: the opening read, the order and the read after it.
        a.Click("member-remove-21");
        QCOMPARE(a.Sent().size(), 3);
    }

    // ---- options ----

    void optionsFollowTheRights_data()
    {
        // The leave card needs no right and is in each row. The bit 16 opens no card here, which
        // its own row shows.
        QTest::addColumn<qint64>("rights");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("none") << qint64(0) << QStringList { "alliance-leave" };
        QTest::newRow("names") << qint64(4) << QStringList { "alliance-edit", "alliance-leave" };
        QTest::newRow("invite") << qint64(32) << QStringList { "alliance-invite", "alliance-leave" };
        QTest::newRow("pacts") << qint64(8) << QStringList { "alliance-diplomacy", "alliance-leave" };
        QTest::newRow("messages only") << qint64(16) << QStringList { "alliance-leave" };
        // Of the six bits, 4, 32 and 8 each bring a card, and the result keeps the fixed order of
        // edit, invite, diplomacy and leave.
        QTest::newRow("all") << qint64(
            63) << QStringList { "alliance-edit", "alliance-invite", "alliance-diplomacy", "alliance-leave" };
    }
    void optionsFollowTheRights()
    {
        QFETCH(qint64, rights);
        QFETCH(QStringList, cards);
        Ally a;
        a.rig.Answer("GET alliance", Bytes(Own(rights)));
        a.Open("alliance-options");
        // Compares the whole list in order, so a card too many fails as well as a missing one.
        QCOMPARE(a.Names("work-list"), cards);
    }

    void theEditCard()
    {
        Ally a;
        a.Open("alliance-options");
        QWidget *card = a.rig.W("alliance-edit");
        QCOMPARE(Title(card), QStringLiteral("تغير الاسم والوصف"));
        auto *tag = a.rig.W<TextField>("alliance-edit-tag");
        auto *name = a.rig.W<TextField>("alliance-edit-name");
        auto *d1 = a.rig.W<TextField>("alliance-edit-d1");
        auto *d2 = a.rig.W<TextField>("alliance-edit-d2");
        QCOMPARE(tag->Value(), QStringLiteral("ذئاب"));
        QCOMPARE(tag->MaxLength(), 20);
        QCOMPARE(name->Value(), QStringLiteral("فرسان الصحراء"));
        QCOMPARE(name->MaxLength(), 25);
        QCOMPARE(d1->LabelText(), QStringLiteral("الوصف"));
        QCOMPARE(d2->LabelText(), QStringLiteral("التفاصيل"));
        for (TextField *d : { d1, d2 }) {
            QVERIFY(d->Multiline());
            QCOMPARE(d->MaxLength(), 20000);
            QCOMPARE(Classes::List(d), QStringList({ "field", "war-field", "message-input" }));
        }
        // A value set by the program is cut to the limit too, not only typed text: of 20010
        // characters 20000 stay.
        d1->SetValue(QString(20010, QChar(u'و')));
        QCOMPARE(d1->Value().size(), 20000);
        // The spaces at both ends and the line break have to reach the server as they are.
        d1->SetValue(" سطر\nثانٍ ");
        tag->SetValue("ذئب");
        a.Click("alliance-edit-save");
        QCOMPARE(a.Sent().value(1), QStringLiteral("PUT alliance"));
        // Request 0 is the read from opening the panel, so the order is at index 1.
        const QJsonObject body = a.rig.http.Requests[1].Json().object();
        QCOMPARE(body["tag"].toString(), QStringLiteral("ذئب"));
        QCOMPARE(body["name"].toString(), QStringLiteral("فرسان الصحراء"));
        QCOMPARE(body["description1"].toString(), QStringLiteral(" سطر\nثانٍ "));
        // This field was not touched. The order carries all four fields, and the blank text goes
        // back as it came.
        QCOMPARE(body["description2"].toString(), QStringLiteral("  \n "));
        QCOMPARE(a.rig.host.Toasts, QStringList({ "حُفظ." }));
    }

    void optionOrders_data()
    {
        // One row for each order of the options panel. An empty field means nothing is typed
        // first, and an empty body means the body is not compared.
        QTest::addColumn<QString>("field"); // "name=value" typed first, or ""
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("toast");
        // The pact and war flags go along false for an invitation, because the orders that name
        // somebody share one form of body.
        QTest::newRow("invite") << "alliance-invite-name=باسم"
                                << "alliance-invite-go"
                                << "POST alliance/invites"
                                << R"({"name":"باسم","nap":false,"war":false})"
                                << "أُرسلت الدعوة.";
        QTest::newRow("uninvite") << ""
                                  << "alliance-uninvite-90"
                                  << "DELETE alliance/invites/90"
                                  << ""
                                  << "حُذفت الدعوة.";
        QTest::newRow("pact") << "alliance-diplomacy-tag=صقور"
                              << "alliance-pact"
                              << "POST alliance/diplomacy"
                              << R"({"name":"صقور","nap":false,"war":false})"
                              << "قُدّم العرض.";
        // The leading blank in the name is kept, as the expected body shows. A declaration of war
        // differs from an offered pact only in the war flag.
        QTest::newRow("war") << "alliance-diplomacy-tag= نسور"
                             << "alliance-war"
                             << "POST alliance/diplomacy"
                             << R"({"name":" نسور","nap":false,"war":true})"
                             << "أُعلنت الحرب.";
        QTest::newRow("drop") << ""
                              << "alliance-pact-drop-31"
                              << "DELETE alliance/pacts/31"
                              << ""
                              << "حُذف الميثاق.";
        QTest::newRow("accept") << ""
                                << "alliance-pact-accept-33"
                                << "POST alliance/pacts/33/accept"
                                << ""
                                << "قُبل الميثاق.";
        QTest::newRow("end war") << ""
                                 << "alliance-war-end-9"
                                 << "DELETE alliance/wars/9"
                                 << ""
                                 << "انتهت الحرب من جهتنا.";
    }
    void optionOrders()
    {
        QFETCH(QString, field);
        QFETCH(QString, button);
        QFETCH(QString, request);
        QFETCH(QString, body);
        QFETCH(QString, toast);
        Ally a;
        a.Open("alliance-options");
        // The part before the equals sign is the field's object name, and the rest is the text to
        // type.
        if (!field.isEmpty())
            a.rig.W<TextField>(field.section('=', 0, 0))->SetValue(field.section('=', 1));
        a.Click(button);
        QCOMPARE(a.Sent().mid(1), QStringList({ request, "GET alliance" }));
        // Parsing the body and writing it again puts the keys in sorted order, so the comparison
        // does not depend on the order in which they were sent.
        if (!body.isEmpty())
            QCOMPARE(QJsonDocument(a.rig.http.Requests[1].Json().object()).toJson(QJsonDocument::Compact),
                body.toUtf8());
        QCOMPARE(a.rig.host.Toasts, QStringList({ toast }));
        // A successful order reads the village again exactly once.
        QCOMPARE(a.rig.host.Calls.filter("ReadVillageAsync").size(), 1);
        // A refusal is worded by the host and redraws the panel too.
        a.rig.Answer(request, chatjson::Refusal("x", "رفض الخادم."), 409);
        // The redraw after the first order left new, empty fields, so the text has to be typed
        // again.
        if (!field.isEmpty())
            a.rig.W<TextField>(field.section('=', 0, 0))->SetValue(field.section('=', 1));
        a.Click(button);
        QCOMPARE(a.rig.host.Toasts.last(), QStringLiteral("رفض الخادم."));
        QCOMPARE(a.Sent().last(), QStringLiteral("GET alliance"));
    }

    void theLeaveCard()
    {
        Ally a;
        a.Open("alliance-options");
        QWidget *card = a.rig.W("alliance-leave");
        QCOMPARE(Title(card), QStringLiteral("ترك التحالف"));
        QCOMPARE(
            Notes(card).value(0), QStringLiteral("لأسباب أمنية، يرجى إدخال كلمة السر مرة اخرى لترك التحالف"));
        auto *password = a.rig.W<TextField>("alliance-leave-password");
        // The field hides what is typed.
        QVERIFY(password->Password());
        QCOMPARE(password->MaxLength(), 64);
        QCOMPARE(a.rig.Text("alliance-leave-go"), QStringLiteral("ترك التحالف"));
        QVERIFY(Classes::Has(a.rig.W("alliance-leave-go"), "line-action"));
    }

    void leaving_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("movedOn");
        // Covers a refusal, a success, and a success whose answer comes after the user has opened
        // another panel.
        QTest::newRow("refused") << 403 << false;
        QTest::newRow("left") << 204 << false;
        QTest::newRow("left after moving on") << 204 << true;
    }
    void leaving()
    {
        QFETCH(int, status);
        QFETCH(bool, movedOn);
        QStringList logged;
        // Qt takes a plain function pointer as message handler, so the lambda cannot capture the
        // list. The static pointer is its way to reach it.
        static QStringList *sink = nullptr;
        sink = &logged;
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
                  if (sink)
                      sink->append(m);
              });
        // Built after the handler is in place, so that anything logged while the screen is set up
        // is caught as well.
        Ally a;
        a.Open("alliance-options");
        const QString secret = QStringLiteral("كلمة-سر-طويلة-جدًّا-1234567890");
        QVERIFY(secret.size() > 20);
        a.rig.W<TextField>("alliance-leave-password")->SetValue(secret);
        a.rig.Answer("POST alliance/leave",
            status == 403 ? chatjson::Refusal("password", "كلمة السر غير صحيحة.") : QByteArray(), status);
        // Holding the answer keeps the order in flight, which is when the button must be off and
        // the panel can be changed.
        auto held = a.rig.http.HoldNext();
        // A redraw can delete the button, so the pointer is guarded and checked again after the
        // reply.
        QPointer<QAbstractButton> go = a.rig.W<QAbstractButton>("alliance-leave-go");
        go->click();
        a.rig.Pump();
        // While the order is in flight the button is disabled, so a second click cannot send it
        // twice.
        QVERIFY(!go->isEnabled());
        if (movedOn)
            a.Open("alliance-events");
        held.Set(a.rig.replies.value("POST alliance/leave"));
        a.rig.Pump();
        // The earlier handler is put back and the pointer cleared before the local list goes out
        // of scope.
        qInstallMessageHandler(previous);
        sink = nullptr;
        QCOMPARE(a.rig.http.Requests[1].Json().object()["password"].toString(), secret);
        // The password may appear in the request's body but in no line of the log.
        for (const QString &line : logged)
            QVERIFY2(!line.contains(secret), qPrintable(line));
        // A refusal leaves everything as it was: the panel stays, the button works again for
        // another try, and the village is not read.
        if (status == 403) {
            QCOMPARE(a.rig.host.Toasts, QStringList({ "كلمة السر غير صحيحة." }));
            QVERIFY(go && go->isEnabled());
            QVERIFY(!a.rig.host.Calls.contains("ReadVillageAsync"));
            QCOMPARE(a.rig.host.WorkPanel(), QStringLiteral("alliance-options"));
        } else {
            // Leaving changes more than the panel it was ordered from, so its success is told and
            // the work panel is closed even when another one has been opened meanwhile.
            QCOMPARE(a.rig.host.Toasts, QStringList({ "تركت التحالف." }));
            QCOMPARE(a.rig.host.WorkPanel(), QString());
            QVERIFY(a.rig.host.Calls.contains("ReadVillageAsync"));
        }
    }

    // ---- role editor ----

    void theRoleEditor()
    {
        Ally a;
        a.Open("alliance");
        a.Click("member-role-21");
        QCOMPARE(a.rig.host.WorkPanel(), QStringLiteral("alliance-role"));
        // The member comes from the overview already read, so opening the editor sends nothing.
        QCOMPARE(a.Sent(), QStringList({ "GET alliance" }));
        QVERIFY(!Element::Displayed(a.rig.W("work-loading")));
        QCOMPARE(a.rig.Text("work-subtitle"), QStringLiteral("سامي"));
        QCOMPARE(Title(a.rig.W("role-form")), QStringLiteral("توزيع المناصب"));
        QCOMPARE(a.rig.W<TextField>("role-title")->Value(), QStringLiteral("الدبلوماسيّ"));
        QStringList toggles;
        // Goes through the screen's own table of rights, where the bit is also the last part of
        // the toggle's name.
        for (const AllianceScreen::Right &r : AllianceScreen::RightNames) {
            auto *t = a.rig.W<Toggle>("role-right-" + QString::number(r.Bit));
            QVERIFY(Classes::Has(t, "war-toggle"));
            toggles << t->text() + (t->On() ? " on" : "");
        }
        // The member's rights 9 are 1 + 8, so the first and the fourth toggle are on.
        QCOMPARE(toggles,
            QStringList({ "توزيع المناصب on", "إزالة اللاعبين", "تغيير الاسم والوصف", "الدبلوماسية on",
                "مراسلة التحالف", "دعوة اللاعبين" }));
        // The editor shows no tabs; the way out is Back or saving.
        QVERIFY(a.rig.W("alliance-tab-alliance") == nullptr);
    }

    void savingARole_data()
    {
        QTest::addColumn<QList<qint64>>("on");
        QTest::addColumn<qint64>("rights");
        QTest::addColumn<int>("status");
        // The toggles add up to one number: 2 + 32 is 34, and the six bits together are 63.
        QTest::newRow("two bits") << QList<qint64> { 2, 32 } << qint64(34) << 204;
        QTest::newRow("none") << QList<qint64> {} << qint64(0) << 204;
        QTest::newRow("all") << QList<qint64> { 1, 2, 4, 8, 16, 32 } << qint64(63) << 204;
        QTest::newRow("refused") << QList<qint64> { 4 } << qint64(4) << 403;
    }
    void savingARole()
    {
        QFETCH(QList<qint64>, on);
        QFETCH(qint64, rights);
        QFETCH(int, status);
        Ally a;
        a.Open("alliance");
        a.Click("member-role-21");
        // Sets each toggle, also to off. The member starts with rights 9, which would otherwise
        // mix into the expected sum.
        for (const AllianceScreen::Right &r : AllianceScreen::RightNames)
            a.rig.W<Toggle>("role-right-" + QString::number(r.Bit))->SetOn(on.contains(r.Bit));
        a.rig.W<TextField>("role-title")->SetValue("حارس");
        a.rig.Answer("PUT alliance/members/21/role",
            status == 403 ? chatjson::Refusal("forbidden", "ليس لك.") : QByteArray(), status);
        // Holds the order, so that the button can be seen disabled and another panel can be opened
        // before the answer.
        auto held = a.rig.http.HoldNext();
        a.Click("role-save");
        QVERIFY(!a.rig.W<QAbstractButton>("role-save")->isEnabled());
        // Another panel opened meanwhile: the overview opens all the same.
        a.Open("alliance-events");
        held.Set(a.rig.replies.value("PUT alliance/members/21/role"));
        a.rig.Pump();
        // Index 1 is the order, although the events panel's read was answered before it: requests
        // are listed when they are sent.
        const RecordedRequest &put = a.rig.http.Requests[1];
        QCOMPARE(put.Method + ' ' + put.Path, QStringLiteral("PUT api/v1/alliance/members/21/role"));
        QCOMPARE(put.Json().object()["rights"].toInteger(), rights);
        QCOMPARE(put.Json().object()["title"].toString(), QStringLiteral("حارس"));
        // A refusal shows the server's words. In both cases the overview is opened and read again,
        // so it shows what the server really holds.
        QCOMPARE(a.rig.host.Toasts, QStringList({ status == 204 ? "حُفظ المنصب." : "ليس لك." }));
        QCOMPARE(a.rig.host.WorkPanel(), QStringLiteral("alliance"));
        QCOMPARE(a.Sent().last(), QStringLiteral("GET alliance"));
        // The editor opened again still edits the member chosen last.
        a.Open("alliance-role");
        QCOMPARE(a.rig.Text("work-subtitle"), QStringLiteral("سامي"));
        // The chosen member outlives the save and the change of panels, because the screen keeps
        // it and not the panel.
        QCOMPARE(a.screen.Member()->Id, qint64(21));
    }

    void theRoleEditorWithoutAMemberWaits()
    {
        Ally a;
        a.Open("alliance-role");
        // Without a chosen member there is nothing to edit. The panel stays at its waiting text
        // and asks the server for nothing.
        QVERIFY(Element::Displayed(a.rig.W("work-loading")));
        QCOMPARE(a.rig.Text("work-loading"), QStringLiteral("لحظة…"));
        QVERIFY(!a.rig.W("role-form"));
        QVERIFY(a.Sent().isEmpty());
    }

    // ---- back ----

    void back_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("after"); // the open panel, "" closed
        // From the overview Back closes the work panel; from the other alliance panels it leads to
        // the overview. A panel that belongs to another screen is left alone, and the false result
        // lets the caller handle it.
        QTest::newRow("overview") << "alliance" << true << "";
        for (const char *p : { "alliance-events", "alliance-options", "alliance-role", "alliance-reports",
                 "alliance-bonuses", "alliance-charts" })
            QTest::newRow(p) << p << true << "alliance";
        QTest::newRow("another panel") << "messages" << false << "messages";
    }
    void back()
    {
        QFETCH(QString, panel);
        QFETCH(bool, handled);
        QFETCH(QString, after);
        Ally a;
        a.rig.Answer("GET alliance?id=7", Bytes(Own(0, false)));
        // Starts from another alliance, so that the last check can tell whether Back falls back to
        // the own one.
        a.screen.Open(7);
        a.rig.Pump();
        a.Open(panel);
        QCOMPARE(a.screen.Back(), handled);
        a.rig.Pump();
        QCOMPARE(a.rig.host.WorkPanel(), after);
        // The overview keeps the alliance shown.
        QCOMPARE(a.screen.AllianceId(), std::optional<qint64>(7));
    }

    // ---- bonuses ----

    void bonuses()
    {
        Ally a;
        // Unlock times are absolute seconds, so the reply has to be built from the current time.
        const qint64 now = Time().RealtimeMs() / 1000;
        // The kinds 0, 5 and -1 lie outside the known four and must be skipped. The others keep
        // the order of the reply, which is why 4 comes before 2 in the result.
        a.rig.Answer("alliance/bonuses",
            Bytes(QJsonObject { { "limitLeft", 25000 },
                { "bonuses",
                    QJsonArray { Bonus(0, 1), Bonus(1, 3, 250, 1000), Bonus(4, 2, 0, 0), Bonus(5, 1),
                        Bonus(2, 5), Bonus(3, 1, 20, 10, now + 90), Bonus(-1, 1) } } }));
        a.Open("alliance-bonuses");
        QCOMPARE(a.Sent(), QStringList({ "GET alliance/bonuses" }));
        QVERIFY(Classes::Has(a.rig.W("alliance-tab-alliance-bonuses"), "selected"));
        QStringList cards = a.Names("work-list");
        cards.removeFirst(); // the note
        QCOMPARE(cards, QStringList({ "bonus-1", "bonus-4", "bonus-2", "bonus-3" }));
        QCOMPARE(qobject_cast<QLabel *>(chattext::LaidOut(a.rig.W("work-list")).first())->text(),
            QStringLiteral("يتبرّع الأعضاء بالموارد لأربع مكافآت، لكلّ منها خمسة مستويات تشمل التحالف كلّه. حدّك "
                           "اليوميّ الباقي: 25,000 مورد."));
        QWidget *one = a.rig.W("bonus-1");
        QCOMPARE(Title(one), QStringLiteral("التجنيد — المستوى 3 من 5"));
        // Two percent for each level makes 6 at level 3 and 8 at the next. The left-to-right mark
        // in front keeps the plus sign at the left of the number in right-to-left text.
        QCOMPARE(a.LineValue(one, "تدريب القوّات أسرع"), QStringLiteral("\u200E+6%"));
        QCOMPARE(a.LineValue(one, "في المستوى 4"), QStringLiteral("\u200E+8%"));
        QCOMPARE(a.LineValue(one, "التبرّعات"), QStringLiteral("250 / 1,000"));
        // 250 of 1000 is a quarter.
        QCOMPARE(a.rig.W("bonus-progress-1-fill")->property("percent").toDouble(), 25.0);
        QCOMPARE(a.LineValue(a.rig.W("bonus-4"), "حمولة التجّار أكبر"), QStringLiteral("\u200E+60%"));
        // This bonus requires 0. The bar is then empty and nothing is divided by zero.
        QCOMPARE(a.rig.W("bonus-progress-4-fill")->property("percent").toDouble(), 0.0);
        // The top level: its gain and the note only.
        QWidget *top = a.rig.W("bonus-2");
        // At level 5 there is no next level, so the line for it, the donations and the controls
        // are all left out.
        QCOMPARE(Notes(top), QStringList({ "بلغت المكافأة مستواها الأعلى." }));
        QCOMPARE(Element::QAllClass(top, "line").size(), 1);
        QVERIFY(!a.rig.W("bonus-donate-2"));
        // Unlocking: a countdown, the note, no donation controls; the panel reloads once at zero.
        QWidget *locked = a.rig.W("bonus-3");
        // The unlock time was set 90 seconds ahead.
        QCOMPARE(a.LineValue(locked, "يُفتح المستوى 2 بعد"), QStringLiteral("0:01:30"));
        QCOMPARE(Notes(locked), QStringList({ "لا يُقبل التبرّع أثناء الفتح." }));
        QVERIFY(!a.rig.W("bonus-donate-3"));
        QVERIFY(!a.rig.W("bonus-3-0"));
        QCOMPARE(a.rig.host.Loads, QStringList({ "alliance-bonuses 0" }));
        // At 89 s the countdown is still running and must not reload yet.
        a.rig.Pump(89000);
        QCOMPARE(a.rig.host.Loads.size(), 1);
        a.rig.Pump(1000);
        // One more second after zero. The reloaded reply holds the same unlock time, now past, and
        // this must not start another reload.
        a.rig.Pump(1000);
        QCOMPARE(a.rig.host.Loads, QStringList({ "alliance-bonuses 0", "alliance-bonuses 0" }));
        // The donation controls.
        QCOMPARE(a.rig.W<TextField>("bonus-1-2")->LabelText(), QStringLiteral("حديد"));
        // The field names end in the bonus kind and the index of the resource. Nine digits allow
        // at most 999999999, which fits a 32-bit number.
        QCOMPARE(a.rig.W<TextField>("bonus-1-0")->MaxLength(), 9);
        QVERIFY(Classes::Has(Element::ParentOf(a.rig.W("bonus-1-0")), "war-coords"));
        QCOMPARE(a.rig.W<Toggle>("bonus-triple-1")->text(),
            QStringLiteral("ثلاثة أضعاف بـ3 ذهب (ضمن الحدّ اليوميّ)"));
        QCOMPARE(a.rig.Text("bonus-donate-1"), QStringLiteral("تبرّع من هذه القرية"));
    }

    // The gain is the level times a fixed step for each kind: 2 percent for kind 1, 4 for kind 2
    // and 30 for kind 4.
    void gains_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("level");
        QTest::addColumn<QString>("gain");
        QTest::newRow("recruiting 3") << 1 << qint64(3) << "\u200E+6%";
        QTest::newRow("philosophy 4") << 2 << qint64(4) << "\u200E+16%";
        QTest::newRow("trade 2") << 4 << qint64(2) << "\u200E+60%";
        // 100 × 30 is 3000. The level is not held at five, and the result gets a group separator.
        QTest::newRow("trade 100") << 4 << qint64(100) << "\u200E+3,000%";
        // A kind outside the known four gives an empty text and not a gain of zero.
        QTest::newRow("no kind") << 0 << qint64(3) << "";
        QTest::newRow("kind 5") << 5 << qint64(3) << "";
    }
    void gains()
    {
        QFETCH(int, kind);
        QFETCH(qint64, level);
        QFETCH(QString, gain);
        QCOMPARE(AllianceScreen::Gain(kind, level), gain);
    }

    // The share is donated / required × 100, held between 0 and 100, and 0 when nothing is
    // required.
    void filled_data()
    {
        QTest::addColumn<qint64>("donated");
        QTest::addColumn<qint64>("required");
        QTest::addColumn<double>("percent");
        QTest::newRow("none required") << qint64(50) << qint64(0) << 0.0;
        QTest::newRow("nothing yet") << qint64(0) << qint64(400) << 0.0;
        QTest::newRow("a quarter") << qint64(100) << qint64(400) << 25.0;
        QTest::newRow("all") << qint64(400) << qint64(400) << 100.0;
        // 900 / 400 would be 225 percent, more than the bar can show.
        QTest::newRow("more than needed") << qint64(900) << qint64(400) << 100.0;
        // -50 / 400 would be -12.5 percent, which becomes an empty bar.
        QTest::newRow("negative") << qint64(-50) << qint64(400) << 0.0;
    }
    void filled()
    {
        QFETCH(qint64, donated);
        QFETCH(qint64, required);
        QFETCH(double, percent);
        QCOMPARE(AllianceScreen::Filled(donated, required), percent);
    }

    void donating()
    {
        Ally a;
        a.rig.Answer(
            "alliance/bonuses", Bytes(QJsonObject { { "bonuses", QJsonArray { Bonus(1, 3, 250, 1000) } } }));
        a.Open("alliance-bonuses");
        // Nothing to give: a toast, nothing sent.
        a.Click("bonus-donate-1");
        QCOMPARE(a.rig.host.Toasts, QStringList({ "اكتب ما تتبرّع به." }));
        // A negative amount counts as nothing, so there is a second toast and still no order.
        a.rig.W<TextField>("bonus-1-0")->SetValue("-50");
        a.Click("bonus-donate-1");
        QCOMPARE(a.rig.host.Toasts.size(), 2);
        QCOMPARE(a.Sent(), QStringList({ "GET alliance/bonuses" }));
        // One input for each resource: a negative number, 100 in Arabic-Indic digits, an empty
        // field and letters. Only the second counts, which gives 0, 100, 0, 0 in the body.
        const QStringList typed { "-50", "١٠٠", "", "abc" };
        for (int i = 0; i < 4; ++i)
            a.rig.W<TextField>("bonus-1-" + QString::number(i))->SetValue(typed[i]);
        a.rig.W<Toggle>("bonus-triple-1")->SetOn(true);
        a.Click("bonus-donate-1");
        // The donation is followed by a new read of the bonuses, which shows the new amounts.
        QCOMPARE(a.Sent().mid(1), QStringList({ "POST alliance/bonuses/1/donate", "GET alliance/bonuses" }));
        QCOMPARE(QJsonDocument(a.rig.http.Requests[1].Json().object()).toJson(QJsonDocument::Compact),
            QByteArray(R"({"resources":[0,100,0,0],"triple":true,"villageId":1001})"));
        QCOMPARE(a.rig.host.Toasts.last(), QStringLiteral("شكرًا، وصل تبرّعك إلى التجنيد."));
        // The redraw empties the fields.
        QCOMPARE(a.rig.W<TextField>("bonus-1-1")->Value(), QString());
    }

    // ---- charts ----

    void charts()
    {
        Ally a;
        // The second day leaves the strength values out, and the two days differ in their points,
        // so the shared scale can be checked.
        a.rig.Answer("alliance/charts?with=0",
            Bytes(QJsonObject {
                { "days",
                    QJsonArray { QJsonObject { { "date", "12/27" }, { "attackPoints", 1200 },
                                     { "defencePoints", 300 }, { "strengthAttack", 500 },
                                     { "strengthInfantry", 1000 }, { "strengthCavalry", 1400 } },
                        QJsonObject {
                            { "date", "12/28" }, { "attackPoints", 0 }, { "defencePoints", 600 } } } },
                { "fights",
                    QJsonArray { QJsonObject { { "date", "12/28" }, { "killed", 1340 }, { "lost", 12 },
                        { "stolen", 15400 }, { "robbed", 0 } } } } }));
        a.Open("alliance-charts");
        QCOMPARE(a.Sent(), QStringList({ "GET alliance/charts?with=0" }));
        // Three cards in a fixed order. The fights are a list of their own in the reply and do not
        // have to cover the same days.
        QCOMPARE(a.Names("work-list"), QStringList({ "charts-points", "charts-strength", "charts-fights" }));
        QWidget *points = a.rig.W("charts-points");
        QCOMPARE(Title(points), QStringLiteral("نقاط الهجوم والدفاع"));
        QCOMPARE(Notes(points), QStringList({ "الذهبيّ: هجوم · الأزرق: دفاع" }));
        QCOMPARE(a.LineValue(points, "12/27"), QStringLiteral("1,200 / 300"));
        // Both series share one scale, whose top is the largest value of either, here 1200. So 300
        // fills 25 percent and 600 fills 50. The names hold the day's index and then a for attack
        // or b for defence.
        QCOMPARE(a.rig.W("charts-points-0-a-fill")->property("percent").toDouble(), 100.0);
        QCOMPARE(a.rig.W("charts-points-0-b-fill")->property("percent").toDouble(), 25.0);
        QCOMPARE(a.rig.W("charts-points-1-b-fill")->property("percent").toDouble(), 50.0);
        QWidget *strength = a.rig.W("charts-strength");
        QCOMPARE(Notes(strength), QStringList({ "الذهبيّ: هجوم · الأزرق: دفاع ضدّ المشاة والفرسان معًا" }));
        // The defence strength is the sum for infantry and cavalry: 1000 + 1400.
        QCOMPARE(a.LineValue(strength, "12/27"), QStringLiteral("500 / 2,400"));
        QCOMPARE(a.LineValue(a.rig.W("charts-fights"), "12/28"),
            QStringLiteral("قتلنا 1,340 · خسرنا 12 · نهبنا 15,400 · نُهب منّا 0"));
    }

    void chartsWithoutDays()
    {
        Ally a;
        // No days but one day of fights: the panel then shows only the empty text, and the fights
        // are not drawn either.
        a.rig.Answer("alliance/charts?with=0",
            Bytes(QJsonObject { { "days", QJsonArray {} },
                { "fights", QJsonArray { QJsonObject { { "date", "12/28" }, { "killed", 1 } } } } }));
        a.Open("alliance-charts");
        QCOMPARE(chattext::LaidOut(a.rig.W("work-list")).size(), 1);
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(a.rig.W("work-list"), "empty"))->text(),
            QStringLiteral("لا أرقام بعد."));
        // Every value 0: zero-width bars on a scale of 1.
        a.rig.Answer("alliance/charts?with=0",
            Bytes(QJsonObject { { "days", QJsonArray { QJsonObject { { "date", "12/28" } } } } }));
        a.Open("alliance-charts");
        // Figures missing from the day read as 0. The largest value would then be 0 too, so the
        // scale is held at 1 to keep the division valid.
        QCOMPARE(a.rig.W("charts-points-0-a-fill")->property("percent").toDouble(), 0.0);
        // The reply has no list of fights, so that card is left out and not drawn empty.
        QVERIFY(!a.rig.W("charts-fights"));
    }

    // ---- reports ----

    void reports()
    {
        Ally a;
        const QJsonArray list { QJsonObject { { "id", 3 }, { "attacker", "ليلى" }, { "defender", "demo" },
                                    { "result", 4 }, { "resultText", "صُدّ الهجوم" },
                                    { "date", "12/27 23:40" } },
            QJsonObject { { "id", 6 }, { "attacker", "<i>سامي</i>" }, { "defender", "عمر" }, { "result", 3 },
                { "resultText", "هزيمة" }, { "date", "12/27 14:05" } } };
        a.rig.Answer("alliance/reports?type=0", Bytes(list));
        // The filter with number 2 gets an empty list, which shows the text for no reports.
        a.rig.Answer("alliance/reports?type=2", Bytes(QJsonArray {}));
        a.Open("alliance-reports");
        QCOMPARE(a.Sent(), QStringList({ "GET alliance/reports?type=0" }));
        QStringList filter;
        // The row of filter buttons comes first in the list, above the reports. Its buttons share
        // a class with the tabs, so the search is limited to that row.
        for (QWidget *b : Element::QAllClass(chattext::LaidOut(a.rig.W("work-list")).first(), "war-tab"))
            filter << Button::CaptionOf(qobject_cast<QAbstractButton *>(b))
                    + (Classes::Has(b, "selected") ? "*" : "");
        QCOMPARE(filter, QStringList({ "الكل*", "مهاجم", "مدافع" }));
        QWidget *three = a.rig.W("alliance-report-3");
        QCOMPARE(Title(three), QStringLiteral("ليلى  ⇐  demo"));
        // The colour class is taken from the function of the social screens, so the test follows
        // their choice and does not repeat it.
        QVERIFY(Classes::Has(three, QStringLiteral("report-") + SocialScreen::Tone(4)));
        QCOMPARE(Notes(three), QStringList({ "صُدّ الهجوم  ·  12/27 23:40" }));
        // The name's tags appear as text here as well.
        QCOMPARE(Title(a.rig.W("alliance-report-6")), QStringLiteral("<i>سامي</i>  ⇐  عمر"));
        // The card opens the report through the host, which records the call with the report's id.
        QTest::mouseClick(three, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(a.rig.host.Calls, QStringList({ "OpenReport 3" }));
        // The filter is kept between openings.
        a.Click("alliance-reports-2");
        // The number at the end of the button's name is the type that is asked for.
        QCOMPARE(a.Sent().last(), QStringLiteral("GET alliance/reports?type=2"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(a.rig.W("work-list"), "empty"))->text(),
            QStringLiteral("لا يوجد تقارير"));
        // Closing the work panel clears what is drawn but not the screen's filter, so the next
        // opening asks for the same type.
        a.rig.host.CloseWork();
        a.Open("alliance-reports");
        QCOMPARE(a.Sent().last(), QStringLiteral("GET alliance/reports?type=2"));
        QVERIFY(Classes::Has(a.rig.W("alliance-reports-2"), "selected"));
        QVERIFY(!Classes::Has(a.rig.W("alliance-reports-0"), "selected"));
    }

    // ---- races ----

    void aReadForAPanelLeftIsDropped_data()
    {
        QTest::addColumn<QString>("panel");
        // The role editor is not listed, because it sends no read whose answer could come late.
        for (const char *p : { "alliance", "alliance-events", "alliance-options", "alliance-reports",
                 "alliance-bonuses", "alliance-charts" })
            QTest::newRow(p) << p;
    }
    void aReadForAPanelLeftIsDropped()
    {
        QFETCH(QString, panel);
        Ally a;
        // Calls the host directly instead of Ally::Open, so that the panel is closed between the
        // request and its answer.
        auto held = a.rig.http.HoldNext();
        a.rig.host.OpenWork(panel, 0, "التحالف");
        a.rig.Pump();
        a.rig.host.CloseWork();
        // The reports are read as an array and the others as an object, so the held reply has the
        // outer shape that the panel expects.
        held.Set(HttpReply { 200, panel == "alliance-reports" ? QByteArray("[]") : Bytes(Own()) });
        a.rig.Pump();
        // Both the list and the row with the tabs stay empty: the late reply must draw neither.
        QVERIFY(chattext::LaidOut(a.rig.W("work-list")).isEmpty());
        QVERIFY(chattext::LaidOut(a.rig.W("work-running")).isEmpty());
        // Dropping a reply has to end the load normally, without an exception.
        QCOMPARE(a.rig.host.runs.Escaped(), QStringList());
    }

    void aReplyForAnAllianceNoLongerChosenIsDropped()
    {
        Ally a;
        QJsonObject other = Own(0, false);
        other["tag"] = "صقور";
        a.rig.Answer("GET alliance?id=31", Bytes(other));
        // The hold catches the read of the own alliance. The next request, for alliance 31, is
        // answered at once and so overtakes it.
        auto held = a.rig.http.HoldNext();
        a.screen.Open(std::nullopt);
        a.rig.Pump();
        a.screen.Open(31);
        a.rig.Pump();
        QCOMPARE(a.rig.Text("work-title"), QStringLiteral("صقور"));
        // The own alliance's reply comes last: the other alliance stays shown.
        held.Set(HttpReply { 200, Bytes(Own()) });
        a.rig.Pump();
        QCOMPARE(a.rig.Text("work-title"), QStringLiteral("صقور"));
        // The own alliance would bring this button, and the other one has no rights, so its
        // absence shows whose reply is drawn.
        QVERIFY(!a.rig.W("member-role-21"));
        // The same for the reports' filter.
        a.rig.Answer("alliance/reports?type=0", Bytes(QJsonArray {}));
        a.rig.Answer("alliance/reports?type=1", Bytes(QJsonArray {}));
        a.Open("alliance-reports");
        auto reports = a.rig.http.HoldNext();
        // Starts a second read for the old filter, which is held, while the click on the next line
        // asks for the new filter and is answered first.
        a.rig.host.Run([&a] { return a.screen.LoadAsync("alliance-reports", 0); });
        a.Click("alliance-reports-1");
        QVERIFY(Classes::Has(a.rig.W("alliance-reports-1"), "selected"));
        // The late reply has a report in it and the new filter's list is empty, so a card with
        // this number could only come from the outdated read.
        reports.Set(HttpReply { 200,
            Bytes(QJsonArray {
                QJsonObject { { "id", 3 }, { "attacker", "ليلى" }, { "defender", "demo" } } }) });
        a.rig.Pump();
        QVERIFY(!a.rig.W("alliance-report-3"));
        QVERIFY(Classes::Has(a.rig.W("alliance-reports-1"), "selected"));
    }

    void anOrderForAPanelRedrawnIsDropped()
    {
        Ally a;
        a.Open("alliance");
        // Arms the button. The hold is set after this, so it catches the removal itself.
        a.Click("member-remove-21");
        auto held = a.rig.http.HoldNext();
        a.Click("member-remove-21");
        a.Open("alliance-events");
        held.Set(HttpReply { 204, QByteArray() });
        a.rig.Pump();
        // A removal whose panel has been left ends in silence, with no toast and no new read of
        // the village. Leaving the alliance and saving a role differ: they act on their answer
        // even then.
        QVERIFY(a.rig.host.Toasts.isEmpty());
        QVERIFY(!a.rig.host.Calls.contains("ReadVillageAsync"));
        QCOMPARE(a.rig.host.WorkPanel(), QStringLiteral("alliance-events"));
    }

    void theScreenGoneWhileInFlight()
    {
        ScreenRig rig;
        ServeChat(rig, "{}");
        // Held by a pointer so that it can be destroyed while a read waits. The rig stays, because
        // the reply still arrives there.
        auto screen = std::make_unique<AllianceScreen>(&rig.host);
        rig.host.OnLoad("alliance", [&screen](QString p, qint64 s) { return screen->LoadAsync(p, s); });
        auto held = rig.http.HoldNext();
        screen->Open(std::nullopt);
        rig.Pump();
        // The load now resumes without its screen. It has to notice that before it touches any of
        // the screen's members.
        screen.reset();
        held.Set(HttpReply { 200, Bytes(Own()) });
        rig.Pump();
        QVERIFY(!rig.W("alliance-head"));
        QCOMPARE(rig.host.runs.Escaped(), QStringList());
    }

    // ---- against the sample world ----

    void theSampleWorld()
    {
        // Goes through a real local HTTP server in front of the sample world instead of scripted
        // answers. Replies come through the event loop, so the checks wait with the QTRY macros.
        ListeningServer listening;
        ScreenRig rig(listening.server.BaseUrl());
        SampleWorld world(listening.server, {}, &rig.time);
        // The login comes first because the reads below are made as this player.
        QVERIFY(RunReal(rig.api.LoginAsync("demo", "demo1234", std::nullopt, {})).Ok());
        AllianceScreen screen(&rig.host);
        for (const QString &key : AlliancePanels)
            rig.host.OnLoad(key, [&screen](QString p, qint64 s) { return screen.LoadAsync(p, s); });
        screen.Open(std::nullopt);
        // A member's card is drawn only after the reply, so it serves as the sign that the
        // overview is ready.
        QTRY_VERIFY(rig.W("member-21"));
        QVERIFY(rig.W("alliance-ties"));
        QVERIFY(rig.W("member-role-63") && rig.W("member-remove-63"));
        // An invitation changes the next read.
        rig.W<QAbstractButton>("alliance-tab-alliance-options")->click();
        QTRY_VERIFY(rig.W("alliance-invite"));
        // All four cards: edit, invite, diplomacy and leave.
        QCOMPARE(chattext::LaidOut(rig.W("work-list")).size(), 4);
        rig.W<TextField>("alliance-invite-name")->SetValue("مازن");
        rig.W<QAbstractButton>("alliance-invite-go")->click();
        // The new invitation appears under the id that the sample world gives this player, which
        // shows that the panel was read again.
        QTRY_VERIFY(rig.W("alliance-uninvite-200"));
        QCOMPARE(rig.host.Toasts.last(), QStringLiteral("أُرسلت الدعوة."));
        // Accepting the offered pact makes it a tie of the overview.
        rig.W<QAbstractButton>("alliance-pact-accept-33")->click();
        // Waits for both at once: the accept button must go while the drop button stays. The first
        // alone would also hold for a panel that is being redrawn.
        QTRY_VERIFY(!rig.W("alliance-pact-accept-33") && rig.W("alliance-pact-drop-33"));
        rig.W<QAbstractButton>("alliance-tab-alliance")->click();
        QTRY_VERIFY(rig.W("alliance-head"));
        // The accepted pact is now one of the three lines. As an offer it was not shown here.
        QCOMPARE(Element::QAllClass(rig.W("alliance-ties"), "line").size(), 3);
        // A role, then a donation.
        rig.W<QAbstractButton>("member-role-63")->click();
        QTRY_VERIFY(rig.W("role-form"));
        QVERIFY(Screenshot::SavePhoneSizes(rig.host.RootBox(), "alliance-role-panel"));
        rig.W<Toggle>("role-right-32")->SetOn(true);
        rig.W<QAbstractButton>("role-save")->click();
        QTRY_VERIFY(rig.W("alliance-head"));
        // Saving opens the overview, and the toast may come later than the card does, so this
        // waits as well.
        QTRY_COMPARE(rig.host.Toasts.last(), QStringLiteral("حُفظ المنصب."));
        rig.W<QAbstractButton>("alliance-tab-alliance-bonuses")->click();
        QTRY_VERIFY(rig.W("bonus-1-0"));
        // The bonus that is being unlocked has a countdown line of its own in the sample world.
        QVERIFY(rig.W("bonus-unlock-2"));
        rig.W<TextField>("bonus-1-0")->SetValue("500");
        rig.W<QAbstractButton>("bonus-donate-1")->click();
        QTRY_COMPARE(rig.host.Toasts.last(), QStringLiteral("شكرًا، وصل تبرّعك إلى التجنيد."));
        // Searches anew on each call, because the redraw after the donation replaces the widgets
        // and a kept pointer would be stale.
        auto donations = [&rig] {
            for (QWidget *line : Element::QAllClass(rig.W("bonus-1"), "line"))
                if (qobject_cast<QLabel *>(Element::QClass(line, "line-name"))->text()
                    == QStringLiteral("التبرّعات"))
                    return qobject_cast<QLabel *>(Element::QClass(line, "line-value"))->text();
            // While the line is missing an empty text keeps the comparison waiting and does not
            // end the test.
            return QString();
        };
        // The 500 given above are included in the 19,000.
        QTRY_COMPARE(donations(), QStringLiteral("19,000 / 40,000"));
        rig.W<QAbstractButton>("alliance-tab-alliance-charts")->click();
        QTRY_VERIFY(rig.W("charts-fights"));
        QVERIFY(Screenshot::SavePhoneSizes(rig.host.RootBox(), "alliance-charts-panel"));
        rig.W<QAbstractButton>("alliance-tab-alliance-reports")->click();
        QTRY_VERIFY(rig.W("alliance-report-7"));
        QVERIFY(Screenshot::SavePhoneSizes(rig.host.RootBox(), "alliance-reports-panel"));
        rig.W<QAbstractButton>("alliance-reports-1")->click();
        // The filter for one side keeps report 1 and drops report 7, so both together show that
        // the new list has replaced the old one.
        QTRY_VERIFY(rig.W("alliance-report-1") && !rig.W("alliance-report-7"));
        rig.W<QAbstractButton>("alliance-tab-alliance-events")->click();
        // The panel's key changes before its content does. The old card has to be gone too, or the
        // picture would show the reports.
        QTRY_VERIFY(rig.host.WorkPanel() == QStringLiteral("alliance-events") && !rig.W("alliance-report-1"));
        QVERIFY(Screenshot::SavePhoneSizes(rig.host.RootBox(), "alliance-events-panel"));
        // Lets the last loads end before their exceptions are checked and before the screen they
        // belong to is destroyed.
        QTRY_VERIFY(rig.host.runs.Idle());
        QCOMPARE(rig.host.runs.Escaped(), QStringList());
    }

    // ---- pictures ----

    void screenshots()
    {
        Ally a;
        // One bonus in each state: collecting, unlocking for another 5400 s, almost full, and at
        // the top level, so the pictures show all forms of the card.
        a.rig.Answer("alliance/bonuses",
            Bytes(QJsonObject { { "limitLeft", 25000 },
                { "bonuses",
                    QJsonArray { Bonus(1, 2, 18500, 40000),
                        Bonus(2, 1, 0, 20000, Time().RealtimeMs() / 1000 + 5400), Bonus(3, 3, 51000, 60000),
                        Bonus(4, 5) } } }));
        a.rig.host.RootBox()->resize(1080, 1920);
        a.rig.host.RootBox()->show();
        for (const char *panel : { "alliance", "alliance-options", "alliance-bonuses" }) {
            for (const QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape }) {
                // The scale is set before the panel is opened, so its widgets are built for the
                // size of the picture.
                Scale::SetCurrent(Scale::For(QSizeF(size), Scale::Reference(), Scale::Match()));
                a.rig.host.RootBox()->resize(size);
                a.Open(panel);
                a.rig.Pump(50);
                // A null result means that no picture was written, which fails the test.
                QVERIFY(!Screenshot::Save(a.rig.host.RootBox(), QString::fromLatin1(panel) + "-panel", size)
                             .isNull());
            }
        }
        // The scale is shared by the whole process, so it goes back to 1 for whatever runs
        // afterwards.
        Scale::SetCurrent(1);
        a.rig.host.RootBox()->hide();
    }
};

QTEST_MAIN(AllianceScreenTest)
#include "tst_alliance_screen.moc"
