// The settings page's account sections over HTTP against the sample world on loopback:
// entering a sat account and starting over each enter the game in the other account.
#include "ScreenRig.h"
#include "TestAsync.h"

#include "player/ProfileScreen.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

// Both tests end by asking the server who is signed in, because a recorded Reenter call alone
// would not show which account was entered.
class AccountWorldTest : public QObject {
    Q_OBJECT

    struct World : SampleWorldRig {
        ProfileScreen screen { &host };
        World()
        {
            // Signing in comes first, so the settings page opens within a session.
            LogInDemo();
            host.Serve(screen, { "profile-settings" });
        }
        void OpenSettings()
        {
            host.OpenWork(QStringLiteral("profile-settings"), 0, QStringLiteral("الإعدادات"));
        }
    };

private slots:
    void sectionsFilledAndASatAccountEntered()
    {
        World w;
        w.OpenSettings();
        // Both waits come before the plain lookups below, which do not wait for a section to be
        // filled.
        QVERIFY(w.WaitFor(QStringLiteral("sitting-enter-93")));
        QVERIFY(w.WaitFor(QStringLiteral("respawn-go")));
        QVERIFY(w.W(QStringLiteral("sitter-remove-91")));
        QVERIFY(w.W(QStringLiteral("sitter-add")));
        QVERIFY(w.W(QStringLiteral("vacation-start")));
        QCOMPARE(Button::CaptionOf(w.W<QAbstractButton>(QStringLiteral("evasion-toggle"))),
            QStringLiteral("إيقاف التفادي"));
        // Checked after 93 has appeared, so a list that is still empty cannot make this pass.
        QVERIFY(!w.W(QStringLiteral("sitting-enter-94")));

        // The evasion switch changes what the next read shows.
        w.Press(QStringLiteral("evasion-toggle"));
        // The button is looked up again on each try and may be null, so the check survives the
        // section being rebuilt. Its caption names the next action, so it flips from stop to
        // enable.
        QVERIFY(w.Until([&] {
            auto *b = w.W<QAbstractButton>(QStringLiteral("evasion-toggle"));
            return b && Button::CaptionOf(b) == QStringLiteral("تفعيل التفادي");
        }));

        w.Press(QStringLiteral("sitting-enter-93"));
        QVERIFY(w.Until([&] { return w.host.Calls.contains(QStringLiteral("Reenter")); }));
        const auto me = RunReal(w.api.MeAsync({}));
        QVERIFY(me.Ok());
        QCOMPARE(me.Value()->Name, QStringLiteral("Rania"));
        // A sitter id above zero shows that the account was entered as a sitter, not by its owner.
        QVERIFY(me.Value()->SitterId > 0);
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }

    void startingOverEntersTheNewAccount()
    {
        World w;
        w.OpenSettings();
        QVERIFY(w.WaitFor(QStringLiteral("respawn-go")));
        w.Press(QStringLiteral("respawn-tribe-2"));
        // The spaces around the name are deliberate: the account must come back as plain Nadia.
        w.W<TextField>(QStringLiteral("respawn-name"))->SetValue(QStringLiteral(" Nadia "));
        // A wrong confirmation word must bring a toast and leave the form usable; just this field
        // is filled again for the second try.
        w.W<TextField>(QStringLiteral("respawn-confirm"))->SetValue(QStringLiteral("خطأ"));
        w.Press(QStringLiteral("respawn-go"));
        QVERIFY(w.Until([&] { return !w.host.Toasts.isEmpty(); }));
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("اكتب كلمة التأكيد كما هي."));
        w.W<TextField>(QStringLiteral("respawn-confirm"))->SetValue(QStringLiteral("وداعًا"));
        w.Press(QStringLiteral("respawn-go"));
        // The refused try already left a toast, so waiting for a toast would end at once; Reenter
        // marks the real success.
        QVERIFY(w.Until([&] { return w.host.Calls.contains(QStringLiteral("Reenter")); }));
        QCOMPARE(w.host.Toasts.last(), QStringLiteral("بدأت بحسابك الجديد."));
        const auto me = RunReal(w.api.MeAsync({}));
        QVERIFY(me.Ok());
        QCOMPARE(me.Value()->Name, QStringLiteral("Nadia"));
        // The tribe picked before the refused try must still be the one sent.
        QCOMPARE(w.LastBody(QStringLiteral("profile/respawn"))["tribeId"].toInt(), 2);
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }
};

// These tests build real widgets, so they need the main that creates a widget application.
QTEST_MAIN(AccountWorldTest)
#include "tst_account_world.moc"
