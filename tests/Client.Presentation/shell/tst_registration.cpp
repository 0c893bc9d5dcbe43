/*
 * Drives RegistrationFlow through its three steps (details, tribe, map) against a fake server on
 * loopback, by tapping the buttons of the real views. The Wizard rig builds the window and the
 * flow, and its show callback swaps one loaded view for the next under a single root. Tests set up
 * replies, call Start() or Started(), then fill fields and tap. What they check is the widgets
 * found by name, the requests the server received, and the two counters fed by the flow's cancel
 * and done callbacks. Work started by a tap runs in the recorder, so a test waits for it to be
 * idle before it looks at the result.
 */
#include "ApiRig.h"
#include "FakePlatform.h"
#include "RunRecorder.h"
#include "SampleWorld.h"
#include "ScreenRig.h"
#include "Screenshot.h"
#include "kit/Dialogs.h"
#include "kit/FailureText.h"
#include "shell/GameApp.h"
#include "shell/RegistrationFlow.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Loader.h"
#include "ui/RootWindow.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>

namespace {

// These strings do two jobs: the show callback loads the layout of this name, and Showing() looks
// for an element of the same name. A view renamed in one place only would load but not be found.
const QString DetailsView = QStringLiteral("RegisterDetailsView");
const QString TribeView = QStringLiteral("RegisterTribeView");
const QString MapView = QStringLiteral("RegisterMapView");

// The done callback has to return a task the flow can await. This one finishes at once, so what
// follows the callback is not held up.
QCoro::Task<void> Done()
{
    // With no co_await in the body, this is what makes the function a coroutine and lets the
    // compiler build the Task.
    co_return;
}

// The wizard over the sample world on loopback, shown in an offscreen root.
struct Wizard : LoopbackRig {
    FakePlatformFacts facts;
    std::unique_ptr<SampleWorld> world;
    RootWindow root;
    RunRecorder runner;
    // Held by pointer so that the destructor can end it before the window it points to is emptied.
    std::unique_ptr<RegistrationFlow> flow;
    int cancels = 0;
    int dones = 0;
    QStringList shown;

