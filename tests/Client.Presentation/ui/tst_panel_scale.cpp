/*
 * Checks that lengths written for a 1080 by 1920 reference panel come out right at other window
 * sizes, from the bare ratio up to painted pixels. A small theme and a layout file are written to
 * a temporary folder, which becomes the asset root for each test, so the expected numbers rest on
 * those two texts. The window tests share one path: set the panel, build widgets under a
 * RootWindow, resize it, let the event loop turn, then measure. Scale and panel are reached
 * through static calls and outlive a root, so each test with a root sets the panel before it
 * resizes.
 */
#include "ui/Assets.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/Loader.h"
#include "ui/Placement.h"
#include "ui/RootWindow.h"
#include "ui/Scale.h"
#include "ui/Style.h"
#include "ui/TextField.h"

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {
// A theme of a few reference lengths, so that the checks do not follow the real theme's numbers.
constexpr const char *Theme = R"(
* { font-size: 20px; }
QLabel[class~="big"] { font-size: 24px; }
Box[class~="card"] { qproperty-inset: "16 32"; qproperty-spacing: 10; }
)";

// Covers three ways a layout file gives a length: numbers for the layout's spacing and margins, a
// string for the box's inset, and a size for the minimum. The values halve without rounding: 12
// gives 6, 20 gives 10, 40 gives 20 and 300 gives 150.
constexpr const char *Layout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <widget class="QWidget" name="form">
  <layout class="QVBoxLayout" name="form-layout">
   <property name="spacing"><number>12</number></property>
   <property name="leftMargin"><number>20</number></property>
   <property name="topMargin"><number>20</number></property>
   <property name="rightMargin"><number>20</number></property>
   <property name="bottomMargin"><number>20</number></property>
   <item>
    <widget class="Box" name="inner">
     <property name="inset"><string>40</string></property>
     <property name="minimumSize"><size><width>300</width><height>80</height></size></property>
    </widget>
   </item>
  </layout>
 </widget>
</ui>
)";

// Resizes the root and waits until it has rescaled. The root does that in a later turn of the
// event loop, not inside resize(), so a measurement taken straight after resize() would still see
// the old scale.
void Settle(RootWindow &root, QSize size)
{
    root.resize(size);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
} // namespace

