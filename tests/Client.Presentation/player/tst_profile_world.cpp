// The profile screen over HTTP against the sample world on loopback.
#include "ScreenRig.h"
#include "TestAsync.h"

#include "player/ProfileScreen.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Image.h"
#include "ui/TextField.h"

#include <QLabel>
#include <QtTest>

// Here requests travel over real HTTP to the sample world, so replies arrive in their own time.
// Tests therefore wait for a widget or a condition after each step that needs the server, and
// assert afterwards. What one step saves is still there for the next, which makes the order of the
// steps matter.
class ProfileWorldTest : public QObject {
    Q_OBJECT

    struct World : SampleWorldRig {
        // Built after the rig it derives from, so the host it points to already exists, and
        // destroyed before it.
        ProfileScreen screen { &host };
        World()
        {
            SignInDemo(QStringLiteral("t-profile"));
            // One screen object serves the card, its edit form and the settings page, so the host
            // can open any of the three by name.
            host.Serve(screen, { "profile", "profile-edit", "profile-settings" });
        }
    };

private slots:
    void ownCardEditAndOtherCard()
    {
        World w;
        // Id 0 stands for the player's own card; it goes into the path as it is, hence
        // "profile/0".
        w.screen.Open(0);
        QVERIFY(w.WaitFor(QStringLiteral("profile-head")));
        QCOMPARE(w.Received(QStringLiteral("profile/0")), 1);
        QVERIFY(w.W(QStringLiteral("medal-7")));
        QVERIFY(qobject_cast<Image *>(
            Element::QClass(w.W(QStringLiteral("medal-7")), QStringLiteral("medal-image"))));
        // Medal 8 must have no Image of that class. The cast gives null both when nothing is found
        // and when the widget found is of another type, so either passes.
        QVERIFY(!qobject_cast<Image *>(
            Element::QClass(w.W(QStringLiteral("medal-8")), QStringLiteral("medal-image"))));
        QVERIFY(Classes::Has(w.W(QStringLiteral("profile-village-1001")), QStringLiteral("capital")));
        QVERIFY(w.W(QStringLiteral("profile-desc1")));

        w.Press(QStringLiteral("profile-edit"));
        QVERIFY(w.WaitFor(QStringLiteral("edit-save")));
        w.W<TextField>(QStringLiteral("edit-house"))->SetValue(QStringLiteral("دمشق"));
        w.Press(QStringLiteral("edit-save"));
        // The village read is used as the sign that the save went through; the toast can be
        // checked once it has been made.
        QVERIFY(w.Until([&] { return w.host.Calls.contains(QStringLiteral("ReadVillageAsync")); }));
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("حُفظت البطاقة."));
        // The next read of the card shows the saved location.
        QVERIFY(w.Until([&] {
            // Looked up again in every round, since the card may be redrawn between two rounds.
            // One matching value among the lines is enough.
            const auto values
                = Element::QAllClass(w.W(QStringLiteral("profile-about")), QStringLiteral("line-value"));
            for (QWidget *v : values)
                if (qobject_cast<QLabel *>(v)->text() == QStringLiteral("دمشق"))
                    return true;
            return false;
        }));

        // Another player's card offers the button for writing a message.
        w.screen.Open(88);
        QVERIFY(w.WaitFor(QStringLiteral("profile-write")));
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }

    void passwordDeletionAndNotifications()
    {
        World w;
        w.host.OpenWork(QStringLiteral("profile-settings"), 0, QStringLiteral("الإعدادات"));
        QVERIFY(w.WaitFor(QStringLiteral("notify-in-attack")));
        QVERIFY(w.W(QStringLiteral("deletion-go")));

        // The sample account starts with this toggle on: one click turns it off, and off is what
        // the page must show after it is read again.
        w.W<QAbstractButton>(QStringLiteral("notify-push-attack"))->click();
        w.Press(QStringLiteral("notify-save"));
        QVERIFY(w.Until([&] { return w.host.Toasts.contains(QStringLiteral("حُفظت التنبيهات.")); }));
        // Waits for the second read as well as for the state, because the click alone already
        // unchecked the old toggle. The pointer is fetched anew and tested for null, as a redraw
        // can replace the widget.
        QVERIFY(w.Until([&] {
            auto *push = w.W<QAbstractButton>(QStringLiteral("notify-push-attack"));
            return w.Received(QStringLiteral("profile/settings")) == 2 && push && !push->isChecked();
        }));

        // A deletion request shows the countdown on the next read.
        w.W<TextField>(QStringLiteral("deletion-password"))
            ->SetValue(QString::fromLatin1(SampleWorld::DemoPassword));
        // The first press arms the button and the second sends the request.
        w.Press(QStringLiteral("deletion-go"));
        w.Press(QStringLiteral("deletion-go"));
        QVERIFY(w.WaitFor(QStringLiteral("deletion-cancel")));
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("سيُحذف الحساب بعد ثلاثة أيّام."));

        // The new password signs in.
        w.W<TextField>(QStringLiteral("password-old"))
            ->SetValue(QString::fromLatin1(SampleWorld::DemoPassword));
        w.W<TextField>(QStringLiteral("password-new"))->SetValue(QStringLiteral("fresh-pass-7"));
        w.W<TextField>(QStringLiteral("password-repeat"))->SetValue(QStringLiteral("fresh-pass-7"));
        w.Press(QStringLiteral("password-save"));
        // Sign-out is the last step of a password change, so the toast is already there when it is
        // seen.
        QVERIFY(w.Until([&] { return w.host.Calls.contains(QStringLiteral("SignOut")); }));
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("تغيّرت كلمة المرور. ادخل بها من جديد."));
        // Logs in directly through the client: the old password must fail and the new one work.
        // The deletion requested above is still pending, so this also shows that it blocks neither
        // the change nor the login.
        const auto old = RunReal(w.api.LoginAsync(
            QStringLiteral("demo"), QString::fromLatin1(SampleWorld::DemoPassword), std::nullopt, {}));
        QVERIFY(!old.Ok());
        const auto fresh = RunReal(
            w.api.LoginAsync(QStringLiteral("demo"), QStringLiteral("fresh-pass-7"), std::nullopt, {}));
        QVERIFY(fresh.Ok());
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }
};

QTEST_MAIN(ProfileWorldTest)
#include "tst_profile_world.moc"