    // Without a social outcome the player signs up with email and password; with one, the flow
    // continues a provider's sign-in. The flow is built but not started, so a test can still
    // change the server's replies before the options are asked for.
    explicit Wizard(std::optional<SocialFinishResponse> social = std::nullopt, bool open = true)
    {
        world = std::make_unique<SampleWorld>(server);
        // Set before Start() sends its first request, so the options answer already tells whether
        // registration is open.
        world->RegistrationOpen = open;
        root.resize(1080, 2400);
        root.show();
        // The old tree leaves the root before the new one comes in. Names such as "next" and
        // "back" occur in more than one step, and lookups search from the root, so two trees at
        // once would make them ambiguous. A widget pointer taken before a step change must be
        // looked up again afterwards.
        auto show = [this](const QString &view) {
            shown << view;
            Element::Clear(&root);
            QWidget *tree = Loader::Load(QStringLiteral("Kavrolin/") + view);
            Grow::Set(tree, 1);
            Element::Add(&root, tree);
        };
        // The flow gets plain pointers to the api and the root, and callbacks that capture this
        // rig, so it must not outlive any of them.
        flow = std::make_unique<RegistrationFlow>(
            &api, &root, show, runner.Run(), [this] { ++cancels; },
            [this]() {
                ++dones;
                return Done();
            },
            std::stop_token {}, std::move(social));
    }
    ~Wizard()
    {
        // Work still running may use the flow, so it has to finish before the flow is deleted.
        QTRY_VERIFY_WITH_TIMEOUT(runner.Idle(), 5000);
        flow.reset();
        Element::Clear(&root);
        // Widgets waiting on deleteLater() are deleted here, while the rig still exists, and not
        // at some later event loop run in the middle of another test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget *Q(const QString &name) { return Element::Q(&root, name); }
    TextField *Field(const QString &name) { return Element::Q<TextField>(&root, name); }
    // Null both for a missing element and for one that is not a button, so tests can also use it
    // to show that a button is absent.
    QAbstractButton *ButtonNamed(const QString &name) { return qobject_cast<QAbstractButton *>(Q(name)); }
    QString Text(const QString &name) { return Probe::Text(&root, name); }
    // The show callback replaces the whole tree, so finding the view's own element means it is the
    // current step.
    bool Showing(const QString &view) { return Q(view) != nullptr; }
    // Null when no dialog is open; tests use it as a yes or no as well.
    QWidget *Dialog() { return Element::Q(&root, QStringLiteral("dialog")); }
    QString DialogText(const char *name) { return Text(QString::fromLatin1(name)); }
    // Takes the path without the "/api/v1/" prefix and counts that exact path: "registration" does
    // not include "registration/check".
    int Requests(const QString &path) const { return Received(path); }

    // Starts and waits until the options are read.
    void Started()
    {
        flow->Start();
        // The details appear as soon as Start() returns, before the options have come over the
        // network.
        QVERIFY(Showing(DetailsView));
        // Idle means the read has ended, well or badly. Tests of a closed or failing server also
        // come through here and find their dialog open afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(runner.Idle(), 5000);
    }
    // Replaces all three values, so passing an empty string empties a field left over from an
    // earlier try.
    void Fill(const QString &name, const QString &email, const QString &password)
    {
        Field(QStringLiteral("name"))->SetValue(name);
        Field(QStringLiteral("email"))->SetValue(email);
        Field(QStringLiteral("password"))->SetValue(password);
    }
    // Fills the details well, picks the tribe and goes on to the map.
    void ToTheMap(int tribe)
    {
        // Needs Started() first, since "next" is disabled until the options are read. The values
        // pass the sample world's check, so the following tap lands on the tribe step.
        Fill(QStringLiteral("Sahar"), QStringLiteral("s@x.y"), QStringLiteral("secret123"));
        TapAndWait("next");
        // Tribe 3, for example, is the element "tribe-3". No quarter is touched on the map
        // afterwards, which leaves the preselected one in place.
        Tap(QStringLiteral("tribe-") + QString::number(tribe));
        TapAndWait("next");
    }
    void Tap(const QString &name)
    {
        // The lookup is checked first, so a misspelt name fails with that name in the message.
        // click() does nothing on a disabled button, so a tap on one changes nothing and the test
        // sees it in its later checks.
        QAbstractButton *button = ButtonNamed(name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }
    // Taps and waits for the work it started.
    void TapAndWait(const QString &name)
    {
        Tap(name);
        // click() calls its directly connected slots before it returns, so the work is already
        // under way when the wait begins. Where a tap starts no work, the wait ends at once.
        QTRY_VERIFY_WITH_TIMEOUT(runner.Idle(), 5000);
    }
};

// Gives one fixed answer for a path, for example "registration/check" for
// "/api/v1/registration/check". Call it after the Wizard is built: the sample world sets its own
// answers there, and the later one replaces the earlier.
void Reply(
    FakeGameServer &server, const QString &method, const QString &path, int status, const QByteArray &body)
{
    server.On(method, QStringLiteral("/api/v1/") + path, status, body);
}

// A successful sign-in answer; once the flow has read it, the api holds an access token.
const QByteArray TokenBody = R"({"accessToken":"a1","refreshToken":"r1","accessExpiresInSeconds":3600})";

} // namespace

class TestRegistration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void optionsGiveThePasswordRuleAndEnableNext()
    {
        Wizard w;
        // Start() is called directly instead of Started(), which would wait past the moment when
        // "next" is still disabled.
        w.flow->Start();
        QVERIFY(w.Showing(DetailsView));
        QVERIFY(!w.ButtonNamed("next")->isEnabled()); // until the options are read
        QVERIFY(Classes::Has(w.Q("step-1"), "current"));
        QVERIFY(!Classes::Has(w.Q("step-2"), "current"));
        QVERIFY(!Classes::Has(w.Q("step-1"), "done"));
        QTRY_VERIFY_WITH_TIMEOUT(w.ButtonNamed("next")->isEnabled(), 5000);
        // The length and the letter rule in the label belong to the options, so this also shows
        // that the answer reached the field.
        QCOMPARE(w.Field("password")->LabelText(),
            QStringLiteral("كلمة المرور (8 أحرف على الأقلّ، منها حرف إنجليزيّ)"));
        QVERIFY(!Element::Displayed(w.Q("message")));
        QVERIFY(w.Field("password")->isVisibleTo(&w.root));
        QCOMPARE(w.Requests("registration/options"), 1);

