/*
 * Tests the UiKit helpers with Qt Test: the functions that turn numbers into text and back, the
 * small builders for lines, cards, pagers, folds and rails, and the feed that builds a long list
 * over several turns. The formatters run through tables of input and expected text. The builders
 * are checked by making a widget and reading its children, classes and text in layout order. The
 * drawn rows have few or no child widgets to ask, so they are rendered into an image and their
 * pixels are scanned. The feed tests run no event loop of their own: they send posted events by
 * hand, so each turn happens at a known point between two checks.
 */
#include "ScreenRig.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/ChipRow.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/FactRow.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Loader.h"
#include "ui/Scale.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"

#include <QLayout>
#include <QLineEdit>
#include <QtTest>

#include <functional>

namespace {
// Lists child widgets in layout order, hidden ones included, as the tests index into this list by
// position. It goes through ContentOf first, so a scroll view from Rail can be passed as it is. A
// layout item that is a spacer or a nested layout has no widget and is skipped; a widget without a
// layout gives an empty list.
QList<QWidget *> Kids(QWidget *w)
{
    QList<QWidget *> out;
    w = Element::ContentOf(w);
    if (auto *l = w->layout())
        for (int i = 0; i < l->count(); ++i)
            if (auto *c = l->itemAt(i)->widget())
                out.append(c);
    return out;
}

// A drawn row in white at 18 pixels, for reading its ink.
QFont Ink(QWidget &row)
{
    // The font is handed back so that the caller measures line heights with the same font the row
    // draws with. A size in pixels does not change with the screen's DPI, as one in points would.
    QFont font;
    font.setPixelSize(18);
    row.setFont(font);
    QPalette pal = row.palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    row.setPalette(pal);
    return font;
}

// A row per reading direction.
void BothDirections()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("right to left") << Qt::RightToLeft;
    QTest::newRow("left to right") << Qt::LeftToRight;
}

QString TextOf(QWidget *w)
{
    return Probe::TextOf(w);
}
// A shown window of screen pages, laid out, and cards of wrapping text to feed into its list;
// tweak adjusts each card as it is made.
struct ShownPages {
    // ScreenPages returns the scroll view and sets list to the widget inside it that takes the
    // items, so feeds and lookups go to list while pages only gives the view.
    Box window;
    QWidget *list = nullptr;
    ScrollView *pages = nullptr;

