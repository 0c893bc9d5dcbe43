/*
 * Puts an entry form in a root window, presents two failures on it, one at a field and one as a
 * dialog, and checks the outcome by widget positions, by font and by the pixels of the picture.
 * The order matters: the plain form is saved first, then both failures are presented, then the
 * virtual clock moves on before the second picture is taken. The widgets that the failures add are
 * found by object name.
 */
#include "Screenshot.h"
#include "VirtualClock.h"
#include "kit/Dialogs.h"
#include "kit/UiKit.h"
#include "shell/EntryErrors.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/RootWindow.h"
#include "ui/TextField.h"

#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QtTest>

// Renders a dialog over a small entry form and keeps the picture in the build folder.
class TestDialogScreenshot : public QObject {
    Q_OBJECT

private slots:
    void dialogOverAFormIsArabicRightToLeft()
    {
        // Locals are destroyed in reverse order, so the root and its widgets go while the clock
        // still exists.
        VirtualClock clock;
        RootWindow root;
        root.resize(540, 900);

        auto *form = Box::Column();
        form->layout()->setContentsMargins(32, 48, 32, 48);
        form->SetSpacing(12);
        auto *title = new Label(QStringLiteral("الدخول إلى المملكة"));
        Style::Of(title).FontSize(30).Bold().Colour(UiKit::StoreGold);
        Element::Add(form, title);
        auto *name
            = UiKit::Input(QStringLiteral("login-name"), QStringLiteral("اسم القائد"), QStringLiteral("سيف"));
        auto *password = UiKit::Secret(QStringLiteral("login-password"), QStringLiteral("كلمة المرور"));
        password->SetValue(QStringLiteral("secret"));
        Element::Add(form, name);
        Element::Add(form, password);
        auto *submit = new Button(QStringLiteral("ادخل"));
        Classes::Set(submit, QStringLiteral("primary"));
        Element::Add(form, submit);
        Element::Add(form, UiKit::Line(QStringLiteral("الخشب"), UiKit::N(12500)));
        Element::Add(form, UiKit::ResourceRow({ 12500, 800, 45, 1200000 }, 36));
        Element::Add(form,
            UiKit::Fold(QStringLiteral("rules"), QStringLiteral("قواعد العالم"),
                QStringLiteral("لا هجوم في أيام الحماية."), true));
        // The expanding spacer takes the spare height, which keeps the rows packed at the top
        // instead of spread over the 900 pixels.
        form->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
        Element::Add(&root, form);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));

        QVERIFY(!Screenshot::Save(&root, QStringLiteral("entry-form"), root.size()).isNull());

        // The refusal puts its line under the password, as checked below; the null stands for a
        // field this form does not have.
        EntryErrors::Present(&root, ApiFailure::Refused, QStringLiteral("bad_credentials"), 0,
            EntryFields { name, nullptr, password }, nullptr);
        // With no fields to mark and a retry callback given, this failure comes up as a dialog
        // whose primary button offers the retry.
        EntryErrors::Present(&root, ApiFailure::Server, QString(), 0, EntryFields {}, [] {});
        clock.Advance(300); // fade-in class and the shake
        QCoreApplication::processEvents();

        auto *primary = Element::Q<QAbstractButton>(&root, QStringLiteral("dialog-primary"));
        auto *secondary = Element::Q<QAbstractButton>(&root, QStringLiteral("dialog-secondary"));
        QVERIFY(primary && secondary);
        QCOMPARE(Button::CaptionOf(primary), QStringLiteral("أعد المحاولة"));
        // The first button sits at the reading start, on the right.
        QVERIFY(primary->mapTo(&root, QPoint()).x() > secondary->mapTo(&root, QPoint()).x());
        // The form's error line sits under the password field.
        auto *line = Element::Q<QLabel>(&root, QStringLiteral("login-password-error"));
        QVERIFY(line && line->isVisible());
        QVERIFY(line->mapTo(&root, QPoint()).y() > password->mapTo(&root, QPoint()).y());
        // An Arabic font from the theme.
        auto *dialogTitle = Element::Q<QLabel>(&root, QStringLiteral("dialog-title"));
        // QFontInfo tells the font in use after matching, while QFont would only repeat the family
        // that was asked for.
        QVERIFY2(QFontInfo(dialogTitle->font()).family().contains(QStringLiteral("Arabic")),
            qPrintable(QFontInfo(dialogTitle->font()).family()));
        QCOMPARE(dialogTitle->text(), QStringLiteral("عطل في الخادم"));

        const QImage shot = Screenshot::Save(&root, QStringLiteral("dialog-over-form"), root.size());
        QVERIFY(!shot.isNull());

        // The dialog's title is drawn: gold pixels inside its box.
        const QRect titleRect(dialogTitle->mapTo(&root, QPoint()), dialogTitle->size());
        // Window coordinates double as pixel coordinates below, which relies on the picture being
        // taken at the root's own size.
        int gold = 0;
        for (int y = titleRect.top(); y <= titleRect.bottom(); ++y)
            for (int x = titleRect.left(); x <= titleRect.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // White fails on its blue of 255, while a gold such as (250, 204, 89) passes all
                // three limits.
                if (c.red() > 200 && c.green() > 150 && c.blue() < 140)
                    ++gold;
            }
        QVERIFY(gold > 50);
    }
};

QTEST_MAIN(TestDialogScreenshot)
#include "tst_dialog_screenshot.moc"