        // On the first step there is nothing to go back to, so "back" leaves the wizard through
        // the cancel callback.
        w.Tap("back");
        QCOMPARE(w.cancels, 1);
    }

    void emptyFieldsAreMarkedWithoutAsking()
    {
        Wizard w;
        w.Started();
        // Two spaces in the name and a space with a tab in the password count as empty, just like
        // the truly empty email.
        w.Fill(QStringLiteral("  "), QString(), QStringLiteral(" \t"));
        w.TapAndWait("next");
        QCOMPARE(w.Text("name-error"), QStringLiteral("اختر اسمك في اللعبة."));
        QCOMPARE(w.Text("email-error"), QStringLiteral("اكتب بريدك الإلكترونيّ."));
        QCOMPARE(w.Text("password-error"), QStringLiteral("اختر كلمة مرور."));
        QVERIFY(Classes::Has(w.Field("email"), "field-invalid"));
        // Empty fields are found on the client, so no round trip is spent on them.
        QCOMPARE(w.Requests("registration/check"), 0);
        QVERIFY(w.Showing(DetailsView));

        // A second try clears the marks of fields that are now filled.
        w.Fill(QStringLiteral("Sahar"), QString(), QStringLiteral("secret123"));
        // The name is filled now and loses its mark. The email is still empty, which alone is
        // enough to hold the request back again.
        w.TapAndWait("next");
        QVERIFY(!Classes::Has(w.Field("name"), "field-invalid"));
        QVERIFY(Classes::Has(w.Field("email"), "field-invalid"));
        QCOMPARE(w.Requests("registration/check"), 0);
    }

