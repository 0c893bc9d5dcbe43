#include "ui/Box.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/RootWindow.h"
#include "ui/Scale.h"
#include "ui/Style.h"

#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QSpacerItem>
#include <QTextLayout>
#include <QtTest>

#include <functional>
#include <vector>

namespace {
const QChar Ellipsis(0x2026);

QString Repeat(const QString &unit, qsizetype size)
{
    QString s;
    s.reserve(size + unit.size());
    while (s.size() < size)
        s += unit;
    return s.left(size);
}

// The leftmost and rightmost columns with ink brighter than the background.
std::pair<int, int> InkColumns(const QImage &shot)
{
    int first = shot.width(), last = -1;
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < shot.height(); ++y)
            if (qGray(shot.pixel(x, y)) > 128) {
                first = qMin(first, x);
                last = qMax(last, x);
                break;
            }
    return { first, last };
}
} // namespace

class TestLabelText : public QObject {
    Q_OBJECT

private slots:
    // Long outside text never sizes the window: one-line labels elide at their box, wrapping
    // labels wrap inside it, and past the display limit the text is cut before layout.
    void longTextKeepsTheWindowSize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        const QString words = QStringLiteral("Desert & Steel صحراء ");
        for (bool wrap : { false, true }) {
            const char *how = wrap ? "wrapping" : "one line";
            QTest::addRow("300 characters, %s", how) << Repeat(words, 300) << wrap;
            QTest::addRow("300 characters in one word, %s", how) << Repeat(QStringLiteral("W"), 300) << wrap;
            QTest::addRow("5 KB, %s", how) << Repeat(words, 5 * 1024) << wrap;
            QTest::addRow("5 MB in one word, %s", how)
                << Repeat(QStringLiteral("x"), 5 * 1024 * 1024) << wrap;
        }
    }
    void longTextKeepsTheWindowSize()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        RootWindow root;
        auto *row = Box::Row();
        auto *caption = new Label(QStringLiteral("الاسم"));
        auto *name = new Label;
        name->setObjectName(QStringLiteral("world-name"));
        name->Wrap(wrap);
        Element::Add(row, caption);
        Element::Add(row, name);
        Element::Add(&root, row);
        root.resize(540, 960);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        name->setText(text);
        QCoreApplication::processEvents();
        QCOMPARE(root.size(), QSize(540, 960));
        QVERIFY(name->geometry().right() < root.width());
        QVERIFY(caption->width() > 0); // the caption keeps its room
        QVERIFY(name->text().size() <= Label::DisplayLimit);
        if (text.size() > Label::DisplayLimit)
            QVERIFY(name->text().endsWith(Ellipsis));
        else
            QCOMPARE(name->text(), text);
        if (wrap) {
            QVERIFY(name->heightForWidth(name->width()) > name->fontMetrics().height());
        } else {
            const QString shown = name->ShownText();
            QVERIFY(shown.size() < name->text().size()); // elided
            QVERIFY(shown.endsWith(Ellipsis) || shown.endsWith(QStringLiteral("...")));
            QVERIFY(name->fontMetrics().horizontalAdvance(shown) <= name->width());
        }
        QVERIFY(!root.grab().isNull());
    }

    // A text set through the base class is cut too, before anything lays it out.
    void textSetPastTheLabelIsCut()
    {
        Label label;
        static_cast<QLabel &>(label).setText(Repeat(QStringLiteral("y"), 100000));
        QVERIFY(label.sizeHint().width() > 0);
        QCOMPARE(label.text().size(), Label::DisplayLimit);
    }

    void cutKeepsCharactersWhole()
    {
        const QString emoji = QString::fromUtf8("\xF0\x9F\x8F\xB0"); // one character, two code units
        const QString cut = Label::Cut(QStringLiteral("a") + Repeat(emoji, Label::DisplayLimit));
        QVERIFY(cut.size() <= Label::DisplayLimit);
        QVERIFY(!cut.at(cut.size() - 2).isHighSurrogate());
        QCOMPARE(Label::Cut(QStringLiteral("قصير")), QStringLiteral("قصير"));
        QCOMPARE(Label::Cut(QString()), QString());
    }

    // Under right-to-left, digits and Latin names sit at the right like Arabic ones; a label
    // laid out left to right keeps them at the left.
    void textAlignsByLayoutDirection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<bool>("right");
        QTest::newRow("digits") << QStringLiteral("1,840") << Qt::RightToLeft << true;
        QTest::newRow("times") << QStringLiteral("×1") << Qt::RightToLeft << true;
        QTest::newRow("latin") << QStringLiteral("Desert") << Qt::RightToLeft << true;
        QTest::newRow("arabic") << QStringLiteral("السرعة") << Qt::RightToLeft << true;
        QTest::newRow("left to right") << QStringLiteral("1,840") << Qt::LeftToRight << false;
    }
    void textAlignsByLayoutDirection()
    {
        QFETCH(QString, text);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(bool, right);
        Label label(text);
        label.setLayoutDirection(direction);
        label.setStyleSheet(QStringLiteral("background: black; color: white; font-size: 20px;"));
        label.resize(300, 40);
        const QImage shot = label.grab().toImage();
        const auto [first, last] = InkColumns(shot);
        QVERIFY(last >= 0);
        if (right)
            QVERIFY2(first > 150, qPrintable(QString::number(first)));
        else
            QVERIFY2(last < 150, qPrintable(QString::number(last)));
    }

    // The box of the label's own style (padding, border, margin) is room the text cannot use:
    // a one-line label at its size hint shows its whole text.
    void styleBoxCountsInTheSizeHint_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("across");
        QTest::newRow("padding") << "padding: 6px 14px;" << 28;
        QTest::newRow("kit style") << "kit" << 24; // Style padding 12 each side
        QTest::newRow("border and padding") << "border: 3px solid red; padding: 4px;" << 14;
        QTest::newRow("margin") << "margin: 0 9px;" << 18;
        QTest::newRow("all three") << "margin: 2px; border: 1px solid red; padding: 0 5px;" << 16;
    }
    void styleBoxCountsInTheSizeHint()
    {
        QFETCH(QString, style);
        QFETCH(int, across);
        RootWindow root;
        root.resize(1080, 400);
        auto *label = new Label(QStringLiteral("في قريته"));
        if (style == "kit") {
            Style st = Style::Of(label);
            st.FontSize(17).Bold().Background(QColor(Qt::red));
            st.Padding(3, 12, 3, 12);
        } else {
            label->setStyleSheet(style);
        }
        auto *row = new Box(Box::Kind::Row);
        Element::Add(row, label);
        row->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding));
        Element::Add(&root, row);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // Inline lengths are scaled with the panel; the sheets above are written as they are.
        const double k = style == "kit" ? Scale::Current() : 1.0;
        const int text = QFontMetrics(label->font()).horizontalAdvance(label->text());
        QVERIFY2(label->sizeHint().width() >= text + int(across * k),
            qPrintable(QString::number(label->sizeHint().width())));
        // Given just its size hint, the label shows its whole text.
        row->layout()->setEnabled(false);
        label->resize(label->sizeHint());
        QCOMPARE(label->ShownText(), label->text());
    }

    // A wrapping label given its size hint's width lays its text out on one line: the width
    // it asks for is the width the text takes when drawn, never a hair less.
    void wrappedLabelFitsItsHint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("bold");
        QTest::newRow("heading") << QStringLiteral("الصفات") << 24 << true;
        QTest::newRow("two words") << QStringLiteral("القوّة القتاليّة") << 20 << true;
        QTest::newRow("reward") << QStringLiteral("مكافأة الدفاع") << 20 << true;
        QTest::newRow("numbers") << QStringLiteral("12,500 / 15,000 خبرة") << 17 << false;
        QTest::newRow("latin") << QStringLiteral("Desert & Steel") << 19 << false;
    }
    void wrappedLabelFitsItsHint()
    {
        QFETCH(QString, text);
        QFETCH(int, px);
        QFETCH(bool, bold);
        for (const double size : { double(px), px * 0.5, px * 0.39 }) {
            Label label(text);
            label.setLayoutDirection(Qt::RightToLeft);
            label.setWordWrap(true);
            QFont font = label.font();
            font.setPixelSize(qMax(1, int(std::lround(size))));
            font.setBold(bold);
            label.setFont(font);
            const int width = label.sizeHint().width();
            const int oneLine = label.heightForWidth(9999);
            QVERIFY2(label.heightForWidth(width) == oneLine,
                qPrintable(QStringLiteral("%1 at %2 px: %3 high at %4 wide, one line is %5")
                               .arg(text)
                               .arg(size)
                               .arg(label.heightForWidth(width))
                               .arg(width)
                               .arg(oneLine)));
        }
    }

    // Given room for its widest line, a wrapping label is as high as its text laid out wrapped at
    // that width; given less, it wraps onto more lines.
    void wideWrappedLabelIsAsHighAsItsLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("two words") << QStringLiteral("القوّة القتاليّة");
        QTest::newRow("two lines") << QStringLiteral("سطر أوّل\nسطر ثانٍ أطول قليلًا");
        QTest::newRow("latin") << QStringLiteral("Desert & Steel");
    }
    void wideWrappedLabelIsAsHighAsItsLines()
    {
        QFETCH(QString, text);
        Label label(text);
        label.Wrap();
        label.setLayoutDirection(Qt::RightToLeft);
        QFont font = label.font();
        font.setPixelSize(20);
        label.setFont(font);
        const auto wrappedAt = [&](int width) {
            QString laid = text;
            laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
            QTextLayout layout(laid, font);
            QTextOption option;
            option.setTextDirection(Qt::RightToLeft);
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            double height = 0;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                height += line.height();
            }
            layout.endLayout();
            return int(std::ceil(qMax(height, QFontMetricsF(font).height())));
        };
        const int natural = label.sizeHint().width();
        for (int width : { natural, natural + 1, natural * 3 })
            QCOMPARE(label.heightForWidth(width), wrappedAt(width));
        QVERIFY(label.heightForWidth(natural / 2) > label.heightForWidth(natural));
    }

    // A label draws its text where QPainter::drawText puts it in the label's box: in either
    // direction, aligned to either side or the middle, on one line or wrapped, and again the
    // same once the text has been laid out and drawn before.
    void drawsAsPainterText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<int>("align");
        QTest::addColumn<bool>("wrap");
        const QString arabic
            = QStringLiteral("طرق التجارة من مزايا نادي الذهب: يرسل السوق الموارد كلّ 4 أو 12 ساعة");
        const QString latin = QStringLiteral("Trade routes send the same goods every 4 or 12 hours");
        const int right = int(Qt::AlignRight), left = int(Qt::AlignLeft), middle = int(Qt::AlignHCenter);
        for (bool wrap : { false, true }) {
            const char *how = wrap ? "wrapped" : "one line";
            QTest::addRow("arabic, right to left, leading, %s", how)
                << arabic << Qt::RightToLeft << left << wrap;
            QTest::addRow("arabic, right to left, trailing, %s", how)
                << arabic << Qt::RightToLeft << right << wrap;
            QTest::addRow("arabic, right to left, centred, %s", how)
                << arabic << Qt::RightToLeft << middle << wrap;
            QTest::addRow("latin, left to right, trailing, %s", how)
                << latin << Qt::LeftToRight << right << wrap;
            QTest::addRow("latin under right to left, %s", how) << latin << Qt::RightToLeft << left << wrap;
            QTest::addRow("two lines, %s", how)
                << arabic.left(20) + QStringLiteral("\n") + latin.left(20) << Qt::RightToLeft << left << wrap;
        }
    }
    void drawsAsPainterText()
    {
        QFETCH(QString, text);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(int, align);
        QFETCH(bool, wrap);
        QFont font;
        font.setPixelSize(26);
        Label label(text);
        label.setFont(font);
        label.setLayoutDirection(direction);
        label.setAlignment(Qt::Alignment(align) | Qt::AlignTop);
        label.setWordWrap(wrap);
        QPalette pal = label.palette();
        pal.setColor(QPalette::WindowText, Qt::white);
        label.setPalette(pal);
        label.resize(wrap ? 420 : 1000, 200);
        const auto shot = [&label] {
            QImage image(label.size(), QImage::Format_RGB32);
            image.fill(Qt::black);
            label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const auto expected = [&](const QString &text, const QFont &font) {
            QImage image(label.size(), QImage::Format_RGB32);
            image.fill(Qt::black);
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::white);
            QTextOption option { Qt::Alignment(align) };
            option.setTextDirection(direction);
            option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
            QString shown = text;
            shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
            p.drawText(QRectF(label.rect()), shown, option);
            return image;
        };
        QVERIFY(label.sizeHint().isValid());
        QCOMPARE(shot(), expected(text, font));
        QCOMPARE(shot(), expected(text, font));
        // What was laid out before is not drawn for another text or font.
        label.setText(text.left(12));
        QCOMPARE(shot(), expected(text.left(12), font));
        font.setPixelSize(31);
        label.setFont(font);
        QCOMPARE(shot(), expected(text.left(12), font));
    }

    // A label that paints again unchanged copies the picture it kept of its background and
    // text (a map name over the moving marches); whatever changes it paints anew, through the
    // base class too, and a kept picture looks as the label painted by the style.
    void keptPictureFollowsTheLabel()
    {
        const QString sheet = QStringLiteral(
            "QLabel { color: white; background-color: rgba(20, 16, 12, 60%); border-radius: 8px; "
            "padding: 1px 6px; } QLabel:disabled { color: gray; } "
            "Box[class~=\"hot\"] QLabel { background-color: rgb(0, 0, 200); }");
        const auto shot = [](Label &label) {
            QImage image(label.size(), QImage::Format_RGB32);
            image.fill(QColor(40, 120, 60));
            label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        // Blending through the kept picture may round a channel by a step or two.
        const auto alike = [](const QImage &a, const QImage &b) {
            if (a.size() != b.size())
                return false;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    if (std::abs(qRed(p) - qRed(q)) > 3 || std::abs(qGreen(p) - qGreen(q)) > 3
                        || std::abs(qBlue(p) - qBlue(q)) > 3)
                        return false;
                }
            return true;
        };
        // A label in a box that holds the sheet.
        const auto make = [&](Box &holder, const QString &classes) {
            holder.setStyleSheet(sheet);
            Classes::Set(&holder, classes);
            holder.resize(400, 100);
            auto *label = new Label(&holder);
            label->setAlignment(Qt::AlignCenter);
            label->resize(220, 40);
            return label;
        };
        Box holder;
        Label &label = *make(holder, QString());
        label.setText(QStringLiteral("demo [الصقور]"));
        holder.show();
        // What a label as it now stands draws on its first paint (by the style, nothing kept).
        const auto fresh = [&] {
            Box other;
            Label &like = *make(other, holder.property(Classes::Property).toString());
            like.setText(label.text());
            like.setStyleSheet(label.styleSheet());
            like.setEnabled(label.isEnabled());
            like.resize(label.size());
            other.show();
            return shot(like);
        };
        const QImage first = shot(label);
        QImage ground(first.size(), QImage::Format_RGB32);
        ground.fill(QColor(40, 120, 60));
        QVERIFY(!alike(first, ground));
        // The second paint keeps the picture, the third copies it.
        for (int i = 0; i < 3; ++i)
            QVERIFY(alike(shot(label), first));
        const std::vector<std::pair<const char *, std::function<void()>>> changes {
            { "text set through the base class", [&] { label.QLabel::setText(QStringLiteral("Omar")); } },
            { "a background of its own",
                [&] {
                    label.setStyleSheet(QStringLiteral("QLabel { background-color: rgb(200, 30, 30); }"));
                } },
            { "disabled", [&] { label.setEnabled(false); } },
            { "a new size", [&] { label.resize(160, 36); } },
            { "a class of an ancestor's",
                [&] {
                    label.setStyleSheet(QString());
                    Classes::Set(&holder, QStringLiteral("hot"));
                } },
        };
        for (const auto &[what, change] : changes) {
            const QImage before = shot(label);
            shot(label);
            change();
            const QImage after = shot(label);
            QVERIFY2(!alike(after, before), what);
            QVERIFY2(alike(after, fresh()), what);
            // And kept again once it stays so.
            shot(label);
            QVERIFY2(alike(shot(label), after), what);
        }
    }

    // Coordinates and signed numbers read left to right wherever they stand: under a right-to-left
    // layout the label draws the same ink as a left-to-right line of the bare text, and still
    // sits where the layout puts it.
    void neutralTextKeepsItsOrder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reference");
        const QChar lrm(0x200E);
        QTest::newRow("marked coordinates") << lrm + QStringLiteral("(14|-9)") + lrm << "(14|-9)";
        QTest::newRow("bare coordinates") << "(14|-9)"
                                          << "(14|-9)";
        QTest::newRow("negative amount") << "-250"
                                         << "-250";
        QTest::newRow("grouped negative") << "-1,250"
                                          << "-1,250";
        QTest::newRow("duration") << "1:02:05"
                                  << "1:02:05";
    }
    void neutralTextKeepsItsOrder()
    {
        QFETCH(QString, text);
        QFETCH(QString, reference);
        const auto shot = [](Label &label) {
            label.resize(400, 60);
            QImage image(label.size(), QImage::Format_RGB32);
            image.fill(Qt::black);
            QPalette pal = label.palette();
            pal.setColor(QPalette::WindowText, Qt::white);
            label.setPalette(pal);
            label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const auto ink = [](const QImage &image) {
            const auto [first, last] = InkColumns(image);
            int top = image.height(), bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) > 128) {
                        top = qMin(top, y);
                        bottom = qMax(bottom, y);
                    }
            return image.copy(first, top, last - first + 1, bottom - top + 1);
        };
        QFont font;
        font.setPixelSize(30);
        Label plain(reference);
        plain.setLayoutDirection(Qt::LeftToRight);
        plain.setFont(font);
        Label label(text);
        label.setLayoutDirection(Qt::RightToLeft);
        label.setFont(font);
        // Both start at the left edge, so both are drawn at the same fraction of a pixel.
        plain.setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        label.setAlignment(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(ink(shot(label)), ink(shot(plain)));
        // Left as the layout gives it, the text sits at the right of a right-to-left row.
        label.setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        QVERIFY(InkColumns(shot(label)).first > 200);
    }

    // A mixed-direction name keeps its own order under a right-to-left base direction when it
    // is isolated: in "(12|-5) Desert" the bracketed coordinates stay left of the word.
    void isolatedTextKeepsItsOrder()
    {
        const QString name = QStringLiteral("(12|-5) Desert");
        // The middle of character i on a right-to-left line.
        const auto centre = [](const QString &line, qsizetype i) {
            QTextLayout layout(line);
            QTextOption o;
            o.setTextDirection(Qt::RightToLeft);
            layout.setTextOption(o);
            layout.beginLayout();
            QTextLine l = layout.createLine();
            l.setLineWidth(2000);
            layout.endLayout();
            return (l.cursorToX(i) + l.cursorToX(i + 1)) / 2;
        };
        const qsizetype two = name.indexOf(QLatin1Char('2'));
        const qsizetype e = name.indexOf(QLatin1Char('e'));
        const QString isolated = Label::Isolate(name);
        QVERIFY(centre(isolated, two + 1) < centre(isolated, e + 1));
        QVERIFY(centre(name, two) > centre(name, e)); // what the isolate prevents

        Label label(name);
        label.SetIsolated();
        QCOMPARE(label.text(), name);
        QCOMPARE(label.ShownText(), isolated);
    }

    // A label given just its size hint shows its whole text, however the advance rounds.
    void textFitsItsOwnHint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::newRow("date bold") << QStringLiteral("2026-12-14") << true;
        QTest::newRow("markup bold") << QStringLiteral("<b>الإسكندرية</b>") << true;
        QTest::newRow("arabic") << QStringLiteral("214 نسمة") << false;
        QTest::newRow("chip") << QStringLiteral("العاصمة") << false;
    }
    void textFitsItsOwnHint()
    {
        QFETCH(QString, text);
        QFETCH(bool, bold);
        Label label(text);
        QFont font = label.font();
        font.setPixelSize(20);
        font.setBold(bold);
        label.setFont(font);
        label.resize(label.sizeHint());
        QCOMPARE(label.ShownText(), text);
    }

    // A wrapping label's height follows its text, font and direction, whatever it measured before.
    void wrappedHeightFollowsTextFontAndDirection()
    {
        Label label(Repeat(QStringLiteral("كلمة "), 400));
        label.Wrap();
        QFont font = label.font();
        font.setPixelSize(20);
        label.setFont(font);
        const int tall = label.heightForWidth(300);
        QCOMPARE(label.heightForWidth(300), tall);
        QVERIFY(label.heightForWidth(600) < tall);
        label.setText(QStringLiteral("كلمة"));
        const int one = label.heightForWidth(300);
        QVERIFY(one < tall / 4);
        font.setPixelSize(40);
        label.setFont(font);
        QVERIFY(label.heightForWidth(300) > one);
        label.setLayoutDirection(Qt::RightToLeft);
        label.setText(Repeat(QStringLiteral("كلمة "), 400));
        // The height of each width is the one a fresh label measures.
        Label fresh(label.text());
        fresh.Wrap();
        fresh.setFont(font);
        fresh.setLayoutDirection(Qt::RightToLeft);
        for (int width : { 300, 450, 300, 120 })
            QCOMPARE(label.heightForWidth(width), fresh.heightForWidth(width));
    }
};

QTEST_MAIN(TestLabelText)
#include "tst_label_text.moc"
