/*
 * Drives the views through GameApp with a virtual clock and fake platform facts, and checks what
 * ends up in the widget tree: which layout is shown, which backdrop stands behind it, and which
 * classes and margins follow from the screen's size and notch. A TestAssets made before the
 * Fixture decides which pictures can be found, and they decide the kind of backdrop. Delays are
 * stepped with clock.Advance and pinned to the millisecond, while layout and deferred deletion go
 * through Qt's event loop and are waited for with QTRY where needed.
 */
#include "FakePlatform.h"
#include "Screenshot.h"
#include "TestAssets.h"
#include "VirtualClock.h"
#include "shell/EntryBackdrop.h"
#include "shell/EntryStage.h"
#include "shell/GameApp.h"
#include "ui/Assets.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/RootWindow.h"
#include "ui/TextField.h"

#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <utility>

namespace {

// With the full list a view gets the live backdrop with both layers. Tests that pass an empty list
// instead get no backdrop at all, which suits those that only look at classes, margins or labels.
const QStringList AllPictures = { QStringLiteral("Entry/scene"), QStringLiteral("Entry/riders"),
    QStringLiteral("Entry/crest"), QStringLiteral("Classic/entry-art") };

struct Fixture {
    // Members are destroyed in reverse order, so the clock and the facts outlive the window and
    // the app that use them. Keep them above root and app.
    VirtualClock clock;
    FakePlatformFacts facts;
    RootWindow root;
    GameApp app;
    explicit Fixture(std::shared_ptr<PanelSettings> panel = nullptr)
        : app(UiDocument { &root, std::move(panel) })
    {
        root.resize(1080, 2400);
        root.show();
    }
    ~Fixture()
    {
        // Removed views go from the event loop; let them go while the clock still lives.
        Element::Clear(&root);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Finds the view among the root's direct children. The splash is a direct child too and is
    // passed over by name; child windows do not count as views.
    QWidget *View() const
    {
        for (auto *obj : root.children())
            if (auto *w = qobject_cast<QWidget *>(obj); w && !w->isWindow() && w->objectName() != "splash")
                return w;
        return nullptr;
    }
    // Unlike View(), this counts the splash as well, so a result of 1 after Show proves that both
    // the splash and the earlier view are gone.
    int Children() const
    {
        int n = 0;
        for (auto *obj : root.children())
            if (auto *w = qobject_cast<QWidget *>(obj); w && !w->isWindow())
                ++n;
        return n;
    }
};

} // namespace

class TestEntryViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showReplacesTheRootAndEnters()
    {
        TestAssets assets(AllPictures);
        Fixture f;
        // The splash is put up first on purpose: Show empties the whole root, and the cover has to
        // go with it.
        f.app.Splash();
        f.app.Show(QStringLiteral("LoginView"));
        QCOMPARE(f.Children(), 1);
        QWidget *view = f.View();
        QVERIFY(view);
        QCOMPARE(view->objectName(), QStringLiteral("LoginView"));
        QCOMPARE(Grow::Of(view), 1);
        QVERIFY(!Element::Q(&f.root, QStringLiteral("splash")));

        QWidget *enter = Element::QClass(&f.root, QStringLiteral("enter"));
        QVERIFY(enter);
        // The class comes 16 ms after Show. Checking at 15 and again at 16 catches both a class
        // set at once and one set late.
        f.clock.Advance(15);
        QVERIFY(!Classes::Has(enter, QStringLiteral("entered")));
        f.clock.Advance(1);
        QVERIFY(Classes::Has(enter, QStringLiteral("entered")));

        f.app.Show(QStringLiteral("SocialLinkView"));
        QCOMPARE(f.Children(), 1);
        QCOMPARE(f.View()->objectName(), QStringLiteral("SocialLinkView"));
        QVERIFY(!Element::Attached(enter) || !Element::Q(&f.root, QStringLiteral("LoginView")));
    }

    void loginLayoutServesTheSignIn()
    {
        TestAssets assets(AllPictures);
        Fixture f;
        f.app.Show(QStringLiteral("LoginView"));
        for (const char *name : { "name", "password" })
            QVERIFY2(Element::Q<TextField>(&f.root, QString::fromLatin1(name)), name);
        // The cast gives null for a missing element and for one that is no button, so either fails
        // with the element's name as the message. Code that looks these names up depends on the
        // layout keeping both name and kind.
        for (const char *name : { "submit", "register", "social-google", "social-facebook", "password-show" })
            QVERIFY2(qobject_cast<QAbstractButton *>(Element::Q(&f.root, QString::fromLatin1(name))), name);
        for (const char *name : { "message", "world-name", "world-speed", "world-day", "world-players",
                 "world-online", "world-status", "world-note" })
            QVERIFY2(Element::Q<QLabel>(&f.root, QString::fromLatin1(name)), name);
        QVERIFY(Element::Q(&f.root, QStringLiteral("social")));
        QVERIFY(Element::Q(&f.root, QStringLiteral("world-crest")));
        // Until world data arrives the panel carries the loading class, which therefore has to be
        // set in a freshly shown view.
        QVERIFY(Classes::Has(Element::Q(&f.root, QStringLiteral("world")), QStringLiteral("loading")));
        QVERIFY(Element::Q<TextField>(&f.root, QStringLiteral("password"))->Password());

        f.app.Show(QStringLiteral("SocialLinkView"));
        for (const char *name : { "explain", "message" })
            QVERIFY2(Element::Q<QLabel>(&f.root, QString::fromLatin1(name)), name);
        for (const char *name : { "submit", "back", "password-show" })
            QVERIFY2(qobject_cast<QAbstractButton *>(Element::Q(&f.root, QString::fromLatin1(name))), name);
    }

