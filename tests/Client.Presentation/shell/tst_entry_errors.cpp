/*
 * Checks how a failed sign-in or registration request is told to the player. The table tests take
 * the steps one at a time: the text for a failure and its code, the dialog built around that text,
 * and the form field a code belongs to. The later tests go through EntryErrors::Present on a shown
 * root widget and look at what appears there, either a marked field with an error line or an open
 * dialog. A virtual clock, replaced for each test along with the root, lets the countdown test
 * move through seconds without waiting.
 */
#include "VirtualClock.h"
#include "kit/Dialogs.h"
#include "kit/FailureText.h"
#include "shell/EntryErrors.h"
#include "shell/GameApp.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"

#include <QLabel>
#include <QtTest>

// QTest::addColumn and QFETCH carry table values through Qt's meta-type system, so these two types
// are declared to it here, at global scope as the macro requires.
Q_DECLARE_METATYPE(ApiFailure)
Q_DECLARE_METATYPE(DialogKind)

namespace {
// The expected wording is spelled out here instead of being read from FailureText, so a changed
// text fails the tests until both places agree.
const QString Offline = QStringLiteral("تعذّر الاتّصال بالخادم. تحقّق من الشبكة وحاول ثانيةً.");
const QString SessionEnd = QStringLiteral("انتهت الجلسة. ادخل من جديد.");
const QString ServerError = QStringLiteral("حدث خطأ في الخادم. حاول بعد قليل.");
} // namespace

// The test object is shared by all tests, but its clock and root are not: init and cleanup replace
// them around every test and every table row, so no dialog or field mark carries over.
class TestEntryErrors : public QObject {
    Q_OBJECT

    std::unique_ptr<VirtualClock> clock;
    std::unique_ptr<Box> root;

private slots:
    // Qt Test calls this before each row of a data-driven test too, not just once per function.
    void init()
    {
        clock = std::make_unique<VirtualClock>();
        root = std::make_unique<Box>();
        Element::MarkRoot(root.get());
        root->resize(600, 800);
        // A child widget counts as visible only when its ancestors are shown, and
        // badCredentialsMarksBothFields checks isVisible on the error line.
        root->show();
    }
    void cleanup()
    {
        // The root goes before the clock, so a dialog still counting down is destroyed while the
        // clock it runs on exists.
        root.reset();
        clock.reset();
    }

    void describe_data()
    {
        QTest::addColumn<ApiFailure>("failure");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        // Each of these codes has a text of its own. The code doubles as the row name, so a
        // failing row names the code at fault.
        const QList<std::pair<const char *, const char *>> codes = {
            { "banned", "حسابك موقوف حتى يُرفع الحظر." },
            { "account_blocked", "هذا الحساب لا يستطيع الدخول." },
            { "bad_credentials", "الاسم أو كلمة المرور غير صحيحة." },
            { "too_many_requests", "محاولات كثيرة. انتظر دقيقة وحاول ثانيةً." },
            { "name_too_short", "الاسم قصير جدًّا." },
            { "name_invalid", "الاسم يحوي حروفًا غير مسموحة." },
            { "name_reserved", "هذا الاسم محجوز، فاختر غيره." },
            { "name_taken", "هذا الاسم مستخدم، فاختر غيره." },
            { "password_weak", "كلمة المرور ضعيفة: 8 أحرف على الأقلّ، منها حرف إنجليزيّ." },
            { "email_invalid", "البريد الإلكترونيّ غير صحيح." },
            { "email_taken", "هذا البريد مسجَّل من قبل." },
            { "tribe_invalid", "اختر قبيلتك." },
            { "quarter_invalid", "اختر موقع البداية." },
            { "registration_closed", "التسجيل مغلق حاليًّا في هذا الخادم." },
            { "server_full", "الخادم ممتلئ، ولا يمكن التسجيل الآن." },
        };
        for (const auto &[code, text] : codes)
            QTest::newRow(code) << ApiFailure::Refused << QString::fromUtf8(code) << QString::fromUtf8(text);
        // From here on the rows fix which input wins. Offline beats any code, a known code beats
        // the kind of failure, and only an unknown or empty code falls back to the kind.
        QTest::newRow("offline whatever the code") << ApiFailure::Offline << "banned" << Offline;
        QTest::newRow("code before signed out")
            << ApiFailure::SignedOut << "banned" << QStringLiteral("حسابك موقوف حتى يُرفع الحظر.");
        QTest::newRow("code with a server failure")
            << ApiFailure::Server << "server_full" << QStringLiteral("الخادم ممتلئ، ولا يمكن التسجيل الآن.");
        // Without a known code, SignedOut gives the end-of-session text, while Refused, Server and
        // even None all give the general server error.
        QTest::newRow("signed out, unknown code") << ApiFailure::SignedOut << "whatever" << SessionEnd;
        QTest::newRow("signed out, empty code") << ApiFailure::SignedOut << "" << SessionEnd;
        QTest::newRow("refused, unknown code") << ApiFailure::Refused << "nope" << ServerError;
        QTest::newRow("server, empty code") << ApiFailure::Server << "" << ServerError;
        QTest::newRow("none") << ApiFailure::None << "" << ServerError;
        // A code must match exactly: "Banned" is treated as unknown and gets the server error, not
        // the text for "banned".
        QTest::newRow("codes are case-sensitive") << ApiFailure::Refused << "Banned" << ServerError;
    }
    void describe()
    {
        QFETCH(ApiFailure, failure);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(FailureText::Describe(failure, code), text);
    }

