#include "Screenshot.h"
#include "ui/Backdrop.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/ScrollView.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QTemporaryDir>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <QtTest>

#include <memory>

namespace {

QImage Canvas(QSize size, QColor under)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(under);
    return image;
}

// What the style itself draws for the widget's background.
QImage ByTheStyle(QWidget *w, QColor under)
{
    QImage image = Canvas(w->size(), under);
    QPainter p(&image);
    QStyleOption opt;
    opt.initFrom(w);
    w->style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, w);
    return image;
}

// What the box paints of itself, without its window's background.
QImage ByTheBox(QWidget *w, QColor under)
{
    QImage image = Canvas(w->size(), under);
    w->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// What the widget and everything in it paint over the colour, its own background included.
QImage Painted(QWidget *w, QColor under)
{
    QImage image = Canvas(w->size(), under);
    w->render(&image);
    return image;
}

// A window with the sheet and one box of the class in it, at the size.
struct Scene {
    std::unique_ptr<Box> root;
    Box *box = nullptr;

    Scene(const QString &sheet, const QString &classes, QSize size)
        : root(Box::Column())
    {
        root->setStyleSheet(sheet);
        root->resize(size + QSize(40, 40));
        box = Box::Column();
        Classes::Set(box, classes);
        Element::Add(root.get(), box);
        root->show();
        box->setFixedSize(size);
        root->layout()->activate();
        QCoreApplication::sendPostedEvents();
    }
};

// What the style itself draws for the whole button: bevel, caption and focus frame.
QImage ButtonByTheStyle(QPushButton *b, QColor under)
{
    QImage image = Canvas(b->size(), under);
    QPainter p(&image);
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.features = QStyleOptionButton::None;
    b->style()->drawControl(QStyle::CE_PushButton, &opt, &p, b);
    return image;
}

QColor Pixel(QWidget *window, QPoint at)
{
    return QColor(window->grab().toImage().pixel(at));
}

} // namespace

class TestBackdrop : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    // A picture of four colours, for a look that is not one colour.
    QString Picture()
    {
        const QString path = _dir.filePath(QStringLiteral("quarters.png"));
        if (!QFile::exists(path)) {
            QImage image(64, 64, QImage::Format_ARGB32);
            image.fill(Qt::red);
            QPainter p(&image);
            p.fillRect(0, 0, 32, 32, Qt::green);
            p.fillRect(32, 32, 32, 32, Qt::blue);
            p.end();
            image.save(path);
        }
        return path;
    }

