// The account sections of the settings page on the test host: sitters and sitting, vacation and
// evasion, starting over. The scripted server answers by path.
#include "ScreenRig.h"
#include "FakeScreenHost.h"
#include "Screenshot.h"

#include "player/ProfileScreen.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

namespace {

const QString Settings = QStringLiteral("profile-settings");
// The text a section shows while its read runs; tests compare against it to tell a pending card
// from an answered one.
const QString Wait = QStringLiteral("لحظة…");

QByteArray Json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The rights are a string of 0 and 1 read by position, as the rightsText rows spell out.
QJsonObject Agent(qint64 id, const QString &name, const QString &actions)
{
    return QJsonObject { { "id", id }, { "name", name }, { "actions", actions } };
}

struct Fix : HostRig {
    ProfileScreen screen { &host };

    Fix()
    {
        // Opening the page takes reads in a row: the sitting section is read only after
        // profile/settings has named an account to sit for, so settling has to go on long enough
        // for both.
        settleRounds = 6;
        // Both pages are served because one test moves from the settings to the profile card while
        // reads are running.
        host.Serve(screen, { "profile-settings", "profile" });
        // A default that lets the page open in tests that don't care about the settings. A later
        // Answer for the same path takes its place.
        Answer(QStringLiteral("profile/settings"), QJsonObject {});
    }
    // Also used to read the page again: after a test changes the scripted answers, another Open
    // draws the cards from them.
    void Open()
    {
        host.OpenWork(Settings, 0, QStringLiteral("الإعدادات"));
        Settle();
    }
    // Seconds from the rig's clock, not the system's, so times built from it stand at a known
    // distance from the screen's own now.
    qint64 Now() const { return time.RealtimeMs() / 1000; }
};

QJsonObject Vacation(const QJsonObject &fields)
{
    // These defaults describe a player at home who may start a vacation. The given fields
    // overwrite them one by one, so a test names only what differs.
    QJsonObject v { { "away", false }, { "minDays", 2 }, { "maxDays", 14 }, { "daysLeft", 10 } };
    for (auto it = fields.begin(); it != fields.end(); ++it)
        v[it.key()] = it.value();
    return v;
}

// Passing false gives an empty list of quarters, the case in which there is no quarter to choose.
QJsonObject Options(bool quarters = true)
{
    return QJsonObject { { "tribes",
                             QJsonArray { QJsonObject { { "id", 1 }, { "name", "الرومان" } },
                                 QJsonObject { { "id", 2 }, { "name", "الجرمان" } } } },
        { "quarters",
            quarters ? QJsonArray { QJsonObject { { "id", 4 }, { "name", "الشمال" } },
                QJsonObject { { "id", 5 }, { "name", "الجنوب" } } }
                     : QJsonArray {} } };
}

} // namespace

