/*
 * Checks the look of the kit's controls by building them in a real themed window and then
 * measuring their geometry or the pixels they paint. Most tests make a Sheet, put controls on it
 * and let its events and layouts settle; lengths are then read from widgets or from their style,
 * and ink, knobs and ticks from a grabbed picture by how bright the pixels are. Tests that take a
 * window size compare against the scale or simply repeat the same check at each size. The scale is
 * shared by the whole process, so a window must be settled before lengths are read, and a test
 * that sets the scale itself puts it back. The last test paints the controls in their states into
 * one picture for people to look at.
 */
#include "Screenshot.h"
#include "kit/MarketKit.h"
#include "kit/UiKit.h"
#include "ui/Assets.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Dropdown.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/RootWindow.h"
#include "ui/Scale.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Style.h"
#include "ui/TextField.h"
#include "ui/Toggle.h"

#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionComboBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The window sizes that the size-driven tests run through. The sheet of looks uses two columns
// when the width exceeds the height, so 1280x800 takes that path.
const QList<QSize> Sizes = { Screenshot::Phone, Screenshot::HalfPhone, QSize(1280, 800) };

// A themed root at a window size, its scale settled.
struct Sheet {
    // The window lives inside the Sheet, so a picture or a measure must be taken while the Sheet
    // of that test is still in scope.
    RootWindow root;
    Box *list = nullptr;

    // The column is filled and added before the window is resized and shown, and settling comes
    // last, so a test starts from a window whose first layout is done.
    explicit Sheet(QSize size)
    {
        list = Box::Column();
        Style::Of(list).Inset(16, 20, 16, 20).Spacing(10);
        list->SetCrossAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        Element::Add(&root, list);
        root.resize(size);
        root.show();
        Settle();
    }
    void Settle()
    {
        // One pass is not enough: handling an event or activating a layout can post further
        // events, such as a resize of a child that then lays out its own children. Activating the
        // root's layout applies pending geometry at once instead of waiting for a later turn of
        // the loop.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (root.layout())
                root.layout()->activate();
        }
    }
    // What the window shows where the widget lies.
    QImage Picture(QWidget *w)
    {
        // Settling comes before mapTo, as the widget's place is right only after layout. The root
        // is grabbed rather than the widget, so the theme's background behind it is in the
        // picture, and the picture's origin is the widget's own top left corner.
        Settle();
        return root.grab(QRect(w->mapTo(&root, QPoint(0, 0)), w->size())).toImage();
    }
    // A row of the sheet holding the widget alone (rows keep children at their own width).
    template <class W> W *Add(W *w)
    {
        // Returns the widget it was given, with its own type and already laid out, so a measure
        // can read its size in the same expression.
        auto *row = Box::Row();
        Element::Add(row, w);
        Element::Add(list, row);
        Settle();
        return w;
    }
};

// The default value is Latin text; the tests of text alignment pass their own value, which may be
// empty.
TextField *Field(bool multi, const QString &value = QStringLiteral("Sara"))
{
    auto *f = new TextField(QStringLiteral("f"), QStringLiteral("الاسم"), value);
    Classes::Set(f, QStringLiteral("field war-field"));
    f->SetMultiline(multi);
    Style::Of(f).Width(420);
    return f;
}

Toggle *Switch(const QString &caption, bool on)
{
    return marketkit::SwitchOf(QStringLiteral("t"), caption, on);
}

Dropdown *Choices()
{
    auto *d = new Dropdown({ QStringLiteral("الرومان"), QStringLiteral("الإغريق") }, 0);
    Classes::Set(d, QStringLiteral("war-dropdown"));
    Style::Of(d).Width(420);
    return d;
}

QLabel *Badge(const QString &count)
{
    auto *l = new Label(count);
    Classes::Set(l, QStringLiteral("nav-count"));
    return l;
}

// Asks the style where it draws the tick box, since the box is no widget of its own. initFrom
// copies the widget's rectangle, state and direction, but not its caption, which is set by hand.
// The answer is in the check box's own coordinates, so it can cut the box straight out of
// Sheet::Picture.
QRect IndicatorOf(QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
}

