// The account settings page and its order routine on the test host.
#include "FakePlatform.h"
#include "ProfileFixture.h"
#include "Screenshot.h"

#include "platform/GameAudio.h"
#include "ui/Button.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

#include <QLayout>

using namespace profiletest;

namespace {

// Used both as the name handed to OpenWork and as the base name of the saved screenshots.
const QString Settings = QStringLiteral("profile-settings");
const QString Title = QStringLiteral("الإعدادات");

// Builds the reply of the settings read: one notification row with both channels on (k) and one
// with both off (t), so a test can tell the toggles apart. Fields passed in take the place of the
// defaults; an empty "notify" array therefore gives a page without toggles. The default carries no
// "deletionSeconds", which the page treats as no deletion pending.
QJsonObject Page(const QJsonObject &fields = {})
{
    return With(QJsonObject { { "email", "demo@example.com" },
                    { "notify",
                        QJsonArray { QJsonObject { { "type", "k" }, { "name", "الهجمات" }, { "inApp", true },
                                         { "push", true } },
                            QJsonObject { { "type", "t" }, { "name", "التجارة" }, { "inApp", false },
                                { "push", false } } } } },
        fields);
}

// Every message the logger would write while it lives.
struct LogTrap {
    // Static because a Qt message handler is a plain function pointer: the lambda below can
    // capture nothing, so it has to write to a place it can reach without an object. A second trap
    // would share this list and clear it.
    static inline QStringList lines;
    QtMessageHandler previous;
    LogTrap()
    {
        lines.clear();
        // The call returns the handler that was active before, kept so the destructor can put it
        // back. While the trap lives, messages go to the list and are not passed on.
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { lines << text; });
    }
    ~LogTrap() { qInstallMessageHandler(previous); }
};

// The sound state belongs to GameAudio and not to an object of the test, so it is reset on the way
// in and on the way out to keep one test from muting the next. As a member, prefs exists before
// the constructor body runs and outlives the destructor body, so both resets happen while the fake
// store is alive.
struct SettingsFix : Fix {
    FakePreferences prefs;
    SettingsFix() { GameAudio::Reset(); }
    ~SettingsFix() { GameAudio::Reset(); }
    // Can be called again within a test; an open page is then read and drawn anew, and the count
    // of "profile/settings" requests goes up by one.
    void Open(const QJsonObject &page = Page()) { OpenPanel(Settings, Title, page); }
    TextField *Field(const QString &name) const { return W<TextField>(name); }
    Toggle *Switch(const QString &name) const { return W<Toggle>(name); }
};

} // namespace