    ShownPages()
    {
        window.resize(400, 600);
        pages = UiKit::ScreenPages(list);
        Element::Add(&window, pages);
        window.show();
        // Sends the waiting layout requests at once, so the list has its real width before a test
        // feeds it; no event loop is running that would do it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // Returns makers, not widgets: no card exists until Feed calls its maker. Index and tweak are
    // captured by value, so the makers stay valid after this call returns. The text is repeated 1
    // + i % 3 times, so cards 0, 1, 2, 3 get one, two, three and again one copy, which gives
    // neighbouring cards different heights when they wrap.
    static std::vector<UiKit::Make> Cards(int count, std::function<void(int, QWidget *)> tweak = {})
    {
        std::vector<UiKit::Make> makers;
        for (int i = 0; i < count; ++i)
            makers.push_back([i, tweak]() -> QWidget * {
                auto *card = Box::Column();
                card->setObjectName(QStringLiteral("card%1").arg(i));
                auto *text = new Label(QStringLiteral("سطر طويل يلتفّ على عرض القائمة ").repeated(1 + i % 3));
                text->Wrap();
                Element::Add(card, text);
                if (tweak)
                    tweak(i, card);
                return card;
            });
        return makers;
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it fills a table, and the slot with the same name less the suffix then runs once
// per row, QFETCH reading that row's columns by name. The class has no fields, so the slots pass
// nothing to each other through it.
class TestUiKit : public QObject {
    Q_OBJECT

private slots:
    void counts_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("millions") << qint64(1234567) << "1,234,567";
        QTest::newRow("negative") << qint64(-1500) << "-1,500";
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("small") << qint64(999) << "999";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9,223,372,036,854,775,807";
        // The magnitude of the smallest value is one more than the largest qint64, so a formatter
        // that negates first and adds the sign later would overflow here.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9,223,372,036,854,775,808";
    }
    void counts()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(UiKit::N(n), text);
    }

    void shortAmounts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Short amounts are written with the minus sign U+2212, whereas N() keeps the ASCII
        // hyphen, as the "-1,500" row of counts shows.
        const QString minus(QChar(0x2212));
        QTest::newRow("0") << 0.0 << "0";
        // Below a thousand the fraction is cut off, not rounded, and towards zero: 999.9 gives
        // 999, and -12.7 further down gives 12 behind its minus.
        QTest::newRow("999.9") << 999.9 << "999";
        QTest::newRow("1000") << 1000.0 << "1K";
        // From a thousand on, one decimal is kept and halves round away from zero: 1250 / 1000 =
        // 1.25 becomes 1.3. A decimal of zero is dropped, so 1000 is "1K" and not "1.0K".
        QTest::newRow("1250") << 1250.0 << "1.3K";
        QTest::newRow("12340") << 12340.0 << "12.3K";
        QTest::newRow("12350 rounds up from binary just below") << 12350.0 << "12.4K";
        // 99.96 rounds to 100.0 at one decimal, and the zero is dropped here too.
        QTest::newRow("99960") << 99960.0 << "100K";
        QTest::newRow("100000") << 100000.0 << "100K";
        // From a hundred of a unit on there is no decimal and the rest is cut off: 999.999 stays
        // 999. Rounding would give "1000K", which should read "1M".
        QTest::newRow("999999") << 999999.0 << "999K";
        QTest::newRow("1000000") << 1000000.0 << "1M";
        QTest::newRow("999999999") << 999999999.0 << "999M";
        QTest::newRow("2.5e9") << 2.5e9 << "2.5B";
        QTest::newRow("-1500") << -1500.0 << minus + "1.5K";
        QTest::newRow("-12.7") << -12.7 << minus + "12";
        // B is the largest unit, so the number before it may pass 999, and it takes no group
        // separator.
        QTest::newRow("1.25e12") << 1.25e12 << "1250B";
        // NaN compares false with everything, so it can slip through range checks; it has to come
        // out as a plain zero.
        QTest::newRow("nan") << std::nan("") << "0";
    }
    void shortAmounts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(UiKit::Short(value), text);
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Hours are neither padded nor carried into days, while minutes and seconds keep two
        // digits. So 90061 seconds, which is 25 * 3600 + 60 + 1, reads 25:01:01.
        QTest::newRow("0") << qint64(0) << "0:00:00";
        QTest::newRow("59") << qint64(59) << "0:00:59";
        QTest::newRow("an hour less a second") << qint64(3599) << "0:59:59";
        QTest::newRow("1d 1h 1m 1s") << qint64(90061) << "25:01:01";
        QTest::newRow("100 hours") << qint64(360000) << "100:00:00";
    }
    void durations()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(UiKit::Duration(seconds), text);
    }

    void coords()
    {
        QCOMPARE(UiKit::Coords(12, -5), QStringLiteral("(12|-5)"));
        QCOMPARE(UiKit::Coords(0, 0), QStringLiteral("(0|0)"));
        QCOMPARE(UiKit::Coords(-400, 1234), QStringLiteral("(-400|1234)"));
        // The form for running text is enclosed in left-to-right marks (U+200E). Without them the
        // brackets, the minus and the two numbers could be reordered when they stand inside Arabic
        // text.
        QCOMPARE(UiKit::CoordsInText(-5, 12), QStringLiteral("\u200E(-5|12)\u200E"));
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        // Number() gives an optional: blanks around the number and one leading sign are accepted,
        // and ASCII, Arabic-Indic and extended Arabic-Indic digits may be mixed within one number.
        QTest::newRow("ascii") << "42" << true << qint64(42);
        QTest::newRow("arabic-indic with blanks")
            << QString::fromUtf8(" \u0661\u0662\u0663 ") << true << qint64(123);
        QTest::newRow("extended arabic-indic") << QString::fromUtf8("\u06F4\u06F5") << true << qint64(45);
        QTest::newRow("mixed digit kinds") << QString::fromUtf8("1\u0662\u06F3") << true << qint64(123);
        QTest::newRow("plus") << "+7" << true << qint64(7);
        QTest::newRow("minus") << "-7" << true << qint64(-7);
        QTest::newRow("largest") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
        // Separators are refused, so text made by N() for a thousand or more cannot be read back
        // by Number().
        QTest::newRow("group separator") << "1,000" << false << qint64(0);
        QTest::newRow("letter after") << "12a" << false << qint64(0);
        QTest::newRow("arabic decimal separator") << QString::fromUtf8("1\u066B5") << false << qint64(0);
        QTest::newRow("full stop") << "1.5" << false << qint64(0);
        QTest::newRow("blank inside") << "1 2" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("blanks only") << "   " << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
        QTest::newRow("two signs") << "+-1" << false << qint64(0);
        // One past the qint64 range has to give no value, neither a wrapped nor a clamped one.
        QTest::newRow("one above largest") << "9223372036854775808" << false << qint64(0);
        // This and the next row are decimal digits in Unicode too, and QChar::isDigit() says yes
        // to both, so the parser has to go by the digit ranges it knows and not by that test.
        QTest::newRow("other digit kind") << QString::fromUtf8("\u0967") << false << qint64(0);
        QTest::newRow("fullwidth digit") << QString::fromUtf8("\uFF11") << false << qint64(0);
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        const auto n = UiKit::Number(text);
        QCOMPARE(n.has_value(), ok);
        // The value is read only where one is expected, as dereferencing an empty optional is
        // undefined; the 0 in the refused rows is not compared.
        if (ok)
            QCOMPARE(*n, value);
    }

    void paletteAndIcons()
    {
        QCOMPARE(UiKit::StoreGold, QColor::fromRgbF(0.98f, 0.8f, 0.35f, 1));
        QCOMPARE(UiKit::StoreDim, QColor::fromRgbF(0.78f, 0.72f, 0.62f, 0.9f));
        QCOMPARE(UiKit::ResourceIcons, (QStringList { "icon-wood", "icon-clay", "icon-iron", "icon-crop" }));
        // Resources are numbered from 1, so 1 and 4 are the two ends of the icon list above. An
        // unknown number such as 9 gives null instead of some other picture.
        QVERIFY(UiKit::ResourceArt(1));
        QVERIFY(UiKit::ResourceArt(4));
        QVERIFY(!UiKit::ResourceArt(9));
    }

    void linesShowPlainText()
    {
        // The text is given with tags on purpose. QLabel's default format guesses whether text is
        // rich, and would render the tags; with the plain format they show as typed.
        std::unique_ptr<QWidget> line(UiKit::Line("<b>name</b>", "<i>v</i>", QStringLiteral("danger")));
        QVERIFY(Classes::Has(line.get(), "line") && Classes::Has(line.get(), "danger"));
        const auto kids = Kids(line.get());
        QCOMPARE(kids.size(), 2);
        QVERIFY(Classes::Has(kids[0], "line-name"));
        QVERIFY(Classes::Has(kids[1], "line-value"));
        for (auto *k : kids)
            QCOMPARE(qobject_cast<QLabel *>(k)->textFormat(), Qt::PlainText);
        QCOMPARE(TextOf(kids[1]), QStringLiteral("<i>v</i>"));

        // With a picture, the first child is no longer the name itself but a head that holds the
        // icon and then the name. The value stays outside the head. Code that looks for the name
        // by position has to allow for both shapes.
        QPixmap pix(8, 8);
        std::unique_ptr<QWidget> withIcon(UiKit::Line("n", "v", std::nullopt, pix));
        const auto head = Kids(withIcon.get());
        QVERIFY(Classes::Has(head[0], "line-head"));
        const auto inHead = Kids(head[0]);
        QVERIFY(Classes::Has(inHead[0], "line-icon"));
        QVERIFY(qobject_cast<Image *>(inHead[0])->HasPicture());
        QVERIFY(Classes::Has(inHead[1], "line-name"));
        // Without a state the line has just its own class, so the absent optional must not leave
        // an extra entry behind.
        QCOMPARE(Classes::List(withIcon.get()), QStringList { "line" });
    }

    void links()
    {
        int taps = 0;
        std::unique_ptr<QWidget> link(UiKit::Link("n", "go", [&] { ++taps; }));
        // A simulated click lands on the middle of a widget, so the line needs a real size and has
        // to be shown for its parts to be placed.
        link->resize(200, 40);
        link->show();
        auto *value = Element::QClass(link.get(), "line-value");
        QVERIFY(Classes::Has(value, "link"));
        QTest::mouseClick(Kids(link.get())[0], Qt::LeftButton); // the name part also taps the line
        QCOMPARE(taps, 1);

        // This line is given a handler as well but does not become a link, so a click on it must
        // leave the count at 1.
        std::unique_ptr<QWidget> none(UiKit::Link("n", "", [&] { ++taps; }));
        none->resize(200, 40);
        none->show();
        QVERIFY(!Classes::Has(Element::QClass(none.get(), "line-value"), "link"));
        QTest::mouseClick(none.get(), Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

    void cardsAndNotes()
    {
        // Card() sets head to the header row it made, which is also the card's first child, so
        // that a caller can put more beside the name.
        QWidget *head = nullptr;
        std::unique_ptr<QWidget> card(UiKit::Card("farm", "Farm", head));
        QCOMPARE(card->objectName(), QStringLiteral("farm"));
        QVERIFY(Classes::Has(card.get(), "option"));
        QVERIFY(head && Classes::Has(head, "option-head"));
        QCOMPARE(Kids(card.get())[0], head);
        QCOMPARE(TextOf(Kids(head)[0]), QStringLiteral("Farm"));
        QVERIFY(Classes::Has(Kids(head)[0], "option-name"));
        const QList<std::pair<Label *, QString>> labels
            = { { UiKit::Note("a"), "option-desc" }, { UiKit::Reason2("a"), "option-reason" },
                  { UiKit::Fact("a"), "option-fact" }, { UiKit::Empty("a"), "empty" } };
        // Each label must have exactly its one class and show plain text. The labels have no
        // parent to delete them, so the loop does it.
        for (const auto &[label, cls] : labels) {
            QCOMPARE(Classes::List(label), QStringList { cls });
            QCOMPARE(label->textFormat(), Qt::PlainText);
            delete label;
        }
    }

    void sections()
    {
        Box list;
        // A count of zero adds two children, the heading and the "nothing" note, so the caller
        // need not handle an empty list. With 3 only the heading is added, and the items are left
        // to the caller.
        UiKit::Section(&list, "Troops", 0);
        auto kids = Kids(&list);
        QCOMPARE(kids.size(), 2);
        QCOMPARE(TextOf(kids[0]), QStringLiteral("Troops  (0)"));
        QVERIFY(Classes::Has(kids[0], "war-section"));
        QCOMPARE(TextOf(kids[1]), QStringLiteral("لا شيء."));
        QVERIFY(Classes::Has(kids[1], "empty"));
        Box other;
        UiKit::Section(&other, "Troops", 3);
        QCOMPARE(Kids(&other).size(), 1);
        QCOMPARE(TextOf(Kids(&other)[0]), QStringLiteral("Troops  (3)"));
    }

    void pager()
    {
        QList<int> went;
        Box none;
        // With one page or none there is nowhere to go, so nothing is added, not even an empty
        // bar.
        UiKit::Pages(&none, 0, 1, [&](int p) { went.append(p); });
        UiKit::Pages(&none, 0, 0, [&](int p) { went.append(p); });
        QVERIFY(Kids(&none).isEmpty());

        Box first;
        // Pages count from 0 in the arguments and the callback but from 1 in the text: page 0 of 3
        // reads "1/3". The arrow that would leave the range is disabled, here the back one.
        UiKit::Pages(&first, 0, 3, [&](int p) { went.append(p); });
        auto tabs = Kids(&first);
        QCOMPARE(tabs.size(), 1);
        QVERIFY(Classes::Has(tabs[0], "war-tabs"));
        auto parts = Kids(tabs[0]);
        QCOMPARE(TextOf(parts[0]), QStringLiteral("«"));
        QVERIFY(!parts[0]->isEnabled());
        QCOMPARE(TextOf(parts[1]), QStringLiteral("1/3"));
        QVERIFY(Classes::List(parts[1]).isEmpty());
        QCOMPARE(TextOf(parts[2]), QStringLiteral("»"));
        QVERIFY(parts[2]->isEnabled());
        QVERIFY(Classes::Has(parts[2], "war-tab"));
        qobject_cast<QAbstractButton *>(parts[2])->click();
        QCOMPARE(went, QList<int> { 1 });

        Box last;
        UiKit::Pages(&last, 2, 3, [&](int p) { went.append(p); });
        parts = Kids(Kids(&last)[0]);
        QVERIFY(parts[0]->isEnabled());
        QVERIFY(!parts[2]->isEnabled());
        QCOMPARE(TextOf(parts[1]), QStringLiteral("3/3"));
        // Back from page 2 reports 1, the same page that forward from page 0 reported, so the list
        // ends up holding 1 twice.
        qobject_cast<QAbstractButton *>(parts[0])->click();
        QCOMPARE(went, (QList<int> { 1, 1 }));
    }

    // Each chip's picture stands on the leading side, clear of its amount, in either direction;
    // the chips follow from the reading start, a short amount in the short colour, and the
    // row is as high as a picture.
    void costChipsShowTheirPictureBeforeTheAmount_data() { BothDirections(); }
    void costChipsShowTheirPictureBeforeTheAmount()
    {
        QFETCH(Qt::LayoutDirection, direction);
        // The pictures are plain squares of pure colour, larger than a chip needs, so their drawn
        // width can be read straight from the pixels and shows whether they were scaled to
        // ChipRow::Side.
        QPixmap red(96, 96), blue(96, 96);
        red.fill(Qt::red);
        blue.fill(Qt::blue);
        ChipRow row;
        row.SetChips({ { red, QStringLiteral("1,500"), false }, { blue, QStringLiteral("20"), true } });
        row.SetShortColour(Qt::green);
        row.setLayoutDirection(direction);
        const QFont font = Ink(row);
        row.resize(row.sizeHint());
        QCOMPARE(row.height(), qMax(Scale::Px(ChipRow::Side), QFontMetrics(font).height()));
        QImage shot(row.size(), QImage::Format_RGB32);
        // The image starts black and the render flags leave out the widget's background, so a
        // bright pixel can only come from a picture or an amount.
        shot.fill(Qt::black);
        row.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        // The first and last column of each colour.
        struct Span {
            // A colour that is never found keeps last at -1, which the check after the scan
            // catches before the order is compared.
            int first = INT_MAX, last = -1;
        };
        Span spans[4]; // red, white, blue, green
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y) {
                const QColor c = shot.pixelColor(x, y);
                // The four tests exclude each other, so their order does not matter. White and
                // green are the amounts, whose smooth edges blend into the black, so they count
                // from 150 on; red and blue are solid pictures and must pass 200. Darker edge
                // pixels match nothing and are ignored.
                const int kind = c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 0
                    : c.red() > 150 && c.green() > 150 && c.blue() > 150          ? 1
                    : c.blue() > 200 && c.red() < 60 && c.green() < 60            ? 2
                    : c.green() > 150 && c.red() < 100 && c.blue() < 100          ? 3
                                                                                  : -1;
                if (kind >= 0) {
                    spans[kind].first = qMin(spans[kind].first, x);
                    spans[kind].last = qMax(spans[kind].last, x);
                }
            }
        for (const Span &s : spans)
            QVERIFY(s.last >= 0);
        // Both ends are inclusive, hence the + 1: columns 0 to 23 are 24 wide.
        QCOMPARE(spans[0].last - spans[0].first + 1, Scale::Px(ChipRow::Side));
        QCOMPARE(spans[2].last - spans[2].first + 1, Scale::Px(ChipRow::Side));
        if (direction == Qt::RightToLeft) {
            // Read from the right, the order must be red picture, white amount, blue picture,
            // green amount, with the first picture touching the right edge. The other branch is
            // its mirror image.
            QCOMPARE(spans[0].last, shot.width() - 1);
            QVERIFY(spans[1].last < spans[0].first);
            QVERIFY(spans[2].last < spans[1].first);
            QVERIFY(spans[3].last < spans[2].first);
        } else {
            QCOMPARE(spans[0].first, 0);
            QVERIFY(spans[1].first > spans[0].last);
            QVERIFY(spans[2].first > spans[1].last);
            QVERIFY(spans[3].first > spans[2].last);
        }
    }

    // A narrow row wraps its chips onto lines, as high as its lines need.
    void costChipsWrap()
    {
        ChipRow row;
        QFont font;
        font.setPixelSize(18);
        row.setFont(font);
        row.SetChips({ { {}, QStringLiteral("1,500"), false }, { {}, QStringLiteral("2,500"), false },
            { {}, QStringLiteral("3,500"), false } });
        const int line = qMax(Scale::Px(ChipRow::Side), QFontMetrics(font).height());
        const int wide = row.sizeHint().width();
        // At the width it asks for, the row fits on one line. At its minimum width each chip gets
        // a line to itself, so three lines and the two gaps between them are needed: with lines of
        // 24 and gaps of 6 that would be 3 * 24 + 2 * 6 = 84.
        QCOMPARE(row.heightForWidth(wide), line);
        QCOMPARE(row.heightForWidth(row.minimumSizeHint().width()), 3 * line + 2 * Scale::Px(row.Spacing()));
        // One pixel under the wanted width must already wrap, which shows that the size hint has
        // no slack in it.
        QVERIFY(row.heightForWidth(wide - 1) > line);
        // A row without chips asks for no room at all, not for one empty line.
        row.SetChips({});
        QCOMPARE(row.sizeHint(), QSize(0, 0));
    }

    // Facts stand in even columns from the reading start, each at its column's leading edge.
    void factsStandInEvenColumns_data() { BothDirections(); }
    void factsStandInEvenColumns()
    {
        QFETCH(Qt::LayoutDirection, direction);
        // The two facts differ clearly in width, so the extent of the ink tells which one stands
        // in which half.
        FactRow row({ QStringLiteral("XXXX"), QStringLiteral("II") });
        row.setLayoutDirection(direction);
        const QFont font = Ink(row);
        row.resize(600, row.heightForWidth(600));
        QCOMPARE(row.height(), QFontMetrics(font).height());
        QImage shot(row.size(), QImage::Format_RGB32);
        shot.fill(Qt::black);
        row.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        // The inked columns of each half.
        const int column = (600 - Scale::Px(row.Spacing())) / 2;
        // The image is split at 300, in the middle of the gap. If the gap were 10, a column would
        // be 295 wide, the left one covering 0 to 294 and the right one 305 to 599, so ink of one
        // fact cannot be counted for the other.
        int first[2] = { INT_MAX, INT_MAX }, last[2] = { -1, -1 };
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (qGray(shot.pixel(x, y)) > 128) {
                    const int half = x < 300 ? 0 : 1;
                    first[half] = qMin(first[half], x);
                    last[half] = qMax(last[half], x);
                }
        QVERIFY(last[0] >= 0 && last[1] >= 0);
        const int wideHalf = direction == Qt::RightToLeft ? 1 : 0; // where "XXXX" stands
        QVERIFY(last[wideHalf] - first[wideHalf] > last[1 - wideHalf] - first[1 - wideHalf]);
        if (direction == Qt::RightToLeft) {
            // Letters keep a small distance from the edge of their box, so the ink may fall up to
            // three pixels short of it. Right to left, the first fact ends at the row's right edge
            // and the second at the right edge of the left column.
            QVERIFY(last[1] >= 600 - 3);
            QVERIFY(last[0] >= column - 3 && last[0] <= column);
        } else {
            QVERIFY(first[0] <= 2);
            QVERIFY(first[1] >= 600 - column && first[1] <= 600 - column + 2);
        }
    }

    // A fact wider than its column wraps in it, and the row grows to its lines.
    void aLongFactWrapsInItsColumn()
    {
        QFont font;
        font.setPixelSize(18);
        FactRow row({ QStringLiteral("short"), QStringLiteral("a fact of many words that cannot fit") });
        row.setFont(font);
        const int line = QFontMetrics(font).height();
        // At 2000 pixels half the row is ample for the long fact; at 300 a column is under 150 and
        // it has to break. The row takes the height of its tallest fact, so the short one beside
        // it does not matter.
        QCOMPARE(row.heightForWidth(2000), line);
        QVERIFY(row.heightForWidth(300) >= 2 * line);
        // New facts must replace the old measurements too: with one short fact the height falls
        // back to a single line, and with none to zero.
        row.SetFacts({ QStringLiteral("short") });
        QCOMPARE(row.heightForWidth(300), line);
        row.SetFacts({});
        QCOMPARE(row.heightForWidth(300), 0);
        QCOMPARE(row.sizeHint(), QSize(0, 0));
    }

    void costRows()
    {
        // The last value of a cost says whether there is enough of it, the opposite of the chip's
        // shortOf: true in the first entry gives shortOf false, false in the second gives true.
        QList<CostState> cost = { { 1, "w", 1500, true }, { 4, "c", 20, false }, { 7, "x", 3, true } };
        std::unique_ptr<QWidget> made(UiKit::CostRow(cost));
        QVERIFY(Classes::Has(made.get(), "cost-row"));
        auto *row = qobject_cast<ChipRow *>(made.get());
        QVERIFY(row);
        // The chips are drawn by the row itself: no element for each.
        QVERIFY(row->findChildren<QWidget *>().isEmpty());
        auto chips = row->Chips();
        QCOMPARE(chips.size(), 3);
        QCOMPARE(chips[0].text, QStringLiteral("1,500"));
        QVERIFY(!chips[0].shortOf && !chips[0].picture.isNull());
        QVERIFY(chips[1].shortOf);
        // No picture for an unknown resource, the amount still shows.
        QVERIFY(chips[2].picture.isNull());
        QCOMPARE(chips[2].text, QStringLiteral("3"));

        // Filling replaces the chips that were there and does not append: three before, one after.
        UiKit::FillCost(row, QList<CostState> { { 2, "c", 7, true } });
        chips = row->Chips();
        QCOMPARE(chips.size(), 1);
        QCOMPARE(chips[0].text, QStringLiteral("7"));

        // Layout trees may hold a chip row for FillCost to fill; another element is left alone.
        QVERIFY(Loader::Registered(QStringLiteral("ChipRow")));
        QWidget bare;
        UiKit::FillCost(&bare, cost);
        QVERIFY(bare.findChildren<QWidget *>().isEmpty());
    }

    void fields()
    {
        std::unique_ptr<TextField> input(UiKit::Input("qty", "Amount", "5"));
        QCOMPARE(input->objectName(), QStringLiteral("qty"));
        QCOMPARE(input->LabelText(), QStringLiteral("Amount"));
        QCOMPARE(input->Value(), QStringLiteral("5"));
        QCOMPARE(Classes::List(input.get()), (QStringList { "field", "war-field" }));
        QVERIFY(!input->Password());
        // The limit also holds for text set by code and not just for typing: 30 characters are cut
        // to 20, and in the secret field below 80 are cut to 64.
        input->SetValue(QString(30, 'a'));
        QCOMPARE(input->Value().size(), 20);

        std::unique_ptr<TextField> secret(UiKit::Secret("pw", "Password"));
        QVERIFY(secret->Password());
        QCOMPARE(qobject_cast<QLineEdit *>(secret->Editor())->echoMode(), QLineEdit::Password);
        secret->SetValue(QString(80, 'b'));
        QCOMPARE(secret->Value().size(), 64);
        QVERIFY(Classes::Has(secret.get(), "war-field"));
    }

    void resourceRows()
    {
        // There are four resources, so amounts after the fourth are ignored, while a shorter list
        // gives only as many entries as it has. The position in the list picks the icon: the
        // fourth amount gets icon-crop.
        std::unique_ptr<QWidget> six(UiKit::ResourceRow({ 1, 2, 3, 4, 5, 6 }, 40));
        auto entries = Kids(six.get());
        QCOMPARE(entries.size(), 4);
        // The row lets the mouse through, so a button or card it lies on still gets the click.
        QVERIFY(six->testAttribute(Qt::WA_TransparentForMouseEvents));
        auto parts = Kids(entries[3]);
        QVERIFY(Classes::Has(parts[0], "icon-crop"));
        QCOMPARE(parts[0]->size(), QSize(40, 40));
        QCOMPARE(TextOf(parts[1]), QStringLiteral("4"));

        std::unique_ptr<QWidget> two(UiKit::ResourceRow({ 1200, 5 }, 30));
        entries = Kids(two.get());
        QCOMPARE(entries.size(), 2);
        QVERIFY(Classes::Has(Kids(entries[0])[0], "icon-wood"));
        QVERIFY(Classes::Has(Kids(entries[1])[0], "icon-clay"));
        QCOMPARE(TextOf(Kids(entries[0])[1]), QStringLiteral("1,200"));
    }

    void folds()
    {
        std::unique_ptr<QWidget> fold(UiKit::Fold("rules", "Rules", "<b>body</b>", false));
        QCOMPARE(fold->objectName(), QStringLiteral("rules"));
        auto kids = Kids(fold.get());
        auto *header = qobject_cast<QAbstractButton *>(kids[0]);
        auto *body = qobject_cast<QLabel *>(kids[1]);
        QVERIFY(header && body);
        QCOMPARE(body->textFormat(), Qt::PlainText);
        QVERIFY(Classes::Has(body, "message-body"));
        // The sign label is found by the fold's own name with "-sign" added, so two folds with the
        // same name in one tree could not be told apart.
        auto *sign = Element::Q<QLabel>(fold.get(), "rules-sign");
        // Displayed() is asked instead of isVisible(), which would be false for the body in either
        // state as the fold is never shown in a window.
        QVERIFY(!Element::Displayed(body));
        QCOMPARE(sign->text(), QStringLiteral("+"));
        header->click();
        QVERIFY(Element::Displayed(body));
        QCOMPARE(sign->text(), QString(QChar(0x2212)));
        header->click();
        QVERIFY(!Element::Displayed(body));
        QCOMPARE(sign->text(), QStringLiteral("+"));

        std::unique_ptr<QWidget> open(UiKit::Fold("o", "T", "x", true));
        QVERIFY(Element::Displayed(Kids(open.get())[1]));
        QCOMPARE(Element::Q<QLabel>(open.get(), "o-sign")->text(), QString(QChar(0x2212)));
    }

    void rails()
    {
        QList<int> picks;
        std::unique_ptr<ScrollView> rail(UiKit::Rail(
            { { "Troops", "icon-wood" }, { "Buildings", "icon-clay" } }, 1, [&](int i) { picks.append(i); }));
        QCOMPARE(rail->width(), 230);
        QCOMPARE(rail->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        auto entries = Kids(rail.get());
        QCOMPARE(entries.size(), 2);
        QVERIFY(!Classes::Has(entries[0], "selected"));
        QVERIFY(Classes::Has(entries[1], "selected"));
        QCOMPARE(entries[0]->height(), 76 + 6); // the entry's box, its top margin outside
        auto *icon = entries[1]->findChild<Image *>();
        // The icon is tinted to match its entry: dark on the selected one, gold on the others.
        QCOMPARE(icon->Tint(), UiKit::StoreDark);
        QCOMPARE(entries[0]->findChild<Image *>()->Tint(), UiKit::StoreGold);
        QCOMPARE(entries[0]->findChild<QLabel *>()->text(), QStringLiteral("Troops"));
        // A click only reports the index; the rail does not move its selection, so a caller that
        // ignores the report leaves the old entry marked.
        qobject_cast<QAbstractButton *>(entries[0])->click();
        QCOMPARE(picks, QList<int> { 0 });
        QVERIFY(Classes::Has(entries[1], "selected")); // the caller redraws

        // An index outside the list selects nothing, and a rail can be built without a handler.
        std::unique_ptr<ScrollView> none(UiKit::Rail({ { "a", "i" } }, 5, nullptr));
        QVERIFY(!Classes::Has(Kids(none.get())[0], "selected"));
    }

    void inlineStyledPieces()
    {
        std::unique_ptr<Label> heading(UiKit::Heading("<b>H</b>"));
        QVERIFY(heading->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(heading->textFormat(), Qt::PlainText);
        QCOMPARE(Style::Of(heading.get()).Get("font-size"), QStringLiteral("24px"));
        std::unique_ptr<Label> tag(UiKit::ActiveTag("on"));
        QCOMPARE(Style::Of(tag.get()).Get("border-top-left-radius"), QStringLiteral("26px"));

        int clicks = 0;
        std::unique_ptr<Button> round(
            UiKit::RoundButton("go", "+", UiKit::StoreGold, UiKit::StoreDark, [&] { ++clicks; }));
        QCOMPARE(round->objectName(), QStringLiteral("go"));
        QCOMPARE(round->size(), QSize(64, 64));
        round->click();
        QCOMPARE(clicks, 1);

        QWidget *list = nullptr;
        std::unique_ptr<ScrollView> pages(UiKit::ScreenPages(list));
        QCOMPARE(list, pages->Content());
        // A grow of 1 lets the pages take the spare height in a column, which leaves their content
        // to scroll inside.
        QCOMPARE(Grow::Of(pages.get()), 1);

        // A style sheet of its own that does not reach the children.
        Box host;
        host.setStyleSheet("QPushButton { color: rgb(1, 2, 3); }");
        auto *chip = new Button("chip");
        auto *inner = new Button("inner", chip);
        Element::Add(&host, chip);
        UiKit::Chip(chip, UiKit::StoreGreen, UiKit::StoreDark);
        // Style sheet colours reach a widget's palette when it is polished, and showing the host
        // does that. The chip must then have its own colour, while the button inside it still
        // follows the host's sheet.
        host.show();
        QCOMPARE(chip->palette().color(QPalette::ButtonText).rgba(), UiKit::StoreDark.rgba());
        QCOMPARE(inner->palette().color(QPalette::ButtonText), QColor(1, 2, 3));
    }

    // A long list built over several turns: the window's height at once, the rest on later
    // turns in order and before what was added after them; drawing the list again, live()
    // turning false and finishing it at once.
    void feedBuildsLongListsOverTurns()
    {
        // The window is not shown at first, so the feed can only go by its set height of 1000 to
        // decide how much to build at once.
        Box window;
        window.resize(400, 1000);
        QWidget *list = nullptr;
        ScrollView *pages = UiKit::ScreenPages(list);
        Element::Add(&window, pages);
        int made = 0;
        // Gives makers for items of a fixed 100 pixels, named by prefix and index. They hold a
        // reference to made, which therefore has to outlive the feeds.
        const auto items = [&made](const QString &prefix, int count) {
            std::vector<UiKit::Make> makers;
            for (int i = 0; i < count; ++i)
                makers.push_back([&made, prefix, i]() -> QWidget * {
                    // Counted before the null return, so made is the number of makers called and
                    // is one higher than the number of widgets once item 3 has been passed.
                    ++made;
                    if (i == 3)
                        return nullptr; // nothing to show for this one
                    auto *w = new QWidget;
                    w->setObjectName(prefix + QString::number(i));
                    w->setFixedHeight(100);
                    return w;
                });
            return makers;
        };
        // The pointer is copied when the lambda is made, so this has to come after ScreenPages has
        // set it.
        const auto names = [list] {
            QStringList out;
            for (QWidget *w : Kids(list))
                out.append(w->objectName());
            return out;
        };
        // The count is in makers, not widgets: expected("a", 11) leaves out a3 and holds ten
        // names, which at 100 pixels each fill the 1000 of the window.
        const auto expected = [](const QString &prefix, int count) {
            QStringList out;
            for (int i = 0; i < count; ++i)
                if (i != 3)
                    out.append(prefix + QString::number(i));
            return out;
        };

        auto *head = new QWidget;
        head->setObjectName("head");
        Element::Add(list, head);
        UiKit::Feed(list, items("a", 40));
        // What the window shows (1000 px of 100 px items, one of them skipped) and no more.
        QCOMPARE(made, 11);
        QCOMPARE(names(), QStringList { "head" } + expected("a", 11));
        // A pager added after the feed stays after every fed item.
        auto *pager = new QWidget;
        pager->setObjectName("pager");
        Element::Add(list, pager);
        QCoreApplication::sendPostedEvents();
        // One call lets the feed take one turn, and here that adds ten makers: 11 + 10 = 21.
        QCOMPARE(made, 21);
        // One of them taken out while it feeds: the rest still come, in place.
        Element::Remove(Element::Q(list, "a5"));
        // An insert position kept as a number would go wrong here. Before the removal, head and
        // twenty items stood at 0 to 20 and the pager at 21; afterwards the pager is at 20, so
        // adding at 21 would put the next item behind it. Five turns are more than the 19 makers
        // left need at the pace seen above.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::sendPostedEvents();
        QStringList all = expected("a", 40);
        all.removeOne("a5");
        QCOMPARE(names(), QStringList { "head" } + all + QStringList { "pager" });

        // Drawn again mid-feed (cleared and filled, or fed anew): only the last drawing's
        // items arrive.
        UiKit::Feed(list, items("b", 40));
        // The list is emptied while most of "b" is still to be built. The turns that follow must
        // notice this, or later "b" items would turn up beside the new content.
        Element::Clear(list);
        auto *plain = new QWidget;
        plain->setObjectName("plain");
        Element::Add(list, plain);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::sendPostedEvents();
        QCOMPARE(names(), QStringList { "plain" });
        // A second feed takes over: the first one's items not yet built never come.
        UiKit::Feed(list, items("c", 40));
        UiKit::Feed(list, items("d", 30));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::sendPostedEvents();
        // What the first feed had built before the second began stays: its eleven makers gave ten
        // items, and all of "d" follows them.
        QCOMPARE(names(), QStringList { "plain" } + expected("c", 11) + expected("d", 30));

        // Finished at once: every item, in order; a list without a feed is left as it is.
        Element::Clear(list);
        // Sends only deletions that are still waiting, so old widgets are out of the way without
        // giving any feed a turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UiKit::Feed(list, items("e", 40));
        UiKit::FinishFeed(list);
        QCOMPARE(names(), expected("e", 40));
        // With the feed used up, a second call must find nothing to do and not add the items
        // again.
        UiKit::FinishFeed(list);
        QCOMPARE(names(), expected("e", 40));

        // live() false: nothing more is built.
        Element::Clear(list);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bool live = true;
        UiKit::Feed(list, items("f", 40), [&live] { return live; });
        // The first batch was built inside Feed() while live was still true, so its eleven makers
        // remain. From here on neither the turns nor FinishFeed may call another. The lambda reads
        // the variable by reference, so it has to outlive the feed.
        live = false;
        for (int i = 0; i < 5; ++i)
            QCoreApplication::sendPostedEvents();
        UiKit::FinishFeed(list);
        QCOMPARE(names(), expected("f", 11));

        // A shown view shorter than the window: what fills the view.
        Element::Clear(list);
        pages->setFixedHeight(300);
        window.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Pins the view between 200 and 300 pixels so that the count below is certain: two items
        // of 100 leave a gap, the third fills it.
        QVERIFY(pages->viewport()->height() <= 300 && pages->viewport()->height() > 200);
        made = 0;
        UiKit::Feed(list, items("g", 40));
        QCOMPARE(names(), expected("g", 3));
    }

    // Fed into a shown list, an item comes at the list's inner width, shown, unless its maker
    // hid it: then it stays hidden and takes no room.
    void fedItemsComeAtTheListsWidth()
    {
        ShownPages shown;
        QWidget *list = shown.list;
        UiKit::Feed(list, ShownPages::Cards(3, [](int i, QWidget *card) {
            if (i == 1)
                card->hide();
        }));
        // Worked out from the list and its margins right after the feed, before another layout
        // pass. Further down the same item is measured against the layout's own rectangle, so
        // together the checks show that it does not appear at one width and then jump to another.
        const int width = list->contentsRect().width() - list->layout()->contentsMargins().left()
            - list->layout()->contentsMargins().right();
        auto *first = Element::Q(list, QStringLiteral("card0"));
        auto *hidden = Element::Q(list, QStringLiteral("card1"));
        QVERIFY(first && hidden);
        QVERIFY(first->isVisible());
        QCOMPARE(first->width(), width);
        QCOMPARE(first->height(), first->heightForWidth(width));
        QVERIFY(!hidden->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Checked again after the layout requests, since showing or laying out the list must not
        // bring back an item that its maker hid.
        QVERIFY(!hidden->isVisible());
        QCOMPARE(first->width(), list->layout()->contentsRect().width());
        auto *last = Element::Q(list, QStringLiteral("card2"));
        // QRect's bottom() is the last row inside, so the next free one is one more: an item at 0
        // with height 50 has bottom 49, and with a spacing of 8 the next stands at 58. Only one
        // spacing fits in, so the hidden card between them takes neither height nor gap.
        QCOMPARE(last->y(), first->geometry().bottom() + 1 + list->layout()->spacing());
    }

    // Fed into a shown list, each batch is laid out with the list: every item at the list's
    // width, under the one before, and what is added after the feed is laid out too.
    void fedItemsAreLaidOutWithTheList()
    {
        ShownPages shown;
        Box &window = shown.window;
        QWidget *list = shown.list;
        UiKit::Feed(list, ShownPages::Cards(20, [](int, QWidget *card) { card->setMinimumHeight(80); }));
        // Sends the pending layout requests and then activates the window's layout, so positions
        // are final when they are read even if a request is still to be handled.
        const auto settle = [&window] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (window.layout())
                window.layout()->activate();
        };
        settle();
        const int first = int(Kids(list).size());
        // Guards the point of the test: if the first batch were the whole list, no later batch
        // would be laid out at all. The number is printed when it fails, as it depends on the
        // font.
        QVERIFY2(first > 1 && first < 20, qPrintable(QString::number(first)));
        // Each turn is followed by a layout pass, as it would be on screen, so later batches join
        // a list that is already placed.
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::sendPostedEvents();
            settle();
        }
        auto *pager = new QWidget;
        pager->setFixedHeight(40);
        Element::Add(list, pager);
        settle();
        const QList<QWidget *> kids = Kids(list);
        QCOMPARE(kids.size(), 21);
        // A disabled QLayout places nothing, so if it were left that way the pager and anything
        // added later would keep the wrong place and size.
        QVERIFY(list->layout()->isEnabled());
        const int width = list->layout()->contentsRect().width();
        // Starts at -1 so that a first item at y 0 passes. After that each item has to begin below
        // the last row of the one before, so an overlap of even one pixel fails.
        int bottom = -1;
        for (QWidget *kid : kids) {
            QCOMPARE(kid->width(), width);
            QVERIFY2(kid->y() > bottom, qPrintable(kid->objectName()));
            // Wrapped cards need at least the height their text takes at this width; the pager has
            // no such rule and is held to its fixed 40.
            QVERIFY(kid->height() >= (kid->hasHeightForWidth() ? kid->heightForWidth(width) : 40));
            bottom = kid->geometry().bottom();
        }
    }
};

// Supplies the main() that creates the application object widgets need and runs the slots. The
// .moc include below it brings in the meta-object code, which is needed because the Q_OBJECT class
// is declared in a .cpp and not in a header.
QTEST_MAIN(TestUiKit)
#include "tst_ui_kit.moc"
