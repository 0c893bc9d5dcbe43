#include "Screenshot.h"
#include "kit/UiKit.h"
#include "ui/Box.h"
#include "ui/Button.h"
#include "ui/ChipRow.h"
#include "ui/Classes.h"
#include "ui/Dropdown.h"
#include "ui/Element.h"
#include "ui/FactRow.h"
#include "ui/Label.h"
#include "ui/RootWindow.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QtTest>

#include <algorithm>
#include <limits>

namespace {
// A paint device that keeps the text items a widget draws, with where they start on the line,
// in place of any pixels: the order of the glyph runs as drawn, without rasterising.
class RunRecorder : public QPaintDevice {
public:
    struct Run {
        double x;
        QString text;
        bool rightToLeft;
    };
    explicit RunRecorder(QSize size)
        : _size(size)
    {
    }
    QPaintEngine *paintEngine() const override { return &_engine; }
    const QList<Run> &Runs() const { return _engine.runs; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    // Every feature, so that the painter hands it text as text, never emulated as paths.
    class Engine : public QPaintEngine {
    public:
        Engine()
            : QPaintEngine(AllFeatures)
        {
        }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & DirtyTransform)
                transform = state.transform();
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
        void drawPath(const QPainterPath &) override { }
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            runs.append(
                { transform.map(p).x(), item.text(), item.renderFlags().testFlag(QTextItem::RightToLeft) });
        }
        Type type() const override { return User; }
        QList<Run> runs;
        QTransform transform;
    };
    QSize _size;
    mutable Engine _engine;
};

bool Marks(QChar c)
{
    return c == QChar(0x200E) || c == QChar(0x200F) || (c >= QChar(0x2066) && c <= QChar(0x2069));
}

// Characters as they stand on the line from left to right: a right-to-left run read backwards
// with its brackets mirrored; marks and blanks left out.
QString Visual(const QString &text, bool rightToLeft)
{
    QString out;
    for (const QChar c : text)
        if (!Marks(c) && !c.isSpace())
            out += rightToLeft ? c.mirroredChar() : c;
    if (rightToLeft)
        std::reverse(out.begin(), out.end());
    return out;
}

QString Visual(QList<RunRecorder::Run> runs)
{
    std::stable_sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.x < b.x; });
    QString out;
    for (const auto &run : runs)
        out += Visual(run.text, run.rightToLeft);
    return out;
}

// The line as a reader sees it: its pieces from left to right, each one direction only.
QString Expected(const QStringList &leftToRight)
{
    QString out;
    for (const QString &piece : leftToRight) {
        bool rtl = false;
        for (const QChar c : piece)
            rtl = rtl || c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
        out += Visual(piece, rtl);
    }
    return out;
}

// Captions and texts of the screens with the order a reader sees them in under the
// right-to-left root, their pieces from left to right.
struct Line {
    const char *name;
    QString text;
    QStringList leftToRight;
};

