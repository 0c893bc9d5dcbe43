// The market's and the treasury's panels over the sample world at the phone sizes and in a
// landscape window: every text whole, and their pictures.
#include "LayoutProbe.h"
#include "ScreenRig.h"
#include "Screenshot.h"
#include "market/MarketScreen.h"
#include "kit/UiKit.h"
#include "ui/Assets.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Image.h"
#include "ui/Scale.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"

#include <QCoreApplication>
#include <QtTest>

namespace {
// The sample world with one market screen on its host. The host belongs to the base rig, so it is
// already built when its address is passed to the screen, and it is destroyed after the screen.
struct World : SampleWorldRig {
    MarketScreen market { &host };
    World()
    {
        SignInDemo(QStringLiteral("t-market-fit"));
        // One screen object serves both the market tabs and the treasury panels. The tests below
        // open panels by these same names through OpenMarket and OpenWork.
        host.Serve(market,
            { "market", "market-offers", "market-own", "market-npc", "market-routes", "treasury",
                "treasury-artefact" });
    }
    // Brings the root box to a window size and lets the layout settle. Tests call it before
    // opening a panel and again once the panel is drawn, so that the widgets added in between are
    // laid out at that size too.
    void Resize(QSize size)
    {
        // The scale is global state and is set before the box is resized, so that whatever the
        // resize triggers already works with the scale of the new size.
        Scale::SetCurrent(Scale::For(QSizeF(size), Scale::Reference(), Scale::Match()));
        host.RootBox()->resize(size);
        // One pass may not be enough, as handling a layout event can post further ones for child
        // widgets. Six rounds are a fixed bound, not a check that the queue is empty.
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

constexpr qint64 MarketSlot = 23;
constexpr qint64 TreasurySlot = 33;
} // namespace

class TestMarketFit : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. KV_ASSETS has to be a string literal given by the build,
    // since QStringLiteral takes nothing else.
    void initTestCase() { Assets::SetRoot(QStringLiteral(KV_ASSETS)); }

