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

const QStringList AlliancePanels { "alliance", "alliance-events", "alliance-options", "alliance-role",
    "alliance-reports", "alliance-bonuses", "alliance-charts" };

QJsonObject Member(qint64 id, const QString &name, const QString &title = QString(), qint64 attacks = 0)
{
    return { { "id", id }, { "name", name }, { "people", 1250 }, { "villages", 3 }, { "title", title },
        { "rights", 9 }, { "lastLoginHours", 4 }, { "attacks", attacks } };
}

QJsonObject Tie(qint64 id, const QString &name, int status = 0)
{
    return { { "allianceId", id }, { "name", name }, { "status", status } };
}

QJsonObject Own(qint64 rights = 47, bool mine = true)
{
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

QByteArray Bytes(const QJsonArray &a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

QJsonObject Bonus(int kind, int level, qint64 donated = 0, qint64 required = 1000, qint64 unlockAt = 0)
{
    return { { "kind", kind }, { "level", level }, { "donated", donated }, { "required", required },
        { "unlockAt", unlockAt } };
}

struct Ally {
    ChatHost host;
    AllianceScreen screen { &host.fake };

    Ally()
    {
        host.ServeScripted("{}");
        host.Serve("GET alliance", Bytes(Own()));
        for (const QString &key : AlliancePanels)
            host.fake.OnLoad(key, [this](QString p, qint64 s) { return screen.LoadAsync(p, s); });
    }
    void Open(const QString &panel)
    {
        host.fake.OpenWork(panel, 0, "التحالف");
        host.Pass();
    }
    QStringList Sent() const
    {
        QStringList out;
        for (const RecordedRequest &r : host.http.Requests)
            out << r.Method + ' ' + r.Path.mid(int(qstrlen("api/v1/")));
        return out;
    }
    QJsonObject LastBody() const { return host.http.Requests.last().Json().object(); }
    QStringList Names(const QString &parent) const
    {
        QStringList out;
        for (QWidget *w : chattext::LaidOut(host.El(parent)))
            out << w->objectName();
        return out;
    }
    void Click(const QString &name) { host.Click(name); }
    QString LineValue(QWidget *scope, const QString &name) const
    {
        for (QWidget *line : Element::QAllClass(scope, "line"))
            if (qobject_cast<QLabel *>(Element::QClass(line, "line-name"))->text() == name)
                return qobject_cast<QLabel *>(Element::QClass(line, "line-value"))->text();
        return "<none>";
    }
};

QString Title(QWidget *card)
{
    auto *l = card ? qobject_cast<QLabel *>(Element::QClass(card, "option-name")) : nullptr;
    return l ? l->text() : "<none>";
}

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
    void initTestCase() { SocialTestSetup(); }

    // ---- overview ----

    void theOverview()
    {
        Ally a;
        a.screen.Open(std::nullopt);
        a.host.Pass();
        QCOMPARE(a.Sent(), QStringList({ "GET alliance" }));
        QCOMPARE(a.host.Text("work-title"), QStringLiteral("ذئاب"));
        QCOMPARE(a.host.Text("work-subtitle"), QStringLiteral("فرسان الصحراء"));
        QWidget *head = a.host.El("alliance-head");
        QCOMPARE(Title(head), QStringLiteral("ذئاب  ·  فرسان الصحراء"));
        QCOMPARE(a.LineValue(head, "الرتبه"), QStringLiteral("3"));
        QCOMPARE(a.LineValue(head, "النقاط"), QStringLiteral("125,430"));
        QCOMPARE(a.LineValue(head, "الاعضاء"), QStringLiteral("2/60"));
        // A blank description is left out; markup stays text.
        const QList<QWidget *> bodies = Element::QAllClass(head, "message-body");
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(qobject_cast<QLabel *>(bodies[0])->text(), QStringLiteral("وصف <b>أوّل</b>"));
        QCOMPARE(qobject_cast<QLabel *>(bodies[0])->textFormat(), Qt::PlainText);
        // The six tabs of the own alliance, the overview selected.
        QStringList tabs;
        for (QWidget *t : Element::QAllClass(a.host.El("work-running"), "war-tab"))
            tabs << t->objectName() + (Classes::Has(t, "selected") ? "*" : "");
        QCOMPARE(tabs,
            QStringList({ "alliance-tab-alliance*", "alliance-tab-alliance-events",
                "alliance-tab-alliance-reports", "alliance-tab-alliance-bonuses",
                "alliance-tab-alliance-charts", "alliance-tab-alliance-options" }));
        QCOMPARE(Button::CaptionOf(a.host.El<QAbstractButton>("alliance-tab-alliance-options")),
            QStringLiteral("خيارات"));
        // Members: title note, people and villages, last login, incoming attacks.
        QWidget *sami = a.host.El("member-21");
        QCOMPARE(Title(sami), QStringLiteral("سامي"));
        QCOMPARE(
            Notes(sami), QStringList({ "الدبلوماسيّ", "السكان 1,250  ·  القرى 3  ·  آخر دخول قبل 4 ساعة" }));
        QCOMPARE(a.LineValue(sami, "هجمات قادمة"), QStringLiteral("2"));
        QVERIFY(Classes::Has(Element::QClass(sami, "line"), "danger"));
        QWidget *huda = a.host.El("member-63");
        QCOMPARE(Notes(huda).size(), 1);
        QVERIFY(!Element::QClass(huda, "line"));
        QVERIFY(a.host.El("member-role-21"));
        QVERIFY(a.host.El("member-remove-21"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(a.host.El("work-list"), "war-section"))->text(),
            QStringLiteral("اللاعبون  (2)"));
    }

    void theTies()
    {
        Ally a;
        a.Open("alliance");
        QWidget *ties = a.host.El("alliance-ties");
        QCOMPARE(Title(ties), QStringLiteral("الدبلوماسية"));
        QStringList lines;
        for (QWidget *line : Element::QAllClass(ties, "line"))
            lines << qobject_cast<QLabel *>(Element::QClass(line, "line-name"))->text() + " = "
                    + qobject_cast<QLabel *>(Element::QClass(line, "line-value"))->text()
                    + (Classes::Has(line, "danger") ? " !" : "");
        QCOMPARE(lines, QStringList({ "ميثاق عدم أعتداء = صقور الشمال", "في الحرب مع = نسور !" }));
        // A tie opens that alliance.
        QWidget *link = Element::QAllClass(ties, "line").first();
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, 4));
        a.host.Pass();
        QCOMPARE(a.screen.AllianceId(), std::optional<qint64>(31));
        QCOMPARE(a.Sent().last(), QStringLiteral("GET alliance?id=31"));
    }

    void offersAloneGiveNoTiesCard()
    {
        Ally a;
        QJsonObject own = Own();
        own["pacts"] = QJsonArray { Tie(32, "رمال", 1), Tie(33, "نجوم", 2) };
        own["wars"] = QJsonArray {};
        a.host.Serve("GET alliance", Bytes(own));
        a.Open("alliance");
        QVERIFY(a.host.El("alliance-head"));
        QVERIFY(!a.host.El("alliance-ties"));
        a.Open("alliance-options");
        QWidget *card = a.host.El("alliance-diplomacy");
        QCOMPARE(a.LineValue(card, "رمال"), QStringLiteral("عرضٌ منّا"));
        QCOMPARE(a.LineValue(card, "نجوم"), QStringLiteral("عرضٌ إلينا"));
        QVERIFY(a.host.El("alliance-pact-drop-32"));
        QVERIFY(!a.host.El("alliance-pact-accept-32"));
        QVERIFY(a.host.El("alliance-pact-accept-33"));
        // The accept button comes before the drop button, both before the name.
        QWidget *line = Element::ParentOf(a.host.El("alliance-pact-accept-33"));
        QCOMPARE(chattext::LaidOut(line).value(0)->objectName(), QStringLiteral("alliance-pact-accept-33"));
        QCOMPARE(chattext::LaidOut(line).value(1)->objectName(), QStringLiteral("alliance-pact-drop-33"));
    }

    void anotherAlliance()
    {
        Ally a;
        QJsonObject other = Own(63, false);
        other["tag"] = "صقور";
        a.host.Serve("GET alliance?id=7", Bytes(other));
        a.screen.Open(7);
        a.host.Pass();
        QCOMPARE(a.Sent(), QStringList({ "GET alliance?id=7" }));
        QCOMPARE(Element::QAllClass(a.host.El("work-running"), "war-tab").size(), 1);
        QCOMPARE(Notes(a.host.El("member-21")).last(), QStringLiteral("السكان 1,250  ·  القرى 3"));
        QVERIFY(!a.host.El("member-role-21"));
        QVERIFY(!a.host.El("member-remove-21"));
        // Its one tab leads to the own alliance.
        a.Click("alliance-tab-alliance");
        QCOMPARE(a.Sent().last(), QStringLiteral("GET alliance"));
        QCOMPARE(a.screen.AllianceId(), std::nullopt);
        QCOMPARE(a.host.Text("work-title"), QStringLiteral("ذئاب"));
    }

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
        a.host.Serve("GET alliance", Bytes(Own(rights)));
        a.Open("alliance");
        QCOMPARE(bool(a.host.El("member-role-63")), role);
        QCOMPARE(bool(a.host.El("member-remove-63")), remove);
        if (role)
            QCOMPARE(Element::ParentOf(a.host.El("member-role-63")),
                Element::QClass(a.host.El("member-63"), "option-head"));
    }

    void events()
    {
        Ally a;
        a.Open("alliance-events");
        QCOMPARE(a.Sent(), QStringList({ "GET alliance" }));
        QCOMPARE(a.LineValue(a.host.El("work-list"), "انضمّت ريم."), QStringLiteral("12/28 09:14"));
        QVERIFY(Classes::Has(a.host.El("alliance-tab-alliance-events"), "selected"));
        QJsonObject own = Own();
        own["events"] = QJsonArray {};
        a.host.Serve("GET alliance", Bytes(own));
        a.Open("alliance-events");
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(a.host.El("work-list"), "empty"))->text(),
            QStringLiteral("لايوجد اخبار"));
    }

    void removalTakesTwoTaps()
    {
        Ally a;
        a.Open("alliance");
        const qsizetype sent = a.host.http.Requests.size();
        a.Click("member-remove-21");
        QCOMPARE(a.host.http.Requests.size(), sent);
        QCOMPARE(a.host.Text("member-remove-21"), QStringLiteral("تأكيد الإزالة"));
        a.Click("member-remove-21");
        QCOMPARE(a.Sent().mid(1), QStringList({ "DELETE alliance/members/21", "GET alliance" }));
        QCOMPARE(a.host.fake.Toasts, QStringList({ "أُزيل اللاعب من التحالف." }));
        QVERIFY(a.host.fake.Calls.contains("ReadVillageAsync"));
        // The redraw disarms.
        QCOMPARE(a.host.Text("member-remove-21"), QStringLiteral("إزالة"));
        a.Click("member-remove-21");
        QCOMPARE(a.Sent().size(), 3);
    }

    // ---- options ----

    void optionsFollowTheRights_data()
    {
        QTest::addColumn<qint64>("rights");
        QTest::addColumn<QStringList>("cards");
        QTest::newRow("none") << qint64(0) << QStringList { "alliance-leave" };
        QTest::newRow("names") << qint64(4) << QStringList { "alliance-edit", "alliance-leave" };
        QTest::newRow("invite") << qint64(32) << QStringList { "alliance-invite", "alliance-leave" };
        QTest::newRow("pacts") << qint64(8) << QStringList { "alliance-diplomacy", "alliance-leave" };
        QTest::newRow("messages only") << qint64(16) << QStringList { "alliance-leave" };
        QTest::newRow("all") << qint64(
            63) << QStringList { "alliance-edit", "alliance-invite", "alliance-diplomacy", "alliance-leave" };
    }
    void optionsFollowTheRights()
    {
        QFETCH(qint64, rights);
        QFETCH(QStringList, cards);
        Ally a;
        a.host.Serve("GET alliance", Bytes(Own(rights)));
        a.Open("alliance-options");
        QCOMPARE(a.Names("work-list"), cards);
    }

    void theEditCard()
    {
        Ally a;
        a.Open("alliance-options");
        QWidget *card = a.host.El("alliance-edit");
        QCOMPARE(Title(card), QStringLiteral("تغير الاسم والوصف"));
        auto *tag = a.host.El<TextField>("alliance-edit-tag");
        auto *name = a.host.El<TextField>("alliance-edit-name");
        auto *d1 = a.host.El<TextField>("alliance-edit-d1");
        auto *d2 = a.host.El<TextField>("alliance-edit-d2");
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
        d1->SetValue(QString(20010, QChar(u'و')));
        QCOMPARE(d1->Value().size(), 20000);
        d1->SetValue(" سطر\nثانٍ ");
        tag->SetValue("ذئب");
        a.Click("alliance-edit-save");
        QCOMPARE(a.Sent().value(1), QStringLiteral("PUT alliance"));
        const QJsonObject body = a.host.http.Requests[1].Json().object();
        QCOMPARE(body["tag"].toString(), QStringLiteral("ذئب"));
        QCOMPARE(body["name"].toString(), QStringLiteral("فرسان الصحراء"));
        QCOMPARE(body["description1"].toString(), QStringLiteral(" سطر\nثانٍ "));
        QCOMPARE(body["description2"].toString(), QStringLiteral("  \n "));
        QCOMPARE(a.host.fake.Toasts, QStringList({ "حُفظ." }));
    }

    void optionOrders_data()
    {
        QTest::addColumn<QString>("field"); // "name=value" typed first, or ""
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("toast");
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
        if (!field.isEmpty())
            a.host.El<TextField>(field.section('=', 0, 0))->SetValue(field.section('=', 1));
        a.Click(button);
        QCOMPARE(a.Sent().mid(1), QStringList({ request, "GET alliance" }));
        if (!body.isEmpty())
            QCOMPARE(QJsonDocument(a.host.http.Requests[1].Json().object()).toJson(QJsonDocument::Compact),
                body.toUtf8());
        QCOMPARE(a.host.fake.Toasts, QStringList({ toast }));
        QCOMPARE(a.host.fake.Calls.filter("ReadVillageAsync").size(), 1);
        // A refusal is worded by the host and redraws the panel too.
        a.host.Serve(request, chatjson::Refusal("x", "رفض الخادم."), 409);
        if (!field.isEmpty())
            a.host.El<TextField>(field.section('=', 0, 0))->SetValue(field.section('=', 1));
        a.Click(button);
        QCOMPARE(a.host.fake.Toasts.last(), QStringLiteral("رفض الخادم."));
        QCOMPARE(a.Sent().last(), QStringLiteral("GET alliance"));
    }

    void theLeaveCard()
    {
        Ally a;
        a.Open("alliance-options");
        QWidget *card = a.host.El("alliance-leave");
        QCOMPARE(Title(card), QStringLiteral("ترك التحالف"));
        QCOMPARE(
            Notes(card).value(0), QStringLiteral("لأسباب أمنية، يرجى إدخال كلمة السر مرة اخرى لترك التحالف"));
        auto *password = a.host.El<TextField>("alliance-leave-password");
        QVERIFY(password->Password());
        QCOMPARE(password->MaxLength(), 64);
        QCOMPARE(a.host.Text("alliance-leave-go"), QStringLiteral("ترك التحالف"));
        QVERIFY(Classes::Has(a.host.El("alliance-leave-go"), "line-action"));
    }

    void leaving_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("movedOn");
        QTest::newRow("refused") << 403 << false;
        QTest::newRow("left") << 204 << false;
        QTest::newRow("left after moving on") << 204 << true;
    }
    void leaving()
    {
        QFETCH(int, status);
        QFETCH(bool, movedOn);
        QStringList logged;
        static QStringList *sink = nullptr;
        sink = &logged;
        const QtMessageHandler previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
                  if (sink)
                      sink->append(m);
              });
        Ally a;
        a.Open("alliance-options");
        const QString secret = QStringLiteral("كلمة-سر-طويلة-جدًّا-1234567890");
        QVERIFY(secret.size() > 20);
        a.host.El<TextField>("alliance-leave-password")->SetValue(secret);
        a.host.Serve("POST alliance/leave",
            status == 403 ? chatjson::Refusal("password", "كلمة السر غير صحيحة.") : QByteArray(), status);
        auto held = a.host.http.HoldNext();
        QPointer<QAbstractButton> go = a.host.El<QAbstractButton>("alliance-leave-go");
        go->click();
        a.host.Pass();
        QVERIFY(!go->isEnabled());
        if (movedOn)
            a.Open("alliance-events");
        held.Set(a.host.replies.value("POST alliance/leave"));
        a.host.Pass();
        qInstallMessageHandler(previous);
        sink = nullptr;
        QCOMPARE(a.host.http.Requests[1].Json().object()["password"].toString(), secret);
        for (const QString &line : logged)
            QVERIFY2(!line.contains(secret), qPrintable(line));
        if (status == 403) {
            QCOMPARE(a.host.fake.Toasts, QStringList({ "كلمة السر غير صحيحة." }));
            QVERIFY(go && go->isEnabled());
            QVERIFY(!a.host.fake.Calls.contains("ReadVillageAsync"));
            QCOMPARE(a.host.fake.WorkPanel(), QStringLiteral("alliance-options"));
        } else {
            QCOMPARE(a.host.fake.Toasts, QStringList({ "تركت التحالف." }));
            QCOMPARE(a.host.fake.WorkPanel(), QString());
            QVERIFY(a.host.fake.Calls.contains("ReadVillageAsync"));
        }
    }

    // ---- role editor ----

    void theRoleEditor()
    {
        Ally a;
        a.Open("alliance");
        a.Click("member-role-21");
        QCOMPARE(a.host.fake.WorkPanel(), QStringLiteral("alliance-role"));
        QCOMPARE(a.Sent(), QStringList({ "GET alliance" }));
        QVERIFY(!Element::Displayed(a.host.El("work-loading")));
        QCOMPARE(a.host.Text("work-subtitle"), QStringLiteral("سامي"));
        QCOMPARE(Title(a.host.El("role-form")), QStringLiteral("توزيع المناصب"));
        QCOMPARE(a.host.El<TextField>("role-title")->Value(), QStringLiteral("الدبلوماسيّ"));
        QStringList toggles;
        for (const AllianceScreen::Right &r : AllianceScreen::RightNames) {
            auto *t = a.host.El<Toggle>("role-right-" + QString::number(r.Bit));
            QVERIFY(Classes::Has(t, "war-toggle"));
            toggles << t->text() + (t->On() ? " on" : "");
        }
        QCOMPARE(toggles,
            QStringList({ "توزيع المناصب on", "إزالة اللاعبين", "تغيير الاسم والوصف", "الدبلوماسية on",
                "مراسلة التحالف", "دعوة اللاعبين" }));
        QVERIFY(a.host.El("alliance-tab-alliance") == nullptr);
    }

    void savingARole_data()
    {
        QTest::addColumn<QList<qint64>>("on");
        QTest::addColumn<qint64>("rights");
        QTest::addColumn<int>("status");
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
        for (const AllianceScreen::Right &r : AllianceScreen::RightNames)
            a.host.El<Toggle>("role-right-" + QString::number(r.Bit))->SetOn(on.contains(r.Bit));
        a.host.El<TextField>("role-title")->SetValue("حارس");
        a.host.Serve("PUT alliance/members/21/role",
            status == 403 ? chatjson::Refusal("forbidden", "ليس لك.") : QByteArray(), status);
        auto held = a.host.http.HoldNext();
        a.Click("role-save");
        QVERIFY(!a.host.El<QAbstractButton>("role-save")->isEnabled());
        // Another panel opened meanwhile: the overview opens all the same.
        a.Open("alliance-events");
        held.Set(a.host.replies.value("PUT alliance/members/21/role"));
        a.host.Pass();
        const RecordedRequest &put = a.host.http.Requests[1];
        QCOMPARE(put.Method + ' ' + put.Path, QStringLiteral("PUT api/v1/alliance/members/21/role"));
        QCOMPARE(put.Json().object()["rights"].toInteger(), rights);
        QCOMPARE(put.Json().object()["title"].toString(), QStringLiteral("حارس"));
        QCOMPARE(a.host.fake.Toasts, QStringList({ status == 204 ? "حُفظ المنصب." : "ليس لك." }));
        QCOMPARE(a.host.fake.WorkPanel(), QStringLiteral("alliance"));
        QCOMPARE(a.Sent().last(), QStringLiteral("GET alliance"));
        // The editor opened again still edits the member chosen last.
        a.Open("alliance-role");
        QCOMPARE(a.host.Text("work-subtitle"), QStringLiteral("سامي"));
        QCOMPARE(a.screen.Member()->Id, qint64(21));
    }

    void theRoleEditorWithoutAMemberWaits()
    {
        Ally a;
        a.Open("alliance-role");
        QVERIFY(Element::Displayed(a.host.El("work-loading")));
        QCOMPARE(a.host.Text("work-loading"), QStringLiteral("لحظة…"));
        QVERIFY(!a.host.El("role-form"));
        QVERIFY(a.Sent().isEmpty());
    }

    // ---- back ----

    void back_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("after"); // the open panel, "" closed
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
        a.host.Serve("GET alliance?id=7", Bytes(Own(0, false)));
        a.screen.Open(7);
        a.host.Pass();
        a.Open(panel);
        QCOMPARE(a.screen.Back(), handled);
        a.host.Pass();
        QCOMPARE(a.host.fake.WorkPanel(), after);
        // The overview keeps the alliance shown.
        QCOMPARE(a.screen.AllianceId(), std::optional<qint64>(7));
    }

    // ---- bonuses ----

    void bonuses()
    {
        Ally a;
        const qint64 now = Time().RealtimeMs() / 1000;
        a.host.Serve("alliance/bonuses",
            Bytes(QJsonObject { { "limitLeft", 25000 },
                { "bonuses",
                    QJsonArray { Bonus(0, 1), Bonus(1, 3, 250, 1000), Bonus(4, 2, 0, 0), Bonus(5, 1),
                        Bonus(2, 5), Bonus(3, 1, 20, 10, now + 90), Bonus(-1, 1) } } }));
        a.Open("alliance-bonuses");
        QCOMPARE(a.Sent(), QStringList({ "GET alliance/bonuses" }));
        QVERIFY(Classes::Has(a.host.El("alliance-tab-alliance-bonuses"), "selected"));
        QStringList cards = a.Names("work-list");
        cards.removeFirst(); // the note
        QCOMPARE(cards, QStringList({ "bonus-1", "bonus-4", "bonus-2", "bonus-3" }));
        QCOMPARE(qobject_cast<QLabel *>(chattext::LaidOut(a.host.El("work-list")).first())->text(),
            QStringLiteral("يتبرّع الأعضاء بالموارد لأربع مكافآت، لكلّ منها خمسة مستويات تشمل التحالف كلّه. حدّك "
                           "اليوميّ الباقي: 25,000 مورد."));
        QWidget *one = a.host.El("bonus-1");
        QCOMPARE(Title(one), QStringLiteral("التجنيد — المستوى 3 من 5"));
        QCOMPARE(a.LineValue(one, "تدريب القوّات أسرع"), QStringLiteral("+6%"));
        QCOMPARE(a.LineValue(one, "في المستوى 4"), QStringLiteral("+8%"));
        QCOMPARE(a.LineValue(one, "التبرّعات"), QStringLiteral("250 / 1,000"));
        QCOMPARE(a.host.El("bonus-progress-1-fill")->property("percent").toDouble(), 25.0);
        QCOMPARE(a.LineValue(a.host.El("bonus-4"), "حمولة التجّار أكبر"), QStringLiteral("+60%"));
        QCOMPARE(a.host.El("bonus-progress-4-fill")->property("percent").toDouble(), 0.0);
        // The top level: its gain and the note only.
        QWidget *top = a.host.El("bonus-2");
        QCOMPARE(Notes(top), QStringList({ "بلغت المكافأة مستواها الأعلى." }));
        QCOMPARE(Element::QAllClass(top, "line").size(), 1);
        QVERIFY(!a.host.El("bonus-donate-2"));
        // Unlocking: a countdown, the note, no donation controls; the panel reloads once at zero.
        QWidget *locked = a.host.El("bonus-3");
        QCOMPARE(a.LineValue(locked, "يُفتح المستوى 2 بعد"), QStringLiteral("0:01:30"));
        QCOMPARE(Notes(locked), QStringList({ "لا يُقبل التبرّع أثناء الفتح." }));
        QVERIFY(!a.host.El("bonus-donate-3"));
        QVERIFY(!a.host.El("bonus-3-0"));
        QCOMPARE(a.host.fake.Loads, QStringList({ "alliance-bonuses 0" }));
        a.host.Pass(89000);
        QCOMPARE(a.host.fake.Loads.size(), 1);
        a.host.Pass(1000);
        a.host.Pass(1000);
        QCOMPARE(a.host.fake.Loads, QStringList({ "alliance-bonuses 0", "alliance-bonuses 0" }));
        // The donation controls.
        QCOMPARE(a.host.El<TextField>("bonus-1-2")->LabelText(), QStringLiteral("حديد"));
        QCOMPARE(a.host.El<TextField>("bonus-1-0")->MaxLength(), 9);
        QVERIFY(Classes::Has(Element::ParentOf(a.host.El("bonus-1-0")), "war-coords"));
        QCOMPARE(a.host.El<Toggle>("bonus-triple-1")->text(),
            QStringLiteral("ثلاثة أضعاف بـ3 ذهب (ضمن الحدّ اليوميّ)"));
        QCOMPARE(a.host.Text("bonus-donate-1"), QStringLiteral("تبرّع من هذه القرية"));
    }

    void gains_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("level");
        QTest::addColumn<QString>("gain");
        QTest::newRow("recruiting 3") << 1 << qint64(3) << "+6%";
        QTest::newRow("philosophy 4") << 2 << qint64(4) << "+16%";
        QTest::newRow("trade 2") << 4 << qint64(2) << "+60%";
        QTest::newRow("trade 100") << 4 << qint64(100) << "+3,000%";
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

    void filled_data()
    {
        QTest::addColumn<qint64>("donated");
        QTest::addColumn<qint64>("required");
        QTest::addColumn<double>("percent");
        QTest::newRow("none required") << qint64(50) << qint64(0) << 0.0;
        QTest::newRow("nothing yet") << qint64(0) << qint64(400) << 0.0;
        QTest::newRow("a quarter") << qint64(100) << qint64(400) << 25.0;
        QTest::newRow("all") << qint64(400) << qint64(400) << 100.0;
        QTest::newRow("more than needed") << qint64(900) << qint64(400) << 100.0;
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
        a.host.Serve(
            "alliance/bonuses", Bytes(QJsonObject { { "bonuses", QJsonArray { Bonus(1, 3, 250, 1000) } } }));
        a.Open("alliance-bonuses");
        // Nothing to give: a toast, nothing sent.
        a.Click("bonus-donate-1");
        QCOMPARE(a.host.fake.Toasts, QStringList({ "اكتب ما تتبرّع به." }));
        a.host.El<TextField>("bonus-1-0")->SetValue("-50");
        a.Click("bonus-donate-1");
        QCOMPARE(a.host.fake.Toasts.size(), 2);
        QCOMPARE(a.Sent(), QStringList({ "GET alliance/bonuses" }));
        const QStringList typed { "-50", "١٠٠", "", "abc" };
        for (int i = 0; i < 4; ++i)
            a.host.El<TextField>("bonus-1-" + QString::number(i))->SetValue(typed[i]);
        a.host.El<Toggle>("bonus-triple-1")->SetOn(true);
        a.Click("bonus-donate-1");
        QCOMPARE(a.Sent().mid(1), QStringList({ "POST alliance/bonuses/1/donate", "GET alliance/bonuses" }));
        QCOMPARE(QJsonDocument(a.host.http.Requests[1].Json().object()).toJson(QJsonDocument::Compact),
            QByteArray(R"({"resources":[0,100,0,0],"triple":true,"villageId":1001})"));
        QCOMPARE(a.host.fake.Toasts.last(), QStringLiteral("شكرًا، وصل تبرّعك إلى التجنيد."));
        // The redraw empties the fields.
        QCOMPARE(a.host.El<TextField>("bonus-1-1")->Value(), QString());
    }

    // ---- charts ----

    void charts()
    {
        Ally a;
        a.host.Serve("alliance/charts?with=0",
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
        QCOMPARE(a.Names("work-list"), QStringList({ "charts-points", "charts-strength", "charts-fights" }));
        QWidget *points = a.host.El("charts-points");
        QCOMPARE(Title(points), QStringLiteral("نقاط الهجوم والدفاع"));
        QCOMPARE(Notes(points), QStringList({ "الذهبيّ: هجوم · الأزرق: دفاع" }));
        QCOMPARE(a.LineValue(points, "12/27"), QStringLiteral("1,200 / 300"));
        QCOMPARE(a.host.El("charts-points-0-a-fill")->property("percent").toDouble(), 100.0);
        QCOMPARE(a.host.El("charts-points-0-b-fill")->property("percent").toDouble(), 25.0);
        QCOMPARE(a.host.El("charts-points-1-b-fill")->property("percent").toDouble(), 50.0);
        QWidget *strength = a.host.El("charts-strength");
        QCOMPARE(Notes(strength), QStringList({ "الذهبيّ: هجوم · الأزرق: دفاع ضدّ المشاة والفرسان معًا" }));
        QCOMPARE(a.LineValue(strength, "12/27"), QStringLiteral("500 / 2,400"));
        QCOMPARE(a.LineValue(a.host.El("charts-fights"), "12/28"),
            QStringLiteral("قتلنا 1,340 · خسرنا 12 · نهبنا 15,400 · نُهب منّا 0"));
    }

    void chartsWithoutDays()
    {
        Ally a;
        a.host.Serve("alliance/charts?with=0",
            Bytes(QJsonObject { { "days", QJsonArray {} },
                { "fights", QJsonArray { QJsonObject { { "date", "12/28" }, { "killed", 1 } } } } }));
        a.Open("alliance-charts");
        QCOMPARE(chattext::LaidOut(a.host.El("work-list")).size(), 1);
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(a.host.El("work-list"), "empty"))->text(),
            QStringLiteral("لا أرقام بعد."));
        // Every value 0: zero-width bars on a scale of 1.
        a.host.Serve("alliance/charts?with=0",
            Bytes(QJsonObject { { "days", QJsonArray { QJsonObject { { "date", "12/28" } } } } }));
        a.Open("alliance-charts");
        QCOMPARE(a.host.El("charts-points-0-a-fill")->property("percent").toDouble(), 0.0);
        QVERIFY(!a.host.El("charts-fights"));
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
        a.host.Serve("alliance/reports?type=0", Bytes(list));
        a.host.Serve("alliance/reports?type=2", Bytes(QJsonArray {}));
        a.Open("alliance-reports");
        QCOMPARE(a.Sent(), QStringList({ "GET alliance/reports?type=0" }));
        QStringList filter;
        for (QWidget *b : Element::QAllClass(chattext::LaidOut(a.host.El("work-list")).first(), "war-tab"))
            filter << Button::CaptionOf(qobject_cast<QAbstractButton *>(b))
                    + (Classes::Has(b, "selected") ? "*" : "");
        QCOMPARE(filter, QStringList({ "الكل*", "مهاجم", "مدافع" }));
        QWidget *three = a.host.El("alliance-report-3");
        QCOMPARE(Title(three), QStringLiteral("ليلى  ⇐  demo"));
        QVERIFY(Classes::Has(three, QStringLiteral("report-") + SocialScreen::Tone(4)));
        QCOMPARE(Notes(three), QStringList({ "صُدّ الهجوم  ·  12/27 23:40" }));
        QCOMPARE(Title(a.host.El("alliance-report-6")), QStringLiteral("<i>سامي</i>  ⇐  عمر"));
        QTest::mouseClick(three, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(a.host.fake.Calls, QStringList({ "OpenReport 3" }));
        // The filter is kept between openings.
        a.Click("alliance-reports-2");
        QCOMPARE(a.Sent().last(), QStringLiteral("GET alliance/reports?type=2"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(a.host.El("work-list"), "empty"))->text(),
            QStringLiteral("لا يوجد تقارير"));
        a.host.fake.CloseWork();
        a.Open("alliance-reports");
        QCOMPARE(a.Sent().last(), QStringLiteral("GET alliance/reports?type=2"));
        QVERIFY(Classes::Has(a.host.El("alliance-reports-2"), "selected"));
        QVERIFY(!Classes::Has(a.host.El("alliance-reports-0"), "selected"));
    }

    // ---- races ----

    void aReadForAPanelLeftIsDropped_data()
    {
        QTest::addColumn<QString>("panel");
        for (const char *p : { "alliance", "alliance-events", "alliance-options", "alliance-reports",
                 "alliance-bonuses", "alliance-charts" })
            QTest::newRow(p) << p;
    }
    void aReadForAPanelLeftIsDropped()
    {
        QFETCH(QString, panel);
        Ally a;
        auto held = a.host.http.HoldNext();
        a.host.fake.OpenWork(panel, 0, "التحالف");
        a.host.Pass();
        a.host.fake.CloseWork();
        held.Set(HttpReply { 200, panel == "alliance-reports" ? QByteArray("[]") : Bytes(Own()) });
        a.host.Pass();
        QVERIFY(chattext::LaidOut(a.host.El("work-list")).isEmpty());
        QVERIFY(chattext::LaidOut(a.host.El("work-running")).isEmpty());
        QCOMPARE(a.host.fake.runs.Escaped(), QStringList());
    }

    void aReplyForAnAllianceNoLongerChosenIsDropped()
    {
        Ally a;
        QJsonObject other = Own(0, false);
        other["tag"] = "صقور";
        a.host.Serve("GET alliance?id=31", Bytes(other));
        auto held = a.host.http.HoldNext();
        a.screen.Open(std::nullopt);
        a.host.Pass();
        a.screen.Open(31);
        a.host.Pass();
        QCOMPARE(a.host.Text("work-title"), QStringLiteral("صقور"));
        // The own alliance's reply comes last: the other alliance stays shown.
        held.Set(HttpReply { 200, Bytes(Own()) });
        a.host.Pass();
        QCOMPARE(a.host.Text("work-title"), QStringLiteral("صقور"));
        QVERIFY(!a.host.El("member-role-21"));
        // The same for the reports' filter.
        a.host.Serve("alliance/reports?type=0", Bytes(QJsonArray {}));
        a.host.Serve("alliance/reports?type=1", Bytes(QJsonArray {}));
        a.Open("alliance-reports");
        auto reports = a.host.http.HoldNext();
        a.host.fake.Run([&a] { return a.screen.LoadAsync("alliance-reports", 0); });
        a.Click("alliance-reports-1");
        QVERIFY(Classes::Has(a.host.El("alliance-reports-1"), "selected"));
        reports.Set(HttpReply { 200,
            Bytes(QJsonArray {
                QJsonObject { { "id", 3 }, { "attacker", "ليلى" }, { "defender", "demo" } } }) });
        a.host.Pass();
        QVERIFY(!a.host.El("alliance-report-3"));
        QVERIFY(Classes::Has(a.host.El("alliance-reports-1"), "selected"));
    }

    void anOrderForAPanelRedrawnIsDropped()
    {
        Ally a;
        a.Open("alliance");
        a.Click("member-remove-21");
        auto held = a.host.http.HoldNext();
        a.Click("member-remove-21");
        a.Open("alliance-events");
        held.Set(HttpReply { 204, QByteArray() });
        a.host.Pass();
        QVERIFY(a.host.fake.Toasts.isEmpty());
        QVERIFY(!a.host.fake.Calls.contains("ReadVillageAsync"));
        QCOMPARE(a.host.fake.WorkPanel(), QStringLiteral("alliance-events"));
    }

    void theScreenGoneWhileInFlight()
    {
        ChatHost host;
        host.ServeScripted("{}");
        auto screen = std::make_unique<AllianceScreen>(&host.fake);
        host.fake.OnLoad("alliance", [&screen](QString p, qint64 s) { return screen->LoadAsync(p, s); });
        auto held = host.http.HoldNext();
        screen->Open(std::nullopt);
        host.Pass();
        screen.reset();
        held.Set(HttpReply { 200, Bytes(Own()) });
        host.Pass();
        QVERIFY(!host.El("alliance-head"));
        QCOMPARE(host.fake.runs.Escaped(), QStringList());
    }

    // ---- against the sample world ----

    void theSampleWorld()
    {
        ListeningServer listening;
        ChatHost host(listening.server.BaseUrl());
        SampleWorld world(listening.server, {}, &host.time);
        QVERIFY(RunReal(host.api.LoginAsync("demo", "demo1234", std::nullopt, {})).Ok());
        AllianceScreen screen(&host.fake);
        for (const QString &key : AlliancePanels)
            host.fake.OnLoad(key, [&screen](QString p, qint64 s) { return screen.LoadAsync(p, s); });
        screen.Open(std::nullopt);
        QTRY_VERIFY(host.El("member-21"));
        QVERIFY(host.El("alliance-ties"));
        QVERIFY(host.El("member-role-63") && host.El("member-remove-63"));
        // An invitation changes the next read.
        host.El<QAbstractButton>("alliance-tab-alliance-options")->click();
        QTRY_VERIFY(host.El("alliance-invite"));
        QCOMPARE(chattext::LaidOut(host.El("work-list")).size(), 4);
        host.El<TextField>("alliance-invite-name")->SetValue("مازن");
        host.El<QAbstractButton>("alliance-invite-go")->click();
        QTRY_VERIFY(host.El("alliance-uninvite-200"));
        QCOMPARE(host.fake.Toasts.last(), QStringLiteral("أُرسلت الدعوة."));
        // Accepting the offered pact makes it a tie of the overview.
        host.El<QAbstractButton>("alliance-pact-accept-33")->click();
        QTRY_VERIFY(!host.El("alliance-pact-accept-33") && host.El("alliance-pact-drop-33"));
        host.El<QAbstractButton>("alliance-tab-alliance")->click();
        QTRY_VERIFY(host.El("alliance-head"));
        QCOMPARE(Element::QAllClass(host.El("alliance-ties"), "line").size(), 3);
        // A role, then a donation.
        host.El<QAbstractButton>("member-role-63")->click();
        QTRY_VERIFY(host.El("role-form"));
        host.El<Toggle>("role-right-32")->SetOn(true);
        host.El<QAbstractButton>("role-save")->click();
        QTRY_VERIFY(host.El("alliance-head"));
        QTRY_COMPARE(host.fake.Toasts.last(), QStringLiteral("حُفظ المنصب."));
        host.El<QAbstractButton>("alliance-tab-alliance-bonuses")->click();
        QTRY_VERIFY(host.El("bonus-1-0"));
        QVERIFY(host.El("bonus-unlock-2"));
        host.El<TextField>("bonus-1-0")->SetValue("500");
        host.El<QAbstractButton>("bonus-donate-1")->click();
        QTRY_COMPARE(host.fake.Toasts.last(), QStringLiteral("شكرًا، وصل تبرّعك إلى التجنيد."));
        auto donations = [&host] {
            for (QWidget *line : Element::QAllClass(host.El("bonus-1"), "line"))
                if (qobject_cast<QLabel *>(Element::QClass(line, "line-name"))->text()
                    == QStringLiteral("التبرّعات"))
                    return qobject_cast<QLabel *>(Element::QClass(line, "line-value"))->text();
            return QString();
        };
        QTRY_COMPARE(donations(), QStringLiteral("19,000 / 40,000"));
        host.El<QAbstractButton>("alliance-tab-alliance-charts")->click();
        QTRY_VERIFY(host.El("charts-fights"));
        host.El<QAbstractButton>("alliance-tab-alliance-reports")->click();
        QTRY_VERIFY(host.El("alliance-report-7"));
        host.El<QAbstractButton>("alliance-reports-1")->click();
        QTRY_VERIFY(host.El("alliance-report-1") && !host.El("alliance-report-7"));
        QTRY_VERIFY(host.fake.runs.Idle());
        QCOMPARE(host.fake.runs.Escaped(), QStringList());
    }

    // ---- pictures ----

    void screenshots()
    {
        Ally a;
        a.host.Serve("alliance/bonuses",
            Bytes(QJsonObject { { "limitLeft", 25000 },
                { "bonuses",
                    QJsonArray { Bonus(1, 2, 18500, 40000),
                        Bonus(2, 1, 0, 20000, Time().RealtimeMs() / 1000 + 5400), Bonus(3, 3, 51000, 60000),
                        Bonus(4, 5) } } }));
        a.host.root.resize(1080, 1920);
        a.host.root.show();
        for (const char *panel : { "alliance", "alliance-options", "alliance-bonuses" }) {
            for (const QSize size : { Screenshot::Phone, Screenshot::HalfPhone }) {
                Scale::SetCurrent(size.width() / 1080.0);
                a.host.root.resize(size);
                a.Open(panel);
                a.host.Pass(50);
                QVERIFY(
                    !Screenshot::Save(&a.host.root, QString::fromLatin1(panel) + "-panel", size).isNull());
            }
        }
        Scale::SetCurrent(1);
        a.host.root.hide();
    }
};

QTEST_MAIN(AllianceScreenTest)
#include "tst_alliance_screen.moc"