// The box of the bright pixels of a picture (a knob over its dim groove).
QRect BrightBox(const QImage &image, int threshold = 150)
{
    // Starts as a null rectangle, which a union ignores, so the result is just the bounds of the
    // pixels found. Bright pixels at (3, 2) and (7, 5) give a box at (3, 2) of 5 by 4. With no
    // bright pixel it stays null, with width and height 0. A lightness equal to the threshold does
    // not count.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).lightness() > threshold)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Finds the knob by its brightness, so it gives the knob as painted, in the coordinates of the
// slider's picture, and a null rectangle if nothing is bright enough.
QRect KnobOf(Sheet &sheet, QSlider *slider)
{
    return BrightBox(sheet.Picture(slider));
}

// Works as IndicatorOf does, for the arrow area of a drop-down: the rectangle comes from the style
// and is in the box's own coordinates.
QRect ArrowOf(QComboBox *box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.subControls = QStyle::SC_All;
    return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
}

// The measured length of a control in window pixels.
using Measure = std::function<int(Sheet &)>;

// Columns of a picture holding bright ink (text, ticks, knobs) against the dark theme.
QList<bool> InkColumns(const QImage &image, int threshold = 150)
{
    // One entry for each column. The inner loop stops at the first bright pixel, so a column
    // counts once however much ink it holds.
    QList<bool> ink(image.width(), false);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height() && !ink[x]; ++y)
            ink[x] = QColor(image.pixel(x, y)).lightness() > threshold;
    return ink;
}

// The mean x of the bright ink, as a share of the width.
double InkCentre(const QImage &image)
{
    // A stricter threshold than the default, so that only the brightest marks weigh in the mean.
    const QList<bool> ink = InkColumns(image, 180);
    double sum = 0;
    int n = 0;
    for (int x = 0; x < ink.size(); ++x)
        if (ink[x]) {
            sum += x;
            ++n;
        }
    // In a picture 400 wide with ink in columns 300 to 399 the mean is 349.5 and the share about
    // 0.87. Without ink the result is -1, which cannot be taken for a place in the picture and
    // fails a check for a minimum share.
    return n ? sum / n / image.width() : -1;
}

// One cell of the sheet of looks: a control in one state, with a caption above it.
struct Cell {
    // The control is made by a function rather than held ready, so it is created only when its
    // cell is built, inside a window that already exists, and anew for each window size.
    QString state;
    std::function<QWidget *()> make;
    bool focus = false;
};

// Returns the widget so that it can wrap the expression that makes it inside a cell's function.
QWidget *Disabled(QWidget *w)
{
    w->setEnabled(false);
    return w;
}

} // namespace

// The macro specialises a Qt template and so must stand at global scope; that is why the unnamed
// namespace closes before it and opens again after it. It lets a Measure travel as a column of
// test data.
Q_DECLARE_METATYPE(Measure)

namespace {
// One length to check: the name goes into the row's title, and the reference is the length at
// scale 1, to be multiplied by the window's scale.
struct Control {
    const char *name;
    double reference;
    Measure measure;
};
} // namespace

