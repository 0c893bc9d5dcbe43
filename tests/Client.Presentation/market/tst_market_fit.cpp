// The market's and the treasury's panels over the sample world at the phone sizes and in a
// landscape window: every text whole, and their pictures.
#include "LayoutProbe.h"
#include "ScreenRig.h"
#include "Screenshot.h"
#include "market/MarketScreen.h"
#include "ui/Assets.h"
#include "ui/Element.h"
#include "ui/Scale.h"
#include "ui/ScrollView.h"

#include <QCoreApplication>
#include <QtTest>

namespace {
struct World : SampleWorldRig {
    MarketScreen market { &host };
    World()
    {
        SignInDemo(QStringLiteral("t-market-fit"));
        host.Serve(market,
            { "market", "market-offers", "market-own", "market-npc", "market-routes", "treasury",
                "treasury-artefact" });
    }
    void Resize(QSize size)
    {
        Scale::SetCurrent(Scale::For(QSizeF(size), Scale::Reference(), Scale::Match()));
        host.RootBox()->resize(size);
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
    void initTestCase() { Assets::SetRoot(QStringLiteral(KV_ASSETS)); }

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
        if (panel.startsWith(QLatin1String("treasury")))
            w.host.OpenWork(panel, slot, QStringLiteral("الخزنة"));
        else
            w.host.OpenMarket(panel, slot);
        QVERIFY(w.WaitFor(drawn));
        w.Resize(size);
        const QStringList cut = LayoutProbe::CutLabels(w.W(QStringLiteral("work-sheet")));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }

    // Pictures of the panels as the sample world fills them.
    void screenshots()
    {
        World w;
        w.host.OpenMarket(QStringLiteral("market-own"), MarketSlot);
        QVERIFY(w.WaitFor(QStringLiteral("own-form")));
        QVERIFY(Screenshot::SavePhoneSizes(w.host.RootBox(), QStringLiteral("market-own")));
        // The player's open offers, under the form.
        auto *scroll = qobject_cast<ScrollView *>(w.W(QStringLiteral("work-scroll")));
        QWidget *offer = Element::QClass(w.W(QStringLiteral("work-list")), QStringLiteral("war-section"));
        QVERIFY(scroll && offer);
        scroll->ScrollTo(offer);
        QVERIFY(Screenshot::SavePhoneSizes(w.host.RootBox(), QStringLiteral("market-own-offers")));
        w.host.OpenWork(QStringLiteral("treasury"), TreasurySlot, QStringLiteral("الخزنة"));
        QVERIFY(w.WaitFor(QStringLiteral("treasury-all")));
        QVERIFY(Screenshot::SavePhoneSizes(w.host.RootBox(), QStringLiteral("treasury")));
    }
};

QTEST_MAIN(TestMarketFit)
#include "tst_market_fit.moc"