// A slot ending in _data fills the rows for the slot of the same name, and each row runs with
// init() before it and cleanup() after it.
class TestPanelScale : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    // Runs once, before the first init(). Each file is closed before anything loads it, since
    // buffered text might not be on disk yet. A check that fails here makes Qt Test skip the test
    // functions, so none of them runs against half a set of files.
    void initTestCase()
    {
        QDir(_dir.path()).mkpath(QStringLiteral("Kavrolin"));
        QFile theme(_dir.filePath(QStringLiteral("Kavrolin/Theme.qss")));
        QVERIFY(theme.open(QIODevice::WriteOnly));
        theme.write(Theme);
        theme.close();
        QFile layout(_dir.filePath(QStringLiteral("Kavrolin/Form.ui")));
        QVERIFY(layout.open(QIODevice::WriteOnly));
        layout.write(Layout);
        layout.close();
    }
    // cleanup() drops the root after each test, so it has to be set again here.
    void init() { Assets::SetRoot(_dir.path()); }
    void cleanup() { Assets::SetRoot({}); }

    // The match value weighs the two ratios: 0 takes the width's, 1 the height's, and 0.5 their
    // geometric mean. For 1280 by 800 the ratios are about 1.185 and 0.417, so the scale is 0.417
    // by height and the root of 0.494, about 0.703, when blended. A side of zero gives 1.0 instead
    // of a scale of zero, which would wipe out the lengths.
    void scaleBlendsBothRatios_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<double>("match");
        QTest::addColumn<double>("scale");
        QTest::newRow("reference") << QSizeF(1080, 1920) << 0.0 << 1.0;
        QTest::newRow("half") << QSizeF(540, 960) << 0.0 << 0.5;
        QTest::newRow("half, blended") << QSizeF(540, 960) << 0.5 << 0.5;
        QTest::newRow("narrow phone by width") << QSizeF(420, 860) << 0.0 << 420.0 / 1080;
        QTest::newRow("landscape blended")
            << QSizeF(1280, 800) << 0.5 << std::sqrt(1280.0 / 1080 * 800.0 / 1920);
        QTest::newRow("by height") << QSizeF(1280, 800) << 1.0 << 800.0 / 1920;
        QTest::newRow("no width") << QSizeF(0, 960) << 0.5 << 1.0;
        QTest::newRow("no height") << QSizeF(540, 0) << 0.5 << 1.0;
    }
    void scaleBlendsBothRatios()
    {
        QFETCH(QSizeF, window);
        QFETCH(double, match);
        QFETCH(double, scale);
        // The ratios are not exact in binary, so a tiny difference counts as equal.
        QVERIFY(std::abs(Scale::For(window, QSizeF(1080, 1920), match) - scale) < 1e-9);
    }

    // A sheet's lengths round to the nearest pixel, a radius down: a circle (radius half its size)
    // stays within half its scaled size, which the style would otherwise draw square.
    void sheetLengths_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("scaled");
        // 56px comes to 39.37 and rounds to 39; the radius of 28px comes to 19.68 and goes down to
        // 19. Rounded to 20, it would pass half of 39, which is 19.5.
        QTest::newRow("landscape circle") << 0.703 << "QLabel { min-height: 56px; border-radius: 28px; }"
                                          << "QLabel { min-height: 39px; border-radius: 19px; }";
        // Halves round away from zero: 5.5 gives 6 and -1.5 gives -2, while the radius of 2.75
        // goes down to 2. The sheet also has uneven spacing and a radius for a single corner, and
        // both must be read like the plain form.
        QTest::newRow("half dot") << 0.5 << "*{max-width: 11px;border-top-left-radius:5.5px;margin: -3px 1px}"
                                  << "*{max-width: 6px;border-top-left-radius:2px;margin: -2px 1px}";
        // Both lengths come to 0.2 and would vanish; a length that is not zero keeps at least one
        // pixel, even where a radius rounds down.
        QTest::newRow("a hairline radius") << 0.1 << "a { border-radius: 2px; padding: 2px }"
                                           << "a { border-radius: 1px; padding: 1px }";
    }
    void sheetLengths()
    {
        QFETCH(double, scale);
        QFETCH(QString, sheet);
        QFETCH(QString, scaled);
        const double before = Scale::Current();
        Scale::SetCurrent(scale);
        const QString out = Scale::Sheet(sheet);
        // The scale is put back before the comparison, because a failed comparison leaves the
        // function at once and would hand this scale to the next test.
        Scale::SetCurrent(before);
        QCOMPARE(out, scaled);
    }

    // The root sets the scale from its own size once the size has settled; an empty size
    // keeps the scale it had.
    void rootSetsScaleAndReferenceSize()
    {
        RootWindow root;
        Scale::SetPanel(QSizeF(1080, 1920), 0.0);
        root.show();
        Settle(root, QSize(540, 960));
        QCOMPARE(Scale::Current(), 0.5);
        // The window divided by its scale: 540 by 960 at 0.5 is the full panel again.
        QCOMPARE(root.ReferenceSize(), QSizeF(1080, 1920));
        QCOMPARE(Scale::Px(24), 12);
        QCOMPARE(Scale::Px(1), 1); // a hairline stays visible
        QCOMPARE(Scale::Px(0), 0);
        // The formula answers 1.0 for a missing side, so the root has to pass over an empty size
        // to stay at 0.5.
        Settle(root, QSize(0, 0));
        QCOMPARE(Scale::Current(), 0.5);
        // A new match value rescales without a resize.
        Settle(root, QSize(1280, 800));
        Scale::SetPanel(QSizeF(1080, 1920), 0.5);
        QCoreApplication::processEvents();
        QVERIFY(std::abs(Scale::Current() - std::sqrt(1280.0 / 1080 * 800.0 / 1920)) < 1e-9);
    }

    // Theme, inline style, code and layout file lengths all follow the scale, both ways.
    void everyKindOfLengthScales()
    {
        RootWindow root;
        Scale::SetPanel(QSizeF(1080, 1920), 0.0);
        auto *label = new Label(QStringLiteral("نص"));
        label->setProperty("class", QStringLiteral("big"));
        Element::Add(&root, label);
        auto *padded = Box::Column();
        Style::Of(padded).Padding(20, 20, 20, 20);
        Element::Add(&root, padded);
        auto *sized = new QWidget;
        Style::Of(sized).Width(380).Height(64);
        Element::Add(&root, sized);
        auto *card = Box::Column();
        card->setProperty("class", QStringLiteral("card"));
        Element::Add(&root, card);
        QWidget *form = Loader::Load(QStringLiteral("Kavrolin/Form"));
        Element::Add(&root, form);
        auto *inner = Element::Q<Box>(form, QStringLiteral("inner"));
        QVERIFY(inner);
        root.show();

        // Filled by position in the two calls below, so the order of the fields matters: a field
        // put in the middle shifts the numbers after it.
        struct Expect {
            int font, padding, width, height, cardTop, cardSide, cardSpacing, formMargin, formSpacing,
                innerInset, innerMinWidth;
        };
        const auto check = [&](const Expect &e) {
            QCOMPARE(label->font().pixelSize(), e.font);
            QCOMPARE(padded->contentsMargins(), QMargins(e.padding, e.padding, e.padding, e.padding));
            QCOMPARE(sized->width(), e.width);
            QCOMPARE(sized->height(), e.height);
            QCOMPARE(card->layout()->contentsMargins().top(), e.cardTop);
            QCOMPARE(card->layout()->contentsMargins().left(), e.cardSide);
            QCOMPARE(card->layout()->spacing(), e.cardSpacing);
            QCOMPARE(form->layout()->contentsMargins().left(), e.formMargin);
            QCOMPARE(form->layout()->spacing(), e.formSpacing);
            QCOMPARE(inner->layout()->contentsMargins().top(), e.innerInset);
            QCOMPARE(inner->minimumWidth(), e.innerMinWidth);
        };
        Settle(root, QSize(540, 960));
        check({ 12, 10, 190, 32, 8, 16, 5, 10, 6, 20, 150 });
        // Growing again shows that the lengths are kept as written. Applying the new scale of 1.0
        // to the values already halved would leave the font at 12 instead of 24.
        Settle(root, QSize(1080, 1920));
        check({ 24, 20, 380, 64, 16, 32, 10, 20, 12, 40, 300 });
        // Made after the change: at the current scale at once.
        auto *late = new QWidget;
        Style::Of(late).Size(100, 50);
        QCOMPARE(late->size(), QSize(100, 50));
        delete late;
    }

    // A size is the element's painted box: its margin lies outside it, on the side of the screen
    // it names under the right-to-left root, and what the element holds (a box's children, a
    // label's or a button's text) lies inside the box as painted, at every window size.
    void sizesLeaveMarginsOutside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("side");
        for (const char *kind : { "box", "label", "button" })
            for (const char *side : { "left", "right", "top", "bottom" })
                QTest::addRow("%s, margin %s", kind, side)
                    << QString::fromLatin1(kind) << QString::fromLatin1(side);
    }
    void sizesLeaveMarginsOutside()
    {
        QFETCH(QString, kind);
        QFETCH(QString, side);
        RootWindow root;
        Scale::SetPanel(QSizeF(1080, 1920), 0.5);
        auto *holder = Box::Row();
        // Black behind the element sets its margin apart from the element's own blue in the
        // grabbed picture.
        Style::Of(holder).Background(Qt::black);
        Element::Add(&root, holder);
        QWidget *element = nullptr;
        QWidget *inside = nullptr;
        if (kind == QLatin1String("box")) {
            auto *box = Box::Row();
            inside = new QWidget;
            Grow::Set(inside, 1);
            Element::Add(box, inside);
            element = box;
        } else if (kind == QLatin1String("label")) {
            element = new Label(QStringLiteral("قمح"));
        } else {
            element = new Button(QStringLiteral("قمح"));
        }
        // The pixel check below relies on this colour: its red of 20 and green of 90 stay under
        // the limit of 120, so the background is not taken for text, while strokes of white text
        // pass.
        const QColor back(20, 90, 200);
        // The size first, then the margin: the size keeps the box it was given.
        Style style = Style::Of(element);
        style.Size(200, 80).Background(back).Colour(Qt::white).FontSize(30).BorderWidth(0).Padding(
            0, 0, 0, 0);
        style.Set(QStringLiteral("margin-") + side, Style::Px(30));
        Element::Add(holder, element);
        root.show();

        for (const QSize window : { QSize(540, 960), QSize(1080, 1920), QSize(1280, 800) }) {
            Settle(root, window);
            const int margin = Scale::Px(30);
            const QSize box(Scale::Px(200), Scale::Px(80));
            const bool across = side == QLatin1String("left") || side == QLatin1String("right");
            // The widget is larger than the box it was given. At half scale a left margin of 30 is
            // 15 and the box is 100 by 40, so the widget is 115 by 40 and the box starts at x 15.
            // A right or bottom margin adds to the size too, but leaves the box at the origin.
            QCOMPARE(element->size(), box + (across ? QSize(margin, 0) : QSize(0, margin)));
            QRect expected(QPoint(), box);
            if (side == QLatin1String("left"))
                expected.moveLeft(margin);
            else if (side == QLatin1String("top"))
                expected.moveTop(margin);
            // Grabbed with what lies behind it: the element alone would show its own colour
            // in its margin too.
            const QImage picture = root.grab().toImage();
            const QPoint at = element->mapTo(&root, QPoint());
            QRect painted;
            QRect ink;
            for (int y = 0; y < element->height(); ++y)
                for (int x = 0; x < element->width(); ++x) {
                    const QColor c = picture.pixelColor(at + QPoint(x, y));
                    if (c == back)
                        painted |= QRect(x, y, 1, 1);
                    else if (c.red() > 120 && c.green() > 120)
                        ink |= QRect(x, y, 1, 1);
                }
            QCOMPARE(painted, expected);
            // The plain box has no text to look for. Its growing child stands in for it: it fills
            // the contents across, so its x and width show whether the margin moved them.
            if (inside) {
                QCOMPARE(element->contentsRect(), expected);
                QCOMPARE(inside->x(), expected.x());
                QCOMPARE(inside->width(), expected.width());
            } else {
                QVERIFY2(!ink.isEmpty() && expected.contains(ink),
                    qPrintable(QStringLiteral("text at %1,%2 %3x%4")
                                   .arg(ink.x())
                                   .arg(ink.y())
                                   .arg(ink.width())
                                   .arg(ink.height())));
            }
        }
    }

    // Placement lengths are reference pixels unless they are window pixels.
    void placementScalesReferenceLengthsOnly()
    {
        RootWindow root;
        Scale::SetPanel(QSizeF(1080, 1920), 0.0);
        root.show();
        Settle(root, QSize(540, 960));
        auto *badge = new QWidget;
        Edges e;
        e.left = Length::Px(100);
        e.top = Length::Win(100);
        e.width = Length::Px(80);
        e.height = Length::Pct(10);
        Placement::Set(badge, e);
        Element::Add(&root, badge);
        // At half scale the left of 100 is 50 and the width of 80 is 40. The top stays at 100
        // window pixels, and the height is a tenth of the window's 960, with no scale applied on
        // top.
        QCOMPARE(badge->geometry(), QRect(50, 100, 40, 96));
        Settle(root, QSize(1080, 1920));
        QCOMPARE(badge->geometry(), QRect(100, 100, 80, 192));
    }

    // Several resizes in one turn rescale once, and what the player typed and where the focus
    // was stay as they were.
    void resizeRescalesOnceAndKeepsInput()
    {
        RootWindow root;
        Scale::SetPanel(QSizeF(1080, 1920), 0.0);
        auto *first = new TextField(QStringLiteral("name"), QString(), QString());
        auto *second = new TextField(QStringLiteral("password"), QString(), QString());
        Element::Add(&root, first);
        Element::Add(&root, second);
        root.show();
        Settle(root, QSize(540, 960));
        // The focus widget is known to the application only while its window is active, so the
        // window must be on screen and activated before the editor takes focus.
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        root.activateWindow();
        second->Editor()->setFocus();
        QTest::keyClicks(second->Editor(), QStringLiteral("Sr9"));
        // Created after the first settle, so it counts the three resizes below and nothing
        // earlier. The one signal that follows belongs to the last size, 1080 by 1920, hence the
        // scale of 1.0.
        QSignalSpy rescaled(&root, &RootWindow::Rescaled);
        root.resize(700, 1300);
        root.resize(900, 1600);
        root.resize(1080, 1920);
        QCOMPARE(rescaled.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(rescaled.count(), 1);
        QCOMPARE(Scale::Current(), 1.0);
        QCOMPARE(second->Value(), QStringLiteral("Sr9"));
        QCOMPARE(QApplication::focusWidget(), second->Editor());
    }
};

QTEST_MAIN(TestPanelScale)
#include "tst_panel_scale.moc"