// QtTest runs each private slot as a test. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once for each row, and the names and types in QFETCH must match
// the columns added there.
class TestKitControls : public QObject {
    Q_OBJECT

private slots:
    // Each control's size at each window size is its reference size at that window's scale.
    void controlsScale_data()
    {
        // The measure itself is a column, so a single test body serves controls whose lengths are
        // found in quite different ways.
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("reference");
        QTest::addColumn<Measure>("measure");
        const QList<Control> controls = {
            { "line field", 62, [](Sheet &s) { return s.Add(Field(false))->Editor()->height(); } },
            { "multi-line field", 208, [](Sheet &s) { return s.Add(Field(true))->Editor()->height(); } },
            { "check box", 40,
                [](Sheet &s) {
                    // The width of the tick box alone; the row after this one takes the height of
                    // the whole switch.
                    return IndicatorOf(s.Add(Switch(QStringLiteral("الإغريق"), true))).width();
                } },
            { "check box height", 44,
                [](Sheet &s) { return s.Add(Switch(QStringLiteral("الإغريق"), true))->height(); } },
            { "slider knob", 40, [](Sheet &s) { return KnobOf(s, s.Add(new Slider(0, 10, 4))).width(); } },
            { "slider height", 44, [](Sheet &s) { return s.Add(new Slider(0, 10, 4))->height(); } },
            { "drop-down", 63, [](Sheet &s) { return s.Add(Choices())->height(); } },
            { "drop-down arrow", 48, [](Sheet &s) { return ArrowOf(s.Add(Choices())).width(); } },
            { "rail entry", 76,
                [](Sheet &s) {
                    // Two entries are made and the second is measured. The button's height
                    // includes its top margin, which is taken off: at scale 0.5, with a margin of
                    // 3 pixels, a button 41 high counts as 38, which is 76 × 0.5.
                    auto *rail = UiKit::Rail({ { QStringLiteral("القوات"), QStringLiteral("icon-wood") },
                                                 { QStringLiteral("المباني"), QStringLiteral("icon-clay") } },
                        0, {});
                    Style::Of(rail).Height(400);
                    s.Add(rail);
                    // The entry's box: its top margin of 6 lies outside it.
                    return Element::ContentOf(rail)->findChildren<QPushButton *>().value(1)->height()
                        - Scale::Px(6);
                } },
            { "round button", 64,
                [](Sheet &s) {
                    return s
                        .Add(UiKit::RoundButton(
                            QStringLiteral("r"), QStringLiteral("+"), UiKit::StoreGold, UiKit::StoreDark, {}))
                        ->height();
                } },
            { "pill", 69, [](Sheet &s) { return s.Add(UiKit::ActiveTag(QStringLiteral("نشط")))->height(); } },
            { "badge", 26, [](Sheet &s) { return s.Add(Badge(QStringLiteral("3")))->height(); } },
            { "tab", 57,
                [](Sheet &s) {
                    return s.Add(marketkit::TabButton(QStringLiteral("t"), QStringLiteral("الوارد"), true))
                        ->height();
                } },
        };
        // Each control is paired with each size, giving titles such as "tab at 1280x800" that tell
        // which pair failed.
        for (QSize size : Sizes)
            for (const Control &c : controls)
                QTest::addRow("%s at %dx%d", c.name, size.width(), size.height())
                    << size << c.reference << c.measure;
    }
    void controlsScale()
    {
        QFETCH(QSize, window);
        QFETCH(double, reference);
        QFETCH(Measure, measure);
        // The sheet has to exist before the current scale is read, because the scale follows the
        // window that was shown. The check below then makes sure that the measure runs at the
        // scale the expected length is worked out with.
        Sheet sheet(window);
        const double scale = Scale::For(QSizeF(window), Scale::Reference(), Scale::Match());
        QVERIFY(std::abs(Scale::Current() - scale) < 1e-9);
        // Creates the control on the sheet and reads its length. For the line field at scale 0.5
        // the expected length is 62 × 0.5 = 31, so 29 to 33 pixels pass.
        const int measured = measure(sheet);
        // Each length of a control is rounded on its own: a few of them add up to 2 pixels.
        QVERIFY2(std::abs(measured - reference * scale) <= 2.5,
            qPrintable(QStringLiteral("%1 px, expected %2").arg(measured).arg(reference * scale)));
    }