QList<Line> Lines()
{
    return {
        { "Arabic with a Latin word", QStringLiteral("مبادلة NPC"), { "NPC", "مبادلة" } },
        { "Latin word, arrow and a count", QStringLiteral("تبادل NPC ← الأقصى ") + UiKit::N(17),
            { "17", "الأقصى", "←", "NPC", "تبادل" } },
        { "Latin name at the end", QStringLiteral("الدخول إلى حساب Sara"), { "Sara", "الدخول إلى حساب" } },
        { "signed amount after a word", QStringLiteral("السكّان ") + UiKit::Signed(QStringLiteral("3")),
            { "+3", "السكّان" } },
        { "signed amount alone", UiKit::Signed(QStringLiteral("2")), { "+2" } },
        { "grouped signed amount in a note",
            QStringLiteral("نقاط الحضارة ") + UiKit::Signed(UiKit::N(1250))
                + QStringLiteral("  ·  يتطلّب المستوى 3"),
            { "3", "يتطلّب المستوى", "·", "+1,250", "نقاط الحضارة" } },
        { "requirement mark",
            QStringLiteral("الأكاديميّة  المستوى 10  ") + UiKit::Missing(QStringLiteral("4")),
            { "(+4)", "10", "الأكاديميّة  المستوى" } },
        { "signed share before words",
            UiKit::Percent(QStringLiteral("25"), UiKit::Plus) + QStringLiteral(" لكلّ قراك"),
            { "لكلّ قراك", "+25%" } },
        { "server share before a word", UiKit::AmountsInText(QStringLiteral("+25% خشب")), { "خشب", "+25%" } },
        { "server bonus after a word", UiKit::AmountsInText(QStringLiteral("دفاع +500")),
            { "+500", "دفاع" } },
        { "share after a word", QStringLiteral("الولاء ") + UiKit::Percent(QStringLiteral("80")),
            { "80%", "الولاء" } },
        { "negative one-decimal share", QStringLiteral("الهجوم ") + UiKit::Percent(UiKit::OneDecimal(-0.5)),
            { "-0.5%", "الهجوم" } },
        { "negative rate", UiKit::Signed(UiKit::Short(13), UiKit::Minus) + QStringLiteral(" / ساعة"),
            { "ساعة", "/", QStringLiteral("\u221213") } },
        { "count or more", UiKit::AtLeast(QStringLiteral("20")), { "20+" } },
        { "coordinates inside a text", QStringLiteral("واحة مستعمرة ") + UiKit::CoordsInText(12, -5),
            { "(12|-5)", "واحة مستعمرة" } },
        { "coordinates alone", UiKit::Coords(14, -9), { "(14|-9)" } },
        { "server coordinates", UiKit::CoordsMarked(QStringLiteral("demo يهاجم الواحة (14|-9)")),
            { "(14|-9)", "يهاجم الواحة", "demo" } },
        { "server coordinates between words",
            UiKit::CoordsMarked(QStringLiteral("وصلت من (-3|12) إلى (4|-5) الآن")),
            { "الآن", "(4|-5)", "إلى", "(-3|12)", "وصلت من" } },
        { "negative count alone", UiKit::N(-1250), { "-1,250" } },
        { "duration", UiKit::Duration(3725), { "1:02:05" } },
        { "votes",
            UiKit::Signed(QStringLiteral("3")) + QStringLiteral("  ")
                + UiKit::Signed(QStringLiteral("1"), QLatin1Char('-')),
            { "+3", "-1" } },
    };
}

class NoPictureChips : public ChipRow {
public:
    explicit NoPictureChips(const QString &text) { SetChips({ { QPixmap(), text, false } }); }
};
// The text as a label, a button's caption, a fact row, a chip row and a drop-down's pick, added
// to the parent.
using Paths = QList<QPair<const char *, QWidget *>>;
Paths AddPaths(QWidget *parent, const QString &text)
{
    auto *button = new Button(text);
    Classes::Set(button, QStringLiteral("gold-button"));
    const Paths paths { { "label", new Label(text) }, { "button", button },
        { "fact row", UiKit::Facts({ text }) }, { "chip row", new NoPictureChips(text) },
        { "drop-down", new Dropdown({ text }) } };
    for (const auto &[name, w] : paths)
        Element::Add(parent, w);
    return paths;
}
} // namespace