private slots:
    void init() { Backdrop::Forget(); }

    // The box paints its background as the style draws it, whether the look is put together
    // from pieces or drawn by the style each time, at sizes with and without a cut tile.
    void boxesPaintAsTheStyleDraws_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<QSize>("size");
        const QString card
            = QStringLiteral("background-color: rgba(255, 255, 255, 5%); "
                             "border: 1px solid rgba(255, 255, 255, 8%); border-radius: 14px;");
        QTest::newRow("round, translucent, bordered") << card << QSize(1032, 334);
        QTest::newRow("the same, a tile and a cut") << card << QSize(211, 97);
        QTest::newRow("the same, at the probe's size") << card << QSize(65, 65);
        QTest::newRow("flat and opaque")
            << QStringLiteral("background-color: rgb(38, 30, 23);") << QSize(500, 900);
        QTest::newRow("top corners, thick border")
            << QStringLiteral("background-color: rgb(38, 30, 23); border: 2px solid rgba(250, 204, 89, 45%); "
                              "border-top-left-radius: 24px; border-top-right-radius: 24px;")
            << QSize(1080, 1750);
        QTest::newRow("one edge only") << QStringLiteral(
            "background-color: rgba(29, 23, 18, 88%); border-bottom: 2px solid rgba(250, 204, 89, 35%);")
                                       << QSize(1080, 180);
        QTest::newRow("margin") << QStringLiteral(
            "background-color: rgba(250, 204, 89, 30%); margin: 8px 20px;")
                                << QSize(300, 120);
        QTest::newRow("dashed border") << QStringLiteral(
            "background-color: rgba(255, 255, 255, 3%); border: 2px dashed rgb(250, 204, 89);")
                                       << QSize(400, 200);
        QTest::newRow("gradient") << QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                                    "stop:0 rgb(255, 0, 0), stop:1 rgb(0, 0, 255));")
                                  << QSize(300, 300);
        QTest::newRow("picture")
            << QStringLiteral("border-image: url(\"%1\") 0 0 0 0 stretch stretch;").arg(Picture())
            << QSize(400, 400);
        QTest::newRow("corner larger than a piece") << QStringLiteral(
            "background-color: rgb(44, 34, 25); border: 2px solid rgb(250, 204, 89); "
            "border-radius: 60px;") << QSize(400, 300);
        QTest::newRow("smaller than the probe") << card << QSize(400, 40);
        QTest::newRow("nothing to draw") << QString() << QSize(300, 300);
    }
    void boxesPaintAsTheStyleDraws()
    {
        QFETCH(QString, look);
        QFETCH(QSize, size);
        const QString sheet = look.isEmpty() ? QStringLiteral("Box[class~=\"other\"] { color: red; }")
                                             : QStringLiteral("Box[class~=\"card\"] { %1 }").arg(look);
        Scene scene(sheet, QStringLiteral("card"), size);
        QCOMPARE(scene.box->size(), size);
        // Seen once, a look is drawn by the style; from then on it is put together.
        QCOMPARE(Screenshot::Difference(
                     ByTheBox(scene.box, Qt::transparent), ByTheStyle(scene.box, Qt::transparent)),
            0);
        // On nothing the pieces are the style's pixels exactly; over a colour, blending the
        // border over the fill before or after they meet the colour may round a step apart.
        QCOMPARE(Screenshot::Difference(
                     ByTheBox(scene.box, Qt::transparent), ByTheStyle(scene.box, Qt::transparent)),
            0);
        const QColor under(29, 23, 18);
        QVERIFY(Screenshot::Difference(ByTheBox(scene.box, under), ByTheStyle(scene.box, under)) <= 2);
    }

    // A button paints as the style draws it, the first time and once its bevel is copied, and
    // again after its state or size changes; a button that draws no bevel still has its caption.
    void buttonsPaintAsTheStyleDraws_data()
    {
        QTest::addColumn<QString>("look");
        QTest::newRow("round, bordered") << QStringLiteral(
            "background-color: rgb(250, 204, 89); border: 2px solid rgb(255, 236, 170); border-radius: 12px; "
            "color: rgb(40, 30, 20); padding: 8px 28px;");
        QTest::newRow("translucent") << QStringLiteral(
            "background-color: rgba(255, 255, 255, 12%); border-radius: 10px; color: white; padding: 6px;");
        QTest::newRow("no bevel") << QStringLiteral("background-color: transparent; border: none; color: "
                                                    "rgb(250, 204, 89); text-decoration: underline;");
    }
    void buttonsPaintAsTheStyleDraws()
    {
        QFETCH(QString, look);
        Box root;
        root.setStyleSheet(QStringLiteral(
            "QPushButton[class~=\"go\"] { %1 } "
            "QPushButton[class~=\"go\"]:disabled { background-color: rgb(90, 80, 60); color: gray; }")
                               .arg(look));
        root.resize(400, 200);
        auto *button = new Button(QStringLiteral("تدريب"));
        Classes::Set(button, QStringLiteral("go"));
        Element::Add(&root, button);
        root.show();
        button->setFixedSize(180, 60);
        root.layout()->activate();
        QCoreApplication::sendPostedEvents();
        const QColor under(38, 30, 23);
        const auto check = [&](const char *when) {
            for (int round = 0; round < 3; ++round) { // by the style, learnt, copied
                const int difference
                    = Screenshot::Difference(ByTheBox(button, under), ButtonByTheStyle(button, under));
                QVERIFY2(difference <= 2,
                    qPrintable(QStringLiteral("%1, paint %2: %3").arg(when).arg(round).arg(difference)));
            }
        };
        check("enabled");
        button->setEnabled(false);
        check("disabled");
        button->setFixedSize(120, 48);
        root.layout()->activate();
        check("smaller");
    }

    // A scroll view's bar at rest paints as the style draws it, at each place it is scrolled to
    // and again there, and as a bar of another length once the content grows.
    void scrollBarsPaintAsTheStyleDraws()
    {
        Box root;
        root.setStyleSheet(QStringLiteral("QScrollBar:vertical { border: none; width: 8px; } "
                                          "QScrollBar::handle:vertical { background: rgba(250, 204, 89, "
                                          "35%); border-radius: 4px; min-height: 24px; } "
                                          "QScrollBar::add-line, QScrollBar::sub-line { height: 0px; } "
                                          "QScrollBar::add-page, QScrollBar::sub-page { border: none; }"));
        root.resize(300, 400);
        auto *view = new ScrollView;
        Element::Add(&root, view);
        for (int i = 0; i < 20; ++i) {
            auto *row = new QWidget;
            row->setFixedHeight(60);
            Element::Add(view, row);
        }
        root.show();
        QCoreApplication::sendPostedEvents();
        root.layout()->activate();
        QScrollBar *bar = view->verticalScrollBar();
        QVERIFY(bar->isVisible());
        const QColor under(38, 30, 23);
        const auto byTheStyle = [&] {
            QImage image = Canvas(bar->size(), under);
            QPainter p(&image);
            QStyleOptionSlider opt;
            opt.initFrom(bar);
            opt.subControls = QStyle::SC_All;
            opt.activeSubControls = QStyle::SC_None;
            opt.orientation = bar->orientation();
            opt.minimum = bar->minimum();
            opt.maximum = bar->maximum();
            opt.sliderPosition = bar->sliderPosition();
            opt.sliderValue = bar->value();
            opt.singleStep = bar->singleStep();
            opt.pageStep = bar->pageStep();
            opt.upsideDown = bar->invertedAppearance();
            if (bar->orientation() == Qt::Horizontal)
                opt.state |= QStyle::State_Horizontal;
            bar->style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &p, bar);
            return image;
        };
        const auto check = [&](const char *when) {
            for (int round = 0; round < 3; ++round) {
                const int difference = Screenshot::Difference(ByTheBox(bar, under), byTheStyle());
                QVERIFY2(difference <= 2,
                    qPrintable(QStringLiteral("%1, paint %2: %3").arg(when).arg(round).arg(difference)));
            }
        };
        check("at the top");
        bar->setValue(bar->maximum() / 2);
        check("half way");
        bar->setValue(0);
        check("back at the top");
        for (int i = 0; i < 20; ++i) {
            auto *row = new QWidget;
            row->setFixedHeight(60);
            Element::Add(view, row);
        }
        QCoreApplication::sendPostedEvents();
        root.layout()->activate();
        check("longer content");
    }

    // The style paints a box's background once: through the box, not also behind it, after
    // the box is polished again by a change of classes as well.
    void aTranslucentBoxIsPaintedOnce()
    {
        Scene scene(
            QStringLiteral(
                "Box { background-color: rgb(0, 0, 0); } "
                "Box[class~=\"veil\"] { background-color: rgba(255, 255, 255, 50%); } "
                "Box[class~=\"veil\"][class~=\"shown\"] { background-color: rgba(255, 255, 255, 25%); }"),
            QStringLiteral("veil"), QSize(300, 300));
        const QPoint inside = scene.box->mapTo(scene.root.get(), QPoint(150, 150));
        QVERIFY(std::abs(Pixel(scene.root.get(), inside).red() - 128) <= 2);
        Classes::Set(scene.box, QStringLiteral("veil shown"));
        QVERIFY(std::abs(Pixel(scene.root.get(), inside).red() - 64) <= 2);
        QVERIFY(!scene.box->testAttribute(Qt::WA_StyledBackground));
    }

    // A box whose look is known to paint nothing is left without a painter; once its own
    // classes or an ancestor's give it a look, it paints it.
    void aBlankBoxPaintsOnceItHasALook()
    {
        Scene scene(
            QStringLiteral("Box { background-color: rgb(0, 0, 0); } "
                           "Box[class~=\"bare\"] { background-color: transparent; } "
                           "Box[class~=\"lit\"] { background-color: rgb(200, 0, 0); } "
                           "Box[class~=\"hot\"] Box[class~=\"bare\"] { background-color: rgb(0, 0, 200); }"),
            QStringLiteral("bare"), QSize(300, 300));
        const QPoint inside = scene.box->mapTo(scene.root.get(), QPoint(150, 150));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Pixel(scene.root.get(), inside), QColor(0, 0, 0));
        QVERIFY(Backdrop::PaintsNothing(scene.box));
        Classes::Set(scene.box, QStringLiteral("bare lit"));
        QCOMPARE(Pixel(scene.root.get(), inside), QColor(200, 0, 0));
        Classes::Set(scene.box, QStringLiteral("bare"));
        QCOMPARE(Pixel(scene.root.get(), inside), QColor(0, 0, 0));
        QVERIFY(Backdrop::PaintsNothing(scene.box));
        Classes::Set(scene.root.get(), QStringLiteral("hot"));
        QCOMPARE(Pixel(scene.root.get(), inside), QColor(0, 0, 200));
    }

    // A window that its look covers whole is painted without Qt's background under it. In the
    // frame where its look stops covering it (here a state the sheet sets apart, which does not
    // polish the window again), nothing of what was there before shows; from the next frame it
    // is painted as a window that was never covered.
    void aCoveredWindowPaintsNoBackgroundUnderIt()
    {
        const QString sheet = QStringLiteral(
            "Box { background-color: rgb(29, 23, 18); } "
            "Box:disabled { background-color: rgba(255, 255, 255, 50%); border-radius: 20px; }");
        const auto window = [&](bool enabled) {
            auto w = std::make_unique<Box>();
            w->setStyleSheet(sheet);
            w->setEnabled(enabled);
            w->resize(300, 300);
            w->show();
            QCoreApplication::sendPostedEvents();
            return w;
        };
        const QColor before = Qt::magenta;
        const auto paint = [&](QWidget *w) { return Painted(w, before); };
        const auto covered = window(true);
        for (int seen = 0; seen < 3; ++seen)
            QCOMPARE(QColor(paint(covered.get()).pixel(150, 150)), QColor(29, 23, 18));
        QVERIFY(covered->testAttribute(Qt::WA_OpaquePaintEvent));
        const auto veiled = window(false);
        covered->setEnabled(false);
        const QImage first = paint(covered.get());
        for (const QPoint at : { QPoint(1, 1), QPoint(150, 150) })
            QVERIFY(QColor(first.pixel(at)).green() > 100);
        QVERIFY(!covered->testAttribute(Qt::WA_OpaquePaintEvent));
        for (int seen = 0; seen < 3; ++seen) {
            const int apart = Screenshot::Difference(paint(covered.get()), paint(veiled.get()));
            QVERIFY2(apart >= 0 && apart <= 2, qPrintable(QString::number(apart)));
        }
    }

    // A box leaves out of its fill what a large box in it covers with an opaque look, and only
    // that: under a box drawn see-through (an effect, a state of its own), or hidden, the
    // outer box's colour still shows.
    void coveredPartsAreLeftOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QColor>("seen");
        QTest::addColumn<QColor>("corner"); // just inside the inner box's corner
        const QColor veiled(0, 0, 128);
        QTest::newRow("covered") << "covered" << QColor(0, 200, 0) << QColor(0, 200, 0);
        // Only the middle of a box with round corners is covered: the veil shows in its corners.
        QTest::newRow("round corners") << "rounded" << QColor(0, 200, 0) << veiled;
        QTest::newRow("half see-through") << "effect" << QColor(0, 100, 64) << QColor(0, 100, 64);
        QTest::newRow("disabled, see-through") << "disabled" << QColor(0, 100, 64) << QColor(0, 100, 64);
        QTest::newRow("hidden") << "hidden" << veiled << veiled;
    }
    void coveredPartsAreLeftOut()
    {
        QFETCH(QString, how);
        QFETCH(QColor, seen);
        QFETCH(QColor, corner);
        Box root;
        root.setStyleSheet(QStringLiteral(
            "Box[class~=\"veil\"] { background-color: rgba(0, 0, 255, 50%); border-radius: 10px; } "
            "Box[class~=\"solid\"] { background-color: rgb(0, 200, 0); } "
            "Box[class~=\"rounded\"] { border-radius: 20px; } "
            "Box[class~=\"solid\"]:disabled { background-color: rgba(0, 200, 0, 50%); }"));
        root.resize(400, 400);
        auto *veil = Box::Column();
        Classes::Set(veil, QStringLiteral("veil"));
        Element::Add(&root, veil);
        auto *solid = Box::Column();
        Classes::Set(solid,
            how == QLatin1String("rounded") ? QStringLiteral("solid rounded") : QStringLiteral("solid"));
        solid->setFixedSize(300, 300);
        Element::Add(veil, solid);
        root.show();
        root.layout()->activate();
        QCoreApplication::sendPostedEvents();
        const auto paint = [&] {
            QImage image = Canvas(root.size(), Qt::black);
            root.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        paint();
        paint(); // both looks learnt
        if (how == QLatin1String("effect")) {
            auto *effect = new QGraphicsOpacityEffect(solid);
            effect->setOpacity(0.5);
            solid->setGraphicsEffect(effect);
        } else if (how == QLatin1String("disabled")) {
            solid->setEnabled(false);
        } else if (how == QLatin1String("hidden")) {
            solid->hide();
        }
        const QPoint inside = solid->geometry().center() + veil->pos();
        // The corner that lies within the veil's own middle.
        const QPoint nearCorner = solid->geometry().topRight() + veil->pos() + QPoint(-2, 2);
        paint();
        paint(); // a new look learnt
        const QImage image = paint();
        const auto near = [](const QColor &got, const QColor &want) {
            return std::abs(got.red() - want.red()) <= 3 && std::abs(got.green() - want.green()) <= 3
                && std::abs(got.blue() - want.blue()) <= 3;
        };
        QVERIFY2(near(image.pixelColor(inside), seen), qPrintable(image.pixelColor(inside).name()));
        QVERIFY2(near(image.pixelColor(nearCorner), corner), qPrintable(image.pixelColor(nearCorner).name()));
    }

    // A see-through box over one opaque colour paints its middle as the two blended, exactly
    // as the style's drawing over that colour, and so does the window under a box that covers
    // part of it. Where something else is under it (a widget painted before it, an effect on
    // the way, or it is painted alone), it is blended over what is there.
    void aSeeThroughBoxOverOneColourPaintsAsBlended_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("in a scroll view in a panel") << "plain";
        QTest::newRow("a widget painted under it") << "under";
        QTest::newRow("half see-through on the way") << "effect";
        QTest::newRow("painted alone") << "alone";
    }
    void aSeeThroughBoxOverOneColourPaintsAsBlended()
    {
        QFETCH(QString, how);
        Box root;
        root.setStyleSheet(
            QStringLiteral("Box[class~=\"app\"] { background-color: rgb(16, 13, 10); } "
                           "Box[class~=\"panel\"] { background-color: rgb(38, 30, 23); "
                           "border: 2px solid rgba(250, 204, 89, 45%); border-top-left-radius: 24px; "
                           "border-top-right-radius: 24px; } "
                           "Box[class~=\"card\"] { background-color: rgba(255, 255, 255, 5%); "
                           "border: 1px solid rgba(255, 255, 255, 8%); border-radius: 14px; }"));
        Classes::Set(&root, QStringLiteral("app"));
        root.resize(600, 800);
        root.layout()->setContentsMargins(0, 200, 0, 0);
        auto *panel = Box::Column();
        Classes::Set(panel, QStringLiteral("panel"));
        Element::Add(&root, panel);
        auto *view = new ScrollView;
        view->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        Element::Add(panel, view);
        auto *list = Box::Column();
        Element::Add(view, list);
        auto *card = Box::Column();
        Classes::Set(card, QStringLiteral("card"));
        card->setFixedSize(500, 300);
        Element::Add(list, card);
        if (how == QLatin1String("under")) {
            auto *red = new QWidget(list);
            red->setAutoFillBackground(true);
            QPalette palette = red->palette();
            palette.setColor(QPalette::Window, QColor(200, 0, 0));
            red->setPalette(palette);
            red->lower();
            red->show();
        } else if (how == QLatin1String("effect")) {
            auto *effect = new QGraphicsOpacityEffect(list);
            effect->setOpacity(0.5);
            list->setGraphicsEffect(effect);
        }
        root.show();
        root.layout()->activate();
        QCoreApplication::sendPostedEvents();
        if (QWidget *red = list->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            red && how == QLatin1String("under"))
            red->setGeometry(card->geometry());
        QWidget *painted = how == QLatin1String("alone") ? static_cast<QWidget *>(card) : &root;
        const auto paint = [](QWidget *w) { return Painted(w, Qt::magenta); };
        const QPoint middle = card->mapTo(painted, QPoint(250, 150));
        const QPoint corner = card->mapTo(painted, QPoint(3, 3));
        Backdrop::Forget();
        const QImage byTheStyle = paint(painted); // every look seen for the first time
        for (int seen = 0; seen < 3; ++seen)
            paint(&root); // every look learnt
        const QImage put = paint(painted);
        QCOMPARE(QColor(put.pixel(middle)), QColor(byTheStyle.pixel(middle)));
        QVERIFY(Screenshot::Difference(put, byTheStyle) <= 2);
        // Under the card's corner, which is not left out, the panel is painted.
        if (how != QLatin1String("alone"))
            QCOMPARE(QColor(put.pixel(corner)), QColor(byTheStyle.pixel(corner)));
        if (how == QLatin1String("under"))
            QVERIFY(QColor(put.pixel(middle)).red() > 150);
    }

    // A box that was left out of an outer box's fill, because its look covers that part, still
    // has its look when it paints, even when the store of looks fills up in between: the store
    // lets go of its looks after the frame.
    void looksLastTheFrameThatCountsOnThem()
    {
        QString sheet = QStringLiteral(
            "Box[class~=\"panel\"] { background-color: rgb(38, 30, 23); } "
            "Box[class~=\"card\"] { background-color: rgba(255, 255, 255, 5%); border-radius: 14px; } ");
        constexpr int Many = 300;
        for (int i = 0; i < Many; ++i)
            sheet += QStringLiteral("Box[class~=\"b%1\"] { background-color: rgb(%2, %3, 0); } ")
                         .arg(i)
                         .arg(i % 256)
                         .arg(i / 256);
        Box root;
        root.setStyleSheet(sheet);
        root.resize(400, 600);
        auto *panel = Box::Column();
        Classes::Set(panel, QStringLiteral("panel"));
        Element::Add(&root, panel);
        auto *many = new QWidget(panel);
        many->setGeometry(0, 0, 100, 100);
        for (int i = 0; i < Many; ++i) {
            auto *box = new Box(Box::Kind::Column, many);
            Classes::Set(box, QStringLiteral("b%1").arg(i));
            box->setGeometry(0, 0, 80, 80);
        }
        many->hide();
        panel->layout()->setContentsMargins(20, 200, 20, 20);
        auto *card = Box::Column();
        Classes::Set(card, QStringLiteral("card"));
        Element::Add(panel, card);
        root.show();
        root.layout()->activate();
        QCoreApplication::sendPostedEvents();
        const auto paint = [&] { return Painted(&root, Qt::magenta); };
        const QPoint middle = card->mapTo(&root, card->rect().center());
        const QColor blended = QColor(paint().pixel(middle));
        paint();
        paint(); // the panel leaves out the card's middle
        many->show();
        const QImage image = paint(); // over three hundred looks seen in this frame
        QCOMPARE(QColor(image.pixel(middle)), blended);
        QVERIFY(Backdrop::Looks() > Many);
        QCoreApplication::sendPostedEvents();
        QVERIFY(Backdrop::Looks() < Many);
        QCOMPARE(QColor(paint().pixel(middle)), blended);
    }

    // Boxes that the sheets select alike share one look; a box that an ancestor's class, an id
    // the sheet names, its own sheet or its state sets apart is painted as itself. The borders
    // tell them apart, which the palette does not.
    void looksAreSharedOnlyWhereTheSheetsSelectAlike()
    {
        const QString sheet = QStringLiteral(
            "Box[class~=\"card\"] { background-color: rgb(10, 10, 10); border: 3px solid rgb(10, 10, 10); "
            "border-radius: 8px; } "
            "Box[class~=\"hot\"] Box[class~=\"card\"] { border-color: rgb(200, 10, 10); } "
            "Box#named { border-color: rgb(10, 200, 10); } "
            "Box[class~=\"card\"]:disabled { border-color: rgb(10, 10, 200); }");
        Box root;
        root.setStyleSheet(sheet);
        root.resize(600, 1200);
        auto *hot = Box::Column();
        Classes::Set(hot, QStringLiteral("hot"));
        const auto card = [](QWidget *into, const QString &name = QString()) {
            auto *b = Box::Column();
            b->setObjectName(name);
            Classes::Set(b, QStringLiteral("card"));
            b->setFixedSize(200, 150);
            Element::Add(into, b);
            return b;
        };
        Box *plain = card(&root);
        Box *twin = card(&root);
        Element::Add(&root, hot);
        Box *inHot = card(hot);
        Box *named = card(&root, QStringLiteral("named"));
        Box *unnamed = card(&root, QStringLiteral("not-in-the-sheet"));
        Box *own = card(&root);
        own->setStyleSheet(QStringLiteral("border-color: rgb(200, 200, 10);"));
        Box *off = card(&root);
        off->setEnabled(false);
        root.show();
        root.layout()->activate();
        QCoreApplication::sendPostedEvents();
        root.grab(); // each look seen once
        const QImage window = root.grab().toImage();
        const auto border = [&](QWidget *w) { return QColor(window.pixel(w->mapTo(&root, QPoint(1, 75)))); };
        QCOMPARE(border(plain), QColor(10, 10, 10));
        QCOMPARE(border(twin), QColor(10, 10, 10));
        QCOMPARE(border(unnamed), QColor(10, 10, 10));
        QCOMPARE(border(inHot), QColor(200, 10, 10));
        QCOMPARE(border(named), QColor(10, 200, 10));
        QCOMPARE(border(own), QColor(200, 200, 10));
        QCOMPARE(border(off), QColor(10, 10, 200));
        // One look for the plain, twin and unnamed cards, one for each of the other four, and
        // one each for the window and the hot box, which draw nothing.
        QCOMPARE(Backdrop::Looks(), 7);
    }

    // At a whole pixel ratio the pieces are taken at that ratio; at a fractional one the style
    // draws the box.
    void pixelRatios()
    {
        Scene scene(QStringLiteral("Box[class~=\"card\"] { background-color: rgba(255, 255, 255, 20%); "
                                   "border: 1px solid rgb(250, 204, 89); border-radius: 14px; }"),
            QStringLiteral("card"), QSize(300, 200));
        const auto both = [&](qreal ratio) {
            QImage byTheBox = Canvas(QSize(300, 200) * ratio, Qt::transparent);
            byTheBox.setDevicePixelRatio(ratio);
            {
                QPainter p(&byTheBox);
                Backdrop::Paint(scene.box, p);
            }
            QImage byTheStyle = Canvas(QSize(300, 200) * ratio, Qt::transparent);
            byTheStyle.setDevicePixelRatio(ratio);
            QPainter p(&byTheStyle);
            QStyleOption opt;
            opt.initFrom(scene.box);
            scene.box->style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, scene.box);
            p.end();
            return Screenshot::Difference(byTheBox, byTheStyle);
        };
        QCOMPARE(both(1.5), 0);
        QCOMPARE(both(1.5), 0);
        QCOMPARE(Backdrop::Looks(), 0);
        QCOMPARE(both(2), 0);
        QCOMPARE(both(2), 0);
        QCOMPARE(Backdrop::Looks(), 1);
        QCOMPARE(both(1), 0);
        QCOMPARE(both(1), 0);
        QCOMPARE(Backdrop::Looks(), 2);
    }
};

QTEST_MAIN(TestBackdrop)
#include "tst_backdrop.moc"
