/*
 * Exercises the widget layer as the screens use it: style classes and the sheets that select on
 * them, the element tree, layouts, placement, controls, asset lookup, the layout file loader,
 * timers and the root window. Most tests build a small tree under a Box on the stack, change one
 * thing and read back geometry, colours or text. Widgets made with new pass to the tree when they
 * are added and go with its root; those without a parent are held or deleted by the test. The
 * asset root is shared, so it is reset after each test, and a test that needs files of its own
 * sets up a temporary folder first.
 */
#include "TestAssets.h"
#include "VirtualClock.h"
#include "ui/Assets.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Dropdown.h"
#include "ui/Slider.h"
#include "ui/Toggle.h"
#include "ui/Element.h"
#include "ui/ElementTimer.h"
#include "ui/FlowLayout.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Loader.h"
#include "ui/Placement.h"
#include "ui/RootWindow.h"
#include "ui/Scale.h"
#include "ui/ScrollView.h"
#include "ui/TextField.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QGridLayout>
#include <QVBoxLayout>
#include <QtTest>

// Qt Test runs the slots in the order they are declared, all in one process. Anything static that
// a test changes, such as the scale or the application's sheet, is still there for the tests below
// it.
class TestUiLayer : public QObject {
    Q_OBJECT

private slots:
    // An empty root drops the folder a test has set, so the next lookup falls back to the
    // environment or the shipped assets.
    void cleanup() { Assets::SetRoot({}); }