    // Each row gives a failure, a code and whether the caller offers a retry, then the dialog
    // expected. Offering a retry does not ensure a retry button: that depends on the failure and
    // the code.
    void dialogs_data()
    {
        QTest::addColumn<ApiFailure>("failure");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("withRetry");
        QTest::addColumn<DialogKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary"); // empty: none
        const QString ok = QStringLiteral("حسنًا");
        const QString again = QStringLiteral("أعد المحاولة");
        // With a retry the second button here reads "later", while the refused and server rows
        // below use "cancel". Without a retry there is a lone OK button.
        QTest::newRow("offline with retry") << ApiFailure::Offline << "" << true << DialogKind::Offline
                                            << "لا اتّصال بالخادم" << Offline << again << "لاحقًا";
        QTest::newRow("offline without retry") << ApiFailure::Offline << "" << false << DialogKind::Offline
                                               << "لا اتّصال بالخادم" << Offline << ok << "";
        // A retry is offered but the dialog still has only OK, since a known code such as a ban
        // drops it. The registration closed and signed out rows expect the same.
        QTest::newRow("banned, signed out")
            << ApiFailure::SignedOut << "banned" << true << DialogKind::Error << "الحساب موقوف"
            << "حسابك موقوف حتى يُرفع الحظر." << ok << "";
        QTest::newRow("blocked") << ApiFailure::Refused << "account_blocked" << false << DialogKind::Error
                                 << "الحساب موقوف"
                                 << "هذا الحساب لا يستطيع الدخول." << ok << "";
        // The body is longer than the text FailureText::Describe gives for this code, so the
        // dialog replaces the passed text. Its button says "try again" but is not the retry
        // button.
        QTest::newRow("too many") << ApiFailure::Refused << "too_many_requests" << true << DialogKind::Wait
                                  << "تمهّل أيّها القائد"
                                  << "محاولات كثيرة في وقت قصير. حمايةً لحسابك، انتظر قليلًا ثمّ حاول ثانيةً."
                                  << "حاول ثانيةً"
                                  << "";
        QTest::newRow("tribe") << ApiFailure::Refused << "tribe_invalid" << false << DialogKind::Info
                               << "خطوة ناقصة"
                               << "اختر قبيلتك." << ok << "";
        QTest::newRow("quarter") << ApiFailure::Refused << "quarter_invalid" << false << DialogKind::Info
                                 << "خطوة ناقصة"
                                 << "اختر موقع البداية." << ok << "";
        QTest::newRow("registration closed")
            << ApiFailure::Refused << "registration_closed" << true << DialogKind::Warning << "التسجيل مغلق"
            << "التسجيل مغلق حاليًّا في هذا الخادم. يمكنك الدخول بحسابك إن كان لك حساب." << ok << "";
        QTest::newRow("server full") << ApiFailure::Refused << "server_full" << false << DialogKind::Warning
                                     << "العالم ممتلئ"
                                     << "الخادم ممتلئ، ولا يمكن التسجيل الآن." << ok << "";
        QTest::newRow("signed out") << ApiFailure::SignedOut << "" << true << DialogKind::Info
                                    << "انتهت الجلسة" << SessionEnd << ok << "";
        QTest::newRow("refused, unknown") << ApiFailure::Refused << "nope" << false << DialogKind::Error
                                          << "تعذّر الطلب" << ServerError << ok << "";
        QTest::newRow("refused with retry") << ApiFailure::Refused << "nope" << true << DialogKind::Error
                                            << "تعذّر الطلب" << ServerError << again << "إلغاء";
        QTest::newRow("server") << ApiFailure::Server << "" << false << DialogKind::Error << "عطل في الخادم"
                                << ServerError << ok << "";
        QTest::newRow("server with retry") << ApiFailure::Server << "" << true << DialogKind::Error
                                           << "عطل في الخادم" << ServerError << again << "إلغاء";
    }
    void dialogs()
    {
        QFETCH(ApiFailure, failure);
        QFETCH(QString, code);
        QFETCH(bool, withRetry);
        QFETCH(DialogKind, kind);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, primary);
        QFETCH(QString, secondary);
        int retried = 0;
        // Left empty when the row offers no retry, which is how Dialog learns that there is none.
        std::function<void()> retry;
        if (withRetry)
            retry = [&] { ++retried; };
        const DialogSpec d
            = EntryErrors::Dialog(failure, code, 0, FailureText::Describe(failure, code), retry);
        QCOMPARE(d.Kind, kind);
        QCOMPARE(d.Title, title);
        QCOMPARE(d.Body, body);
        QCOMPARE(d.Primary, primary);
        // Secondary is optional, and a missing one is read as an empty string to match the empty
        // cells of the table.
        QCOMPARE(d.Secondary.value_or(QString()), secondary);
        QVERIFY(d.Dismissable);
        // Only the retry button runs the retry; a plain "OK" or "try again" only closes.
        if (d.OnPrimary)
            d.OnPrimary();
        // The count tells the two similar captions apart. In the "too many" row a retry was
        // passed, yet its "try again" button must leave the count at 0.
        QCOMPARE(retried, primary == QStringLiteral("أعد المحاولة") ? 1 : 0);
        // The second button has no callback of its own, even in the rows where it is present.
        QVERIFY(!d.OnSecondary);
        // The third argument of Dialog was 0, and for too_many_requests that leads to the default
        // of 60 seconds. Other codes get no countdown.
        QCOMPARE(d.CountdownSeconds, code == QLatin1String("too_many_requests") ? 60 : 0);
    }

    // An empty field name means that the code belongs to no field. bad_credentials is expected on
    // the password, although the name may be the wrong one.
    void onField_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("field");
        QTest::newRow("name_too_short") << "name_too_short"
                                        << "name";
        QTest::newRow("name_reserved") << "name_reserved"
                                       << "name";
        QTest::newRow("name_taken") << "name_taken"
                                    << "name";
        QTest::newRow("name_invalid") << "name_invalid"
                                      << "name";
        QTest::newRow("bad_credentials") << "bad_credentials"
                                         << "password";
        QTest::newRow("password_weak") << "password_weak"
                                       << "password";
        QTest::newRow("email_invalid") << "email_invalid"
                                       << "email";
        QTest::newRow("email_taken") << "email_taken"
                                     << "email";
        QTest::newRow("banned") << "banned"
                                << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void onField()
    {
        QFETCH(QString, code);
        QFETCH(QString, field);
        TextField name("name", "", ""), email("email", "", ""), password("password", "", "");
        // The order is name, email, password, as in the other tests that fill this struct.
        EntryFields fields { &name, &email, &password };
        TextField *hit = EntryErrors::OnField(code, fields);
        // A null result becomes an empty string, so rows without a field compare equal to their
        // empty cell.
        QCOMPARE(hit ? hit->objectName() : QString(), field);
        // With no fields to point at, the answer must be null for every code in the table,
        // including those that have a field.
        QCOMPARE(EntryErrors::OnField(code, EntryFields {}), nullptr);
    }

    // The server does not say which of the two was wrong, so both fields are marked, but the text
    // appears once, under the password.
    void badCredentialsMarksBothFields()
    {
        auto *form = Box::Column();
        auto *name = new TextField("login-name", "", "");
        auto *password = new TextField("login-password", "", "");
        Element::Add(form, name);
        Element::Add(form, password);
        Element::Add(root.get(), form);
        EntryErrors::Present(root.get(), ApiFailure::Refused, "bad_credentials", 0,
            EntryFields { name, nullptr, password }, nullptr);
        QVERIFY(!Dialogs::IsOpen(root.get()));
        // The error line is found by the field's object name plus "-error".
        auto *line = Element::Q<QLabel>(form, "login-password-error");
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("الاسم أو كلمة المرور غير صحيحة."));
        QVERIFY(Classes::Has(password, "field-invalid"));
        QVERIFY(Classes::Has(name, "field-invalid"));
        QVERIFY(!Element::Q(form, "login-name-error"));
    }

    // A form that lacks the field must still show the error. The dialog keeps the general title
    // for a refused request and carries the code's own text as its body.
    void fieldCodeWithoutItsFieldGoesToADialog()
    {
        EntryErrors::Present(root.get(), ApiFailure::Refused, "email_invalid", 0, EntryFields {}, nullptr);
        QVERIFY(Dialogs::IsOpen(root.get()));
        QCOMPARE(Element::Q<QLabel>(root.get(), "dialog-title")->text(), QStringLiteral("تعذّر الطلب"));
        QCOMPARE(Element::Q<QLabel>(root.get(), "dialog-body")->text(),
            QStringLiteral("البريد الإلكترونيّ غير صحيح."));
    }

    // name_taken would normally mark the name field, which is present here, but an Offline failure
    // must open the dialog and leave the field unmarked.
    void offlineNeverGoesToAField()
    {
        auto *name = new TextField("n", "", "");
        Element::Add(root.get(), name);
        auto result = ApiResult<int>::Fail(ApiFailure::Offline, "name_taken", 0, "", 0);
        int retried = 0;
        EntryErrors::Present(root.get(), result, EntryFields { name, nullptr, nullptr }, [&] { ++retried; });
        QVERIFY(!Classes::Has(name, "field-invalid"));
        QVERIFY(Dialogs::IsOpen(root.get()));
        QCOMPARE(
            Element::Q<QAbstractButton>(root.get(), "dialog-secondary")->text(), QStringLiteral("لاحقًا"));
        // One click must both run the retry exactly once and close the dialog.
        Element::Q<QAbstractButton>(root.get(), "dialog-primary")->click();
        QCOMPARE(retried, 1);
        QVERIFY(!Dialogs::IsOpen(root.get()));
    }

    // The wait comes from the result when it is positive. Zero and negative values both fall back
    // to 60 seconds.
    void tooManyRequestsCountsDown_data()
    {
        QTest::addColumn<int>("retryAfter");
        QTest::addColumn<int>("start");
        QTest::newRow("none given") << 0 << 60;
        QTest::newRow("negative") << -3 << 60;
        QTest::newRow("five") << 5 << 5;
    }
    void tooManyRequestsCountsDown()
    {
        QFETCH(int, retryAfter);
        QFETCH(int, start);
        auto result = ApiResult<int>::Fail(ApiFailure::Refused, "too_many_requests", 429, "", retryAfter);
        EntryErrors::Present(root.get(), result, EntryFields {}, nullptr);
        auto *b = Element::Q<QAbstractButton>(root.get(), "dialog-primary");
        // The button stays disabled for the whole countdown, with the seconds left in brackets
        // after its caption.
        QVERIFY(!b->isEnabled());
        QCOMPARE(Button::CaptionOf(b), QStringLiteral("حاول ثانيةً  (%1)").arg(start));
        clock->Advance(1000);
        QCOMPARE(Button::CaptionOf(b), QStringLiteral("حاول ثانيةً  (%1)").arg(start - 1));
        // One second has already passed, so this runs out the rest: for a start of 5 the caption
        // showed 4, and 4000 ms more reach zero.
        clock->Advance(qint64(start - 1) * 1000);
        QVERIFY(b->isEnabled());
        QCOMPARE(Button::CaptionOf(b), QStringLiteral("حاول ثانيةً"));
        // No retry was passed, so after the wait the button just closes the dialog.
        b->click();
        QVERIFY(!Dialogs::IsOpen(root.get()));
    }
};

// Provides a main that sets up the application object the widgets need before running the tests.
QTEST_MAIN(TestEntryErrors)
#include "tst_entry_errors.moc"