class ProfileAccountTest : public QObject {
    Q_OBJECT
private slots:
    void rightsText_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("text");
        const QString none = QStringLiteral("بلا صلاحيّات إضافيّة");
        // Positions 1 and 3 are set, so the first and third rights are listed, in that order and
        // joined by an Arabic comma.
        QTest::newRow("1010") << "1010" << QStringLiteral("إرسال الغارات، إرسال الموارد");
        QTest::newRow("0000") << "0000" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("00") << "00" << none;
        // A string shorter than the list counts as unset for the missing positions, so a lone 1
        // gives the first right and nothing else.
        QTest::newRow("1") << "1" << QStringLiteral("إرسال الغارات");
        // The fourth position gives the gold right; the fifth matches no right and is ignored.
        QTest::newRow("00011") << "00011" << QStringLiteral("شراء الذهب وصرفه");
    }
    void rightsText()
    {
        QFETCH(QString, flags);
        QFETCH(QString, text);
        QCOMPARE(ProfileScreen::RightsText(flags), text);
    }

    void sectionsInOrder()
    {
        Fix f;
        // The box gets a phone's size and is shown, so that the scroll view has a real layout to
        // scroll and picture at the end.
        f.host.RootBox()->resize(1080, 1920);
        f.host.RootBox()->show();
        f.Answer(QStringLiteral("profile/settings"),
            QJsonObject { { "myAgents", QJsonArray { Agent(9, "Ali", "1010") } },
                { "agentFor", QJsonArray { Agent(31, "Sara", "1") } } });
        // The two avatars differ on purpose: one may be entered and has 4 days left, the other may
        // not and has 3. Omar is missing from agentFor, so what is drawn for him comes from this
        // read alone.
        f.Answer(QStringLiteral("sitting"),
            QJsonObject { { "avatars",
                QJsonArray { QJsonObject { { "playerId", 31 }, { "name", "Sara" }, { "allowance", 4 },
                                 { "canSit", true } },
                    QJsonObject { { "playerId", 32 }, { "name", "Omar" }, { "allowance", 3 },
                        { "canSit", false } } } } });
        f.Answer(QStringLiteral("profile/vacation"),
            Vacation({ { "conditions",
                QJsonArray { QJsonObject { { "text", "لا هجمات قادمة" }, { "met", true } } } } }));
        f.Answer(QStringLiteral("evasion"), QJsonObject { { "on", true } });
        f.Answer(QStringLiteral("profile/respawn"),
            QJsonObject { { "confirmWord", "ابدأ" },
                { "conditions",
                    QJsonArray { QJsonObject { { "text", "أسبوع في اللعبة" }, { "met", true } } } } });
        f.Answer(QStringLiteral("registration/options"), Options());
        f.Open();
        QStringList names;
        // Only direct children are taken, in the order they were added to the list; the cast drops
        // layouts and the name check drops unnamed helpers. A new section has to be added to the
        // expected list at its place.
        for (QObject *o : f.W(QStringLiteral("work-list"))->children())
            if (auto *w = qobject_cast<QWidget *>(o); w && !w->objectName().isEmpty())
                names << w->objectName();
        QCOMPARE(names,
            (QStringList { "settings-sound", "settings-notify", "settings-password", "settings-ways-in",
                "settings-email", "settings-sitters", "settings-sitting", "settings-vacation",
                "settings-evasion", "settings-respawn", "settings-deletion", "settings-credits",
                "signout" }));

        QWidget *sitters = f.W(QStringLiteral("settings-sitters"));
        QCOMPARE(Fix::Texts(sitters, QStringLiteral("line-value")),
            QStringList { "إرسال الغارات، إرسال الموارد" });
        QCOMPARE(f.Text(QStringLiteral("sitter-remove-9")), QStringLiteral("إزالة Ali"));
        // With one sitter the form for another is still offered; the next test shows that it goes
        // once there are two.
        QVERIFY(f.W(QStringLiteral("sitter-add")));
        QWidget *sitting = f.W(QStringLiteral("settings-sitting"));
        QCOMPARE(f.Text(QStringLiteral("sitting-stop-31")), QStringLiteral("التخلّي عن وكالة Sara"));
        const auto lines = Element::QAllClass(sitting, QStringLiteral("line"));
        QCOMPARE(lines.size(), 3);
        QVERIFY(!Classes::Has(lines[1], QStringLiteral("danger")));
        // Omar's line, with 3 days left and no right to enter, is marked as danger, while the line
        // before it is not.
        QVERIFY(Classes::Has(lines[2], QStringLiteral("danger")));
        QCOMPARE(
            Fix::Texts(lines[2], QStringLiteral("line-name")), QStringList { "أيّام الغياب الباقية لـOmar" });
        QCOMPARE(f.Text(QStringLiteral("sitting-enter-31")), QStringLiteral("الدخول إلى حساب Sara"));
        // With canSit false there is no button at all, and a note naming the account gives the
        // reason instead.
        QVERIFY(!f.W(QStringLiteral("sitting-enter-32")));
        QVERIFY(
            Fix::Texts(sitting, QStringLiteral("option-desc"))
                .contains(QStringLiteral(
                    "لا تدخل حساب Omar الآن: يلزم أن تكونا في تحالف واحد أو حلفاء، وأن تبقى له أيّام غياب.")));

        // The waiting text is gone, so the checks that follow look at the card drawn from the
        // reply.
        QVERIFY(!Fix::Texts(f.W(QStringLiteral("settings-vacation")), QStringLiteral("option-desc"))
                     .contains(Wait));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("vacation-start"))->isEnabled());
        // The upper limit is the smaller of maxDays and daysLeft: 14 and 10 give 10. The lower one
        // is minDays, which is also what the field starts with.
        QCOMPARE(f.W<TextField>(QStringLiteral("vacation-days"))->LabelText(),
            QStringLiteral("عدد الأيّام (2 إلى 10)"));
        QCOMPARE(f.W<TextField>(QStringLiteral("vacation-days"))->Value(), QStringLiteral("2"));
        // A condition that is met gets a check mark in front of its text; an unmet one gets a
        // cross, as the respawn test shows.
        QCOMPARE(Fix::Texts(f.W(QStringLiteral("settings-vacation")), QStringLiteral("line-name")),
            (QStringList { "الأيّام الباقية في هذا العالم", "✓ لا هجمات قادمة" }));
        QCOMPARE(Fix::Texts(f.W(QStringLiteral("settings-evasion")), QStringLiteral("line-value")),
            QStringList { "مفعَّل" });
        QCOMPARE(f.Text(QStringLiteral("evasion-toggle")), QStringLiteral("إيقاف التفادي"));
        QVERIFY(f.W(QStringLiteral("respawn-go")));
        auto *scroll = f.W<ScrollView>(QStringLiteral("work-scroll"));
        QVERIFY(scroll);
        // The respawn card lies far down the page, so it is scrolled into view for the picture.
        scroll->ScrollTo(f.W(QStringLiteral("settings-respawn")));
        f.Settle();
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("profile-account")));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void addingAndRemovingSitters()
    {
        Fix f;
        f.Open();
        // With nobody to sit for, the section is left out and its read is not made either.
        QVERIFY(!f.W(QStringLiteral("settings-sitting")));
        QCOMPARE(f.Sent(QStringLiteral("sitting")), 0);
        QCOMPARE(f.W<TextField>(QStringLiteral("sitter-name"))->MaxLength(), 40);
        f.W<TextField>(QStringLiteral("sitter-name"))->SetValue(QStringLiteral("  Ali "));
        // The switches count from 0, so number 3 sets the fourth position and the request carries
        // "0001". The spaces around the name are cut off before sending.
        f.W<Toggle>(QStringLiteral("sitter-right-3"))->click();
        f.Press(QStringLiteral("sitter-add"));
        QCOMPARE(f.LastBody(QStringLiteral("profile/agents")),
            (QJsonObject { { "name", "Ali" }, { "actions", "0001" } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("أُضيف الوكيل."));
        // The second press sends an empty name and no rights, which shows two things: the form is
        // blank again after a success, and an empty name is sent rather than stopped on the
        // client.
        f.Press(QStringLiteral("sitter-add"));
        QCOMPARE(f.LastBody(QStringLiteral("profile/agents")),
            (QJsonObject { { "name", "" }, { "actions", "0000" } }));

        // Two sitters are the most the page allows, so the name field and the add button both go.
        f.Answer(QStringLiteral("profile/settings"),
            QJsonObject { { "myAgents", QJsonArray { Agent(9, "Ali", "1"), Agent(10, "Huda", "") } } });
        f.Open();
        QVERIFY(!f.W(QStringLiteral("sitter-add")));
        QVERIFY(!f.W(QStringLiteral("sitter-name")));
        // Answers are picked by path alone, so this one serves the DELETE checked below.
        f.Answer(QStringLiteral("profile/agents/10"),
            QJsonObject { { "code", "not_allowed" }, { "message", "لا يمكن الآن." } }, 409);
        f.Press(QStringLiteral("sitter-remove-10"));
        QCOMPARE(f.http.Requests.last().Method, QStringLiteral("DELETE"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("لا يمكن الآن."));
        // After a refusal the button is usable again, so the player can try once more without
        // reopening the page.
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("sitter-remove-10"))->isEnabled());
    }

    void enteringASatAccount()
    {
        Fix f;
        // The session starts with tokens of its own, so that the later checks can tell the sat
        // account's tokens from them.
        f.SignIn(QStringLiteral("own-access"), QStringLiteral("own-refresh"));
        f.Answer(QStringLiteral("profile/settings"),
            QJsonObject { { "agentFor", QJsonArray { Agent(31, "Sara", "1111") } } });
        f.Answer(QStringLiteral("sitting"),
            QJsonObject { { "avatars",
                QJsonArray { QJsonObject {
                    { "playerId", 31 }, { "name", "Sara" }, { "allowance", 9 }, { "canSit", true } } } } });
        f.Open();
        QVERIFY(f.W(QStringLiteral("sitting-enter-31")));

        // A refused entry shows the server's own message, frees the button and must not call
        // Reenter, as the player is still in the old account.
        f.Answer(QStringLiteral("sitting/31"),
            QJsonObject { { "code", "no_days" }, { "message", "لم تبق أيّام غياب." } }, 409);
        f.Press(QStringLiteral("sitting-enter-31"));
        QCOMPARE(f.LastBody(QStringLiteral("sitting/31")), QJsonObject());
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("لم تبق أيّام غياب."));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("sitting-enter-31"))->isEnabled());
        QVERIFY(!f.host.Calls.contains(QStringLiteral("Reenter")));

        std::optional<QString> heldRefresh;
        // Runs at the moment the host is told to re-enter and notes the stored refresh token. It
        // must already be the new one, since re-entering with the old token stored would lead back
        // to the old account.
        f.host.OnReenter = [&] { heldRefresh = f.Stored(); };
        f.Answer(QStringLiteral("sitting/31"),
            QJsonObject { { "accessToken", "sara-access" }, { "refreshToken", "sara-refresh" },
                { "accessExpiresInSeconds", 3600 }, { "serverTime", 1767225600 } });
        // A successful entry shows no toast, so the count taken here must not change; the earlier
        // refusal already left one.
        const int toasts = f.host.Toasts.size();
        f.Press(QStringLiteral("sitting-enter-31"));
        QCOMPARE(f.host.Calls.last(), QStringLiteral("Reenter"));
        QCOMPARE(heldRefresh, std::optional<QString>(QStringLiteral("sara-refresh")));
        QCOMPARE(f.host.Toasts.size(), toasts);
        // The next request carries the owner's access token.
        f.Open();
        QCOMPARE(f.http.Requests.last().Header("Authorization"), QByteArray("Bearer sara-access"));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void vacationRunning()
    {
        Fix f;
        // abortFrom lies 60 seconds ahead, so the vacation can't be ended yet: the card shows a
        // note with the time to wait and the price, and no button.
        f.Answer(QStringLiteral("profile/vacation"),
            Vacation({ { "away", true }, { "from", f.Now() - 3600 }, { "until", f.Now() + 86400 },
                { "abortFrom", f.Now() + 60 }, { "abortGold", 1500 } }));
        f.Open();
        QWidget *card = f.W(QStringLiteral("settings-vacation"));
        QVERIFY(!f.W(QStringLiteral("vacation-abort")));
        // The expected text is built in the local time zone, as the card does it, so the test
        // holds in any zone.
        const QString from = QDateTime::fromSecsSinceEpoch(f.Now() - 3600)
                                 .toLocalTime()
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        QCOMPARE(Fix::Texts(card, QStringLiteral("line-value")).first(), from);
        QVERIFY(Fix::Texts(card, QStringLiteral("option-desc"))
                    .constFirst()
                    .startsWith(QStringLiteral("تُنهى الإجازة مبكّرًا بعد ")));
        QVERIFY(Fix::Texts(card, QStringLiteral("option-desc"))
                    .constFirst()
                    .contains(QStringLiteral("بـ1,500 ذهب")));

        // Equal to now is already enough: the button appears at abortFrom itself, not a second
        // later. The start and end times are left out here, and the card still draws.
        f.Answer(QStringLiteral("profile/vacation"),
            Vacation({ { "away", true }, { "abortFrom", f.Now() }, { "abortGold", 1500 } }));
        f.Open();
        QCOMPARE(f.Text(QStringLiteral("vacation-abort")), QStringLiteral("إنهاء الإجازة الآن (1,500 ذهب)"));
        // Set before the press, because the same path answers both the request to end the vacation
        // and the read that follows it. That read says the player is home, so the start form comes
        // back.
        f.Answer(QStringLiteral("profile/vacation"), Vacation({}));
        f.Press(QStringLiteral("vacation-abort"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("انتهت الإجازة."));
        QCOMPARE(f.host.Calls.last(), QStringLiteral("ReadVillageAsync"));
        QVERIFY(f.W(QStringLiteral("vacation-start")));
    }

    void vacationCannotStart_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<bool>("possible");
        QTest::addColumn<QString>("note");
        // minDays is 1 here, so the smallest vacation is more than the 0 days left.
        QTest::newRow("no days left")
            << QJsonObject { { "daysLeft", 0 }, { "minDays", 1 } } << false << QString();
        // The real time isn't known while the rows are built, so the row carries a marker that the
        // test turns into a time.
        QTest::newRow("next start ahead")
            << QJsonObject { { "nextFrom", -1 } } << false << QStringLiteral("لا تبدأ إجازة جديدة قبل ");
        QTest::newRow("condition unmet") << QJsonObject {
            { "conditions", QJsonArray { QJsonObject { { "text", "x" }, { "met", false } } } }
        } << false << QString();
        // A start time that has just passed no longer holds anything back and leaves no extra
        // note.
        QTest::newRow("all fine") << QJsonObject { { "nextFrom", -2 } } << true << QString();
    }
    void vacationCannotStart()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(bool, possible);
        QFETCH(QString, note);
        Fix f;
        // -1 stands for a second ahead of now, -2 for a second before.
        if (fields.value("nextFrom").toInteger() == -1)
            fields["nextFrom"] = f.Now() + 1;
        else if (fields.value("nextFrom").toInteger() == -2)
            fields["nextFrom"] = f.Now() - 1;
        f.Answer(QStringLiteral("profile/vacation"), Vacation(fields));
        f.Open();
        QCOMPARE(f.W<QAbstractButton>(QStringLiteral("vacation-start"))->isEnabled(), possible);
        QCOMPARE(f.W(QStringLiteral("vacation-days"))->isEnabled(), possible);
        // Only the first row sets daysLeft; with 0 left, the line of remaining days, first on the
        // card, is marked as danger.
        if (fields.contains("daysLeft"))
            QVERIFY(Classes::Has(
                Element::QAllClass(f.W(QStringLiteral("settings-vacation")), QStringLiteral("line")).first(),
                QStringLiteral("danger")));
        const QStringList notes
            = Fix::Texts(f.W(QStringLiteral("settings-vacation")), QStringLiteral("option-desc"));
        // One fixed note is always on the card. Only the start date still ahead adds a second, so
        // a condition that is unmet or a lack of days shows on its line and not as a note.
        QCOMPARE(notes.size(), note.isEmpty() ? 1 : 2);
        if (!note.isEmpty())
            QVERIFY(notes.last().startsWith(note));
    }

    void vacationTwoTaps()
    {
        Fix f;
        f.Answer(QStringLiteral("profile/vacation"), Vacation({}));
        f.Open();
        TextField *days = f.W<TextField>(QStringLiteral("vacation-days"));
        QCOMPARE(days->MaxLength(), 3);
        // An empty field is refused with a toast naming the range, and the button keeps its first
        // text: a refused number doesn't arm it.
        days->SetValue(QString());
        f.Press(QStringLiteral("vacation-start"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("اختر بين 2 و10 يومًا."));
        QCOMPARE(f.Text(QStringLiteral("vacation-start")), QStringLiteral("ابدأ الإجازة الآن"));
        days->SetValue(QStringLiteral("ab"));
        f.Press(QStringLiteral("vacation-start"));
        QCOMPARE(f.host.Toasts.size(), 2);
        // Arabic digits for 11: readable as a number, but over the 10 days left. Each of the three
        // refused taps adds one toast, so the count shows that none was let through.
        days->SetValue(QStringLiteral("١١"));
        f.Press(QStringLiteral("vacation-start"));
        QCOMPARE(f.host.Toasts.size(), 3);

        // Arabic digits for 7, inside the range. The first tap only changes the button's text to
        // ask for another.
        days->SetValue(QStringLiteral("٧"));
        f.Press(QStringLiteral("vacation-start"));
        QCOMPARE(
            f.Text(QStringLiteral("vacation-start")), QStringLiteral("اضغط مرّة أخرى: إجازة 7 يومًا لا تُغيَّر"));
        // The single request is the read made when the page opened, so the first tap has sent
        // nothing.
        QCOMPARE(f.Sent(QStringLiteral("profile/vacation")), 1);
        // Another number between the taps arms again and sends nothing.
        days->SetValue(QStringLiteral("5"));
        f.Press(QStringLiteral("vacation-start"));
        QCOMPARE(
            f.Text(QStringLiteral("vacation-start")), QStringLiteral("اضغط مرّة أخرى: إجازة 5 يومًا لا تُغيَّر"));
        // The last request on this path is still that read, which has no body; a start would carry
        // the days.
        QCOMPARE(f.LastBody(QStringLiteral("profile/vacation")), QJsonObject());
        // The refusal is scripted after the arming tap, so it meets the second tap, the first one
        // that sends.
        f.Answer(QStringLiteral("profile/vacation"),
            QJsonObject { { "code", "attack_coming" }, { "message", "هجوم قادم." } }, 409);
        f.Press(QStringLiteral("vacation-start"));
        QCOMPARE(f.LastBody(QStringLiteral("profile/vacation")), (QJsonObject { { "days", 5 } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("هجوم قادم."));
        // Still armed after the failure: the next tap with the same number sends at once.
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("vacation-start"))->isEnabled());
        // One answer serves the start and the read after it. As it says the player is away, the
        // redrawn card has no start button.
        f.Answer(QStringLiteral("profile/vacation"),
            Vacation({ { "away", true }, { "abortFrom", f.Now() + 60 } }));
        f.Press(QStringLiteral("vacation-start"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("بدأت الإجازة."));
        QVERIFY(!f.W(QStringLiteral("vacation-start")));
    }

    void evasion()
    {
        Fix f;
        // The scripted answer goes on saying off even after the switch is pressed, so the toast
        // about turning it on follows what was asked for, not what came back.
        f.Answer(QStringLiteral("evasion"), QJsonObject { { "on", false } });
        f.Open();
        QWidget *card = f.W(QStringLiteral("settings-evasion"));
        QVERIFY(Classes::Has(Element::QClass(card, QStringLiteral("line")), QStringLiteral("muted")));
        QCOMPARE(f.Text(QStringLiteral("evasion-toggle")), QStringLiteral("تفعيل التفادي"));
        f.Press(QStringLiteral("evasion-toggle"));
        // The switch, before the page read it again.
        const auto posts
            = std::count_if(f.http.Requests.cbegin(), f.http.Requests.cend(), [](const RecordedRequest &r) {
                  return r.Method == QLatin1String("POST") && r.Path == QLatin1String("api/v1/evasion")
                      && r.Json().object() == QJsonObject { { "on", true } };
              });
        QCOMPARE(posts, 1);
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("فُعِّل التفادي."));

        // When the read fails, the card stays with its fixed description and an error text in
        // place of the waiting text. The switch is left out, because its state is unknown.
        f.Answer(QStringLiteral("evasion"), QJsonObject {}, 500);
        f.Open();
        const QStringList notes
            = Fix::Texts(f.W(QStringLiteral("settings-evasion")), QStringLiteral("option-desc"));
        QCOMPARE(notes.size(), 2);
        QVERIFY(notes[0].startsWith(QStringLiteral("من مزايا نادي الذهب")));
        QVERIFY(notes[1] != Wait && !notes[1].isEmpty());
        QVERIFY(!f.W(QStringLiteral("evasion-toggle")));
    }

    void sectionReadsAnsweredAfterThePageMoved()
    {
        Fix f;
        // The held replies below are given by hand; this scripted one serves the plain Open
        // further down.
        f.Answer(QStringLiteral("profile/settings"),
            QJsonObject { { "agentFor", QJsonArray { Agent(31, "Sara", "1") } } });
        auto settings = f.http.HoldNext();
        f.host.OpenWork(Settings, 0, QStringLiteral("الإعدادات"));
        f.Settle();
        // These holds are taken while the page's own read is still held, so they catch the section
        // reads that go out after it. Holds are used up in the order of the requests, not by path.
        auto sitting = f.http.HoldNext();
        auto vacation = f.http.HoldNext();
        auto respawn = f.http.HoldNext();
        settings.Set(
            HttpReply { 200, Json(QJsonObject { { "agentFor", QJsonArray { Agent(31, "Sara", "1") } } }) });
        f.Settle();
        QVERIFY(f.W(QStringLiteral("settings-sitting")));
        // Proves that the vacation read is still pending, so the replies set later really are
        // late.
        QCOMPARE(Fix::Texts(f.W(QStringLiteral("settings-vacation")), QStringLiteral("option-desc")),
            QStringList { Wait });
        // The page moves to the card before the sections' reads answer.
        f.host.OpenWork(QStringLiteral("profile"), 0, QStringLiteral("بطاقة العضوية"));
        f.Settle();
        // The late replies would draw buttons on a settings page that was still open, so finding
        // none of them shows that they were dropped.
        sitting.Set(HttpReply { 200,
            Json(QJsonObject {
                { "avatars", QJsonArray { QJsonObject { { "playerId", 31 }, { "canSit", true } } } } }) });
        vacation.Set(HttpReply { 200, Json(Vacation({})) });
        respawn.Set(HttpReply { 200, "{}" });
        f.Settle();
        QVERIFY(!f.W(QStringLiteral("sitting-enter-31")));
        QVERIFY(!f.W(QStringLiteral("vacation-start")));
        QVERIFY(!f.W(QStringLiteral("respawn-go")));

        // Redrawn while the reads run: the same page is open, but the old cards are gone.
        auto page = f.http.HoldNext();
        // The page's read is held first and then two section reads, as before, but this time the
        // page is opened again under the same name. Comparing the name of the open page would not
        // be enough to drop the old replies.
        auto oldSitting = f.http.HoldNext();
        auto oldVacation = f.http.HoldNext();
        f.host.OpenWork(Settings, 0, QStringLiteral("الإعدادات"));
        f.Settle();
        page.Set(
            HttpReply { 200, Json(QJsonObject { { "agentFor", QJsonArray { Agent(31, "Sara", "1") } } }) });
        f.Settle();
        // This opening is answered at once, so its cards stand before the old replies are let go.
        f.Open();
        QVERIFY(f.W(QStringLiteral("vacation-start")));
        // Player 99 occurs in this old reply alone, so a button with that number could only come
        // from it. The old vacation reply likewise says away, which would take the start button
        // from the new card.
        oldSitting.Set(HttpReply { 200,
            Json(QJsonObject {
                { "avatars", QJsonArray { QJsonObject { { "playerId", 99 }, { "canSit", true } } } } }) });
        oldVacation.Set(HttpReply { 200, Json(Vacation({ { "away", true } })) });
        f.Settle();
        QVERIFY(!f.W(QStringLiteral("sitting-enter-99")));
        QVERIFY(!f.W(QStringLiteral("vacation-abort")));
        QVERIFY(f.W(QStringLiteral("vacation-start")));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    void startingOverReads()
    {
        Fix f;
        // A 404 means that starting over isn't offered here, so the whole section is left out; the
        // 500 below keeps the card and explains the failure in a note.
        f.Answer(QStringLiteral("profile/respawn"), QJsonObject {}, 404);
        f.Open();
        QVERIFY(!f.W(QStringLiteral("settings-respawn")));
        // The second read is made even when the first failed.
        QCOMPARE(f.Sent(QStringLiteral("registration/options")), 1);

        f.Answer(QStringLiteral("profile/respawn"), QJsonObject {}, 500);
        f.Open();
        const QStringList notes
            = Fix::Texts(f.W(QStringLiteral("settings-respawn")), QStringLiteral("option-desc"));
        QCOMPARE(notes.size(), 1);
        QVERIFY(notes[0] != Wait && !notes[0].isEmpty());

        // One unmet condition is enough to withhold the button, although another is met and the
        // registration options are there.
        f.Answer(QStringLiteral("profile/respawn"),
            QJsonObject { { "confirmWord", "كلمة" },
                { "conditions",
                    QJsonArray { QJsonObject { { "text", "أ" }, { "met", true } },
                        QJsonObject { { "text", "ب" }, { "met", false } } } } });
        f.Answer(QStringLiteral("registration/options"), Options());
        f.Open();
        QWidget *card = f.W(QStringLiteral("settings-respawn"));
        QCOMPARE(Fix::Texts(card, QStringLiteral("line-name")), (QStringList { "✓ أ", "✗ ب" }));
        QVERIFY(
            Classes::Has(Element::QAllClass(card, QStringLiteral("line")).last(), QStringLiteral("danger")));
        QVERIFY(!f.W(QStringLiteral("respawn-go")));
    }

    void startingOver()
    {
        Fix f;
        f.SignIn(QStringLiteral("own-access"), QStringLiteral("own-refresh"));
        f.Answer(QStringLiteral("profile/respawn"), QJsonObject { { "confirmWord", "كلمة" } });
        // No quarters on offer: the quarter part is still drawn, and the request carries 0 for it.
        f.Answer(QStringLiteral("registration/options"), Options(false));
        f.Open();
        QCOMPARE(f.W<TextField>(QStringLiteral("respawn-confirm"))->LabelText(),
            QStringLiteral("اكتب كلمة للتأكيد"));
        QCOMPARE(f.W<TextField>(QStringLiteral("respawn-name"))->MaxLength(), 40);
        QVERIFY(f.W(QStringLiteral("respawn-quarter")));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("respawn-tribe-1")), QStringLiteral("selected")));
        // No tribe is chosen for the player beforehand, so the first press ends in a toast. That
        // the last request is still a GET shows that nothing was sent.
        f.Press(QStringLiteral("respawn-go"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("اختر القبيلة أوّلًا."));
        QCOMPARE(f.http.Requests.last().Method, QStringLiteral("GET"));

        f.Press(QStringLiteral("respawn-tribe-1"));
        // Only one tribe can be chosen at a time; pressing the second takes the mark from the
        // first.
        f.Press(QStringLiteral("respawn-tribe-2"));
        QVERIFY(!Classes::Has(f.W(QStringLiteral("respawn-tribe-1")), QStringLiteral("selected")));
        QVERIFY(Classes::Has(f.W(QStringLiteral("respawn-tribe-2")), QStringLiteral("selected")));
        f.W<TextField>(QStringLiteral("respawn-name"))->SetValue(QStringLiteral("  Ali  "));
        // The space after the word is kept and sent as typed, while the name is trimmed. The
        // client doesn't judge the word: the server refuses it and its message is shown.
        f.W<TextField>(QStringLiteral("respawn-confirm"))->SetValue(QStringLiteral("كلمة "));
        f.Answer(QStringLiteral("profile/respawn"),
            QJsonObject { { "code", "confirm_word" }, { "message", "الكلمة غير صحيحة." } }, 422);
        f.Press(QStringLiteral("respawn-go"));
        QCOMPARE(f.LastBody(QStringLiteral("profile/respawn")),
            (QJsonObject {
                { "confirm", "كلمة " }, { "name", "Ali" }, { "tribeId", 2 }, { "quarterId", 0 } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("الكلمة غير صحيحة."));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("respawn-go"))->isEnabled());

        std::optional<QString> heldRefresh;
        // As when entering a sat account, the new refresh token must be stored before the host
        // re-enters.
        f.host.OnReenter = [&] { heldRefresh = f.Stored(); };
        f.Answer(QStringLiteral("profile/respawn"),
            QJsonObject { { "accessToken", "new-access" }, { "refreshToken", "new-refresh" },
                { "accessExpiresInSeconds", 3600 } });
        // Pressed again without touching the form or rereading the page: the refusal left the
        // button ready.
        f.Press(QStringLiteral("respawn-go"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("بدأت بحسابك الجديد."));
        QCOMPARE(f.host.Calls.last(), QStringLiteral("Reenter"));
        QCOMPARE(heldRefresh, std::optional<QString>(QStringLiteral("new-refresh")));
        f.Open();
        // The new access token is in use at once, so the first request after starting over already
        // goes out for the new account.
        QCOMPARE(f.http.Requests.last().Header("Authorization"), QByteArray("Bearer new-access"));
    }

    // With quarters on offer the first one in the list is marked from the start, unlike the tribe,
    // which the player must pick. The request then carries its id, 4, rather than its position.
    void firstQuarterChosen()
    {
        Fix f;
        f.Answer(QStringLiteral("profile/respawn"), QJsonObject { { "confirmWord", "كلمة" } });
        f.Answer(QStringLiteral("registration/options"), Options());
        f.Open();
        QVERIFY(Classes::Has(f.W(QStringLiteral("respawn-quarter-4")), QStringLiteral("selected")));
        f.Press(QStringLiteral("respawn-tribe-1"));
        // The confirm word is left blank and the request still goes out, as only the missing tribe
        // stops it on the client.
        f.Press(QStringLiteral("respawn-go"));
        QCOMPARE(f.LastBody(QStringLiteral("profile/respawn"))["quarterId"].toInt(), 4);
    }
};

// As the test class is declared in this .cpp, its moc file is included below, after the whole
// class.
QTEST_MAIN(ProfileAccountTest)
#include "tst_profile_account.moc"