// Tests run the page against queued, held or handler-made HTTP replies, then look at three traces:
// the recorded requests, the toasts, and the calls made on the host. A save is expected to go
// request, toast, new read of the page, then the village; a failed one stops after the toast. The
// order in which replies are queued must match the order of the requests they answer.
class ProfileSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void pageInItsOrder()
    {
        SettingsFix f;
        f.host.RootBox()->resize(1080, 1920);
        f.host.RootBox()->show();
        f.Open();
        QCOMPARE(f.Sent(QStringLiteral("profile/settings")), 1);
        // Compares the whole list, so a card that is added, dropped or moved fails here.
        QCOMPARE(Fix::Names(f.W(QStringLiteral("work-list"))),
            (QStringList { "settings-sound", "settings-notify", "settings-password", "settings-ways-in",
                "settings-email", "settings-sitters", "settings-vacation", "settings-evasion",
                "settings-respawn", "settings-deletion", "settings-credits", "signout" }));
        QVERIFY(Classes::Has(f.W(QStringLiteral("signout")), QStringLiteral("signout")));
        QVERIFY(Classes::Has(f.W(QStringLiteral("settings-credits")), QStringLiteral("menu-item")));
        // Toggle names are built from the channel ("in" or "push") and the row's type, and the
        // label joins the row's name with the channel's wording.
        QCOMPARE(f.Switch(QStringLiteral("notify-in-k"))->text(), QStringLiteral("الهجمات — في اللعبة"));
        QCOMPARE(f.Switch(QStringLiteral("notify-push-t"))->text(), QStringLiteral("التجارة — على الجهاز"));
        // Row k has push on and row t has in-app off, so these two checks would catch a toggle
        // bound to a fixed value.
        QVERIFY(f.Switch(QStringLiteral("notify-push-k"))->On());
        QVERIFY(!f.Switch(QStringLiteral("notify-in-t"))->On());
        for (const char *name :
            { "password-old", "password-new", "password-repeat", "email-password", "deletion-password" }) {
            QVERIFY(f.Field(QLatin1String(name))->Password());
            QCOMPARE(f.Field(QLatin1String(name))->MaxLength(), 64);
        }
        QCOMPARE(f.Field(QStringLiteral("email-new"))->MaxLength(), 100);
        QCOMPARE(Fix::Texts(f.W(QStringLiteral("settings-email")), QStringLiteral("line-value")),
            QStringList { "demo@example.com" });
        QVERIFY(Element::Q(f.W(QStringLiteral("settings-ways-in")), QStringLiteral("ways-in")));
        QVERIFY(Screenshot::SavePhoneSizes(f.host.RootBox(), QStringLiteral("profile-settings")));

        // The count is taken before the two presses and compared after them: credits and sign-out
        // go to the host and must cost no HTTP request.
        const auto requests = f.http.Requests.size();
        f.Press(QStringLiteral("settings-credits"));
        QCOMPARE(f.host.Calls.last(), QStringLiteral("OpenCredits"));
        f.Press(QStringLiteral("signout"));
        QCOMPARE(f.host.Calls.last(), QStringLiteral("SignOut"));
        QCOMPARE(f.http.Requests.size(), requests);
    }

    // Mutes through the switch, then shows that the choice comes back from the device's
    // preferences and that the server hears nothing of it.
    void soundSwitchStaysOnTheDevice()
    {
        SettingsFix f;
        f.Open();
        Toggle *sound = f.Switch(QStringLiteral("settings-sound-on"));
        const auto requests = f.http.Requests.size();
        QVERIFY(sound->On());
        sound->click();
        QVERIFY(GameAudio::Muted());
        QCOMPARE(f.prefs.Values.value(QStringLiteral("kv.sound.muted")).toLongLong(), 1);
        // Reset drops what GameAudio holds in memory, so the Muted() that follows can be true only
        // if it was read back from the stored value 1.
        GameAudio::Reset();
        QVERIFY(GameAudio::Muted());
        f.Open();
        QVERIFY(!f.Switch(QStringLiteral("settings-sound-on"))->On());
        // Nothing but the reads of the page drawn again.
        QCOMPARE(f.Sent(QStringLiteral("profile/notify")), 0);
        QCOMPARE(f.Sent(QStringLiteral("profile/settings")), 2);
        // The first opening cost `requests` requests and the second costs the same, so twice that
        // number leaves no room for one sent by the click.
        QCOMPARE(f.http.Requests.size(), 2 * requests);
    }

    void notificationsSaveAndRedraw()
    {
        SettingsFix f;
        // This row has neither "inApp" nor "push". Missing flags count as off: after one click on
        // the in-app toggle the body below holds inApp true and push false.
        f.Open(Page({ { "notify", QJsonArray { QJsonObject { { "type", "k" }, { "name", "x" } } } } }));
        f.Switch(QStringLiteral("notify-in-k"))->click();
        // Two replies in the order they are used: the first answers the PUT, the second the page
        // read that follows a successful save.
        f.http.Queue(200, "{}");
        f.http.Queue(200, Json(Page()));
        f.Press(QStringLiteral("notify-save"));
        QCOMPARE(f.LastMethod(QStringLiteral("profile/notify")), QStringLiteral("PUT"));
        // The row came in with the name "x" but goes out with an empty one; type and the two flags
        // carry the content.
        QCOMPARE(f.LastBody(QStringLiteral("profile/notify")),
            (QJsonObject { { "prefs",
                QJsonArray { QJsonObject {
                    { "type", "k" }, { "name", "" }, { "inApp", true }, { "push", false } } } } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("حُفظت التنبيهات."));
        // The page is read again, and then the village.
        QCOMPARE(f.Sent(QStringLiteral("profile/settings")), 2);
        QCOMPARE(f.host.Calls.last(), QStringLiteral("ReadVillageAsync"));
        // Row t is in the second reply and not in the first, so finding its toggle proves the page
        // was redrawn from the new read.
        QVERIFY(f.Switch(QStringLiteral("notify-in-t")));

        f.Open(Page({ { "notify", QJsonArray {} } }));
        QCOMPARE(
            Element::QAllClass(f.W(QStringLiteral("settings-notify")), QStringLiteral("war-toggle")).size(),
            0);
        // With no rows the save button still works and sends an empty array instead of leaving
        // "prefs" out.
        f.http.Queue(200, "{}");
        f.Press(QStringLiteral("notify-save"));
        QCOMPARE(f.LastBody(QStringLiteral("profile/notify")), (QJsonObject { { "prefs", QJsonArray {} } }));
    }

    // A refused save must cost the player nothing: the server's message is shown, the button can
    // be pressed again, and the page is neither read nor redrawn, since a redraw would empty the
    // fields.
    void settingFailureKeepsTheTypedValues()
    {
        SettingsFix f;
        f.Open();
        f.Field(QStringLiteral("email-new"))->SetValue(QStringLiteral("new@example"));
        f.Field(QStringLiteral("email-password"))->SetValue(QStringLiteral("secret-1"));
        f.http.Queue(422, R"({"code":"email_invalid","message":"البريد غير صالح."})");
        f.Press(QStringLiteral("email-save"));
        QCOMPARE(f.LastBody(QStringLiteral("profile/email")),
            (QJsonObject { { "password", "secret-1" }, { "email", "new@example" } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("البريد غير صالح."));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("email-save"))->isEnabled());
        QCOMPARE(f.Field(QStringLiteral("email-new"))->Value(), QStringLiteral("new@example"));
        // Still the one read from opening the page.
        QCOMPARE(f.Sent(QStringLiteral("profile/settings")), 1);
        QVERIFY(!f.host.Calls.contains(QStringLiteral("ReadVillageAsync")));
    }

    void settingAnsweredAfterThePageWasLeft()
    {
        SettingsFix f;
        f.Open();
        // Keeps the save unanswered, so the test can look at the disabled button and close the
        // page before the outcome arrives.
        auto held = f.http.HoldNext();
        f.Press(QStringLiteral("email-save"));
        QVERIFY(!f.W<QAbstractButton>(QStringLiteral("email-save"))->isEnabled());
        f.host.CloseWork();
        held.Set(HttpReply { 200, "{}" });
        f.Settle();
        // With the page gone even a successful outcome is dropped: no toast, no new read, no
        // village read.
        QCOMPARE(f.host.Toasts, QStringList());
        QCOMPARE(f.Sent(QStringLiteral("profile/settings")), 1);
        QVERIFY(!f.host.Calls.contains(QStringLiteral("ReadVillageAsync")));

        // Redrawn meanwhile: the same page is open, so the outcome still counts and redraws.
        f.Open();
        auto second = f.http.HoldNext();
        f.Press(QStringLiteral("email-save"));
        f.Open();
        // Has to be queued before the held reply is released, because the success sets off another
        // page read that will take it.
        f.http.Queue(200, Json(Page()));
        second.Set(HttpReply { 200, "{}" });
        f.Settle();
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("تغيّر البريد."));
        // Four reads: the opening before the page was closed, the opening after it, the redraw
        // while the save was held, and the read set off by the success.
        QCOMPARE(f.Sent(QStringLiteral("profile/settings")), 4);
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // Walks through the whole deletion cycle: arm, refused request, accepted request, countdown,
    // cancel. The first tap changes only the button's label; a request goes out on a tap while it
    // is armed.
    void deletionTakesTwoTaps()
    {
        SettingsFix f;
        // A negative value means that no deletion is pending, so the page offers the request
        // button and no cancel button.
        f.Open(Page({ { "deletionSeconds", -1 } }));
        QVERIFY(!f.W(QStringLiteral("deletion-cancel")));
        f.Press(QStringLiteral("deletion-go"));
        QCOMPARE(f.Text(QStringLiteral("deletion-go")), QStringLiteral("اضغط مرّة أخرى للتأكيد"));
        QCOMPARE(f.Sent(QStringLiteral("profile/deletion")), 0);
        f.http.Queue(403, R"({"code":"bad_password","message":"كلمة المرور غير صحيحة."})");
        f.Press(QStringLiteral("deletion-go"));
        // An empty password is sent as it is; refusing it is left to the server.
        QCOMPARE(f.LastBody(QStringLiteral("profile/deletion")), (QJsonObject { { "password", "" } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("كلمة المرور غير صحيحة."));
        // Still armed after the failure: one tap sends again.
        QCOMPARE(f.Text(QStringLiteral("deletion-go")), QStringLiteral("اضغط مرّة أخرى للتأكيد"));
        f.Field(QStringLiteral("deletion-password"))->SetValue(QStringLiteral("pw-1"));
        f.http.Queue(200, "{}");
        // 259200 seconds are 72 × 3600, which the card shows below as "72:00:00": hours run past
        // 24 and are not turned into days.
        f.http.Queue(200, Json(Page({ { "deletionSeconds", 259200 } })));
        f.Press(QStringLiteral("deletion-go"));
        // One request refused with 403 and one accepted; the arming tap is not among them.
        QCOMPARE(f.Sent(QStringLiteral("profile/deletion")), 2);
        QCOMPARE(f.LastBody(QStringLiteral("profile/deletion")), (QJsonObject { { "password", "pw-1" } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("سيُحذف الحساب بعد ثلاثة أيّام."));

        // Pending: the countdown and the cancel button.
        QVERIFY(!f.W(QStringLiteral("deletion-go")));
        QWidget *card = f.W(QStringLiteral("settings-deletion"));
        QCOMPARE(Fix::Texts(card, QStringLiteral("line-name")), QStringList { "يُحذف الحساب بعد" });
        QCOMPARE(Fix::Texts(card, QStringLiteral("line-value")), QStringList { "72:00:00" });
        f.http.Queue(200, "{}");
        f.http.Queue(200, Json(Page()));
        f.Press(QStringLiteral("deletion-cancel"));
        // Cancelling uses the same path as the request and differs by its method, so the method is
        // what has to be checked.
        QCOMPARE(f.LastMethod(QStringLiteral("profile/deletion")), QStringLiteral("DELETE"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("أُلغي حذف الحساب."));
        // A redraw disarms.
        QCOMPARE(f.Text(QStringLiteral("deletion-go")), QStringLiteral("احذف حسابي"));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // Covers a countdown that has already run out when the page arrives. It must ask the server
    // again, but not keep asking.
    void deletionDueNow()
    {
        SettingsFix f;
        // A countdown at zero reloads the page once.
        int reads = 0;
        f.http.SetHandler([&reads](const RecordedRequest &r) {
            if (r.Path != QLatin1String("api/v1/profile/settings"))
                return HttpReply { 200, "{}" };
            // The post-increment makes the first read answer 0 and later ones 5. The page gets 0,
            // reads again, gets 5 and draws "0:00:05", which makes exactly two reads.
            return HttpReply { 200, Json(Page({ { "deletionSeconds", reads++ == 0 ? 0 : 5 } })) };
        });
        f.host.OpenWork(Settings, 0, Title);
        f.Settle();
        f.Settle();
        QCOMPARE(f.Sent(QStringLiteral("profile/settings")), 2);
        QCOMPARE(Fix::Texts(f.W(QStringLiteral("settings-deletion")), QStringLiteral("line-value")),
            QStringList { "0:00:05" });
        QVERIFY(f.W(QStringLiteral("deletion-cancel")));
    }

    // Takes the password form through a local mismatch, a server refusal and a success, and checks
    // that no password reaches the log or a toast.
    void passwordChange()
    {
        SettingsFix f;
        // Declared after the fixture, so it is destroyed first and the earlier message handler is
        // back before the fixture is torn down.
        const LogTrap log;
        f.Open();
        f.Field(QStringLiteral("password-old"))->SetValue(QStringLiteral("old-secret-9"));
        f.Field(QStringLiteral("password-new"))->SetValue(QStringLiteral("new-secret-9"));
        // Differs from the new password in its last digit. The page notices this by itself, which
        // is why no request is expected.
        f.Field(QStringLiteral("password-repeat"))->SetValue(QStringLiteral("new-secret-8"));
        f.Press(QStringLiteral("password-save"));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("الكلمتان الجديدتان لا تتطابقان."));
        QCOMPARE(f.Sent(QStringLiteral("profile/password")), 0);

        f.Field(QStringLiteral("password-repeat"))->SetValue(QStringLiteral("new-secret-9"));
        f.http.Queue(403, R"({"code":"bad_password","message":"كلمة المرور الحالية غير صحيحة."})");
        f.Press(QStringLiteral("password-save"));
        // The repeated password is not sent; it serves the comparison on the page alone.
        QCOMPARE(f.LastBody(QStringLiteral("profile/password")),
            (QJsonObject { { "old", "old-secret-9" }, { "new", "new-secret-9" } }));
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("كلمة المرور الحالية غير صحيحة."));
        QVERIFY(f.W<QAbstractButton>(QStringLiteral("password-save"))->isEnabled());
        QVERIFY(!f.host.Calls.contains(QStringLiteral("SignOut")));

        // A success after the page was left still toasts and signs out, last of all.
        auto held = f.http.HoldNext();
        f.Press(QStringLiteral("password-save"));
        // Unlike the e-mail save, closing the page does not drop this outcome: the password has
        // changed on the server, so the player must still be told and signed out.
        f.host.CloseWork();
        held.Set(HttpReply { 200, "{}" });
        f.Settle();
        QCOMPARE(f.host.Toasts.last(), QStringLiteral("تغيّرت كلمة المرور. ادخل بها من جديد."));
        QCOMPARE(f.host.Calls.last(), QStringLiteral("SignOut"));
        // "secret-9" is the shared ending of the old and the new password, so one search finds
        // either of them in the captured log lines and the toasts.
        for (const QString &text : LogTrap::lines + f.host.Toasts)
            QVERIFY2(!text.contains(QStringLiteral("secret-9")), qPrintable(text));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }

    // The settings read is held while another panel takes its place. When the late reply arrives
    // it must be thrown away and not drawn over the profile card.
    void pageRedrawnWhileItsReadRuns()
    {
        SettingsFix f;
        // Holds the next request, which is the settings read; the profile panel opened later gets
        // its own reply.
        auto held = f.http.HoldNext();
        f.host.OpenWork(Settings, 0, Title);
        f.Settle();
        f.OpenPanel(QStringLiteral("profile"), QStringLiteral("بطاقة العضوية"), Card());
        held.Set(HttpReply { 200, Json(Page()) });
        f.Settle();
        QVERIFY(!f.W(QStringLiteral("settings-sound")));
        QVERIFY(f.W(QStringLiteral("profile-head")));
        QCOMPARE(f.host.runs.Escaped(), QStringList());
    }
};

QTEST_MAIN(ProfileSettingsTest)
#include "tst_profile_settings.moc"