    void registrationLayoutsHoldTheirElements()
    {
        TestAssets assets(AllPictures);
        Fixture f;
        const QList<QPair<QString, QStringList>> views = {
            { QStringLiteral("RegisterDetailsView"),
                { "name", "email", "password", "message", "next", "back", "password-show", "step-1", "step-2",
                    "step-3", "card-subtitle" } },
            { QStringLiteral("RegisterTribeView"),
                { "tribes", "next", "back", "tribe-title", "tribe-text", "tribe-speed", "tribe-capacity",
                    "step-1", "step-3" } },
            { QStringLiteral("RegisterMapView"),
                { "map", "map-holder", "quarter-1", "quarter-4", "next", "back", "message", "step-2",
                    "card-title" } },
        };
        // One app shows the views in turn, so each round also checks that the next view replaces
        // the one before it.
        for (const auto &[view, names] : views) {
            f.app.Show(view);
            QCOMPARE(f.View()->objectName(), view);
            for (const QString &n : names)
                QVERIFY2(Element::Q(&f.root, n), qPrintable(view + ": " + n));
            // Every registration view is an entry view.
            QVERIFY(Element::Q(&f.root, QStringLiteral("entry-back")));
        }
        // These lookups rely on the loop having ended with RegisterMapView, the view that holds
        // the quarters. A view added to the list has to go before it.
        QWidget *quarter = Element::Q(&f.root, QStringLiteral("quarter-2"));
        QVERIFY(Element::QClass(quarter, QStringLiteral("quarter-name")));
        QVERIFY(Element::QClass(quarter, QStringLiteral("quarter-crowd")));
        // Searching inside map-holder proves the nesting, which the flat search by name in the
        // loop does not.
        QVERIFY(Element::Q(Element::Q(&f.root, QStringLiteral("map-holder")), QStringLiteral("map")));
    }

