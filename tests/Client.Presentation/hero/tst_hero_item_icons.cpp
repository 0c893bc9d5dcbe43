// Item pictures: the picture table, the letter square of a missing picture and the tier badge.
#include "TestAssets.h"
#include "hero/HeroItemIcons.h"
#include "hero/HeroScreen.h"
#include "kit/UiKit.h"
#include "ui/Element.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Style.h"

#include <QtTest>

#include <memory>

namespace {
// The rule as the table states it, written apart from the code's loops.
std::optional<qint32> Expected(qint32 id)
{
    // Ids here come in threes that share the picture of their first member: 69 gives 69 - 68 % 3 =
    // 67, and 2 gives 1.
    if (id >= 1 && id <= 69)
        return id - (id - 1) % 3;
    // This run starts at 73, so the remainder is taken from there: 75 gives 75 - 2 = 73. Taking it
    // from 1 happens to agree here, but each run is written with its own start.
    if (id >= 73 && id <= 105)
        return id - (id - 73) % 3;
    // These items stand alone and have a picture each.
    if ((id >= 106 && id <= 114) || (id >= 145 && id <= 148) || id == 179)
        return id;
    if (id >= 115 && id <= 144)
        return id - (id - 115) % 3;
    if (id >= 149 && id <= 178)
        return id - (id - 149) % 3;
    // What is left over is 70 to 72, ids below 1 and ids above 179, none of which may be in the
    // table.
    return std::nullopt;
}

// Reads the picture's name from the widget. It is set even when no such picture exists, so the
// path tests need no assets.
QString Picture(QWidget *icon)
{
    return icon->property("picture").toString();
}
} // namespace

class TestHeroItemIcons : public QObject {
    Q_OBJECT

private slots:
    void tableFollowsTheFamilies()
    {
        // The ranges add up to 69 + 33 + 9 + 30 + 4 + 30 + 1 = 176 entries.
        QCOMPARE(HeroItemIcons::Of.size(), 176);
        // The walk goes past both ends and over the gap at 70 to 72, so an extra entry is caught
        // as well as a missing or wrong one.
        for (qint32 id = -3; id <= 200; ++id) {
            const auto want = Expected(id);
            QCOMPARE(HeroItemIcons::Of.contains(id), want.has_value());
            if (want)
                QCOMPARE(HeroItemIcons::Of.value(id), *want);
        }
    }

