// The hero sheet over the sample world at the phone sizes and in a landscape window: every text
// whole, the hero card's tiles whole within its share of the sheet, each item its own picture.
#include "LayoutProbe.h"
#include "ScreenRig.h"
#include "Screenshot.h"
#include "hero/HeroItemIcons.h"
#include "hero/HeroScreen.h"
#include "ui/Assets.h"
#include "ui/Element.h"
#include "ui/Scale.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QSet>
#include <QtTest>

namespace {
struct World : SampleWorldRig {
    HeroScreen hero { &host };
    World() { SignInDemo(QStringLiteral("t-hero-fit")); }

    // The root at a window size, at the panel scale the game would use there.
    void Resize(QSize size)
    {
        Scale::SetCurrent(Scale::For(QSizeF(size), Scale::Reference(), Scale::Match()));
        host.RootBox()->resize(size);
        Settle();
    }
    void Settle()
    {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // Opens a tab and waits until the element that ends its drawing is there.
    bool Open(const QString &tab, const QString &drawn)
    {
        hero.Open(tab);
        return WaitFor(drawn);
    }
    bool Tap(const QString &button, const QString &drawn)
    {
        Press(button);
        return WaitFor(drawn);
    }
};

// The hero card's content fits the card: nothing of it lies below the card's bottom edge.
int CardOverflow(QWidget *card)
{
    auto *scroll = card ? card->findChild<QAbstractScrollArea *>() : nullptr;
    return scroll ? scroll->verticalScrollBar()->maximum() : -1;
}
} // namespace

class TestHeroFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Assets::SetRoot(QStringLiteral(KV_ASSETS)); }

    // Every item the sample world holds shows a picture of its own kind: none falls back to the
    // letter square, and the offers are of several kinds.
    void sampleItemsHaveTheirPictures()
    {
        World w;
        const auto bag = w.Call(w.api.HeroBagAsync({}));
        const auto house = w.Call(w.api.AuctionsAsync({}));
        QVERIFY(bag.Ok() && bag.Value() && house.Ok() && house.Value());
        QList<qint32> items;
        for (const auto &i : bag.Value()->Items)
            items << i.ItemId;
        QSet<qint32> offered;
        for (const auto *list : { &house.Value()->Offers, &house.Value()->Sales, &house.Value()->Bids })
            for (const auto &o : *list) {
                items << o.ItemId;
                if (list == &house.Value()->Offers)
                    offered << HeroItemIcons::Of.value(o.ItemId, o.ItemId);
            }
        for (qint32 item : items) {
            const QString path
                = QStringLiteral("Items/item_") + QString::number(HeroItemIcons::Of.value(item, item));
            QVERIFY2(Assets::Exists(path), qPrintable(path));
        }
        QVERIFY(offered.size() >= 5);
    }

    void everyTextWhole_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QSize>("size");
        const struct {
            const char *tag, *tab, *drawn, *press, *shown;
        } screens[] = {
            { "attributes", "attributes", "hero-rename", "", "" },
            { "appearance", "appearance", "hero-appearance", "", "" },
            { "inventory", "inventory", "hero-item-19", "", "" },
            { "item window", "inventory", "hero-item-19", "hero-item-19", "hero-item-window" },
            { "adventures", "adventures", "adventures-open", "", "" },
            { "auction", "auction", "auction-offers", "", "" },
            { "bid window", "auction", "auction-offers", "auction-bid-704", "auction-bid-window" },
            { "sell", "auction", "auction-offers", "auction-tab-sell", "auction-sell-bag" },
        };
        for (QSize size : { Screenshot::Phone, Screenshot::HalfPhone, Screenshot::Landscape })
            for (const auto &s : screens)
                QTest::addRow("%s %dx%d", s.tag, size.width(), size.height())
                    << s.tab << s.drawn << s.press << s.shown << size;
    }
    // No label of a hero screen elides, wraps into less height than its lines or leaves its box.
    void everyTextWhole()
    {
        QFETCH(QString, tab);
        QFETCH(QString, drawn);
        QFETCH(QString, press);
        QFETCH(QString, shown);
        QFETCH(QSize, size);
        World w;
        w.Resize(size);
        QVERIFY(w.Open(tab, drawn));
        if (!press.isEmpty())
            QVERIFY(w.Tap(press, shown));
        w.Settle();
        QWidget *scope = w.W(shown.isEmpty() ? QStringLiteral("hero-panel") : shown);
        QVERIFY(scope);
        const QStringList cut = LayoutProbe::CutLabels(scope);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        QCOMPARE(w.host.runs.Escaped(), QStringList());
    }

    void sideBySideKeepTheirGap_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<double>("gap");
        QTest::newRow("appearance") << "appearance"
                                    << "hero-appearance"
                                    << ""
                                    << "hero-look-preview" << 26.0;
        QTest::newRow("bid window") << "auction"
                                    << "auction-offers"
                                    << "auction-bid-704"
                                    << "auction-bid-window" << 16.0;
    }
    // The texts beside a picture keep the Part's gap to it: none of their first letters touches
    // the picture's frame.
    void sideBySideKeepTheirGap()
    {
        QFETCH(QString, tab);
        QFETCH(QString, drawn);
        QFETCH(QString, press);
        QFETCH(QString, picture);
        QFETCH(double, gap);
        World w;
        w.Resize(Screenshot::HalfPhone);
        QVERIFY(w.Open(tab, drawn));
        QWidget *art = w.W(picture);
        if (!press.isEmpty()) {
            QVERIFY(w.Tap(press, picture));
            art = w.W(picture)->findChild<QWidget *>(QStringLiteral("item-icon"));
        }
        w.Settle();
        QVERIFY(art);
        QWidget *row = art->parentWidget();
        const int left = art->mapTo(row, QPoint(0, 0)).x();
        for (auto *label : row->findChildren<Label *>()) {
            if (!label->isVisibleTo(row) || art->isAncestorOf(label))
                continue;
            const int right = label->mapTo(row, QPoint(label->width(), 0)).x();
            QVERIFY2(right <= left - Scale::Px(gap) + 1,
                qPrintable(QStringLiteral("%1 ends at %2, the picture starts at %3")
                               .arg(label->text())
                               .arg(right)
                               .arg(left)));
        }
    }

    // The colour swatches are the Part's 64 by 64 circles and the gender buttons 56 high, at
    // every scale.
    void swatchesAreRound_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1080x1920") << Screenshot::Phone;
        QTest::newRow("540x960") << Screenshot::HalfPhone;
        QTest::newRow("1280x800") << Screenshot::Landscape;
    }
    void swatchesAreRound()
    {
        QFETCH(QSize, size);
        World w;
        w.Resize(size);
        QVERIFY(w.Open(QStringLiteral("appearance"), QStringLiteral("hero-appearance")));
        w.Settle();
        // One picked and one not: the picked border is wider.
        for (const char *name : { "hero-look-11", "hero-look-12", "hero-look-23" }) {
            QWidget *swatch = w.W(QString::fromLatin1(name));
            QVERIFY(swatch);
            // Each scaled length rounds on its own: a pixel either way.
            QVERIFY2(
                qAbs(swatch->width() - Scale::Px(64)) <= 1 && qAbs(swatch->height() - Scale::Px(64)) <= 1,
                qPrintable(QStringLiteral("%1x%2").arg(swatch->width()).arg(swatch->height())));
        }
        for (const char *name : { "hero-look-0m", "hero-look-0f" }) {
            QWidget *gender = w.W(QString::fromLatin1(name));
            QVERIFY(gender);
            QVERIFY2(
                qAbs(gender->height() - Scale::Px(56)) <= 1, qPrintable(QString::number(gender->height())));
        }
    }

    void cardShowsEveryTile_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1080x1920") << Screenshot::Phone;
        QTest::newRow("540x960") << Screenshot::HalfPhone;
        QTest::newRow("1280x800") << Screenshot::Landscape;
    }
    // The card shows all of its content, within its share of a stacked sheet.
    void cardShowsEveryTile()
    {
        QFETCH(QSize, size);
        World w;
        w.Resize(size);
        QVERIFY(w.Open(QStringLiteral("attributes"), QStringLiteral("hero-rename")));
        w.Settle();
        QWidget *card = w.W(QStringLiteral("hero-card"));
        QWidget *layout = w.W(QStringLiteral("hero-layout"));
        QVERIFY(card && layout);
        QCOMPARE(CardOverflow(card), 0);
        const auto tiles = card->findChildren<QWidget *>(QStringLiteral("hero-stat"));
        QCOMPARE(tiles.size(), 4);
        for (QWidget *tile : tiles) {
            const QRect box(tile->mapTo(card, QPoint(0, 0)), tile->size());
            QVERIFY2(card->rect().contains(box),
                qPrintable(QStringLiteral("a tile at y %1 of %2").arg(box.bottom()).arg(card->height())));
        }
        if (Scale::ReferenceSize(w.W(QStringLiteral("hero-body"))).width() < HeroScreen::NarrowWidth)
            QVERIFY(card->height() <= int(layout->height() * 0.42) + 1);
    }
};

QTEST_MAIN(TestHeroFit)
#include "tst_hero_fit.moc"