    // Crosses six panels with three window sizes, which makes 18 rows. The column "drawn" names an
    // element of the panel whose presence tells that its content has arrived.
    void everyTextWhole_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<qint64>("slot");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QSize>("size");
        const struct {
            const char *panel;
            qint64 slot;
            const char *drawn;
        } panels[] = {
            { "market", MarketSlot, "market-send" },
            { "market-offers", MarketSlot, "offer-filters" },
            { "market-own", MarketSlot, "own-form" },
            { "market-npc", MarketSlot, "npc-form" },
            { "market-routes", MarketSlot, "route-new" },
            { "treasury", TreasurySlot, "treasury-all" },
        };
        for (QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape })
            for (const auto &p : panels)
                QTest::addRow("%s %dx%d", p.panel, size.width(), size.height())
                    << QString::fromLatin1(p.panel) << p.slot << QString::fromLatin1(p.drawn) << size;
    }
    // No label of a market panel elides, wraps into less height than its lines or leaves its box.
    void everyTextWhole()
    {
        QFETCH(QString, panel);
        QFETCH(qint64, slot);
        QFETCH(QString, drawn);
        QFETCH(QSize, size);
        World w;
        w.Resize(size);
        // The treasury goes through OpenWork, which is given the sheet's title here, while the
        // market tabs need just the panel name and the slot.
        if (panel.startsWith(QLatin1String("treasury")))
            w.host.OpenWork(panel, slot, QStringLiteral("الخزنة"));
        else
            w.host.OpenMarket(panel, slot);
        QVERIFY(w.WaitFor(drawn));
        // The panel's labels did not exist at the first Resize, so they are measured only after
        // this second one.
        w.Resize(size);
        const QStringList cut = LayoutProbe::CutLabels(w.W(QStringLiteral("work-sheet")));
        // The cut labels are joined into the failure message, so a failing row tells which texts
        // did not fit.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }

    // Crosses three forms with three sizes into nine rows. An empty "press" means the form is
    // there once the panel opens. The prefix plus a resource number gives a field's name, so
    // "npc-r" and 3 make "npc-r3".
    void resourcePictures_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QSize>("size");
        const struct {
            const char *form, *panel, *press, *prefix;
        } forms[] = {
            { "send form", "market", "", "market-r" },
            { "exchange form", "market-npc", "", "npc-r" },
            { "route form", "market-routes", "route-new", "route-r" },
        };
        for (QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape })
            for (const auto &f : forms)
                QTest::addRow("%s %dx%d", f.form, size.width(), size.height())
                    << QString::fromLatin1(f.panel) << QString::fromLatin1(f.press)
                    << QString::fromLatin1(f.prefix) << size;
    }
    // Each resource's amount field sits beside the picture of that resource, as the cost chips
    // draw it, and the four fields stand whole in two rows of two.
    void resourcePictures()
    {
        QFETCH(QString, panel);
        QFETCH(QString, press);
        QFETCH(QString, prefix);
        QFETCH(QSize, size);
        World w;
        w.Resize(size);
        w.host.OpenMarket(panel, MarketSlot);
        // Waits for the first amount field, or for the button that leads to the form. For the
        // routes panel this is "route-new", then after the press "route-r1"; for the send form it
        // is "market-r1" at once.
        QVERIFY(w.WaitFor(press.isEmpty() ? prefix + QLatin1Char('1') : press));
        if (!press.isEmpty()) {
            w.Press(press);
            QVERIFY(w.WaitFor(prefix + QLatin1Char('1')));
        }
        w.Resize(size);
        QList<QRect> boxes;
        // Resource ids run from 1 to 4 and select both the field and the art it is compared with,
        // so swapped pictures fail even when all four are shown.
        for (int id = 1; id <= 4; ++id) {
            auto *field = w.W<TextField>(prefix + QString::number(id));
            QVERIFY(field);
            QWidget *row = field->parentWidget();
            QVERIFY(row && Classes::Has(row, QStringLiteral("resource-field")));
            auto *picture
                = qobject_cast<Image *>(Element::QClass(row, QStringLiteral("resource-field-icon")));
            QVERIFY2(picture && picture->isVisibleTo(row), qPrintable(field->objectName()));
            // Pixmaps have no equality operator, so the pixels are compared as images.
            QCOMPARE(picture->Pixmap().toImage(), UiKit::ResourceArt(id)->toImage());
            // The picture stands beside the field, at its reading start, not over it.
            const QRect at(picture->mapTo(row, QPoint()), picture->size());
            const QRect input(field->mapTo(row, QPoint()), field->size());
            // The panel reads from right to left, so the start of a row is its right side and the
            // picture must have the larger x. QRect::right() is left plus width minus one: a field
            // at x 0 and 100 wide gives 99.
            QVERIFY2(at.left() >= input.right(), qPrintable(field->objectName()));
            // Each field has its own row as parent, so positions are mapped to the root box to
            // make the four comparable.
            boxes << QRect(field->mapTo(w.host.RootBox(), QPoint()), field->size());
        }
        // Wood and clay side by side, iron and crop under them, in reading order.
        QCOMPARE(boxes[0].top(), boxes[1].top());
        // The second field has to end left of the first one, as the reading order is right to
        // left. The same holds for the fourth and the third below.
        QVERIFY(boxes[1].right() < boxes[0].left());
        QVERIFY(boxes[2].top() > boxes[0].bottom());
        QVERIFY(boxes[3].right() < boxes[2].left());
        const QStringList cut = LayoutProbe::CutLabels(w.W(QStringLiteral("work-sheet")));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // What an offer gives and asks for each carry the picture of its resource.
    void offerPictures()
    {
        World w;
        w.host.OpenMarket(QStringLiteral("market-offers"), MarketSlot);
        QVERIFY(w.WaitFor(QStringLiteral("offer-701")));
        // Offer 701 gives crop (4) and asks for wood (1).
        const auto lines = Element::QAllClass(w.W(QStringLiteral("offer-701")), QStringLiteral("line"));
        QVERIFY(lines.size() >= 2);
        const int kinds[] = { 4, 1 };
        // The first two lines are taken by position: what the offer gives, then what it asks for.
        // Changing the order of the lines on the card means changing kinds with it.
        for (int i = 0; i < 2; ++i) {
            auto *picture = qobject_cast<Image *>(Element::QClass(lines[i], QStringLiteral("line-icon")));
            QVERIFY(picture);
            QCOMPARE(picture->Pixmap().toImage(), UiKit::ResourceArt(kinds[i])->toImage());
        }
        // The duration has no picture.
        QVERIFY(!Element::QClass(lines[2], QStringLiteral("line-icon")));
    }

    // Pictures of the panels as the sample world fills them.
    void screenshots()
    {
        // One world is used for all four pictures, so each panel is opened over the one before it,
        // and each wait names an element of the new panel before the picture is taken.
        World w;
        w.host.OpenMarket(QStringLiteral("market-own"), MarketSlot);
        QVERIFY(w.WaitFor(QStringLiteral("own-form")));
        QVERIFY(Screenshot::SavePhoneSizes(w.host.RootBox(), QStringLiteral("market-own")));
        // The player's open offers, under the form.
        auto *scroll = qobject_cast<ScrollView *>(w.W(QStringLiteral("work-scroll")));
        QWidget *offer = Element::QClass(w.W(QStringLiteral("work-list")), QStringLiteral("war-section"));
        QVERIFY(scroll && offer);
        // The offers lie below the form in the scrolled list, so the view is moved to the first
        // section found before the second picture.
        scroll->ScrollTo(offer);
        QVERIFY(Screenshot::SavePhoneSizes(w.host.RootBox(), QStringLiteral("market-own-offers")));
        w.host.OpenWork(QStringLiteral("treasury"), TreasurySlot, QStringLiteral("الخزنة"));
        QVERIFY(w.WaitFor(QStringLiteral("treasury-all")));
        QVERIFY(Screenshot::SavePhoneSizes(w.host.RootBox(), QStringLiteral("treasury")));
        w.host.OpenMarket(QStringLiteral("market-routes"), MarketSlot);
        QVERIFY(w.WaitFor(QStringLiteral("route-new")));
        w.Press(QStringLiteral("route-new"));
        QVERIFY(w.WaitFor(QStringLiteral("route-form")));
        QVERIFY(Screenshot::SavePhoneSizes(w.host.RootBox(), QStringLiteral("market-route-form")));
    }
};

// The test class is declared in this source file, so its moc output is included below; without it
// the class's meta-object code would be missing at link time.
QTEST_MAIN(TestMarketFit)
#include "tst_market_fit.moc"
