#include "ClientRig.h"
#include "FakeGameServer.h"
#include "FakePlatform.h"
#include "SampleWorld.h"
#include "Screenshot.h"
#include "TestAssets.h"
#include "VirtualClock.h"
#include "kit/Dialogs.h"
#include "platform/GameAudio.h"
#include "shell/GameApp.h"
#include "ui/Box.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/Loader.h"
#include "ui/RootWindow.h"
#include "ui/Scale.h"
#include "ui/TextField.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const QList<QSize> Sizes = { QSize(420, 860), QSize(540, 960), QSize(1080, 1920), QSize(1280, 800) };

// The whole client over the sample world on loopback, in a window of a given size.
struct Rig : ClientRig {
    void Start(QSize window, const QString &base = QString())
    {
        size = window;
        ClientRig::Start(base);
        Settle();
    }
    void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            time.Advance(1);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    QWidget *Q(const char *name) { return Element::Q(root.get(), QString::fromLatin1(name)); }
    QLabel *Text(const char *name) { return Element::Q<QLabel>(root.get(), QString::fromLatin1(name)); }
    bool Showing(const char *view) { return Q(view) != nullptr; }
    void WorldLoaded()
    {
        QTRY_VERIFY(Text("world-status") && Text("world-status")->text() != QStringLiteral("جارٍ التحميل…"));
        time.Advance(3000); // past the splash
        Settle();
    }
    // From the login view to the registration's map step, checking the window on the way.
    void ToMap(QSize window)
    {
        Button("register")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Showing("RegisterDetailsView"), 20000);
        Settle();
        QCOMPARE(root->size(), window);
        Field("name")->SetValue(QStringLiteral("newcomer"));
        Field("email")->SetValue(QStringLiteral("new@example.com"));
        Field("password")->SetValue(QStringLiteral("long enough 1"));
        QTRY_VERIFY_WITH_TIMEOUT(Button("next")->isEnabled(), 20000); // once the options are read
        Button("next")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Showing("RegisterTribeView"), 20000);
        Settle();
        QCOMPARE(root->size(), window);
        QTRY_VERIFY(Button("tribe-1"));
        Button("tribe-1")->click();
        Button("next")->click();
        QTRY_VERIFY_WITH_TIMEOUT(Showing("RegisterMapView"), 20000);
        Settle();
        QCOMPARE(root->size(), window);
    }
    void Shot(const char *what, QSize size)
    {
        const QString name = QStringLiteral("looks-%1").arg(QString::fromLatin1(what));
        QVERIFY(!Screenshot::Save(root.get(), name, size).isNull());
        QCOMPARE(root->size(), size);
    }
};

// How much light a widget gives over black: the sum of its pixels' lightness times their opacity.
double Ink(QWidget *w)
{
    const QImage image = w->grab().toImage();
    double ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            ink += c.lightnessF() * c.alphaF();
        }
    return ink;
}

} // namespace

