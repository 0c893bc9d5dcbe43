/*
 * Exercises dialogs, countdowns, busy buttons, field errors, the shake and toasts on real widgets,
 * with time under the test's control. A new virtual clock and a shown root are set up before each
 * test and torn down after it, so no dialog or timer carries over. The tests act through Dialogs
 * or through simulated clicks and keys, advance the clock by exact milliseconds, and then look
 * widgets up by object name and read their classes, captions and visibility.
 */
#include "VirtualClock.h"
#include "kit/Dialogs.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/TextField.h"

#include <QLayout>
#include <QLineEdit>
#include <QtTest>

namespace {
// The search covers the whole tree below the root, so a veil left behind by a replaced dialog
// would be counted too.
int VeilCount(QWidget *root)
{
    return int(root->findChildren<QWidget *>(Dialogs::VeilName).size());
}

// Needs an open dialog: the label is used without a null check. With two dialogs in the tree it
// could read the wrong one, so the tests check VeilCount first.
QString TitleOf(QWidget *root)
{
    return Element::Q<QLabel>(root, "dialog-title")->text();
}

QAbstractButton *Primary(QWidget *root)
{
    return Element::Q<QAbstractButton>(root, "dialog-primary");
}
} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<VirtualClock> clock;
    // Declared after the clock, so that even without cleanup the root would be destroyed first.
    std::unique_ptr<Box> root;

    // Sets only the title and the body. Everything else keeps the defaults of DialogSpec, among
    // them the primary caption that buildsTheElementsInOrder expects.
    DialogSpec Spec(const QString &title)
    {
        DialogSpec s;
        s.Title = title;
        s.Body = QStringLiteral("body");
        return s;
    }