class TestTextPaths : public QObject {
    Q_OBJECT

private slots:
    // A caption or text draws the same runs in the same order through a label, a button and a
    // drawn row, and that order is the one a reader expects under the right-to-left root: Latin
    // words and amounts stay where they are written, signs on the side they are written.
    void everyPathDrawsTheSameLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("leftToRight");
        for (const Line &line : Lines())
            QTest::newRow(line.name) << line.text << line.leftToRight;
    }
    void everyPathDrawsTheSameLine()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, leftToRight);
        RootWindow root;
        root.resize(Screenshot::Phone);
        const Paths paths = AddPaths(&root, text);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        root.Rescale();
        QCoreApplication::processEvents();
        const QString expected = Expected(leftToRight);
        for (const auto &[name, w] : paths) {
            RunRecorder recorder(w->size());
            // As on the screen: a widget's painter starts in the application's direction, which
            // is left to right (only the root is right to left).
            QPainter painter(&recorder);
            painter.setLayoutDirection(QGuiApplication::layoutDirection());
            w->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            painter.end();
            QVERIFY2(!recorder.Runs().isEmpty(), name);
            QVERIFY2(Visual(recorder.Runs()) == expected,
                qPrintable(QStringLiteral("%1 draws %2, a reader expects %3")
                               .arg(QLatin1String(name), Visual(recorder.Runs()), expected)));
        }
    }

    // Every line through every path on one sheet, to look at.
    void sheet()
    {
        for (const QSize size : { Screenshot::HalfPhone, Screenshot::Phone, QSize(1280, 800) }) {
            RootWindow root;
            auto *column = Box::Column();
            for (const Line &line : Lines()) {
                auto *row = Box::Row();
                AddPaths(row, line.text);
                Element::Add(column, row);
            }
            Element::Add(&root, column);
            root.resize(size);
            root.show();
            QVERIFY(QTest::qWaitForWindowExposed(&root));
            QVERIFY(!Screenshot::Save(&root, QStringLiteral("text-paths"), size).isNull());
        }
    }

    // The signed-number helper keeps each amount's text behind its mark: a change keeps the
    // count's own minus; a mark in brackets closes with a mark too; server text gets a mark before
    // each signed amount in it, and nothing else changes.
    void signedTexts_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("expected");
        const QString m(QChar(0x200E));
        QTest::newRow("change up") << UiKit::Change(1250) << m + "+1,250";
        QTest::newRow("change none") << UiKit::Change(0) << QStringLiteral("0");
        QTest::newRow("change down keeps its own minus") << UiKit::Change(-1250) << m + "-1,250";
        QTest::newRow("lowest change") << UiKit::Change(std::numeric_limits<qint64>::min())
                                       << m + UiKit::N(std::numeric_limits<qint64>::min());
        QTest::newRow("requirement") << UiKit::Missing(QStringLiteral("3")) << m + "(+3)" + m;
        QTest::newRow("server share") << UiKit::AmountsInText(QStringLiteral("+25% خشب")) << m + "+25% خشب";
        QTest::newRow("server amounts inside")
            << UiKit::AmountsInText(QStringLiteral("دفاع +500 وهجوم -1,250.5"))
            << QStringLiteral("دفاع ") + m + "+500 وهجوم " + m + "-1,250.5";
        QTest::newRow("server mark in brackets") << UiKit::AmountsInText(QStringLiteral("السور (+3) مطلوب"))
                                                 << QStringLiteral("السور ") + m + "(+3)" + m + " مطلوب";
        QTest::newRow("marked already")
            << UiKit::AmountsInText(
                   UiKit::Missing(QStringLiteral("3")) + " " + UiKit::Signed(QStringLiteral("4")))
            << UiKit::Missing(QStringLiteral("3")) + " " + UiKit::Signed(QStringLiteral("4"));
        QTest::newRow("coordinates and names are no amounts") << UiKit::AmountsInText(
            QStringLiteral("(12|-5) قرية-2 a+1 + 5 -")) << QStringLiteral("(12|-5) قرية-2 a+1 + 5 -");
        QTest::newRow("sign at the end")
            << UiKit::AmountsInText(QStringLiteral("خشب +")) << QStringLiteral("خشب +");
        QTest::newRow("empty") << UiKit::AmountsInText(QString()) << QString();
        QTest::newRow("server coordinates")
            << UiKit::CoordsMarked(QStringLiteral("من (-3|12) إلى (4|-5)"))
            << QStringLiteral("من ") + m + "(-3|12)" + m + QStringLiteral(" إلى ") + m + "(4|-5)" + m;
        QTest::newRow("coordinates marked already")
            << UiKit::CoordsMarked(QStringLiteral("واحة ") + UiKit::CoordsInText(-3, 12))
            << QStringLiteral("واحة ") + m + "(-3|12)" + m;
        QTest::newRow("no brackets, no coordinates")
            << UiKit::CoordsMarked(QStringLiteral("عند 14|-5 و(1|x)")) << QStringLiteral("عند 14|-5 و(1|x)");
        QTest::newRow("marked coordinates are no amounts")
            << UiKit::AmountsInText(UiKit::CoordsInText(-3, 12)) << m + "(-3|12)" + m;
    }
    void signedTexts()
    {
        QFETCH(QString, made);
        QFETCH(QString, expected);
        QCOMPARE(made, expected);
    }
};

QTEST_MAIN(TestTextPaths)
#include "tst_text_paths.moc"