class TestEntryLooks : public QObject {
    Q_OBJECT

private slots:
    // The window keeps the size it was given on every view and step, with long error lines
    // and after going back; each view is pictured at that size.
    void windowKeepsItsSize_data()
    {
        QTest::addColumn<QSize>("size");
        for (QSize s : Sizes)
            QTest::addRow("%dx%d", s.width(), s.height()) << s;
    }
    void windowKeepsItsSize()
    {
        QFETCH(QSize, size);
        Rig rig;
        rig.Start(size);
        rig.WorldLoaded();
        rig.Settle();
        rig.Shot("login", size);
        GameApp::Say(rig.Text("message"),
            QStringLiteral("تعذّر الاتصال بالخادم. تحقّق من اتصالك بالإنترنت ثم حاول مرّة أخرى بعد قليل. ")
                .repeated(6));
        rig.Settle();
        QCOMPARE(rig.root->size(), size);
        rig.ToMap(size);
        rig.Shot("map", size);
        rig.Button("back")->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig.Showing("RegisterTribeView"), 20000);
        rig.Settle();
        QCOMPARE(rig.root->size(), size);
        rig.Shot("tribe", size);
        rig.Button("back")->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig.Showing("RegisterDetailsView"), 20000);
        rig.Settle();
        QCOMPARE(rig.root->size(), size);
        rig.Shot("details", size);
    }

    // The card's theme padding and border keep its content off its edges, at the panel scale.
    void cardPaddingTakesEffect()
    {
        Rig rig;
        rig.Start(QSize(540, 960));
        QCOMPARE(Scale::Current(), 0.5);
        for (const char *name : { "world", "login-card" }) {
            QWidget *card = rig.Q(name);
            QVERIFY2(card, name);
            // padding 16 and border 1 at half scale
            QCOMPARE(card->contentsMargins(), QMargins(9, 9, 9, 9));
            for (QWidget *child : card->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (child->isVisible() && !child->isWindow())
                    QVERIFY2(child->geometry().left() >= 9 && child->geometry().right() < card->width() - 9,
                        qPrintable(child->objectName()));
        }
    }

    // Every button kind looks dimmer when disabled.
    void disabledButtonsLookDisabled_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("primary") << QStringLiteral("submit");
        QTest::newRow("secondary") << QStringLiteral("register");
    }
    void disabledButtonsLookDisabled()
    {
        QFETCH(QString, name);
        Rig rig;
        rig.Start(QSize(1080, 1920));
        auto *button = Element::Q<QAbstractButton>(rig.root.get(), name);
        QVERIFY(button);
        button->setEnabled(true);
        const double enabled = Ink(button);
        button->setEnabled(false);
        const double disabled = Ink(button);
        QVERIFY2(disabled < 0.8 * enabled, qPrintable(QStringLiteral("%1 -> %2").arg(enabled).arg(disabled)));
    }

    // The first field takes the focus; Enter moves to the next one; the main button comes
    // before "back" in the Tab order.
    void focusAndEnter()
    {
        Rig rig;
        rig.Start(QSize(540, 960));
        QVERIFY(QTest::qWaitForWindowExposed(rig.root.get()));
        rig.root->activateWindow();
        rig.Settle();
        QCOMPARE(rig.root->focusWidget(), rig.Field("name")->Editor());
        rig.Button("register")->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig.Showing("RegisterDetailsView"), 20000);
        rig.Settle();
        QCOMPARE(rig.root->focusWidget(), rig.Field("name")->Editor());
        QTest::keyClick(rig.Field("name")->Editor(), Qt::Key_Return);
        QCOMPARE(rig.root->focusWidget(), rig.Field("email")->Editor());
        QTest::keyClick(rig.Field("email")->Editor(), Qt::Key_Return);
        QCOMPARE(rig.root->focusWidget(), rig.Field("password")->Editor());
        QCOMPARE(rig.Button("next")->nextInFocusChain(), rig.Button("back"));
        // Enter in the last field goes on as "next" does: the details are checked.
        rig.Field("name")->SetValue(QStringLiteral("newcomer"));
        rig.Field("email")->SetValue(QStringLiteral("new@example.com"));
        rig.Field("password")->SetValue(QStringLiteral("long enough 1"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.Button("next")->isEnabled(), 20000); // once the options are read
        QTest::keyClick(rig.Field("password")->Editor(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(rig.Showing("RegisterTribeView"), 20000);
    }

    // A typed Latin name sits at the start of a right-to-left field, as an Arabic one does.
    void latinNameStartsAtTheRight()
    {
        Rig rig;
        rig.Start(QSize(540, 960));
        auto *editor = qobject_cast<QLineEdit *>(rig.Field("name")->Editor());
        QVERIFY(editor);
        editor->setText(QStringLiteral("newcomer"));
        QCOMPARE(editor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignAbsolute | Qt::AlignRight);
        QVERIFY(editor->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() > editor->width() / 2);
    }

    // A dialog focuses its main button, so Return presses it.
    void dialogReturnPressesItsButton()
    {
        Rig rig;
        rig.Start(QSize(420, 860));
        int pressed = 0;
        DialogSpec spec;
        spec.Title = QStringLiteral("تنبيه");
        spec.Body = QStringLiteral("نص");
        spec.Primary = QStringLiteral("حسنًا");
        spec.OnPrimary = [&pressed] { ++pressed; };
        Dialogs::Show(rig.root.get(), spec);
        QVERIFY(QTest::qWaitForWindowExposed(rig.root.get()));
        rig.root->activateWindow();
        rig.time.Advance(20);
        rig.Settle();
        QCOMPARE(rig.root->focusWidget(), rig.Q("dialog-primary"));
        QTest::keyClick(rig.root->focusWidget(), Qt::Key_Return);
        QCOMPARE(pressed, 1);
        // Margins from the window's edges at the narrow width.
        Dialogs::Show(rig.root.get(), spec);
        rig.Settle();
        QWidget *box = rig.Q("dialog");
        const QRect onRoot(box->mapTo(rig.root.get(), QPoint(0, 0)), box->size());
        QVERIFY(onRoot.left() > 0 && onRoot.right() < rig.root->width() - 1);
        rig.Shot("dialog", rig.root->size());
    }

    // Each quarter button covers its quarter of the square map, where the sample world's
    // names put it: north-east top right, south-west bottom left.
    void quarterButtonsTileTheMap()
    {
        Rig rig;
        rig.Start(QSize(540, 960));
        rig.WorldLoaded();
        rig.ToMap(QSize(540, 960));
        QWidget *map = rig.Q("map");
        QCOMPARE(qobject_cast<QLabel *>(rig.Q("quarter-1-name"))->text(), QStringLiteral("الشمال الشرقي"));
        QCOMPARE(qobject_cast<QLabel *>(rig.Q("quarter-2-name"))->text(), QStringLiteral("الجنوب الغربي"));
        const int w = map->width(), h = map->height();
        QVERIFY(w > 0 && std::abs(w - h) <= 1);
        const auto rect = [&](const char *name) {
            QWidget *b = rig.Q(name);
            return QRect(b->mapTo(map, QPoint(0, 0)), b->size());
        };
        const QRect ne = rect("quarter-1"), sw = rect("quarter-2");
        const auto near = [](int a, int b) { return std::abs(a - b) <= 3; };
        QVERIFY2(near(ne.left(), w / 2) && near(ne.top(), 0) && near(ne.right(), w - 1)
                && near(ne.bottom(), h / 2 - 1),
            qPrintable(QStringLiteral("%1,%2 %3x%4 of %5x%6")
                           .arg(ne.x())
                           .arg(ne.y())
                           .arg(ne.width())
                           .arg(ne.height())
                           .arg(w)
                           .arg(h)));
        QVERIFY(near(sw.left(), 0) && near(sw.top(), h / 2) && near(sw.right(), w / 2 - 1)
            && near(sw.bottom(), h - 1));
        // Nothing of the random choice's caption is cut.
        auto *random = qobject_cast<Label *>(rig.Q("quarter-0-name"));
        QCOMPARE(random->ShownText(), random->text());
    }

    // Mixed-direction world names, a sign-in on its way and the unsafe build's card, pictured.
    void loginStates()
    {
        for (QSize size : Sizes) {
            {
                Rig rig;
                rig.Start(size);
                rig.WorldLoaded();
                rig.Text("world-name")->setText(QStringLiteral("Desert & Steel 3x (12|-5)"));
                rig.Shot("login-mixed", size);
            }
            {
                Rig rig;
                rig.server.On("POST", "/api/v1/auth/login", [](const FakeGameServer::Request &) {
                    FakeGameServer::Reply r;
                    r.Hold = true; // the answer never comes while the picture is taken
                    return r;
                });
                rig.Start(size);
                rig.WorldLoaded();
                rig.Type("name", QStringLiteral("demo"));
                rig.Type("password", QStringLiteral("demo1234"));
                rig.Button("submit")->click();
                QTRY_VERIFY(rig.server.To("/api/v1/auth/login").size() == 1);
                rig.Settle();
                QVERIFY(!rig.Button("submit")->isEnabled());
                QCOMPARE(rig.Button("submit")->text(), QStringLiteral("جارٍ الدخول…"));
                rig.Shot("login-busy", size);
            }
            {
                Rig rig;
                rig.Start(size, QStringLiteral("http://[::ffff:127.0.0.1]:%1/").arg(rig.server.Port()));
                QVERIFY(rig.game->UnsafeBuild());
                rig.WorldLoaded();
                rig.Shot("login-unsafe", size);
            }
        }
    }

    // The entry views, a dialog and a toast over them look the same with the theme's entry
    // areas alone as with the whole theme: no rule they need sits in a game area.
    void entryViewsNeedNoGameArea_data()
    {
        QTest::addColumn<QString>("view");
        for (const char *view :
            { "LoginView", "RegisterDetailsView", "RegisterTribeView", "RegisterMapView", "SocialLinkView" })
            QTest::newRow(view) << QString::fromLatin1(view);
    }
    void entryViewsNeedNoGameArea()
    {
        QFETCH(QString, view);
        VirtualClock time; // the field errors' shake stands still
        TestAssets assets;
        const auto draw = [&](RootWindow::GameAreas areas) {
            RootWindow root(nullptr, areas);
            root.resize(540, 960);
            root.show();
            root.Rescale();
            QWidget *tree = Loader::Load(QStringLiteral("Kavrolin/") + view);
            Grow::Set(tree, 1);
            Element::Add(&root, tree);
            for (auto *field : tree->findChildren<TextField *>())
                Dialogs::FieldError(field, QStringLiteral("خطأ في الحقل"));
            DialogSpec warning;
            warning.Kind = DialogKind::Warning;
            warning.Title = QStringLiteral("تنبيه");
            warning.Body = QStringLiteral("نص");
            Dialogs::Show(&root, warning);
            Dialogs::Toast(&root, QStringLiteral("تمّ"), true);
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            return root.grab().toImage();
        };
        const QImage entry = draw(RootWindow::GameAreas::WhenEntered);
        const QImage whole = draw(RootWindow::GameAreas::Now);
        QCOMPARE(entry.size(), QSize(540, 960));
        // A rule missing from the entry areas shows as a whole colour apart, not a rounding step.
        const int apart = Screenshot::Difference(entry, whole);
        QVERIFY2(apart >= 0 && apart <= 2, qPrintable(QString::number(apart)));
    }
};

QTEST_MAIN(TestEntryLooks)
#include "tst_entry_looks.moc"