    void backdropOnlyOnEntryViews()
    {
        TestAssets assets(AllPictures);
        // This layout carries the screen class like the entry views do, so the check below shows
        // that the class alone does not bring a backdrop. The file has to be written before Show
        // asks for it.
        QVERIFY(
            assets.Write(QStringLiteral("Kavrolin/VillageView.ui"), R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>VillageView</class>
 <widget class="Box" name="VillageView"><property name="class" stdset="0"><string>screen</string></property></widget>
 <customwidgets><customwidget><class>Box</class><extends>QWidget</extends><header>ui/Box.h</header><container>1</container></customwidget></customwidgets>
</ui>)"));
        Fixture f;
        f.app.Show(QStringLiteral("VillageView"));
        QVERIFY(!Element::Q(&f.root, QStringLiteral("entry-back")));
        QVERIFY(!Classes::Has(f.View(), QStringLiteral("entry-live")));

        f.app.Show(QStringLiteral("LoginView"));
        QWidget *screen = Element::QClass(&f.root, QStringLiteral("screen"));
        QVERIFY(Classes::Has(screen, QStringLiteral("entry-live")));
        auto *stage = qobject_cast<EntryStage *>(Element::Q(&f.root, QStringLiteral("entry-back")));
        QVERIFY(stage);
        QVERIFY(Classes::Has(stage, QStringLiteral("entry-back")));
        QCOMPARE(stage->parentWidget(), screen);
        // Qt paints children in list order, the first one lowest. At any other index the stage
        // would cover whatever comes before it.
        QCOMPARE(screen->children().indexOf(stage), 0); // behind the content
        // The stage fills the whole screen, so without this attribute it could take pointer events
        // meant for the screen below it.
        QVERIFY(stage->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(stage->HasNearLayer());
    }

    void backdropMovesWithTheScreen()
    {
        TestAssets assets(AllPictures);
        Fixture f;
        f.root.resize(2400, 1080);
        f.app.Show(QStringLiteral("LoginView"));
        QWidget *screen = Element::QClass(&f.root, QStringLiteral("screen"));
        auto *stage = qobject_cast<EntryStage *>(Element::Q(&f.root, QStringLiteral("entry-back")));
        // The layout gives the screen its size through the event loop, so the size is waited for
        // before the art box is read.
        QTRY_COMPARE(screen->size(), QSize(2400, 1080));
        QCOMPARE(stage->size(), screen->size());
        QVERIFY(stage->ArtBox());
        // The same numbers as the landscape row of the model's cover test: -43.2 and -351 for 2400
        // x 1080. They show that the stage passes its own size on to the model.
        QVERIFY(std::abs(stage->ArtBox()->left() + 43.2) < 0.01);
        QVERIFY(std::abs(stage->ArtBox()->top() + 351) < 0.01);

        // Ten timer steps of 33 ms, each adding 0.033 s to the model's time.
        f.clock.Advance(33 * 10);
        QVERIFY(std::abs(stage->Model().Time() - 0.33) < 1e-9);

        // A pointer move anywhere over the screen sets where the lean heads.
        QWidget *submit = Element::Q(&f.root, QStringLiteral("submit"));
        // The event goes to the button and carries the button's own coordinates, while the lean is
        // measured over the screen. The expected values therefore need the position mapped to the
        // screen first: x / 2400 - 0.5 and y / 1080 - 0.5.
        const QPoint at = submit->mapTo(screen, submit->rect().center());
        QMouseEvent move(QEvent::MouseMove, submit->rect().center(),
            submit->mapToGlobal(submit->rect().center()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(submit, &move);
        QVERIFY(std::abs(stage->Model().LeanTarget().x() - (double(at.x()) / 2400 - 0.5)) < 1e-6);
        QVERIFY(std::abs(stage->Model().LeanTarget().y() - (double(at.y()) / 1080 - 0.5)) < 1e-6);

        // The backdrop stops with its view.
        QPointer<EntryStage> gone(stage);
        // Showing the same view again still builds a new one. The old stage is deleted from the
        // event loop, and the QPointer turns null once that has happened.
        f.app.Show(QStringLiteral("LoginView"));
        QTRY_VERIFY(!gone);
    }

    void backdropComposesOnlyWhenALayerMoves()
    {
        TestAssets assets(AllPictures);
        Fixture f;
        f.root.resize(1080, 1920);
        f.app.Show(QStringLiteral("LoginView"));
        auto *stage = qobject_cast<EntryStage *>(Element::Q(&f.root, QStringLiteral("entry-back")));
        QVERIFY(stage);
        QTRY_COMPARE(stage->size(), QSize(1080, 1920));
        // grab() paints synchronously, so the count of composed scenes can be read straight after
        // it.
        const QImage first = f.root.grab().toImage();
        QCOMPARE(stage->SceneRenders(), 1);

        // One step moves the layers by far less than a pixel: only the sparks are painted again.
        f.clock.Advance(EntryStage::TickMs);
        f.root.grab();
        QCOMPARE(stage->SceneRenders(), 1);

        // Seconds later the breathing and drift have moved the art: composed again, and the
        // picture differs from the first.
        f.clock.Advance(EntryStage::TickMs * 60);
        const QImage later = f.root.grab().toImage();
        QVERIFY(stage->SceneRenders() > 1);
        QVERIFY(later != first);

        // A new size composes at once.
        const int before = stage->SceneRenders();
        // The clock stands still from here on, so the one extra composition can come only from the
        // new size and not from drift.
        f.root.resize(540, 960);
        QTRY_COMPARE(stage->size(), QSize(540, 960));
        f.root.grab();
        QCOMPARE(stage->SceneRenders(), before + 1);
    }

    // The layers' pictures are kept only around what the screen shows, however far the pointer
    // leans: every pixel at the screen's edges is still drawn.
    void backdropKeepsOnlyWhatIsShown()
    {
        TestAssets assets(AllPictures);
        Fixture f;
        f.root.resize(1080, 1920);
        f.app.Show(QStringLiteral("LoginView"));
        QWidget *screen = Element::QClass(&f.root, QStringLiteral("screen"));
        auto *stage = qobject_cast<EntryStage *>(Element::Q(&f.root, QStringLiteral("entry-back")));
        QVERIFY(stage);
        QTRY_COMPARE(stage->size(), QSize(1080, 1920));
        f.root.grab();
        const QRectF art = *stage->ArtBox();
        const double shown = 1080.0 * 1920.0;
        const auto area = [](const QRect &r) { return double(r.width()) * r.height(); };
        // For 1080 x 1920 the art box is about 3618 x 2035, so the screen shows roughly 28 % of
        // it. The far window may be 15 % larger than the screen to leave room for sway, lean and
        // scale; keeping the whole art would fail both bounds.
        QVERIFY2(
            area(stage->FarWindow()) < 1.15 * shown, qPrintable(QString::number(area(stage->FarWindow()))));
        QVERIFY(area(stage->FarWindow()) < 0.4 * art.width() * art.height());
        // The near layer gets 120 pixels of slack in width over the 1080 that are shown.
        QVERIFY(stage->NearWindow().width() < 1200);

        // Looks at the four outermost pixel lines only. A layer cut too tight uncovers an edge
        // first, and there the alpha drops below 255.
        const auto edgesDrawn = [](const QImage &frame) {
            for (int x = 0; x < frame.width(); ++x)
                if (qAlpha(frame.pixel(x, 0)) < 255 || qAlpha(frame.pixel(x, frame.height() - 1)) < 255)
                    return false;
            for (int y = 0; y < frame.height(); ++y)
                if (qAlpha(frame.pixel(0, y)) < 255 || qAlpha(frame.pixel(frame.width() - 1, y)) < 255)
                    return false;
            return true;
        };
        // Over a whole breath of the far layer (about 30 s), leaning to each corner in turn.
        const QPoint corners[] = { QPoint(0, 0), QPoint(1079, 0), QPoint(1079, 1919), QPoint(0, 1919) };
        for (int second = 0; second < 32; ++second) {
            // Two rounds are spent on each corner: second 0 and 1 give corner 0, 2 and 3 give
            // corner 1, and 8 starts again at corner 0. The lean follows slowly, so a single round
            // would not bring it close to the corner.
            const QPoint corner = corners[second / 2 % 4];
            QMouseEvent move(QEvent::MouseMove, QPointF(corner), screen->mapToGlobal(QPointF(corner)),
                Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(screen, &move);
            // 990 ms is exactly 30 steps of 33 ms. After the two rounds for a corner 0.94^60,
            // about 2 %, of the way is left, so the lean is near its extreme when the frame is
            // taken. All 32 rounds add up to 31.68 s.
            f.clock.Advance(990);
            // Only the stage is grabbed, so the view's content cannot hide a gap in the backdrop.
            // The format is fixed to one with an alpha channel for the edge check.
            const QImage frame = stage->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(edgesDrawn(frame), qPrintable(QStringLiteral("at %1 s").arg(second)));
        }
    }

    // The rows go down the order of fallbacks: the scene without riders still gives a moving stage
    // with the far layer only, the classic art alone gives a still picture, and no picture gives
    // neither.
    void backdropFallsBack_data()
    {
        QTest::addColumn<QStringList>("pictures");
        QTest::addColumn<QString>("expect");
        QTest::newRow("no riders") << QStringList { "Entry/scene" } << "live-far-only";
        QTest::newRow("still only") << QStringList { "Classic/entry-art" } << "classic";
        QTest::newRow("none") << QStringList {} << "none";
    }
    void backdropFallsBack()
    {
        QFETCH(QStringList, pictures);
        QFETCH(QString, expect);
        TestAssets assets(pictures);
        Fixture f;
        f.app.Show(QStringLiteral("LoginView"));
        QWidget *screen = Element::QClass(&f.root, QStringLiteral("screen"));
        auto *stage = qobject_cast<EntryStage *>(Element::Q(&f.root, QStringLiteral("entry-back")));
        auto *still = qobject_cast<EntryStill *>(Element::Q(&f.root, QStringLiteral("entry-still")));
        // The element and its class on the screen are checked as pairs, since they have to agree:
        // entry-live goes with the stage, entry-classic with the still, and with no pictures both
        // are absent.
        QCOMPARE(bool(stage), expect == "live-far-only");
        QCOMPARE(Classes::Has(screen, QStringLiteral("entry-live")), expect == "live-far-only");
        QCOMPARE(bool(still), expect == "classic");
        QCOMPARE(Classes::Has(screen, QStringLiteral("entry-classic")), expect == "classic");
        if (stage)
            QVERIFY(!stage->HasNearLayer());
        // Every view still shows and paints.
        QVERIFY(!f.root.grab().isNull());
    }

    void stillPictureCovers()
    {
        // The scale is the larger of 1080 / 1920 and 2400 / 1080, here 2.222. The height then fits
        // exactly and the width becomes 4266.7. The left edge is 0.62 * 1080 - 0.62 * 4266.7 =
        // -1975.7 and the right edge about 2290.9, so both sides are covered.
        const QRectF r = EntryStill::Place(QSizeF(1080, 2400), QSizeF(1920, 1080));
        QVERIFY(r.left() <= 0 && r.right() >= 1080 - 1e-9);
        QCOMPARE(r.bottom(), 2400.0);
        QCOMPARE(r.top(), 0.0);
        // Its 62 % point sits on the screen's 62 % point.
        QVERIFY(std::abs(r.left() + 0.62 * r.width() - 0.62 * 1080) < 1e-6);
        // A screen without width has no scale to work out, so the result is an empty rectangle.
        QVERIFY(EntryStill::Place(QSizeF(0, 10), QSizeF(10, 10)).isEmpty());
    }

    void splashCoversThenFades()
    {
        TestAssets assets(QStringList {});
        Fixture f;
        f.facts.Product = QStringLiteral("Kavrolin");
        f.facts.Version = QStringLiteral("1.2.3");
        f.app.Show(QStringLiteral("LoginView"));
        // The order matters: the splash is added after the view and so is the last child, which Qt
        // paints on top and asks first for a press. A Show after this would remove it.
        f.app.Splash();
        QWidget *splash = Element::Q(&f.root, QStringLiteral("splash"));
        QVERIFY(splash);
        QCOMPARE(f.root.children().last(), splash);
        QCOMPARE(splash->geometry(), f.root.rect());
        // The splash has to take presses itself and also keep them from travelling up to the root.
        // The two attributes cover one half each.
        QVERIFY(splash->testAttribute(Qt::WA_NoMousePropagation));
        QVERIFY(!splash->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(Element::Q<QLabel>(splash, QStringLiteral("splash-title"))->text(),
            QStringLiteral("Quillstep Games"));
        QCOMPARE(Element::Q<QLabel>(splash, QStringLiteral("splash-edition"))->text(),
            QStringLiteral("Kavrolin  ·  الإصدار 1.2.3"));
        QCOMPARE(GameApp::Edition(), QStringLiteral("Kavrolin  ·  الإصدار 1.2.3"));
        // A press on the submit button's spot lands on the splash.
        QWidget *submit = Element::Q(&f.root, QStringLiteral("submit"));
        QWidget *hit = f.root.childAt(submit->mapTo(&f.root, submit->rect().center()));
        // childAt returns the deepest widget at the point, which may be a label inside the splash,
        // so a descendant counts as a hit too.
        QVERIFY(hit == splash || splash->isAncestorOf(hit));

        // The cover paints its own colour; each part fades through an effect of its own size,
        // none over the whole window (an effect keeps a copy of what it covers).
        QVERIFY(!splash->graphicsEffect());
        QList<QGraphicsOpacityEffect *> fades;
        for (const char *part : { "splash-title", "splash-rule", "splash-edition" }) {
            QWidget *w = Element::Q(splash, QString::fromLatin1(part));
            QVERIFY2(w, part);
            // Climbs from the part to the nearest widget with an effect. Reaching the splash means
            // that no effect was found on the way, and the check after the loop fails with the
            // part's name.
            for (; w != splash && !w->graphicsEffect(); w = w->parentWidget()) { }
            QVERIFY2(w != splash, part);
            fades.push_back(qobject_cast<QGraphicsOpacityEffect *>(w->graphicsEffect()));
            QVERIFY(fades.back());
        }
        const QPoint corner(2, 2);
        const QColor cover = QColor::fromRgbF(0.05f, 0.04f, 0.07f);
        // The cover stays fully opaque for 1800 ms. One millisecond before that nothing may have
        // begun to fade, neither the parts nor the cover's colour in the corner.
        f.clock.Advance(1799);
        for (auto *fade : fades)
            QCOMPARE(fade->opacity(), 1.0);
        QCOMPARE(f.root.grab().toImage().pixelColor(corner).rgb(), cover.rgb());
        f.clock.Advance(1);
        // The virtual clock is not advanced while the fade runs; QTRY keeps the event loop going
        // until it is nearly done.
        QTRY_VERIFY(fades.front()->opacity() < 0.05);
        for (auto *fade : fades)
            QVERIFY(fade->opacity() < 0.05);
        // Faded out, the login view shows through the cover.
        const QColor under = f.root.grab().toImage().pixelColor(corner);
        // Hiding the splash for one grab gives the view's true colour at the corner to compare
        // with. The clock does not move between the two grabs, so the splash is the only
        // difference.
        splash->hide();
        const QColor view = f.root.grab().toImage().pixelColor(corner);
        splash->show();
        QVERIFY2(view.rgb() != cover.rgb(), "the login view's corner is not the cover's colour");
        // Compared channel by channel with a tolerance of 3, which leaves room for a last trace of
        // the cover and for rounding.
        for (const auto &[a, b] : { std::pair(under.red(), view.red()),
                 std::pair(under.green(), view.green()), std::pair(under.blue(), view.blue()) })
            QVERIFY(std::abs(a - b) <= 3);
        // The splash is removed 700 ms after the fade began, at 1800 + 700 = 2500 ms. At 2499 it
        // must still be there, and the login view has to outlive it.
        f.clock.Advance(699);
        QVERIFY(Element::Q(&f.root, QStringLiteral("splash")));
        f.clock.Advance(1);
        QVERIFY(!Element::Q(&f.root, QStringLiteral("splash")));
        QVERIFY(Element::Q(&f.root, QStringLiteral("LoginView")));
    }

    void sayHidesAnEmptyLabel()
    {
        Label label;
        label.show();
        GameApp::Say(&label, QStringLiteral("خطأ"));
        QCOMPARE(label.text(), QStringLiteral("خطأ"));
        QVERIFY(Element::Displayed(&label));
        GameApp::Say(&label, QString());
        QCOMPARE(label.text(), QString());
        QVERIFY(!Element::Displayed(&label));
        // A view may lack the label, so Say has to accept null; this line passes simply by
        // returning.
        GameApp::Say(nullptr, QStringLiteral("x"));
    }

    void passwordToggle()
    {
        TestAssets assets(QStringList {});
        Fixture f;
        f.app.Show(QStringLiteral("LoginView"));
        auto *field = Element::Q<TextField>(&f.root, QStringLiteral("password"));
        auto *button = qobject_cast<QAbstractButton *>(Element::Q(&f.root, QStringLiteral("password-show")));
        // Taken before the wiring, because PasswordToggle has to leave the layout's caption alone
        // until the first click.
        const QString layoutCaption = Button::CaptionOf(button);
        GameApp::PasswordToggle(&f.root);
        // The button moves from its place in the layout into the editor itself. Without focus of
        // its own, a click on it does not take the focus away from the text being typed.
        QCOMPARE(button->parentWidget(), field->Editor());
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(Button::CaptionOf(button), layoutCaption);
        QVERIFY(field->Password());

        auto *input = qobject_cast<QLineEdit *>(field->Editor());
        input->setFocus();
        // A click changes four things together: the field's password state, the editor's echo
        // mode, the caption and the shown class. The caption names what the next click will do, so
        // it reads "hide" while the password is visible.
        button->click();
        QVERIFY(!field->Password());
        QCOMPARE(input->echoMode(), QLineEdit::Normal);
        QCOMPARE(Button::CaptionOf(button), QStringLiteral("إخفاء"));
        QVERIFY(Classes::Has(button, QStringLiteral("shown")));
        button->click();
        QVERIFY(field->Password());
        QCOMPARE(Button::CaptionOf(button), QStringLiteral("إظهار"));
        QVERIFY(!Classes::Has(button, QStringLiteral("shown")));
    }

    void passwordToggleNeedsBoth()
    {
        Box root;
        auto *button = new Button(QStringLiteral("إظهار"));
        button->setObjectName(QStringLiteral("password-show"));
        Element::Add(&root, button);
        // With only one of the two elements present the button is neither moved nor connected, so
        // the click below leaves its caption as it was.
        GameApp::PasswordToggle(&root); // no field: nothing wired
        QCOMPARE(button->parentWidget(), &root);
        button->click();
        QCOMPARE(button->Caption(), QStringLiteral("إظهار"));
    }

    void shineReplaysTheSweep()
    {
        // Declared before the widgets so that it is destroyed after them.
        VirtualClock clock;
        Box root;
        Element::MarkRoot(&root);
        auto *a = new Button(QStringLiteral("a"));
        Classes::Add(a, QStringLiteral("primary-shine"));
        Element::Add(&root, a);
        auto *plain = new Button(QStringLiteral("b"));
        Element::Add(&root, plain);
        GameApp::Shine(&root);
        // Each run first takes the sweep class away and puts it back 60 ms later, so the class
        // changes anew every time. The first run is at 900 ms, which is why the class is still
        // missing there and appears at 960; the next one at 900 + 4200 = 5100 brings it back at
        // 5160.
        clock.Advance(899);
        QVERIFY(!Classes::Has(a, QStringLiteral("sweep")));
        clock.Advance(1);
        QVERIFY(!Classes::Has(a, QStringLiteral("sweep")));
        clock.Advance(60);
        QVERIFY(Classes::Has(a, QStringLiteral("sweep")));
        clock.Advance(4200 - 60);
        QVERIFY(!Classes::Has(a, QStringLiteral("sweep"))); // removed again at 900 + 4200
        clock.Advance(60);
        QVERIFY(Classes::Has(a, QStringLiteral("sweep")));
        QVERIFY(!Classes::Has(plain, QStringLiteral("sweep")));
    }

    // The classes overlap, so each has its own column. Going down from square, 0.8 is compact
    // only, 0.7 and 0.62 are compact and tall, and 0.5 is tall only. Wide begins at exactly 1 and
    // excludes the other two.
    void aspectClasses_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("tall");
        QTest::newRow("exactly 1") << QSize(1000, 1000) << true << false << false;
        QTest::newRow("0.7") << QSize(700, 1000) << false << true << true;
        QTest::newRow("0.5") << QSize(500, 1000) << false << false << true;
        QTest::newRow("0.62") << QSize(620, 1000) << false << true << true;
        QTest::newRow("0.8") << QSize(800, 1000) << false << true << false;
        QTest::newRow("landscape") << QSize(2400, 1080) << true << false << false;
    }
    void aspectClasses()
    {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        QFETCH(bool, compact);
        QFETCH(bool, tall);
        TestAssets assets(QStringList {});
        Fixture f;
        f.root.resize(size);
        f.app.FitToScreen();
        QCOMPARE(Classes::Has(&f.root, QStringLiteral("wide")), wide);
        QCOMPARE(Classes::Has(&f.root, QStringLiteral("compact")), compact);
        QCOMPARE(Classes::Has(&f.root, QStringLiteral("tall")), tall);
        QVERIFY(Classes::Has(&f.root, QStringLiteral("app")));
    }

    void noAspectWithoutHeight()
    {
        QCOMPARE(ScreenFit::Aspect(QSizeF(500, 0)), 0.0);
        // An aspect of 0 stands for "not known". It needs its own case, since as a plain number it
        // lies below 0.5 and would count as tall.
        const auto c = ScreenFit::ClassesFor(0);
        QVERIFY(!c.Wide && !c.Compact && !c.Tall);
    }

    void matchValues_data()
    {
        QTest::addColumn<double>("aspect");
        QTest::addColumn<float>("match");
        QTest::newRow("portrait 0.5") << 0.5 << 0.0f;
        QTest::newRow("portrait 0.7") << 0.7 << 0.5f;
        QTest::newRow("landscape") << 2.2 << 0.5f;
        QTest::newRow("exactly 1") << 1.0 << 0.5f;
        // 1080 / 1700 is about 0.635 and still gives 0, so the match changes somewhere between
        // that and 0.7. This is not the limit of the compact class, which already holds at 0.62.
        QTest::newRow("edge 1080/1700") << 1080.0 / 1700.0 << 0.0f;
    }
    void matchValues()
    {
        QFETCH(double, aspect);
        QFETCH(float, match);
        auto shared = std::make_shared<PanelSettings>();
        shared->ReferenceResolution = QSizeF(1080, 1920);
        // 0.25 is none of the expected results, so a match that was never set, or one written into
        // the shared settings, shows up.
        shared->Match = 0.25f;
        TestAssets assets(QStringList {});
        Fixture f(shared);
        f.app.MatchToScreen(aspect);
        QCOMPARE(f.app.Document().Panel->Match, match);
        // The shared settings stay as they were; the document now holds its own copy.
        QCOMPARE(shared->Match, 0.25f);
        QVERIFY(f.app.Document().Panel != shared);
        // The copy is made once. A second call has to keep the same object, or holders of the
        // pointer would be left with old settings.
        const auto own = f.app.Document().Panel;
        f.app.MatchToScreen(aspect);
        QCOMPARE(f.app.Document().Panel, own);
    }

    void matchNeedsAspectAndPanel()
    {
        auto shared = std::make_shared<PanelSettings>();
        TestAssets assets(QStringList {});
        Fixture f(shared);
        // Without an aspect there is nothing to set, so not even a copy is made; and a document
        // without a panel does not get one.
        f.app.MatchToScreen(0);
        QCOMPARE(f.app.Document().Panel, shared);
        Fixture bare;
        bare.app.MatchToScreen(0.5);
        QVERIFY(!bare.app.Document().Panel);
    }

    void panelAssetIsRead()
    {
        Assets::SetRoot({});
        const auto panel = UiDocument::PanelFromAsset();
        QVERIFY(panel);
        QVERIFY(panel->ReferenceResolution.width() > 0 && panel->ReferenceResolution.height() > 0);
        QVERIFY(!PanelSettings::Parse("{garbage"));
        // A reference size of zero is refused like broken JSON, by a null result. The next line
        // leaves the match out and gets 0.5.
        QVERIFY(!PanelSettings::Parse(R"({"referenceWidth":0,"referenceHeight":10})"));
        QCOMPARE(PanelSettings::Parse(R"({"referenceWidth":800,"referenceHeight":600})")->Match, 0.5f);
    }

    void safeAreaInsets_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRectF>("safe");
        QTest::addColumn<double>("rootWidth");
        QTest::addColumn<QMarginsF>("insets");
        QTest::newRow("no notch") << QSize(1080, 2400) << QRectF(0, 0, 1080, 2400) << 540.0
                                  << QMarginsF(0, 0, 0, 0);
        // A notch of 90 device pixels on top, a bar of 40 below, root at half the device width.
        QTest::newRow("notch") << QSize(1080, 2400) << QRectF(0, 40, 1080, 2270) << 540.0
                               << QMarginsF(0, 45, 0, 20);
        QTest::newRow("landscape cut-out")
            << QSize(2400, 1080) << QRectF(100, 0, 2250, 1080) << 2400.0 << QMarginsF(100, 0, 50, 0);
    }
    void safeAreaInsets()
    {
        QFETCH(QSize, screen);
        QFETCH(QRectF, safe);
        QFETCH(double, rootWidth);
        QFETCH(QMarginsF, insets);
        QCOMPARE(*ScreenFit::SafeInsets(screen, safe, rootWidth), insets);
    }

    // With a zero screen side or root width no inset can be worked out, and the result is empty
    // rather than zero margins.
    void safeAreaNeedsSizes()
    {
        QVERIFY(!ScreenFit::SafeInsets(QSize(0, 100), QRectF(), 100));
        QVERIFY(!ScreenFit::SafeInsets(QSize(100, 0), QRectF(), 100));
        QVERIFY(!ScreenFit::SafeInsets(QSize(100, 100), QRectF(), 0));
    }

    void edgeElementsGetTheirMargins()
    {
        TestAssets assets(QStringList {});
        Fixture f;
        f.root.resize(540, 1200);
        f.facts.Screen = QSize(1080, 2400);
        // The root is half as wide as the device, so the insets arrive as left 10, top 45, right
        // 10 and bottom 20.
        f.facts.Safe = QRectF(20, 40, 1040, 2270); // left 20, top 90, right 20, bottom 40
        auto *holder = Box::Column();
        Element::Add(&f.root, holder);
        QMap<QString, QWidget *> edge;
        for (const char *cls : { "hud-top", "hud-bottom", "hud-side", "entry-column", "sheet", "other" }) {
            auto *w = Box::Column();
            // A margin of 7 on each side makes untouched sides visible. An inset replaces the 7
            // and is not added to it, and each class takes only the sides on which it touches the
            // screen's edge.
            w->setContentsMargins(7, 7, 7, 7);
            Classes::Add(w, QString::fromLatin1(cls));
            Element::Add(holder, w);
            edge.insert(QString::fromLatin1(cls), w);
        }
        f.app.KeepClearOfNotch();
        QCOMPARE(edge["hud-top"]->contentsMargins(), QMargins(10, 45, 10, 7));
        QCOMPARE(edge["hud-bottom"]->contentsMargins(), QMargins(10, 7, 10, 20));
        QCOMPARE(edge["hud-side"]->contentsMargins(), QMargins(10, 45, 7, 7));
        QCOMPARE(edge["entry-column"]->contentsMargins(), QMargins(7, 45, 7, 20));
        QCOMPARE(edge["sheet"]->contentsMargins(), QMargins(7, 7, 7, 20));
        QCOMPARE(edge["other"]->contentsMargins(), QMargins(7, 7, 7, 7));

        // Fitting applies them too; a screen without a notch gives zeros.
        f.facts.Safe = QRectF(0, 0, 1080, 2400);
        f.app.FitToScreen();
        // Zeros are written as well, so the earlier 10 and 45 do not stay behind. The bottom keeps
        // its own 7, because hud-top never sets that side.
        QCOMPARE(edge["hud-top"]->contentsMargins(), QMargins(0, 0, 0, 7));
    }

    // The login view over its animated backdrop, saved for a look.
    void loginViewRenders_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QSize>("size");
        QTest::newRow("portrait") << QStringLiteral("LoginView") << QSize(540, 1200);
        QTest::newRow("landscape") << QStringLiteral("LoginView") << QSize(1200, 540);
        QTest::newRow("map step") << QStringLiteral("RegisterMapView") << QSize(540, 1200);
    }
    void loginViewRenders()
    {
        QFETCH(QString, view);
        QFETCH(QSize, size);
        Assets::SetRoot({});
        Fixture f;
        f.root.ApplyTheme();
        f.root.resize(size);
        f.app.Show(view);
        GameApp::PasswordToggle(&f.root);
        f.app.FitToScreen();
        // 30 steps of the backdrop, and well past the 16 ms after which a view gets its entered
        // class, so the picture shows the view in place.
        f.clock.Advance(33 * 30);
        QCoreApplication::processEvents();
        const QImage shot = Screenshot::Save(&f.root, view, size);
        QVERIFY(!shot.isNull());
        // The backdrop paints: the top left corner is not the flat screen colour.
        QVERIFY(shot.pixelColor(5, 5) != QColor(0x14, 0x0f, 0x17));
    }

    void showAppliesMarginsOnTheNextUpdate()
    {
        TestAssets assets(QStringList {});
        Fixture f;
        f.root.resize(1080, 2400);
        // The rectangle starts at the bottom edge and is 2300 high, so the missing 100 are at the
        // top.
        f.facts.Safe = QRectF(0, 0, 1080, 2300); // 100 on top
        f.app.Show(QStringLiteral("LoginView"));
        QWidget *column = Element::QClass(&f.root, QStringLiteral("entry-column"));
        // Show leaves the margins to the next update. Advancing by 0 ms runs what is already due
        // without letting time pass.
        f.clock.Advance(0);
        QCOMPARE(column->contentsMargins().top(), 100);
        QCOMPARE(column->contentsMargins().bottom(), 0);
    }
};

// Builds a full QApplication, which the widgets here need; the model's test gets by with a main
// that has no GUI.
QTEST_MAIN(TestEntryViews)
#include "tst_entry_views.moc"