private slots:
    // Qt Test runs this before each test function and again for each data row. If the check at its
    // end fails, the test itself is skipped.
    void init()
    {
        // The clock has to be in place before any widget or dialog can start a timer.
        clock = std::make_unique<VirtualClock>();
        root = std::make_unique<Box>();
        Element::MarkRoot(root.get());
        root->resize(800, 600);
        root->show();
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    }
    void cleanup()
    {
        // The widgets go first, while the clock their timers run on still exists.
        root.reset();
        clock.reset();
    }

    void buildsTheElementsInOrder()
    {
        auto spec = Spec("T");
        spec.Kind = DialogKind::Wait;
        // A secondary caption is what brings the second button into being; the dialog at the end
        // of this test has none and so gets one button.
        spec.Secondary = QStringLiteral("no");
        Dialogs::Show(root.get(), spec);
        auto *veil = Element::Q(root.get(), Dialogs::VeilName);
        QVERIFY(veil);
        QCOMPARE(veil->geometry(), root->rect());
        QVERIFY(Classes::Has(veil, "dialog-veil"));
        QVERIFY(!Classes::Has(veil, "shown"));
        auto *box = Element::Q(root.get(), "dialog");
        QCOMPARE(Classes::List(box), (QStringList { "dialog", "dialog-wait" }));
        QList<QWidget *> kids;
        for (int i = 0; i < box->layout()->count(); ++i)
            kids.append(box->layout()->itemAt(i)->widget());
        // The count is checked before the indexing below, so a missing element ends the test
        // instead of reading past the list.
        QCOMPARE(kids.size(), 5);
        QVERIFY(Classes::Has(kids[0], "dialog-emblem"));
        QVERIFY(kids[0]->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(Element::QClass(kids[0], "dialog-glyph"));
        QCOMPARE(kids[1]->objectName(), QStringLiteral("dialog-title"));
        QVERIFY(Classes::Has(kids[2], "dialog-rule"));
        QCOMPARE(kids[3]->objectName(), QStringLiteral("dialog-body"));
        QVERIFY(Classes::Has(kids[4], "dialog-buttons"));
        QCOMPARE(Classes::List(Primary(root.get())), (QStringList { "dialog-button", "dialog-button-main" }));
        QCOMPARE(Button::CaptionOf(Primary(root.get())), QStringLiteral("حسنًا"));
        auto *second = Element::Q<QAbstractButton>(root.get(), "dialog-secondary");
        QCOMPARE(Classes::List(second), QStringList { "dialog-button" });
        QCOMPARE(Button::CaptionOf(second), QStringLiteral("no"));
        // Qt paints later siblings over earlier ones, so being the last child puts the veil on
        // top.
        QCOMPARE(root->children().last(), veil); // above everything else

        // The class is missing right after Show and arrives within 16 ms of virtual time.
        clock->Advance(16);
        QVERIFY(Classes::Has(veil, "shown"));

        // Showing again replaces the open dialog, so the earlier secondary button must be out of
        // the tree at once.
        Dialogs::Show(root.get(), Spec("single"));
        QVERIFY(!Element::Q(root.get(), "dialog-secondary"));
    }

    void playerTextStaysText()
    {
        auto spec = Spec("<b>x</b>");
        spec.Primary = QStringLiteral("A & B");
        Dialogs::Show(root.get(), spec);
        // A label's default format guesses whether its text is rich and would turn the tags into
        // bold type.
        QCOMPARE(Element::Q<QLabel>(root.get(), "dialog-title")->textFormat(), Qt::PlainText);
        QCOMPARE(Element::Q<QLabel>(root.get(), "dialog-body")->textFormat(), Qt::PlainText);
        // A single ampersand in a Qt button marks a shortcut key and is not drawn; doubled, it
        // shows as one.
        QCOMPARE(Primary(root.get())->text(), QStringLiteral("A && B"));
    }

    void atMostOneDialog()
    {
        Dialogs::Show(root.get(), Spec("first"));
        Dialogs::Show(root.get(), Spec("second"));
        QCOMPARE(VeilCount(root.get()), 1);
        QCOMPARE(TitleOf(root.get()), QStringLiteral("second"));
        QVERIFY(Dialogs::IsOpen(root.get()));
        Dialogs::Close(root.get());
        QVERIFY(!Dialogs::IsOpen(root.get()));
        Dialogs::Close(root.get()); // nothing to close
        QVERIFY(!Dialogs::IsOpen(root.get()));
    }

    void aButtonClosesThenActs()
    {
        // Starts as true so that the test also fails when the action never runs.
        bool openDuringAction = true;
        auto spec = Spec("first");
        spec.OnPrimary = [&] {
            openDuringAction = Dialogs::IsOpen(root.get());
            // The action opens a dialog of its own. Were the closing done after the action, it
            // would take this new dialog away.
            Dialogs::Show(root.get(), Spec("next"));
        };
        Dialogs::Show(root.get(), spec);
        Primary(root.get())->click();
        QVERIFY(!openDuringAction);
        QCOMPARE(VeilCount(root.get()), 1);
        QCOMPARE(TitleOf(root.get()), QStringLiteral("next"));

        int second = 0;
        auto two = Spec("two");
        two.Secondary = QStringLiteral("later");
        two.OnSecondary = [&] { ++second; };
        Dialogs::Show(root.get(), two);
        Element::Q<QAbstractButton>(root.get(), "dialog-secondary")->click();
        QCOMPARE(second, 1);
        QVERIFY(!Dialogs::IsOpen(root.get()));
    }

    void dismissing_data()
    {
        QTest::addColumn<bool>("dismissable");
        QTest::newRow("dismissable") << true;
        QTest::newRow("not dismissable") << false;
    }
    void dismissing()
    {
        QFETCH(bool, dismissable);
        auto spec = Spec("t");
        spec.Dismissable = dismissable;
        Dialogs::Show(root.get(), spec);
        clock->Advance(16);
        auto *veil = Element::Q(root.get(), Dialogs::VeilName);
        // The veil accepts focus only when it may be dismissed, since Escape is then a key it has
        // to receive.
        QCOMPARE(veil->focusPolicy() != Qt::NoFocus, dismissable);
        if (dismissable) {
            // A widget has focus only while its window is active, so the window is activated
            // first.
            root->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(root.get()));
            veil->setFocus();
            QTRY_VERIFY(veil->hasFocus());
        }

        // A press inside the box, on its body or its emblem, goes no further.
        auto *body = Element::Q(root.get(), "dialog-body");
        // Qt hands an ignored mouse press on to the parent widget, so the box has to keep it for
        // the dialog to stay open.
        QTest::mouseClick(body, Qt::LeftButton);
        auto *box = Element::Q(root.get(), "dialog");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(Dialogs::IsOpen(root.get()));

        // keyClick sends the key straight to the veil, so the row without focus is tested as well.
        QTest::keyClick(veil, Qt::Key_Return);
        QVERIFY(Dialogs::IsOpen(root.get()));
        QTest::keyClick(veil, Qt::Key_Escape);
        QCOMPARE(Dialogs::IsOpen(root.get()), !dismissable);
        if (!dismissable) {
            QTest::mouseClick(veil, Qt::LeftButton, {}, QPoint(5, 5));
            QVERIFY(Dialogs::IsOpen(root.get()));
            Primary(root.get())->click();
            QVERIFY(!Dialogs::IsOpen(root.get()));
        }

        // Both rows have closed their dialog by now, one by Escape and one by its button. The veil
        // is looked up again because the old pointer belongs to the closed dialog.
        Dialogs::Show(root.get(), spec);
        veil = Element::Q(root.get(), Dialogs::VeilName);
        QTest::mouseClick(veil, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(Dialogs::IsOpen(root.get()), !dismissable);
    }

    void countdownOnTheVirtualClock_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::newRow("60") << 60;
        QTest::newRow("5") << 5;
    }
    // The caption shows the seconds left, rounded up. With 5 seconds it reads 5 at 0 and at 250
    // ms, 4 at 1000, 3 at 2000 and 1 at 4000; at 5000 the number goes and the button is enabled.
    void countdownOnTheVirtualClock()
    {
        QFETCH(int, seconds);
        auto spec = Spec("wait");
        spec.Primary = QStringLiteral("حاول ثانيةً");
        spec.CountdownSeconds = seconds;
        Dialogs::Show(root.get(), spec);
        auto *b = Primary(root.get());
        const auto caption = [](int n) { return QStringLiteral("حاول ثانيةً  (%1)").arg(n); };
        QVERIFY(!b->isEnabled());
        QCOMPARE(Button::CaptionOf(b), caption(seconds));
        clock->Advance(250);
        QCOMPARE(Button::CaptionOf(b), caption(seconds));
        clock->Advance(750);
        QCOMPARE(Button::CaptionOf(b), caption(seconds - 1));
        clock->Advance(1000);
        QCOMPARE(Button::CaptionOf(b), caption(seconds - 2));
        // Two seconds have passed and one must remain, hence seconds - 3. A data row therefore
        // needs at least 3 seconds.
        clock->Advance(qint64(seconds - 3) * 1000);
        QCOMPARE(Button::CaptionOf(b), caption(1));
        QVERIFY(!b->isEnabled());
        clock->Advance(1000);
        QCOMPARE(Button::CaptionOf(b), QStringLiteral("حاول ثانيةً"));
        QVERIFY(b->isEnabled());
        const int pending = clock->Pending();
        clock->Advance(5000);
        QCOMPARE(clock->Pending(), pending); // the timer stopped
    }

    void countdownWhoseButtonIsGoneStops()
    {
        auto *b = new Button("x");
        Element::Add(root.get(), b);
        Dialogs::Countdown(b, "x", 10);
        QCOMPARE(Button::CaptionOf(b), QStringLiteral("x  (10)"));
        // Deleting the button also takes it out of the root, so the root will not delete it again.
        // The countdown must notice this by itself, for a later tick would reach a destroyed
        // widget.
        delete b;
        clock->Advance(20000);
        // No dialog was shown in this test, so the countdown's timer is the one to look for and
        // zero is the right count.
        QCOMPARE(clock->Pending(), 0);
    }

    void busyState()
    {
        Button b("دخول");
        Dialogs::Busy(&b, true, "لحظة…");
        QVERIFY(Classes::Has(&b, "busy"));
        QVERIFY(!b.isEnabled());
        QCOMPARE(b.Caption(), QStringLiteral("لحظة…"));
        // A second busy call changes the working caption but must not take the first one for the
        // original, which is still restored below.
        Dialogs::Busy(&b, true, "ثانية");
        QCOMPARE(b.Caption(), QStringLiteral("ثانية"));
        Dialogs::Busy(&b, false, {});
        QCOMPARE(b.Caption(), QStringLiteral("دخول"));
        QVERIFY(!Classes::Has(&b, "busy"));
        QVERIFY(b.isEnabled());

        Dialogs::Busy(&b, true, {}); // no working caption: unchanged
        QCOMPARE(b.Caption(), QStringLiteral("دخول"));
        QVERIFY(!b.isEnabled());
        Dialogs::Busy(&b, false, {});

        Button never("n");
        never.setEnabled(false);
        // Ending a busy state that never began leaves the caption alone but still enables the
        // button, even one disabled for another reason.
        Dialogs::Busy(&never, false, {});
        QVERIFY(never.isEnabled());
        QCOMPARE(never.Caption(), QStringLiteral("n"));
    }

    void fieldErrors()
    {
        auto *form = Box::Column();
        auto *name = new TextField("user", "الاسم", "");
        auto *pass = new TextField("pass", "كلمة المرور", "");
        auto *submit = new Button("go");
        Element::Add(form, name);
        Element::Add(form, pass);
        Element::Add(form, submit);
        Element::Add(root.get(), form);

        Dialogs::FieldError(name, "first");
        auto *line = Element::Q<QLabel>(form, "user-error");
        QVERIFY(line);
        // The line is inserted right behind its field: name is at 0, the line at 1, and the
        // password moves from 1 to 2.
        QCOMPARE(Element::IndexOf(line), Element::IndexOf(name) + 1);
        QCOMPARE(Element::IndexOf(pass), 2);
        QVERIFY(Classes::Has(line, "field-error"));
        QVERIFY(line->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(line->text(), QStringLiteral("first"));
        QVERIFY(line->isVisible());
        QVERIFY(Classes::Has(name, "field-invalid"));

        Dialogs::FieldError(name, "second");
        QCOMPARE(form->findChildren<QLabel *>("user-error").size(), 1);
        QCOMPARE(Dialogs::ErrorLine(name), line);
        QCOMPARE(line->text(), QStringLiteral("second"));

        // The key goes to the inner editor, as real typing would; an edit is what takes the error
        // away.
        QTest::keyClick(name->Editor(), Qt::Key_A);
        QVERIFY(!line->isVisible());
        QVERIFY(!Classes::Has(name, "field-invalid"));
        QVERIFY(Element::Q(form, "user-error")); // kept, only hidden

        // Once per field: the watcher is not doubled and shows again on a later error.
        Dialogs::FieldError(name, "third");
        QVERIFY(line->isVisible());
        Dialogs::FieldError(pass, "p");
        Dialogs::ClearFieldErrors(form);
        QVERIFY(!line->isVisible());
        QVERIFY(!Element::Q(form, "pass-error")->isVisible());
        QVERIFY(!Classes::Has(pass, "field-invalid"));

        // This field has no parent and never had an error line, so clearing must cope with finding
        // none and still remove the class.
        TextField loose("loose", "", "");
        Classes::Add(&loose, "field-invalid");
        Dialogs::ClearFieldError(&loose);
        QVERIFY(!Classes::Has(&loose, "field-invalid"));
    }

    void shake()
    {
        auto *w = new Label("x");
        Element::Add(root.get(), w);
        // Lets the pending layout run, so that the resting position is the final one and later
        // moves come from the shake alone.
        QCoreApplication::processEvents();
        const QPoint rest = w->pos();
        Dialogs::Shake(w);
        const int steps[] = { 18, -14, 10, -6 };
        clock->Advance(0);
        QCOMPARE(Element::Translate(w), QPoint(steps[0], 0));
        QCOMPARE(w->pos(), rest + QPoint(18, 0));
        // Each offset holds for 55 ms: 18 is still there at 54 and gives way to -14 at 55, then 10
        // comes at 110, -6 at 165, and rest at 220.
        for (int i = 1; i < 4; ++i) {
            clock->Advance(54);
            QCOMPARE(Element::Translate(w), QPoint(steps[i - 1], 0));
            clock->Advance(1);
            QCOMPARE(Element::Translate(w), QPoint(steps[i], 0));
        }
        clock->Advance(55);
        QCOMPARE(Element::Translate(w), QPoint(0, 0));
        QCOMPARE(w->pos(), rest);
    }

    void toast()
    {
        Dialogs::Toast(root.get(), "old", false);
        // The second toast replaces the first at once, and its flag adds the class for good news.
        Dialogs::Toast(root.get(), "<b>saved</b>", true);
        QCOMPARE(root->findChildren<QLabel *>(Dialogs::ToastName).size(), 1);
        auto *t = Element::Q<QLabel>(root.get(), Dialogs::ToastName);
        QCOMPARE(t->textFormat(), Qt::PlainText);
        QCOMPARE(t->text(), QStringLiteral("<b>saved</b>"));
        QCOMPARE(Classes::List(t), (QStringList { "dialog-toast", "dialog-toast-good" }));
        QVERIFY(t->testAttribute(Qt::WA_TransparentForMouseEvents));
        clock->Advance(16);
        QVERIFY(Classes::Has(t, "shown"));
        // This reaches 2800 ms, where the class goes but the label stays for another 400 ms, until
        // 3200.
        clock->Advance(2784);
        QVERIFY(!Classes::Has(t, "shown"));
        QVERIFY(Element::Q(root.get(), Dialogs::ToastName));
        clock->Advance(400);
        QVERIFY(!Element::Q(root.get(), Dialogs::ToastName));
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