    // The rows take members from inside and at the end of the families. An id without an entry
    // falls back to its own number, as 71, 0 and -5 show, instead of giving no path.
    void picturePath_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("path");
        QTest::newRow("2") << 2 << "Items/item_1";
        QTest::newRow("3") << 3 << "Items/item_1";
        QTest::newRow("69") << 69 << "Items/item_67";
        QTest::newRow("75") << 75 << "Items/item_73";
        QTest::newRow("110") << 110 << "Items/item_110";
        QTest::newRow("144") << 144 << "Items/item_142";
        QTest::newRow("150") << 150 << "Items/item_149";
        QTest::newRow("178") << 178 << "Items/item_176";
        QTest::newRow("71 absent") << 71 << "Items/item_71";
        QTest::newRow("500 absent") << 500 << "Items/item_500";
        QTest::newRow("0") << 0 << "Items/item_0";
        QTest::newRow("negative") << -5 << "Items/item_-5";
    }
    void picturePath()
    {
        QFETCH(int, item);
        QFETCH(QString, path);
        // The icon is made without a parent, so the test owns it and the unique_ptr deletes it.
        std::unique_ptr<QWidget> icon(HeroScreen::ItemIcon(item, 0, 64, QStringLiteral("x")));
        QCOMPARE(Picture(icon.get()), path);
        QCOMPARE(icon->size(), QSize(64, 64));
    }

    void shippedPictureIsShown()
    {
        TestAssets assets;
        // Item 2 is drawn with the picture of item 1, so this also checks that the shared picture
        // can be loaded.
        std::unique_ptr<QWidget> icon(HeroScreen::ItemIcon(2, 0, 80, QStringLiteral("خوذة")));
        QVERIFY(qobject_cast<Image *>(icon.get())->HasPicture());
        QVERIFY(!icon->findChild<QLabel *>("item-letter"));
    }

    // The letter is the first whole character as a reader sees it, not the first QChar: a base
    // letter with its combining mark and a surrogate pair both take two code units. An empty name
    // gives a question mark.
    void letterSquare_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("arabic") << QStringLiteral("سيف الفرسان") << QStringLiteral("س");
        QTest::newRow("empty") << QString() << QStringLiteral("?");
        QTest::newRow("combining mark kept") << QStringLiteral("e\u0301tui") << QStringLiteral("e\u0301");
        QTest::newRow("surrogate pair whole")
            << QStringLiteral("\U0001F5E1 dagger") << QStringLiteral("\U0001F5E1");
        QTest::newRow("markup stays text") << QStringLiteral("<b>") << QStringLiteral("<");
    }
    void letterSquare()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        // The empty list leaves no pictures to find, and 4242 is outside the table, so the letter
        // square has to be drawn.
        TestAssets assets(QStringList {});
        std::unique_ptr<QWidget> icon(HeroScreen::ItemIcon(4242, 0, 120, name));
        QVERIFY(!qobject_cast<Image *>(icon.get())->HasPicture());
        auto *label = icon->findChild<QLabel *>("item-letter");
        QVERIFY(label);
        QCOMPARE(label->text(), letter);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The sizes follow the box: a side of 120 gives a letter of 120 / 2.4 = 50 and, below, a
        // corner radius of 24.
        QCOMPARE(Style::Of(label).Get("font-size"), Style::Px(120 / 2.4));
        QCOMPARE(Style::Of(icon.get()).Get("background-color"), Style::Css(QColor::fromRgbF(1, 1, 1, 0.08f)));
        QCOMPARE(Style::Of(icon.get()).Get("border-top-left-radius"), Style::Px(24));
    }

    // Tiers 1 to 3 have a badge; 0, 4 and -1 have none. The font is the box divided by 5.5 but at
    // least 12: 40 / 5.5 is about 7.3 and becomes 12, while 120 / 5.5 is about 21.8 and stays.
    void tierBadge_data()
    {
        QTest::addColumn<int>("tier");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<double>("font");
        QTest::newRow("tier 0") << 0 << 40.0 << QString() << 0.0;
        QTest::newRow("tier 1 small") << 1 << 40.0 << "I" << 12.0;
        QTest::newRow("tier 2 small") << 2 << 40.0 << "II" << 12.0;
        QTest::newRow("tier 3 large") << 3 << 120.0 << "III" << 120 / 5.5;
        QTest::newRow("tier 4") << 4 << 120.0 << QString() << 0.0;
        QTest::newRow("tier -1") << -1 << 120.0 << QString() << 0.0;
    }
    void tierBadge()
    {
        QFETCH(int, tier);
        QFETCH(double, size);
        QFETCH(QString, mark);
        QFETCH(double, font);
        std::unique_ptr<QWidget> icon(HeroScreen::ItemIcon(1, tier, size, QStringLiteral("خوذة")));
        auto *badge = icon->findChild<QLabel *>("item-tier");
        // An empty mark in the row means that no badge may exist, and such rows end at the return
        // below.
        QCOMPARE(badge != nullptr, !mark.isEmpty());
        if (!badge)
            return;
        QCOMPARE(badge->text(), mark);
        QCOMPARE(Style::Of(badge).Get("font-size"), Style::Px(font));
        QCOMPARE(Style::Of(badge).Get("background-color"), Style::Css(UiKit::StoreGold));
        // Over the bottom right corner of the box.
        icon->show();
        QCoreApplication::processEvents();
        QCOMPARE(badge->geometry().right(), icon->width() - 1);
        QCOMPARE(badge->geometry().bottom(), icon->height() - 1);
    }

    // The list is indexed by tier; the empty first entry keeps "I" at index 1.
    void tierMarks() { QCOMPARE(HeroScreen::TierMarks, (QStringList { "", "I", "II", "III" })); }
};

QTEST_MAIN(TestHeroItemIcons)
#include "tst_hero_item_icons.moc"