    // Each row spoils one field and keeps the other two acceptable, so the place of the error can
    // only come from that field. The refusals come from the sample world's own rules, not from a
    // fixed reply.
    void refusedCheckLandsUnderItsField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("code");
        QTest::newRow("name too short") << "ab"
                                        << "a@b.c"
                                        << "secret123"
                                        << "name"
                                        << "name_too_short";
        // "demo" is a name the sample world already has.
        QTest::newRow("name taken") << "demo"
                                    << "a@b.c"
                                    << "secret123"
                                    << "name"
                                    << "name_taken";
        QTest::newRow("email invalid") << "Sahar"
                                       << "nowhere"
                                       << "secret123"
                                       << "email"
                                       << "email_invalid";
        // Five letters, below the eight the options ask for. The client lets it through and leaves
        // the verdict to the server.
        QTest::newRow("password weak") << "Sahar"
                                       << "a@b.c"
                                       << "short"
                                       << "password"
                                       << "password_weak";
    }
    void refusedCheckLandsUnderItsField()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, field);
        QFETCH(QString, code);
        Wizard w;
        w.Started();
        w.Fill(name, email, password);
        w.TapAndWait("next");
        // The values are not empty, so the server is asked, and a refusal is not sent again.
        QCOMPARE(w.Requests("registration/check"), 1);
        QVERIFY(w.Showing(DetailsView));
        // The field name leads to its error label: "email" gives "email-error". The expected
        // wording comes from the same function the client uses, so a change of text does not break
        // the test.
        QCOMPARE(w.Text(field + "-error"), FailureText::Describe(ApiFailure::Refused, code));
        QVERIFY(Classes::Has(w.Field(field), "field-invalid"));
        for (const QString &other :
            { QStringLiteral("name"), QStringLiteral("email"), QStringLiteral("password") })
            if (other != field)
                QVERIFY2(!Classes::Has(w.Field(other), "field-invalid"), qPrintable(other));
        QVERIFY(!w.Dialog());
        // The busy state has ended.
        QVERIFY(w.ButtonNamed("next")->isEnabled());
        QCOMPARE(Button::CaptionOf(w.ButtonNamed("next")), QStringLiteral("التالي"));
        QVERIFY(!Classes::Has(w.ButtonNamed("next"), "busy"));
    }

    void checkValuesGoAsTypedAndOtherRefusalsAreDialogs()
    {
        Wizard w;
        w.Started();
        // Set after the options were read, so only the check fails. The code "boom" belongs to no
        // field, which is why the failure has to appear as a dialog.
        Reply(w.server, "POST", "registration/check", 500, R"({"code":"boom"})");
        w.Fill(QStringLiteral(" Sahar "), QStringLiteral("s@x.y"), QStringLiteral("secret123"));
        w.TapAndWait("next");
        const QJsonObject body = w.LastBody("registration/check");
        // The spaces around the name are sent along; a name is trimmed for the empty test at most,
        // not for the request.
        QCOMPARE(body["name"].toString(), QStringLiteral(" Sahar "));
        QCOMPARE(body["email"].toString(), QStringLiteral("s@x.y"));
        QCOMPARE(body["password"].toString(), QStringLiteral("secret123"));
        QVERIFY(w.Dialog());
        QCOMPARE(w.DialogText("dialog-title"), QStringLiteral("عطل في الخادم"));
        QVERIFY(w.Showing(DetailsView));
        QVERIFY(w.ButtonNamed("next")->isEnabled());
    }

    // Walks the whole wizard forward, back and forward again. A view is loaded anew on each visit,
    // so whatever reappears must have been kept by the flow and written back into the new widgets.
    void backAndForwardKeepEverything()
    {
        Wizard w;
        w.Started();
        w.Fill(QStringLiteral("Sahar"), QStringLiteral("s@x.y"), QStringLiteral("secret123"));
        w.TapAndWait("next");
        QVERIFY(w.Showing(TribeView));
        QVERIFY(Classes::Has(w.Q("step-2"), "current"));
        QVERIFY(Classes::Has(w.Q("step-1"), "done"));
        QVERIFY(!Classes::Has(w.Q("step-3"), "done"));

        // No tribe yet: "next" waits for a card.
        QVERIFY(!w.ButtonNamed("next")->isEnabled());
        for (const char *id : { "tribe-1", "tribe-2", "tribe-3" })
            QVERIFY2(Classes::Has(w.Q(id), "tribe-card"), id);
        QVERIFY(Element::QClass(w.Q("tribe-1"), "tribe-portrait"));
        auto *name = qobject_cast<QLabel *>(Element::QClass(w.Q("tribe-2"), "tribe-name"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("البنّاؤون"));
        // Qt's default text format guesses, and would render a name that looks like markup. Plain
        // text shows it literally.
        QCOMPARE(name->textFormat(), Qt::PlainText);
        w.Tap("tribe-1");
        // A second card takes the choice over from the first, so one tribe at most is chosen.
        w.Tap("tribe-2");
        QVERIFY(Classes::Has(w.Q("tribe-2"), "chosen"));
        QVERIFY(!Classes::Has(w.Q("tribe-1"), "chosen"));
        QCOMPARE(w.Text("tribe-title"), QStringLiteral("البنّاؤون"));
        QCOMPARE(w.Text("tribe-text"), QStringLiteral("قبيلة تبني أسوارًا منيعة."));
        QCOMPARE(w.Text("tribe-speed"), QStringLiteral("سرعة التاجر: 12"));
        // Large numbers are grouped: 1000 becomes "1,000", while the speed of 12 stays as it is.
        QCOMPARE(w.Text("tribe-capacity"), QStringLiteral("حمولة التاجر: 1,000"));
        QVERIFY(w.ButtonNamed("next")->isEnabled());

        w.TapAndWait("next");
        QVERIFY(w.Showing(MapView));
        QVERIFY(Classes::Has(w.Q("step-3"), "current"));
        QVERIFY(Classes::Has(w.Q("step-2"), "done"));
        QTRY_COMPARE_WITH_TIMEOUT(
            w.Text("card-title"), QStringLiteral("أين تبني قريتك في عالم الصحراء؟"), 5000);
        // Quarter 0 is the one remembered at the start; unoffered quarters are out of sight.
        QVERIFY(Classes::Has(w.Q("quarter-0"), "chosen"));
        QCOMPARE(w.Text("quarter-1-name"), QStringLiteral("الشمال الشرقي"));
        QCOMPARE(w.Text("quarter-1-crowd"), QStringLiteral("اللاعبون: 420"));
        QVERIFY(Element::Displayed(w.Q("quarter-2")));
        QVERIFY(!Element::Displayed(w.Q("quarter-3")));
        QVERIFY(!Element::Displayed(w.Q("quarter-4")));
        // As with the tribes, a new quarter takes the mark from the one chosen before.
        w.Tap("quarter-1");
        QVERIFY(Classes::Has(w.Q("quarter-1"), "chosen"));
        QVERIFY(!Classes::Has(w.Q("quarter-0"), "chosen"));

        // Back twice, then forward again: every choice is where it was.
        w.TapAndWait("back");
        QVERIFY(w.Showing(TribeView));
        QVERIFY(Classes::Has(w.Q("tribe-2"), "chosen"));
        // Enabled without a new tap, because the remembered tribe already satisfies the step.
        QVERIFY(w.ButtonNamed("next")->isEnabled());
        QCOMPARE(w.Text("tribe-title"), QStringLiteral("البنّاؤون"));
        w.TapAndWait("back");
        QVERIFY(w.Showing(DetailsView));
        QCOMPARE(w.Field("name")->Value(), QStringLiteral("Sahar"));
        QCOMPARE(w.Field("email")->Value(), QStringLiteral("s@x.y"));
        QCOMPARE(w.Field("password")->Value(), QStringLiteral("secret123"));
        // The rule has to be written into the reloaded field as well, though the options are not
        // what changed.
        QCOMPARE(w.Field("password")->LabelText(),
            QStringLiteral("كلمة المرور (8 أحرف على الأقلّ، منها حرف إنجليزيّ)"));
        w.TapAndWait("next");
        QVERIFY(w.Showing(TribeView));
        w.TapAndWait("next");
        QVERIFY(w.Showing(MapView));
        QVERIFY(Classes::Has(w.Q("quarter-1"), "chosen"));

        // On the last step "next" sends the registration itself.
        w.TapAndWait("next");
        QCOMPARE(w.dones, 1);
        const QJsonObject body = w.LastBody("registration");
        QCOMPARE(body["name"].toString(), QStringLiteral("Sahar"));
        QCOMPARE(body["email"].toString(), QStringLiteral("s@x.y"));
        QCOMPARE(body["password"].toString(), QStringLiteral("secret123"));
        // The ids sent are those of the tapped elements: "tribe-2" gives 2 and "quarter-1" gives
        // 1.
        QCOMPARE(body["tribeId"].toInt(), 2);
        QCOMPARE(body["quarterId"].toInt(), 1);
        QCOMPARE(body["device"].toString(), QStringLiteral("Test phone"));
        QVERIFY(w.api.HasAccessToken());
        QCOMPARE(w.cancels, 0);
        QCOMPARE(w.runner.Escaped(), QStringList());
    }

    void theMapIsSquare()
    {
        Wizard w;
        w.Started();
        w.ToTheMap(1);
        QWidget *holder = w.Q("map-holder");
        QWidget *map = w.Q("map");
        QVERIFY(holder && map);
        // The height follows the width only after layout, so the check is repeated. Asking for a
        // width above 0 keeps an empty layout, where 0 equals 0, from passing as a square.
        QTRY_VERIFY_WITH_TIMEOUT(holder->width() > 0 && map->height() == holder->width(), 5000);
        QVERIFY(map->width() <= holder->width());
        QVERIFY(map->styleSheet().contains(QStringLiteral("world-map")));
    }

    void registeringWithoutAQuarter()
    {
        Wizard w;
        w.Started();
        // Only the final request is refused; the check keeps the sample answer, so the way to the
        // map stays open.
        Reply(w.server, "POST", "registration", 422, R"({"code":"quarter_invalid"})");
        w.ToTheMap(3);
        w.TapAndWait("next");
        // Nothing was tapped on the map, so the preselected quarter 0 is sent as it is.
        QCOMPARE(w.LastBody("registration")["quarterId"].toInt(), 0);
        QCOMPARE(w.LastBody("registration")["tribeId"].toInt(), 3);
        QVERIFY(w.Dialog());
        QCOMPARE(w.DialogText("dialog-title"), QStringLiteral("خطوة ناقصة"));
        QVERIFY(Classes::Has(w.Dialog(), "dialog-info"));
        QVERIFY(w.Showing(MapView));
        QVERIFY(w.ButtonNamed("next")->isEnabled());
        // The button gets its last-step caption back, not the "التالي" of the earlier steps, so
        // the player can choose a quarter and try again.
        QCOMPARE(Button::CaptionOf(w.ButtonNamed("next")), QStringLiteral("ابدأ اللعب"));
        QCOMPARE(w.dones, 0);
    }

    void aTakenNameAtTheEndGoesBackToItsField()
    {
        Wizard w;
        w.Started();
        // The check lets the name through, yet the final request reports it taken, as happens when
        // someone else registers it in between.
        Reply(w.server, "POST", "registration", 409, R"({"code":"name_taken"})");
        w.ToTheMap(1);
        w.TapAndWait("next");
        // This refusal belongs to a field two steps back, so the flow returns there and marks it;
        // a dialog over the map would leave the player far from what needs changing.
        QVERIFY(w.Showing(DetailsView));
        QCOMPARE(w.Field("name")->Value(), QStringLiteral("Sahar"));
        QCOMPARE(w.Text("name-error"), FailureText::Describe(ApiFailure::Refused, "name_taken"));
        QVERIFY(Classes::Has(w.Field("name"), "field-invalid"));
        QVERIFY(!w.Dialog());
        QCOMPARE(w.dones, 0);
    }

    void aClosedRegistrationLeadsBackToTheLogin()
    {
        Wizard w(std::nullopt, false);
        w.Started();
        // The options were read here, but they say closed, so reading them is not enough to enable
        // "next".
        QVERIFY(!w.ButtonNamed("next")->isEnabled());
        QVERIFY(w.Dialog());
        QVERIFY(Classes::Has(w.Dialog(), "dialog-warning"));
        QCOMPARE(w.DialogText("dialog-title"), QStringLiteral("التسجيل مغلق"));
        // The standard refusal text is followed by a hint for players who already have an account.
        QCOMPARE(w.DialogText("dialog-body"),
            FailureText::Describe(ApiFailure::Refused, "registration_closed")
                + QStringLiteral(" يمكنك الدخول بحسابك إن كان لك حساب."));
        QCOMPARE(Button::CaptionOf(w.ButtonNamed("dialog-primary")), QStringLiteral("عُد إلى الدخول"));
        QVERIFY(!w.ButtonNamed("dialog-secondary"));
        // A tap beside the box does not close it.
        QTest::mouseClick(w.Q(Dialogs::VeilName), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(w.Dialog());
        QCOMPARE(w.cancels, 0);
        // The single button is the way out: the cancel count goes from 0 to 1 here and not when
        // the dialog appears.
        w.Tap("dialog-primary");
        QCOMPARE(w.cancels, 1);
    }

    void unreadOptionsOfferARetry()
    {
        Wizard w;
        // Must come before Started(), which sends the first read.
        Reply(w.server, "GET", "registration/options", 503, {});
        w.Started();
        QVERIFY(w.Dialog());
        QVERIFY(!w.ButtonNamed("next")->isEnabled());
        QCOMPARE(Button::CaptionOf(w.ButtonNamed("dialog-primary")), QStringLiteral("أعد المحاولة"));
        // Taken as a starting point, so the test does not depend on how often the failed read was
        // sent.
        const int before = w.Requests("registration/options");
        // Building a second sample world on the same server puts the normal answers back over the
        // 503.
        SampleWorld again(w.server); // the options read again
        w.TapAndWait("dialog-primary");
        QCOMPARE(w.Requests("registration/options"), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(w.ButtonNamed("next") && w.ButtonNamed("next")->isEnabled(), 5000);
        QVERIFY(!w.Dialog());
    }

    // A provider's outcome replaces the password: the final request carries the ticket and goes to
    // another path, while the steps between stay the same.
    void theProviderRoadRegistersWithTheTicket()
    {
        SocialFinishResponse outcome;
        outcome.Kind = QStringLiteral("register");
        outcome.Provider = QStringLiteral("google");
        outcome.Ticket = QStringLiteral("ticket-77");
        outcome.Email = QStringLiteral("sahar@mail.example");
        Wizard w(outcome);
        Reply(w.server, "POST", "auth/social/register", 200, TokenBody);
        w.Started();
        QVERIFY(!Element::Displayed(w.Field("password")));
        // The email came with the provider's outcome, so it is shown but cannot be edited.
        QVERIFY(!w.Field("email")->isEnabled());
        QCOMPARE(w.Field("email")->Value(), QStringLiteral("sahar@mail.example"));
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(&w.root, "card-subtitle"))->text(),
            QStringLiteral("دخلت بقوقل. اختر اسمك في اللعبة لتبدأ."));
        QCOMPARE(
            w.Field("password")->LabelText(), QStringLiteral("كلمة المرور")); // no rule for a hidden field

        w.Field("name")->SetValue(QStringLiteral("Sahar"));
        w.TapAndWait("next");
        // The check is sent with a password even on this road, so the flow fills in a constant
        // that serves the check alone.
        QCOMPARE(
            w.LastBody("registration/check")["password"].toString(), RegistrationFlow::CheckOnlyPassword);
        QCOMPARE(RegistrationFlow::CheckOnlyPassword.size(), 18);
        QVERIFY(w.Showing(TribeView));
        w.Tap("tribe-1");
        w.TapAndWait("next");
        w.TapAndWait("next");
        QCOMPARE(w.dones, 1);
        // The ordinary registration path is not used at all, though its options and check were.
        QCOMPARE(w.Requests("registration"), 0);
        const QJsonObject body = w.LastBody("auth/social/register");
        QCOMPARE(body["ticket"].toString(), QStringLiteral("ticket-77"));
        QCOMPARE(body["name"].toString(), QStringLiteral("Sahar"));
        QCOMPARE(body["email"].toString(), QStringLiteral("sahar@mail.example"));
        QCOMPARE(body["tribeId"].toInt(), 1);
        QCOMPARE(body["quarterId"].toInt(), 0);
        QCOMPARE(body["device"].toString(), QStringLiteral("Test phone"));
        // The constant from the check must not travel on into the account.
        QVERIFY(!body.contains("password"));
        QVERIFY(w.api.HasAccessToken());
    }

    void aProviderSignUpWithoutEmailAsksForOne()
    {
        SocialFinishResponse outcome;
        outcome.Kind = QStringLiteral("register");
        outcome.Provider = QStringLiteral("facebook");
        outcome.Ticket = QStringLiteral("t");
        Wizard w(outcome);
        w.Started();
        // Without an email from the provider the field is open and required, and leaving it blank
        // stops "next" on the client.
        QVERIFY(w.Field("email")->isEnabled());
        QCOMPARE(w.Field("email")->Value(), QString());
        w.Field("name")->SetValue(QStringLiteral("Sahar"));
        w.TapAndWait("next");
        QCOMPARE(w.Text("email-error"), QStringLiteral("اكتب بريدك الإلكترونيّ."));
        // The hidden password is empty too, but must not be reported. Its error label may be
        // missing or merely hidden; both are fine.
        QVERIFY(!w.Q("password-error") || !Element::Displayed(w.Q("password-error")));
        QCOMPARE(w.Requests("registration/check"), 0);
        QCOMPARE(qobject_cast<QLabel *>(Element::QClass(&w.root, "card-subtitle"))->text(),
            QStringLiteral("دخلت بفيسبوك. اختر اسمك في اللعبة لتبدأ."));
    }

    void aGoneTicketReturnsToTheLogin()
    {
        SocialFinishResponse outcome;
        outcome.Kind = QStringLiteral("register");
        outcome.Provider = QStringLiteral("google");
        outcome.Ticket = QStringLiteral("old");
        outcome.Email = QStringLiteral("s@x.y");
        Wizard w(outcome);
        // The ticket is used only at the last step, so the first two pass as usual before this
        // answer is met.
        Reply(w.server, "POST", "auth/social/register", 410, R"({"code":"ticket_gone"})");
        w.Started();
        w.Field("name")->SetValue(QStringLiteral("Sahar"));
        w.TapAndWait("next");
        w.Tap("tribe-1");
        w.TapAndWait("next");
        w.TapAndWait("next");
        // No step of the wizard can renew a ticket, so this refusal ends it through cancel,
        // without a dialog and without staying on the map.
        QCOMPARE(w.cancels, 1);
        QCOMPARE(w.dones, 0);
        QVERIFY(!w.Dialog());
    }

    // The three steps as a player sees them, for looking at.
    void screenshotsOfTheSteps()
    {
        Wizard w;
        w.Started();
        w.Fill(QStringLiteral("Sahar"), QStringLiteral("s@x.y"), QStringLiteral("secret123"));
        QVERIFY(Screenshot::SavePhoneSizes(&w.root, QStringLiteral("registration-details")));
        w.TapAndWait("next");
        w.Tap("tribe-2");
        QVERIFY(Screenshot::SavePhoneSizes(&w.root, QStringLiteral("registration-tribe")));
        w.TapAndWait("next");
        w.Tap("quarter-1");
        QVERIFY(Screenshot::SavePhoneSizes(&w.root, QStringLiteral("registration-map")));
        const QImage map = Screenshot::Grab(&w.root, QSize(540, 1200));
        // The map picture is drawn behind the quarters: the map's centre is not the card's plain colour.
        QWidget *mapElement = w.Q("map");
        // The centre is in the map's own coordinates and has to be mapped to the root, which is
        // what was grabbed. Image pixels are device pixels, hence the scaling below: at a ratio of
        // 2, point (270, 500) is pixel (540, 1000).
        const QPoint centre = mapElement->mapTo(&w.root, mapElement->rect().center());
        QVERIFY(map.pixelColor(centre * map.devicePixelRatio()) != QColor(0x2b, 0x2a, 0x1f));
    }

    void tribeArtByIdOrNone()
    {
        QVERIFY(RegistrationFlow::TribeArt(1));
        QVERIFY(!RegistrationFlow::TribeArt(1)->isNull());
        // An id without art gives nothing, not an empty picture, so a caller can test the result
        // itself.
        QVERIFY(!RegistrationFlow::TribeArt(987));
        QVERIFY(!RegistrationFlow::TribeArt(-1));
    }
};

// The views are widgets, so the tests need the full QApplication this macro creates. The moc
// include after it is required because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