    // A class is a word in the widget's "class" property, which a sheet matches with ~=. Qt does
    // not apply a sheet again when such a property changes, so the calls here must restyle the
    // widget themselves. The label's text colour shows whether they did, for a class on the label
    // and for one on its ancestor.
    void classesMatchThemeSelectors()
    {
        Box root;
        Element::MarkRoot(&root);
        root.setStyleSheet(
            QStringLiteral("QLabel { color: #000000; } Box[class~=\"open\"] QLabel { color: #ff0000; }"
                           " QLabel[class~=\"hot\"] { color: #00ff00; }"));
        auto *inner = new Label(QStringLiteral("x"));
        Element::Add(&root, inner);
        root.show();
        QCOMPARE(inner->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        Classes::Add(&root, QStringLiteral("open"));
        QCOMPARE(inner->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        Classes::Remove(&root, QStringLiteral("open"));
        QCOMPARE(inner->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        Classes::Add(inner, QStringLiteral("hot"));
        QVERIFY(Classes::Has(inner, QStringLiteral("hot")));
        QCOMPARE(inner->palette().color(QPalette::WindowText), QColor(0, 255, 0));
        // The label has the class at this point, so the toggle takes it away.
        Classes::Toggle(inner, QStringLiteral("hot"));
        QCOMPARE(inner->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        // Adding a class twice lists it once; otherwise a single Remove might leave a copy behind.
        // "open" was removed earlier, so "a" stands alone.
        Classes::Add(&root, QStringLiteral("a"));
        Classes::Add(&root, QStringLiteral("a"));
        QCOMPARE(Classes::List(&root), QStringList { QStringLiteral("a") });
    }

    // The classes that matter are those on any part of a selector except its last, since a change
    // to them can restyle widgets further down. In "a > b QLabel, QLabel c" that gives a and b; c
    // sits on the element being styled and is left out. Several classes on one element are still
    // that element's own, and a comment or a quoted space must not be read as part of a selector's
    // structure.
    void ancestorClassesOfASheet_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("ancestors");
        QTest::newRow("descendant") << R"(Box[class~="open"] QLabel { color: red; })"
                                    << QStringList { "open" };
        QTest::newRow("own class only") << R"(QLabel[class~="hot"] { color: red; })" << QStringList {};
        QTest::newRow("two on one element")
            << R"(*[class~="enter"][class~="entered"] { margin-top: 0px; })" << QStringList {};
        QTest::newRow("child and list")
            << R"(*[class~="a"] > *[class~="b"] QLabel, QLabel[class~="c"] { })" << QStringList { "a", "b" };
        QTest::newRow("state on the ancestor")
            << R"(QPushButton[class~="k"]:hover QLabel { })" << QStringList { "k" };
        // An exact match names the whole list, so each word in it counts as a class of its own.
        QTest::newRow("exact list") << R"(Box[class="x y"] QLabel { })" << QStringList { "x", "y" };
        QTest::newRow("comment") << R"(/* Box[class~="gone"] QLabel { */ QLabel { })" << QStringList {};
        QTest::newRow("quoted space") << R"(*[kvStyleId="1 2"] QLabel[class~="z"] { })" << QStringList {};
    }

    void ancestorClassesOfASheet()
    {
        QFETCH(QString, sheet);
        QFETCH(QStringList, ancestors);
        QCOMPARE(Classes::AncestorClasses(sheet), ancestors);
    }

    // Restyling everything below a widget is costly, so a class change should go down the tree
    // only if some sheet names that class on an ancestor. "hot" styles the box itself and must
    // leave the label alone, while "open" must reach it.
    void classChangesRepolishDescendantsOnlyWhereASheetReachesThem()
    {
        Box root;
        Element::MarkRoot(&root);
        root.setStyleSheet(
            QStringLiteral("QLabel { color: #000000; } Box[class~=\"open\"] QLabel { color: #ff0000; }"
                           " Box[class~=\"hot\"] { background: #00ff00; }"));
        auto *box = Box::Column();
        auto *inner = new Label(QStringLiteral("x"));
        Element::Add(box, inner);
        Element::Add(&root, box);
        root.show();
        int restyled = 0;
        // Counts the style changes that arrive at the label. Returning false lets each event
        // through, so the label is still restyled as usual.
        struct Count : QObject {
            int *n;
            explicit Count(int *c)
                : n(c)
            {
            }
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::StyleChange)
                    ++*n;
                return false;
            }
        } count(&restyled);
        // Installed after show(), so the label's first styling is not counted.
        inner->installEventFilter(&count);
        // A class that only styles the element itself leaves what is below it alone.
        Classes::Add(box, QStringLiteral("hot"));
        QCOMPARE(restyled, 0);
        QCOMPARE(inner->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        // One that a sheet above names on an ancestor reaches the label.
        Classes::Add(box, QStringLiteral("open"));
        QVERIFY(restyled > 0);
        QCOMPARE(inner->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        // Set replaces the whole list, so "open" goes although it is never removed by name, and
        // the label turns black again.
        Classes::Set(box, QStringLiteral("hot"));
        QCOMPARE(inner->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        // The sheet of the application counts as well.
        const QString before = qApp->styleSheet();
        // Qt writes a qproperty value when it polishes the widget, so a margin of 7 shows that the
        // label was polished again. The sheet set here names "late" on an ancestor; it must be
        // taken into account although it belongs to the application and not to a parent widget.
        qApp->setStyleSheet(QStringLiteral("Box[class~=\"late\"] QLabel { qproperty-margin: 7; }"));
        QCOMPARE(inner->margin(), 0);
        Classes::Add(box, QStringLiteral("late"));
        QCOMPARE(inner->margin(), 7);
        qApp->setStyleSheet(before);
    }

    // Finds widgets by name and by class and follows their order in the parent. The queries answer
    // in tree order: QClass gives the first match, QAllClass every match.
    void queriesAndAttachment()
    {
        Box root;
        auto *col = Box::Column();
        auto *a = new Label(QStringLiteral("a"));
        a->setObjectName(QStringLiteral("first"));
        Classes::Add(a, QStringLiteral("pick"));
        auto *b = new Label(QStringLiteral("b"));
        Classes::Add(b, QStringLiteral("pick"));
        Element::Add(col, a);
        Element::Add(col, b);
        Element::Add(&root, col);
        // Being attached depends on a marked root further up, not on having a parent: the label is
        // already two levels deep here, and counts only once the root is marked.
        QVERIFY(!Element::Attached(a));
        Element::MarkRoot(&root);
        QVERIFY(Element::Attached(a));
        QCOMPARE(Element::Q(&root, QStringLiteral("first")), a);
        QCOMPARE(Element::QClass(&root, QStringLiteral("pick")), a);
        QCOMPARE(Element::QAllClass(&root, QStringLiteral("pick")), (QList<QWidget *> { a, b }));
        QCOMPARE(Element::Q(&root, QStringLiteral("none")), nullptr);

        auto *mid = new Label(QStringLiteral("m"));
        Element::Insert(col, 1, mid);
        QCOMPARE(Element::IndexOf(mid), 1);
        QCOMPARE(Element::IndexOf(b), 2);
        // Taking a widget out closes the gap, so the label after it moves from index 2 back to 1.
        // The removed widget is not deleted on the spot, as the next check still uses it.
        Element::Remove(mid);
        QVERIFY(!Element::Attached(mid));
        QCOMPARE(Element::IndexOf(b), 1);
        Element::Clear(col);
        QCOMPARE(Element::Q(&root, QStringLiteral("first")), nullptr);
    }

    // Qt does not show a child that is given to a parent already on screen, so Add has to show it.
    // It must not do so for one that was hidden on purpose before it had a parent, which is why
    // the first label stays hidden and the second appears.
    void hiddenChildStaysHiddenWhenAdded()
    {
        Box root;
        root.show();
        auto *l = new Label(QStringLiteral("x"));
        Element::SetDisplayed(l, false);
        Element::Add(&root, l);
        QVERIFY(!Element::Displayed(l));
        auto *m = new Label(QStringLiteral("y"));
        Element::Add(&root, m);
        QVERIFY(m->isVisible());
    }

    // A QLabel guesses rich text by default and would swallow the tags; plain text shows them as
    // typed. A button takes a single ampersand as the mark of a shortcut key, so the caption is
    // stored with it doubled, and Caption() gives back the single one.
    void labelsArePlainAndCaptionsKeepAmpersands()
    {
        Label l(QStringLiteral("<b>x</b>"));
        QCOMPARE(l.textFormat(), Qt::PlainText);
        Button b(QStringLiteral("Tom & Jerry"));
        QCOMPARE(b.text(), QStringLiteral("Tom && Jerry"));
        QCOMPARE(b.Caption(), QStringLiteral("Tom & Jerry"));
    }

    void rowsFollowReadingDirection()
    {
        Box root;
        // Set on the root alone; the row inherits it, so its first child lands on the right.
        root.setLayoutDirection(Qt::RightToLeft);
        root.resize(300, 100);
        auto *row = Box::Row();
        auto *first = new Label(QStringLiteral("1"));
        auto *second = new Label(QStringLiteral("2"));
        first->setFixedSize(50, 20);
        second->setFixedSize(50, 20);
        Element::Add(row, first);
        Element::Add(row, second);
        Element::Add(&root, row);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QVERIFY(first->x() > second->x());
    }

    // Two items of 40 fit in a width of 100 and the third starts a new row. From the right the
    // first begins at 100 - 40 = 60 and the second at 20, and two rows of 20 make a height of 40.
    void flowWrapsFromTheRightUnderRightToLeft()
    {
        Box root(Box::Kind::Flow);
        root.setLayoutDirection(Qt::RightToLeft);
        QList<QWidget *> items;
        for (int i = 0; i < 3; ++i) {
            auto *w = new Label(QString::number(i));
            w->setFixedSize(40, 20);
            Element::Add(&root, w);
            items.append(w);
        }
        root.resize(100, 100);
        // The box is not shown, so no event lays it out; the layout is given its rectangle by
        // hand.
        root.layout()->setGeometry(root.rect());
        QCOMPARE(items[0]->geometry(), QRect(60, 0, 40, 20));
        QCOMPARE(items[1]->geometry(), QRect(20, 0, 40, 20));
        QCOMPARE(items[2]->geometry(), QRect(60, 20, 40, 20));
        QCOMPARE(root.layout()->heightForWidth(100), 40);
        root.setLayoutDirection(Qt::LeftToRight);
        root.layout()->setGeometry(root.rect());
        QCOMPARE(items[0]->geometry(), QRect(0, 0, 40, 20));
    }

    // The flow keeps the height it worked out for a width: each change that moves its children
    // must reach it, or the rows below overlap or leave a gap.
    void flowHeightFollowsItsChildren()
    {
        Box root(Box::Kind::Flow);
        auto *first = new Label(QStringLiteral("أ"));
        first->setFixedSize(40, 20);
        Element::Add(&root, first);
        auto *second = new Label(QStringLiteral("ب"));
        second->setFixedSize(40, 20);
        Element::Add(&root, second);
        QLayout *flow = root.layout();
        QCOMPARE(flow->heightForWidth(100), 20);
        first->setFixedSize(40, 35); // a child grows
        QCOMPARE(flow->heightForWidth(100), 35);
        auto *third = new Label(QStringLiteral("ج"));
        third->setFixedSize(40, 20);
        Element::Insert(&root, 0, third); // a child comes, first in the flow
        // The new label and the one 35 high share the first row, which pushes the second label
        // into a row of its own: 35 + 20 = 55. Hiding that label leaves 35, deleting the tall one
        // leaves 20, and margins of 5 above and below make 30.
        QCOMPARE(flow->heightForWidth(100), 55);
        QCOMPARE(flow->indexOf(third), 0);
        QCOMPARE(flow->indexOf(second), 2);
        second->hide(); // one goes out of sight
        QCOMPARE(flow->heightForWidth(100), 35);
        delete first; // one goes for good
        QCOMPARE(flow->heightForWidth(100), 20);
        flow->setContentsMargins(0, 5, 0, 5);
        QCOMPARE(flow->heightForWidth(100), 30);
        auto *words = new Label(QStringLiteral("كلمات تلتفّ على أسطر عدّة"));
        words->setWordWrap(true);
        Element::Add(&root, words);
        // The text is too long for the width, so it takes several lines. Changing it alters no
        // size set from outside, and the flow must still notice that its stored height no longer
        // holds.
        const int narrow = flow->heightForWidth(120);
        words->setText(QStringLiteral("كلمة")); // a wrapping child's text shortens
        QVERIFY2(flow->heightForWidth(120) < narrow, "the flow kept the longer text's height");
    }

    // A placed child is laid out against its parent's size each time that size changes. In 400 by
    // 200 the badge is 25% wide, 100, so its x is 400 - 10 - 100 = 290; the bottom gap is 10% of
    // 200, so its y is 200 - 20 - 30 = 150. In 800 by 400 the shares double and the pixel lengths
    // stay. The numbers hold at a scale of 1.
    void absoluteChildrenFollowTheirParent()
    {
        Box root;
        root.resize(400, 200);
        root.show();
        auto *veil = new QWidget;
        Placement::Fill(veil);
        Element::Add(&root, veil);
        QCOMPARE(veil->geometry(), QRect(0, 0, 400, 200));
        auto *badge = new QWidget;
        Edges e;
        e.right = Length::Px(10);
        e.bottom = Length::Pct(10);
        e.width = Length::Pct(25);
        e.height = Length::Px(30);
        Placement::Set(badge, e);
        Element::Add(&root, badge);
        QCOMPARE(badge->geometry(), QRect(290, 150, 100, 30));
        root.resize(800, 400);
        QCOMPARE(veil->geometry(), QRect(0, 0, 800, 400));
        QCOMPARE(badge->geometry(), QRect(590, 330, 200, 30));
    }

    // The scroll view puts an inner content widget between itself and its children. ParentOf steps
    // over it, so callers see the view they added to, while Qt's own parent is the content.
    void scrollViewTakesChildrenIntoItsContent()
    {
        ScrollView view;
        auto *l = new Label(QStringLiteral("x"));
        Element::Add(&view, l);
        QCOMPARE(l->parentWidget(), view.Content());
        QCOMPARE(Element::ParentOf(l), &view);
        QCOMPARE(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    // Content that wraps is as tall as it is at the view's width: the last line can be scrolled
    // to, whether the wrapping is a paragraph, a flow of cards or a paragraph inside a card.
    void scrollViewContentGrowsWithWrapping_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("paragraphs") << "paragraphs";
        QTest::newRow("flow of cards") << "flow";
        QTest::newRow("paragraph in a card") << "nested";
    }
    // Fills the view with eight blocks, far more than its 400 pixels can show, then scrolls to the
    // last one. If a wrapping block reported a height for some other width, the content would be
    // too short and the end of the last block would be cut off or out of reach.
    void scrollViewContentGrowsWithWrapping()
    {
        QFETCH(QString, kind);
        Box root;
        root.resize(300, 400);
        auto *view = new ScrollView;
        Element::Add(&root, view);
        QWidget *last = nullptr;
        const QString words = QStringLiteral("كلمات تلتفّ على أسطر عدّة في عمود ضيّق ").repeated(6);
        for (int i = 0; i < 8; ++i) {
            if (kind == "paragraphs") {
                auto *l = new Label(words);
                l->setWordWrap(true);
                Element::Add(view, l);
                last = l;
            } else if (kind == "flow") {
                // At most two cards of 120 fit side by side in 300, so each flow needs at least
                // two rows of 60.
                auto *flow = new Box(Box::Kind::Flow);
                for (int j = 0; j < 4; ++j) {
                    auto *card = new Label(QString::number(j));
                    card->setFixedSize(120, 60);
                    Element::Add(flow, card);
                    last = card;
                }
                Element::Add(view, flow);
            } else {
                // The paragraph's height for a width has to pass up through the row and the card
                // before the view hears of it.
                auto *card = new Box(Box::Kind::Column);
                auto *row = new Box(Box::Kind::Row);
                auto *l = new Label(words);
                l->setWordWrap(true);
                Element::Add(row, l);
                Element::Add(card, row);
                Element::Add(view, card);
                last = l;
            }
        }
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // Lets the layouts settle first, because the place to scroll to is read from them; the
        // turn after the scroll lets the view take its new position.
        QCoreApplication::processEvents();
        view->ensureWidgetVisible(last);
        QCoreApplication::processEvents();
        const QRect inContent(last->mapTo(view->Content(), QPoint(0, 0)), last->size());
        QVERIFY2(view->Content()->height() >= inContent.bottom(),
            qPrintable(QStringLiteral("content %1 high, last ends at %2")
                           .arg(view->Content()->height())
                           .arg(inContent.bottom())));
        QVERIFY(last->visibleRegion().isEmpty() == false);
    }

    // The limit cuts text that is already there as well as text set later, and it holds for both
    // kinds of editor.
    void textFieldLimitsAndModes()
    {
        TextField f(QStringLiteral("name"), QStringLiteral("الاسم"), QStringLiteral("abcdef"));
        QSignalSpy changed(&f, &TextField::ValueChanged);
        f.SetMaxLength(3);
        QCOMPARE(f.Value(), QStringLiteral("abc"));
        // Raising the limit does not bring back what was cut: the value is still "abc" until the
        // next line sets a new one.
        f.SetMaxLength(10);
        f.SetValue(QStringLiteral("abcdefghijklmnop"));
        QCOMPARE(f.Value(), QStringLiteral("abcdefghij"));
        f.SetPassword(true);
        QCOMPARE(qobject_cast<QLineEdit *>(f.Editor())->echoMode(), QLineEdit::Password);
        f.SetPassword(false);
        QCOMPARE(qobject_cast<QLineEdit *>(f.Editor())->echoMode(), QLineEdit::Normal);
        QVERIFY(changed.count() >= 2);

        // The field swaps its editor and carries the text over. An editor fetched before this call
        // is not the one in use after it, so the test asks for it anew each time.
        f.SetMultiline(true);
        QVERIFY(qobject_cast<QPlainTextEdit *>(f.Editor()));
        QCOMPARE(f.Value(), QStringLiteral("abcdefghij"));
        f.SetMaxLength(4);
        QCOMPARE(f.Value(), QStringLiteral("abcd"));
        changed.clear();
        // A QPlainTextEdit has no length limit of its own, so the field has to hold typing back
        // itself. Where the cursor stands decides which letters remain, so only the length is
        // checked.
        QTest::keyClicks(f.Editor(), QStringLiteral("xyz"));
        QCOMPARE(f.Value().size(), 4);
        QCOMPARE(f.LabelText(), QStringLiteral("الاسم"));
    }

    // Assets are named by a path under the root without an extension, and the lookup finds the
    // file that fits. A name that climbs out of the root or starts as a full path gives nothing,
    // even where such a file may exist.
    void assetsAreFoundByPathAndMissingOnesGiveNone()
    {
        TestAssets dir { TestAssets::Empty {} };
        QVERIFY(
            dir.Write(QStringLiteral("Kavrolin/client-settings.json"), "{\"apiBaseUrl\":\"https://x/\"}"));
        QCOMPARE(Assets::Text(QStringLiteral("Kavrolin/client-settings")).value_or(QString()),
            QStringLiteral("{\"apiBaseUrl\":\"https://x/\"}"));
        QVERIFY(!Assets::Text(QStringLiteral("Kavrolin/nothing")));
        QVERIFY(!Assets::Texture(QStringLiteral("Classic/resource-9")));
        QVERIFY(!Assets::Exists(QStringLiteral("../Kavrolin/client-settings")));
        QVERIFY(!Assets::Exists(dir.FilePath(QStringLiteral("Kavrolin/client-settings"))));
        // A file that goes away is looked for again: another extension, then none.
        QVERIFY(Assets::File(QStringLiteral("Kavrolin/client-settings")).endsWith(QStringLiteral(".json")));
        QVERIFY(QFile::remove(dir.FilePath(QStringLiteral("Kavrolin/client-settings.json"))));
        QVERIFY(dir.Write(QStringLiteral("Kavrolin/client-settings.txt"), "{}"));
        QCOMPARE(Assets::Text(QStringLiteral("Kavrolin/client-settings")).value_or(QString()),
            QStringLiteral("{}"));
        QVERIFY(QFile::remove(dir.FilePath(QStringLiteral("Kavrolin/client-settings.txt"))));
        QVERIFY(!Assets::Exists(QStringLiteral("Kavrolin/client-settings")));

        // The variable must be set before the root is emptied: with no root given, the lookup
        // takes the folder it names.
        qputenv("KV_ASSETS_DIR", dir.Path().toUtf8());
        Assets::SetRoot({});
        QCOMPARE(Assets::Root(), dir.Path());
        qunsetenv("KV_ASSETS_DIR");
        // The shipped theme is found without any setting.
        QVERIFY(Assets::Exists(QStringLiteral("Kavrolin/Theme")));
    }

    // Pictures are drawn once per file and size, and a file that changes on disk is drawn again.
    void texturesFollowTheirFile()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("Classic"));
        // Writes a picture of one flat colour. The file closes when the lambda returns, so its
        // bytes are on disk before the next lookup.
        const auto write = [&dir](const char *colour, int width) {
            QFile f(dir.filePath(QStringLiteral("Classic/dot.svg")));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            f.write(QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="8">)"
                                   R"(<rect width="%1" height="8" fill="%2"/></svg>)")
                        .arg(width)
                        .arg(QLatin1String(colour))
                        .toUtf8());
            return true;
        };
        QVERIFY(write("#ff0000", 8));
        Assets::SetRoot(dir.path());
        const auto red = Assets::Texture(QStringLiteral("Classic/dot"), QSize(8, 8));
        QVERIFY(red);
        QCOMPARE(red->toImage().pixelColor(4, 4), QColor(255, 0, 0));
        QCOMPARE(Assets::Texture(QStringLiteral("Classic/dot"), QSize(16, 16))->size(), QSize(16, 16));
        // Two writes can fall into the same clock tick, so a new time alone may not show the
        // change. The width appears twice in the text, so 16 instead of 8 also makes the file two
        // bytes longer.
        QVERIFY(write("#0000ff", 16)); // another file: other bytes
        const auto blue = Assets::Texture(QStringLiteral("Classic/dot"), QSize(8, 8));
        QVERIFY(blue);
        // Pixel (4, 4) is covered whether the 16 by 8 picture is stretched to the square or fitted
        // into it with its shape kept.
        QCOMPARE(blue->toImage().pixelColor(4, 4), QColor(0, 0, 255));
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("Classic/dot.svg"))));
        QVERIFY(!Assets::Texture(QStringLiteral("Classic/dot"), QSize(8, 8)));
    }

    // Files name the stock Qt classes where the project has its own: QLabel must come out as Label
    // and QPushButton as Button, with the plain text and caption handling these bring. The class
    // list is split into words, and an image whose source does not exist is still built, just
    // without a picture.
    void loaderBuildsProjectWidgets()
    {
        TestAssets dir { TestAssets::Empty {} };
        QVERIFY(dir.Write(QStringLiteral("Kavrolin/TestView.ui"), R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>TestView</class>
 <widget class="Box" name="TestView">
  <property name="class" stdset="0"><string>screen enter</string></property>
  <property name="flow"><string>column</string></property>
  <widget class="QLabel" name="title"><property name="text"><string>&lt;b&gt;hi&lt;/b&gt;</string></property></widget>
  <widget class="TextField" name="login-name">
   <property name="label"><string>الاسم</string></property>
   <property name="maxLength"><number>12</number></property>
  </widget>
  <widget class="QPushButton" name="login-submit"><property name="caption"><string>A &amp; B</string></property></widget>
  <widget class="Image" name="crest"><property name="source"><string>Entry/none</string></property></widget>
 </widget>
 <customwidgets>
  <customwidget><class>Box</class><extends>QWidget</extends><header>Box.h</header><container>1</container></customwidget>
  <customwidget><class>TextField</class><extends>QWidget</extends><header>TextField.h</header></customwidget>
  <customwidget><class>Image</class><extends>QWidget</extends><header>Image.h</header></customwidget>
 </customwidgets>
</ui>
)"));
        std::unique_ptr<QWidget> view(Loader::Load(QStringLiteral("Kavrolin/TestView")));
        QCOMPARE(view->objectName(), QStringLiteral("TestView"));
        QVERIFY(Classes::Has(view.get(), QStringLiteral("enter")));
        auto *title = Element::Q<Label>(view.get(), QStringLiteral("title"));
        QVERIFY(title);
        QCOMPARE(title->textFormat(), Qt::PlainText);
        auto *field = Element::Q<TextField>(view.get(), QStringLiteral("login-name"));
        QVERIFY(field);
        QCOMPARE(field->MaxLength(), 12);
        QCOMPARE(field->LabelText(), QStringLiteral("الاسم"));
        auto *submit = Element::Q<Button>(view.get(), QStringLiteral("login-submit"));
        QVERIFY(submit);
        QCOMPARE(submit->Caption(), QStringLiteral("A & B"));
        auto *crest = Element::Q<Image>(view.get(), QStringLiteral("crest"));
        QVERIFY(crest && !crest->HasPicture());

        // A missing file still gives a widget, named after the last part of the path, so callers
        // need no null check.
        std::unique_ptr<QWidget> missing(Loader::Load(QStringLiteral("Kavrolin/Nowhere")));
        QCOMPARE(missing->objectName(), QStringLiteral("Nowhere"));
    }

    // What the reader makes of the rest of a layout file: values of each kind, a scroll view's
    // content, a widget of a class it does not know, and files it cannot read.
    void loaderReadsTheTreeAndItsValues()
    {
        TestAssets dir { TestAssets::Empty {} };
        QVERIFY(dir.Write(QStringLiteral("Kavrolin/Tree.ui"), R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Tree</class>
 <widget class="Box" name="Tree">
  <property name="layoutDirection"><enum>Qt::LeftToRight</enum></property>
  <property name="spacing"><number>7</number></property>
  <property name="weight" stdset="0"><double>2.5</double></property>
  <widget class="ScrollView" name="scroll">
   <widget class="Box" name="inside">
    <widget class="QLabel" name="deep"><property name="text"><string>  a  b </string></property></widget>
   </widget>
  </widget>
  <widget class="QCalendarWidget" name="odd">
   <widget class="QLabel" name="under-odd"/>
  </widget>
  <widget class="QLabel" name="hidden">
   <property name="visible"><bool>false</bool></property>
   <property name="wordWrap"><bool>true</bool></property>
   <property name="color"><color><red>1</red></color></property>
  </widget>
  <widget class="QWidget" name="formed">
   <layout class="QFormLayout" name="form"><item row="0" column="1"><widget class="QLabel" name="in-form"/></item></layout>
  </widget>
  <widget class="QWidget" name="plain">
   <layout class="QGridLayout" name="grid">
    <property name="spacing"><number>3</number></property>
    <property name="leftMargin"><number>9</number></property>
    <item row="1" column="0" colspan="2"><widget class="QLabel" name="cell"/></item>
    <item row="0" column="1">
     <layout class="QHBoxLayout" name="pair">
      <item><widget class="QPushButton" name="one"/></item>
      <item><spacer name="gap"><property name="sizeHint"><size><width>40</width><height>5</height></size></property></spacer></item>
      <item><widget class="QPushButton" name="two"/></item>
     </layout>
    </item>
   </layout>
  </widget>
 </widget>
</ui>
)"));
        // Announced before the load because Qt Test matches messages as they arrive. The test
        // fails if the warning never comes, which makes the warning part of what is checked.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("layout class .QFormLayout. read as a column")));
        std::unique_ptr<QWidget> view(Loader::Load(QStringLiteral("Kavrolin/Tree")));
        QCOMPARE(view->objectName(), QStringLiteral("Tree"));
        // A layout class the reader does not know becomes a column, and the row and column given
        // for its item are ignored.
        auto *form = qobject_cast<QVBoxLayout *>(Element::Q(view.get(), QStringLiteral("formed"))->layout());
        QVERIFY(form && form->count() == 1);
        QCOMPARE(form->itemAt(0)->widget(), Element::Q(view.get(), QStringLiteral("in-form")));
        QCOMPARE(view->layoutDirection(), Qt::LeftToRight);
        QCOMPARE(static_cast<Box *>(view.get())->Spacing(), 7);
        QCOMPARE(view->property("weight").toDouble(), 2.5);
        auto *scroll = Element::Q<ScrollView>(view.get(), QStringLiteral("scroll"));
        QVERIFY(scroll);
        auto *inside = Element::Q(view.get(), QStringLiteral("inside"));
        QVERIFY(inside && scroll->Content()->isAncestorOf(inside));
        // The spaces at both ends and the double one inside are part of the text, so the reader
        // must not trim or collapse them.
        QCOMPARE(Element::Q<Label>(view.get(), QStringLiteral("deep"))->text(), QStringLiteral("  a  b "));
        // An unknown widget class is dropped together with what it holds. The widgets that follow
        // it in the file are still read, as the checks below show.
        QVERIFY(!Element::Q(view.get(), QStringLiteral("odd")));
        QVERIFY(!Element::Q(view.get(), QStringLiteral("under-odd")));
        auto *hidden = Element::Q<Label>(view.get(), QStringLiteral("hidden"));
        QVERIFY(hidden && hidden->isHidden() && hidden->wordWrap());
        auto *plain = Element::Q(view.get(), QStringLiteral("plain"));
        // Without this attribute a plain widget may not paint the background a sheet gives it.
        QVERIFY(plain && plain->testAttribute(Qt::WA_StyledBackground));
        auto *grid = qobject_cast<QGridLayout *>(plain->layout());
        QVERIFY(grid);
        QCOMPARE(grid->spacing(), 3);
        QCOMPARE(grid->contentsMargins().left(), 9);
        // The start values differ from the expected ones, so an output that is never written
        // cannot pass. A cell that is not in the grid has index -1, and then Qt leaves them as
        // they are.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(
            grid->indexOf(Element::Q(plain, QStringLiteral("cell"))), &row, &column, &rowSpan, &columnSpan);
        // The file gives a column span of 2 and no row span, which counts as 1.
        QCOMPARE(QList<int>({ row, column, rowSpan, columnSpan }), QList<int>({ 1, 0, 1, 2 }));
        // A layout nested in a cell is an item without a widget of its own. Its spacer keeps its
        // place between the two buttons, so the count is 3.
        auto *pair = grid->itemAtPosition(0, 1)->layout();
        QVERIFY(pair && pair->count() == 3);
        QCOMPARE(pair->itemAt(0)->widget(), Element::Q(plain, QStringLiteral("one")));
        QVERIFY(pair->itemAt(1)->spacerItem());
        QCOMPARE(pair->itemAt(1)->sizeHint(), QSize(40, 5));
        QCOMPARE(pair->itemAt(2)->widget(), Element::Q(plain, QStringLiteral("two")));
    }

    // Each row fails at a different point: before any widget, at the wrong root element, or after
    // some widgets were already built. The last two rows are the hard ones, since what was made
    // before the error has to be taken down again.
    void loaderGivesAnEmptyElementForAnUnreadableFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not XML") << QByteArray("{\"widget\":1}");
        QTest::newRow("another root") << QByteArray("<html><widget class=\"Box\" name=\"x\"/></html>");
        QTest::newRow("no widget") << QByteArray("<ui version=\"4.0\"><class>X</class></ui>");
        QTest::newRow("only an unknown class") << QByteArray("<ui><widget class=\"QDial\" name=\"x\"/></ui>");
        QTest::newRow("cut short") << QByteArray(
            "<ui><widget class=\"Box\" name=\"x\"><widget class=\"QLabel\" name=\"y\">");
        QTest::newRow("broken inside")
            << QByteArray("<ui><widget class=\"Box\" name=\"x\"><property "
                          "name=\"flow\"><string>row</bool></property></widget></ui>");
    }
    // Whatever is wrong with the file, the caller gets an empty Box named after it and placed in
    // the given parent.
    void loaderGivesAnEmptyElementForAnUnreadableFile()
    {
        QFETCH(QByteArray, text);
        TestAssets dir { TestAssets::Empty {} };
        QVERIFY(dir.Write(QStringLiteral("Kavrolin/Broken.ui"), text));
        Box parent;
        QWidget *view = Loader::Load(QStringLiteral("Kavrolin/Broken"), &parent);
        QVERIFY(qobject_cast<Box *>(view));
        QCOMPARE(view->objectName(), QStringLiteral("Broken"));
        QCOMPARE(view->parentWidget(), &parent);
        QVERIFY(view->findChildren<QWidget *>().isEmpty());
        // findChildren looks at all levels, so a count of one means that the returned box is the
        // sole widget under the parent.
        QCOMPARE(parent.findChildren<QWidget *>().size(), 1); // nothing half-read is left behind
    }

    // Time moves only through Advance, so the counts are exact. After runs once; Every runs at
    // once and then at each interval until its function returns false or its widget leaves the
    // tree.
    void elementTimersRunOnTheVirtualClockWhileAttached()
    {
        VirtualClock clock;
        Box root;
        Element::MarkRoot(&root);
        auto *w = new Label;
        Element::Add(&root, w);
        int once = 0, ticks = 0;
        ElementTimer::After(w, 100, [&] { ++once; });
        ElementTimer::Every(w, 250, [&] { return ++ticks < 3; });
        clock.Advance(0);
        QCOMPARE(ticks, 1); // first run at once
        clock.Advance(99);
        QCOMPARE(once, 0);
        clock.Advance(1);
        QCOMPARE(once, 1);
        // The repeating timer started at 0 and runs again at 250 and 500. Its third run returns
        // false, so the rest of this second adds nothing.
        clock.Advance(1000);
        QCOMPARE(ticks, 3); // stopped by its condition
        QCOMPARE(once, 1);

        int detached = 0;
        auto t = ElementTimer::Every(w, 100, [&] {
            ++detached;
            return true;
        });
        clock.Advance(100);
        // One run at once and one after 100.
        QCOMPARE(detached, 2);
        w->setParent(nullptr); // leaves the tree
        clock.Advance(1000);
        QCOMPARE(detached, 2);
        QVERIFY(!t.Active());
        // It has no parent any more, so the root will not delete it.
        delete w;

        auto *gone = new Label;
        Element::Add(&root, gone);
        int fired = 0;
        // Two ways to end a timer before its time: stopped by hand, and its widget deleted.
        // Neither may run its function, which for a deleted widget could reach into freed memory.
        auto stopped = ElementTimer::After(gone, 50, [&] { ++fired; });
        stopped.Stop();
        ElementTimer::After(gone, 50, [&] { ++fired; });
        delete gone;
        clock.Advance(100);
        QCOMPARE(fired, 0);
    }

    // The 10 by 20 picture fits into 40 by 40 at twice its size, 20 by 40, and so covers x from 10
    // to 29. The centre shows the tint, while x 2 lies beside the picture and must not. An invalid
    // colour means no tint, and the white comes back.
    void imagesFitAndTakeTheirTint()
    {
        QPixmap white(10, 20);
        white.fill(Qt::white);
        Image img;
        img.SetPixmap(white);
        img.SetTint(QColor(255, 0, 0));
        img.resize(40, 40);
        const QImage shot = img.grab().toImage();
        QCOMPARE(shot.pixelColor(20, 20), QColor(255, 0, 0)); // centred, aspect kept
        QVERIFY(shot.pixelColor(2, 20) != QColor(255, 0, 0)); // beside the picture
        img.SetTint(QColor());
        QCOMPARE(img.grab().toImage().pixelColor(20, 20), QColor(255, 255, 255));

        Image svg;
        // Comes from the shipped assets, as no test folder is set here.
        svg.SetSource(QStringLiteral("Kavrolin/Icons/glyph-error"));
        QVERIFY(svg.HasPicture());
        // A source that is not found clears the picture instead of keeping the last one.
        svg.SetSource(QStringLiteral("Kavrolin/Icons/none"));
        QVERIFY(!svg.HasPicture());
    }

    void controls()
    {
        Dropdown d({ QStringLiteral("a"), QStringLiteral("b") }, 1);
        QCOMPARE(d.Index(), 1);
        // Past the last of two choices, so nothing is chosen: the index becomes -1 rather than the
        // nearest valid one, and the list stays as it was.
        d.SetIndex(7);
        QCOMPARE(d.Index(), -1);
        QCOMPARE(d.Choices(), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
        Toggle t(QStringLiteral("A & B"));
        QCOMPARE(t.text(), QStringLiteral("A && B"));
        t.SetOn(true);
        QVERIFY(t.On());
        Slider s(0, 10, 4);
        QCOMPARE(s.value(), 4);
        // A QSlider is vertical unless told otherwise.
        QCOMPARE(s.orientation(), Qt::Horizontal);
    }

    // The game areas of a theme go and come back as whole areas, the rest in its order.
    void themeWithoutGameAreas()
    {
        // A heading with equals signs opens a game area, and the area runs to the next heading
        // with dashes or to the end of the text. Village loses its heading, its rule and the blank
        // line after it; Dialogs stays, and Stages is cut up to the end.
        const QString theme = QStringLiteral("/* head */\n"
                                             "/* ---- Root ---- */\n"
                                             "QLabel { color: red; }\n"
                                             "/* ==== Village ==== */\n"
                                             "Box[class~=\"village\"] { color: green; }\n"
                                             "\n"
                                             "/* ---- Dialogs ---- */\n"
                                             "Box[class~=\"dialog\"] { color: blue; }\n"
                                             "/* ==== Stages ==== */\n"
                                             "Box[class~=\"badge\"] { color: gold; }");
        QCOMPARE(RootWindow::WithoutGameAreas(theme),
            QStringLiteral("/* head */\n/* ---- Root ---- */\nQLabel { color: red; }\n"
                           "/* ---- Dialogs ---- */\nBox[class~=\"dialog\"] { color: blue; }\n"));
        // The result ends in a line break even when nothing is left.
        QCOMPARE(RootWindow::WithoutGameAreas(QString()), QStringLiteral("\n"));
    }

    // A root that starts on the entry views styles with the entry areas alone, at every
    // scale, until the game areas are added; then every widget takes them.
    void rootAddsTheGameAreasWhenTheGameIsEntered()
    {
        TestAssets dir { TestAssets::Empty {} };
        QVERIFY(dir.Write(QStringLiteral("Kavrolin/Theme.qss"),
            "/* ---- Entry ---- */\n"
            "QLabel[class~=\"a\"] { font-size: 40px; }\n"
            "/* ==== Game ==== */\n"
            "QLabel[class~=\"b\"] { font-size: 60px; }\n"
            "QLabel[class~=\"a\"] { font-size: 50px; }\n"));
        Scale::SetPanel(QSizeF(1080, 1920), 0.0);
        RootWindow root(nullptr, RootWindow::GameAreas::WhenEntered);
        auto *a = new Label(QStringLiteral("a"));
        Classes::Set(a, QStringLiteral("a"));
        auto *b = new Label(QStringLiteral("b"));
        Classes::Set(b, QStringLiteral("b"));
        Element::Add(&root, a);
        Element::Add(&root, b);
        root.resize(1080, 1920);
        root.show();
        root.Rescale();
        // What a label looks like when no rule sets its size. The second label must stay at this
        // size at both scales, since its rule is in the game area.
        const int plain = QApplication::font().pixelSize();
        QVERIFY(!root.HasGameAreas());
        QCOMPARE(a->font().pixelSize(), 40);
        QCOMPARE(b->font().pixelSize(), plain);
        root.resize(540, 960);
        root.Rescale();
        QCOMPARE(a->font().pixelSize(), 20);
        QCOMPARE(b->font().pixelSize(), plain);
        root.AddGameAreas();
        // A second call changes nothing, so callers need not ask first.
        root.AddGameAreas();
        QVERIFY(root.HasGameAreas());
        // At half scale the game area's 50px gives 25 and the 60px below gives 30: areas added
        // late are scaled like the rest at once.
        QCOMPARE(a->font().pixelSize(), 25); // the later rule of the game area wins, as in the file
        QCOMPARE(b->font().pixelSize(), 30);
        root.resize(1080, 1920);
        root.Rescale();
        QCOMPARE(b->font().pixelSize(), 60);

        // A root made without the argument has the game areas from the start. The scale is back at
        // 1 from the rescale above, so the sheet still reads 60px.
        RootWindow whole;
        QVERIFY(whole.HasGameAreas());
        QVERIFY(whole.styleSheet().contains(QStringLiteral("60px")));
    }

    // The root sets itself up: marked as the tree's root, reading from right to left, and carrying
    // the "app" class. The font name comes from the shipped theme, which applies because the asset
    // root was reset after the test before.
    void rootWindowIsRightToLeftWithTheTheme()
    {
        RootWindow root;
        QVERIFY(Element::IsRoot(&root));
        QCOMPARE(root.layoutDirection(), Qt::RightToLeft);
        QVERIFY(Classes::Has(&root, QStringLiteral("app")));
        QVERIFY(root.styleSheet().contains(QStringLiteral("Noto Sans Arabic")));
    }
};

QTEST_MAIN(TestUiLayer)
#include "tst_ui_layer.moc"