    // Switches side by side keep clear of each other: a box never touches the caption before it.
    void switchesInARowStandApart_data()
    {
        // These rows hold nothing but a window size, and the tests of the slider knob and of the
        // sheet of looks reuse them.
        QTest::addColumn<QSize>("window");
        for (QSize size : Sizes)
            QTest::addRow("%dx%d", size.width(), size.height()) << size;
    }
    void switchesInARowStandApart()
    {
        QFETCH(QSize, window);
        Sheet sheet(window);
        auto *row = Box::Row();
        // The switches go into one row of their own instead of through Sheet::Add, which would
        // give each its own row and leave no gap between neighbours to measure.
        for (const char *caption : { "الرومان", "الإغريق", "الطبيعة" })
            Element::Add(row, Switch(QString::fromUtf8(caption), false));
        Element::Add(sheet.list, row);
        sheet.Settle();
        // The picture is searched with a threshold of 100, below the default of 150, so dimmer
        // parts of boxes and letters count as ink as well and do not make a gap look wider than it
        // is.
        const QImage image = sheet.Picture(row);
        // The empty runs between ink: inside a caption they are a word's gap at most; the
        // widest between a caption and the next box is the switch's gap.
        const QList<bool> ink = InkColumns(image, 100);
        // Only the stretch between the first and the last ink is looked at, which leaves out the
        // empty space at both ends of the row. Without ink both are -1, and the check below stops
        // the test before that is used as an index.
        const int first = int(ink.indexOf(true));
        const int last = int(ink.lastIndexOf(true));
        QVERIFY(first >= 0);
        QList<int> gaps;
        int run = 0;
        // A run of empty columns is stored when the next ink column ends it: ink, empty, empty,
        // ink, empty, ink gives 2 and 1. The last column looked at is ink, so no run is left open
        // after the loop.
        for (int x = first; x <= last; ++x) {
            if (!ink[x]) {
                ++run;
            } else if (run) {
                gaps.append(run);
                run = 0;
            }
        }
        // Widest first, so the second entry is the smaller of the two widest gaps, and if it is
        // wide enough both are. Gaps of 3, 14, 2 and 12 become 14, 12, 3, 2, and 12 is the one
        // compared.
        std::sort(gaps.begin(), gaps.end(), std::greater<int>());
        QVERIFY(gaps.size() >= 2);
        // Two gaps between three switches, each at least the switch's gap.
        QVERIFY2(gaps[1] >= Scale::Px(Toggle::TrailingGap) - 1, qPrintable(QString::number(gaps[1])));
    }

    // A knob is round at every size: the corners of its box show the groove's side, not the knob.
    void sliderKnobIsRound_data() { switchesInARowStandApart_data(); }
    void sliderKnobIsRound()
    {
        QFETCH(QSize, window);
        Sheet sheet(window);
        auto *slider = sheet.Add(new Slider(0, 10, 5));
        // The width is set after the slider was added; Picture settles the sheet again, so the new
        // width is in place before the grab.
        Style::Of(slider).Width(400);
        const QImage image = sheet.Picture(slider);
        // The check for an empty box must come first: a null box has width and height 0, which
        // would pass as equally wide and high, and its corners are not pixels of the knob.
        const QRect knob = BrightBox(image);
        QVERIFY(!knob.isEmpty());
        // One pixel of difference is allowed, as the edge of a small circle may round differently
        // across and down.
        QVERIFY2(std::abs(knob.width() - knob.height()) <= 1,
            qPrintable(QStringLiteral("%1x%2").arg(knob.width()).arg(knob.height())));
        // A square knob fills the corners of its box; a round one leaves them dark.
        for (const QPoint corner :
            { knob.topLeft(), knob.topRight(), knob.bottomLeft(), knob.bottomRight() }) {
            // The same limit as BrightBox uses, so a corner passes when it was not itself counted
            // as knob. For a round knob 40 wide the corner lies about 28 from the centre, well
            // outside the radius of 20.
            const QColor c = image.pixelColor(corner);
            QVERIFY2(c.lightness() <= 150, qPrintable(c.name()));
        }
    }

    // Typed text and picked choices start at the reading side, Latin text as much as Arabic.
    void textStartsAtTheRight_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("before");
        // Three controls, two moments and two texts give twelve rows.
        for (const char *control : { "line", "multi-line", "drop-down" })
            for (bool before : { false, true }) {
                const char *when = before ? "before it is shown" : "once shown";
                QTest::addRow("%s, Latin, %s", control, when)
                    << QString::fromLatin1(control) << QStringLiteral("Sara") << before;
                QTest::addRow("%s, Arabic, %s", control, when)
                    << QString::fromLatin1(control) << QStringLiteral("الرومان") << before;
            }
    }
    void textStartsAtTheRight()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(bool, before); // the text is there before the control joins the right-to-left tree
        // One window size is enough here, since the result is a share of the control's width and
        // not a length in pixels.
        Sheet sheet(Screenshot::HalfPhone);
        QWidget *ink = nullptr;
        if (control == QLatin1String("drop-down")) {
            auto *d = Choices();
            // When the text is not to be there before, an empty choice stands in until the control
            // is on the sheet. The final text is set after adding in both cases, so the rows
            // differ only in what the control held when it joined the window.
            d->SetChoices({ before ? text : QString() }, 0);
            sheet.Add(d);
            d->SetChoices({ text }, 0);
            ink = d;
        } else {
            auto *f = Field(control == QLatin1String("multi-line"), before ? text : QString());
            sheet.Add(f);
            f->SetValue(text);
            // Only the editor is pictured, so nothing else the field shows can shift the mean of
            // the ink.
            ink = f->Editor();
        }
        // In an editor 300 wide, ink in columns 240 to 289 has its mean at 264.5, a share of 0.88,
        // and passes; the same word in columns 10 to 59 gives 0.115 and fails. A control that
        // shows no ink gives -1 and fails too.
        const double centre = InkCentre(sheet.Picture(ink));
        QVERIFY2(centre > 0.7, qPrintable(QString::number(centre)));
    }

    // The ticked box shows its tick boldly: dark ink on the gold box, not a faint grey mark.
    void tickedBoxShowsItsTick()
    {
        Sheet sheet(Screenshot::Phone);
        // Both switches have an empty caption and differ only in being on or off, so a difference
        // between their boxes comes from the tick state.
        auto *on = sheet.Add(Switch(QString(), true));
        auto *off = sheet.Add(Switch(QString(), false));
        const QRect box = IndicatorOf(on);
        // The indicator's rectangle is in the switch's coordinates and the picture starts at the
        // switch's corner, so it can be cut out without shifting it.
        const QImage ticked = sheet.Picture(on).copy(box);
        const QImage plain = sheet.Picture(off).copy(IndicatorOf(off));
        int gold = 0;
        int dark = 0;
        for (int y = 0; y < ticked.height(); ++y)
            for (int x = 0; x < ticked.width(); ++x) {
                const QColor c = ticked.pixelColor(x, y);
                // Each comparison adds 0 or 1, so the sums are pixel counts. No pixel counts
                // twice: red above 200 puts the lightness at 100 or more, and dark needs less than
                // 60.
                gold += c.red() > 200 && c.green() > 150 && c.blue() < 120;
                dark += c.lightness() < 60;
            }
        const int area = ticked.width() * ticked.height();
        // Of a box of 20 by 20, 400 pixels, more than 133 must be gold and more than 20 dark. A
        // tick that is only a shade of grey does not reach the second count.
        QVERIFY2(gold > area / 3, qPrintable(QString::number(gold)));
        QVERIFY2(dark > area / 20, qPrintable(QString::number(dark)));
        QVERIFY(ticked != plain);
    }

    // A theme's picture is found by its asset path; a missing one draws nothing.
    void themePicturesPointAtTheirFiles()
    {
        // Four cases in one sheet: a picture that exists, one that does not, a path that climbs
        // out with "..", and an address without the "asset:" prefix. The first becomes a file, the
        // next two become none, and the last stays as written.
        const QString sheet = Assets::SheetUrls(QStringLiteral(
            "a { image: url(\"asset:Kavrolin/Controls/tick\"); } b { image: url(\"asset:Kavrolin/none\"); } "
            "c { image: url(\"asset:../x\"); } d { image: url(plain.svg); }"));
        // The asset path carries no file ending; File adds it, as the check for "tick.svg" shows.
        const QString tick = Assets::File(QStringLiteral("Kavrolin/Controls/tick"));
        QVERIFY(tick.endsWith(QLatin1String("tick.svg")));
        QCOMPARE(sheet,
            QStringLiteral("a { image: url(\"%1\"); } b { image: none; } c { image: none; } d { image: "
                           "url(plain.svg); }")
                .arg(tick));
    }

    // Scaling the theme's lengths leaves a picture's file name alone, a folder named like a length too.
    void picturesKeepTheirNamesWhenScaled()
    {
        // The current scale is shared by the whole process, so it is kept here to be put back.
        const double before = Scale::Current();
        Scale::SetCurrent(0.5);
        const QString scaled
            = Scale::Sheet(QStringLiteral("a { image: url(\"/x/12px/t.svg\"); width: 12px; }"));
        // Restored before the comparison, because a failing QCOMPARE returns from the test at once
        // and would leave later tests running at 0.5.
        Scale::SetCurrent(before);
        // The width goes from 12px to 12 × 0.5 = 6px, while the same "12px" inside the quoted
        // address is kept.
        QCOMPARE(scaled, QStringLiteral("a { image: url(\"/x/12px/t.svg\"); width: 6px; }"));
    }

    // Every control in every state at each size, for looking at.
    void sheetOfLooks_data() { switchesInARowStandApart_data(); }
    void sheetOfLooks()
    {
        QFETCH(QSize, window);
        Sheet sheet(window);
        // The outer list holds titled rows and the inner one their cells; the optional third value
        // of a cell asks for it to be pictured with the focus.
        const QList<QPair<QString, QList<Cell>>> rows = {
            { QStringLiteral("حقل"),
                { { QStringLiteral("عادي"), [] { return Sized(Field(false), 260); } },
                    { QStringLiteral("معطّل"), [] { return Disabled(Sized(Field(false), 260)); } },
                    { QStringLiteral("مركّز"), [] { return Sized(Field(false), 260); }, true } } },
            { QStringLiteral("حقل متعدد الأسطر"),
                { { QStringLiteral("عادي"),
                      [] {
                          // The text is set after the field is made, which works because Sized
                          // hands back the field's own type. Its line break makes the field show
                          // more than one line.
                          auto *f = Sized(Field(true), 260);
                          f->SetValue(QStringLiteral("مرحبًا بكم في تحالف النخيل.\nالهجوم فجر الجمعة."));
                          return f;
                      } },
                    { QStringLiteral("معطّل"), [] { return Disabled(Sized(Field(true), 260)); } },
                    { QStringLiteral("مركّز"), [] { return Sized(Field(true), 260); }, true } } },
            { QStringLiteral("مربّع اختيار"),
                { { QStringLiteral("عادي"), [] { return Switch(QStringLiteral("الرومان"), false); } },
                    { QStringLiteral("مؤشَّر"), [] { return Switch(QStringLiteral("الإغريق"), true); } },
                    { QStringLiteral("معطّل"),
                        [] { return Disabled(Switch(QStringLiteral("الطبيعة"), false)); } },
                    { QStringLiteral("معطّل مؤشَّر"),
                        [] { return Disabled(Switch(QStringLiteral("الجرمان"), true)); } },
                    { QStringLiteral("مركّز"), [] { return Switch(QStringLiteral("البطل"), true); },
                        true } } },
            { QStringLiteral("منزلق"),
                { { QStringLiteral("عادي"), [] { return Sized(new Slider(0, 100, 30), 260); } },
                    { QStringLiteral("معطّل"), [] { return Disabled(Sized(new Slider(0, 100, 60), 260)); } },
                    { QStringLiteral("مركّز"), [] { return Sized(new Slider(0, 100, 80), 260); }, true } } },
            { QStringLiteral("قائمة منسدلة"),
                { { QStringLiteral("عادي"), [] { return Sized(Choices(), 260); } },
                    { QStringLiteral("معطّل"), [] { return Disabled(Sized(Choices(), 260)); } },
                    { QStringLiteral("مركّز"), [] { return Sized(Choices(), 260); }, true } } },
            { QStringLiteral("مدخل الشريط"),
                { { QStringLiteral("عادي"),
                      [] {
                          return Sized(UiKit::RailButton(
                                           QStringLiteral("icon-clay"), QStringLiteral("المباني"), false),
                              230);
                      } },
                    { QStringLiteral("محدّد"),
                        [] {
                            return Sized(UiKit::RailButton(
                                             QStringLiteral("icon-wood"), QStringLiteral("القوات"), true),
                                230);
                        } } } },
            { QStringLiteral("شارة وحبّة"),
                { { QStringLiteral("حبّة"), [] { return UiKit::ActiveTag(QStringLiteral("نشط")); } },
                    { QStringLiteral("شارة"), [] { return Badge(QStringLiteral("12")); } } } },
            { QStringLiteral("تبويب"),
                { { QStringLiteral("عادي"),
                      [] {
                          return marketkit::TabButton(QStringLiteral("t"), QStringLiteral("الوارد"), false);
                      } },
                    { QStringLiteral("محدّد"),
                        [] {
                            return marketkit::TabButton(QStringLiteral("t"), QStringLiteral("الصادر"), true);
                        } },
                    { QStringLiteral("معطّل"),
                        [] {
                            return Disabled(
                                marketkit::TabButton(QStringLiteral("t"), QStringLiteral("المحفوظ"), false));
                        } } } },
        };
        // A landscape window shows the rows in two columns, so that each keeps its own height.
        const int columns = window.width() > window.height() ? 2 : 1;
        // The pages stand side by side in one row and align at the top, so a shorter page does not
        // move down beside a longer one.
        auto *pages = Box::Row();
        Style::Of(pages).Spacing(40);
        pages->SetCrossAlignment(Qt::AlignTop);
        QList<Box *> page;
        for (int i = 0; i < columns; ++i) {
            page.append(Box::Column());
            Style::Of(page.last()).Spacing(10);
            page.last()->SetCrossAlignment(Qt::AlignRight | Qt::AlignAbsolute);
            Element::Add(pages, page.last());
        }
        Element::Add(sheet.list, pages);
        QList<QWidget *> focused;
        for (int r = 0; r < rows.size(); ++r) {
            const auto &[title, cells] = rows[r];
            // Deals the rows out in order, the first half to the first page. With 8 rows and 2
            // columns, rows 0 to 3 give 0 and rows 4 to 7 give 1; with one column the result is 0
            // for each row, and it never reaches the number of columns.
            Box *into = page[r * columns / rows.size()];
            auto *head = new Label(title);
            Style::Of(head).FontSize(22).Bold().Colour(UiKit::StoreGold);
            Element::Add(into, head);
            auto *row = Box::Row();
            Style::Of(row).Spacing(18);
            row->SetCrossAlignment(Qt::AlignTop);
            for (const Cell &cell : cells) {
                auto *column = Box::Column();
                Style::Of(column).Spacing(4);
                auto *caption = new Label(cell.state);
                Style::Of(caption).FontSize(16).Colour(UiKit::StoreDim);
                Element::Add(column, caption);
                QWidget *control = cell.make();
                Element::Add(column, control);
                // Kept for the second round below; at this point the window is not laid out yet
                // and the control has no final place.
                if (cell.focus)
                    focused.append(control);
                Element::Add(row, column);
            }
            Element::Add(into, row);
        }
        sheet.Settle();
        // Only one control has the focus at a time: each focused cell is pictured in its turn.
        sheet.root.activateWindow();
        // The base picture, taken before the loop gives any of the listed cells the focus; their
        // focused looks are painted over it one by one.
        QImage picture = Screenshot::Grab(&sheet.root, window);
        QPainter painter(&picture);
        for (QWidget *w : focused) {
            // A control made of several widgets may pass its focus on to an inner one; that inner
            // widget is then the one to focus and to check.
            QWidget *target = w->focusProxy() ? w->focusProxy() : w;
            target->setFocus(Qt::OtherFocusReason);
            sheet.Settle();
            // Stops the test instead of saving a picture that shows the cell without its focus,
            // which can happen when the window did not become active.
            QVERIFY(target->hasFocus());
            const QImage withFocus = sheet.root.grab().toImage();
            // The whole window is grabbed, but only this cell's rectangle is copied, to the same
            // place in the picture. Cells done earlier keep their focused look although they have
            // lost the focus by now.
            const QRect cell(w->mapTo(&sheet.root, QPoint(0, 0)), w->size());
            painter.drawImage(cell.topLeft(), withFocus, cell);
        }
        // Drawing on the picture must be finished before the picture is saved.
        painter.end();
        QVERIFY(Screenshot::SaveImage(picture, QStringLiteral("kit-controls")));
    }

private:
    // Returns the widget with its own type, so it can be used inside a larger expression or have
    // its own methods called afterwards. It is no slot, so QtTest does not run it as a test.
    template <class W> static W *Sized(W *w, double width)
    {
        Style::Of(w).Width(width);
        return w;
    }
};

QTEST_MAIN(TestKitControls)
#include "tst_kit_controls.moc"
