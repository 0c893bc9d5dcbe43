// Text stands out from what lies behind it (4.5:1, 3:1 for large text): the theme's own pairs of
// text and background, labels inside buttons, pills, and the screens a player reads most (the
// HUD's gold, the drawer tabs, the "more" sheet, the message tabs and composer).
#include "Contrast.h"
#include "VillageScreenRig.h"

#include "hero/HeroLayout.h"
#include "hero/HeroScreen.h"
#include "ui/Assets.h"
#include "ui/Fonts.h"
#include "ui/Style.h"

#include <QRegularExpression>

namespace {

QString Theme()
{
    return Assets::Text(QStringLiteral("Kavrolin/Theme")).value_or(QString());
}

// "rgb(1, 2, 3)", "rgba(1, 2, 3, 40%)" or "#rrggbb"; invalid for anything else.
QColor ParseColour(QString v)
{
    v = v.trimmed();
    static const QRegularExpression fn(QStringLiteral("^rgba?\\(([^)]*)\\)$"));
    if (const auto m = fn.match(v); m.hasMatch()) {
        const QStringList parts = m.captured(1).split(u',');
        if (parts.size() < 3)
            return {};
        QColor c(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt());
        if (parts.size() == 4) {
            QString a = parts[3].trimmed();
            c.setAlphaF(
                a.endsWith(u'%') ? a.chopped(1).toFloat() / 100 : a.toFloat() / (a.toFloat() > 1 ? 255 : 1));
        }
        return c;
    }
    if (v == QLatin1String("white"))
        return Qt::white;
    return v.startsWith(u'#') ? QColor(v) : QColor();
}

struct Rule {
    QString selector;
    QMap<QString, QString> values;
};

QList<Rule> Rules(QString sheet)
{
    static const QRegularExpression comments(
        QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption);
    sheet.remove(comments);
    QList<Rule> out;
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    for (auto it = rule.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        Rule r { m.captured(1).simplified(), {} };
        for (const QString &decl : m.captured(2).split(u';')) {
            const qsizetype colon = decl.indexOf(u':');
            if (colon > 0)
                r.values.insert(decl.left(colon).trimmed(), decl.mid(colon + 1).trimmed());
        }
        out.append(r);
    }
    return out;
}

double Px(const QString &v)
{
    return v.endsWith(QLatin1String("px")) ? v.chopped(2).toDouble() : 20;
}

const QColor App(29, 23, 18); // the root's background

// A themed root at the reference scale for a few widgets.
struct Themed {
    Box root { Box::Kind::Column };
    Themed()
    {
        Fonts::Register();
        Element::MarkRoot(&root);
        root.setLayoutDirection(Qt::RightToLeft);
        Classes::Set(&root, QStringLiteral("app"));
        Scale::OwnSheet(&root, Theme());
    }
};

// The columns of the picture where the pill's background shows and where its text's ink does.
struct Spans {
    int backLeft = INT_MAX, backRight = -1, inkLeft = INT_MAX, inkRight = -1;
};
Spans Measure(QWidget *root, QWidget *pill, const QColor &back)
{
    // From the window's picture: a widget grabbed alone is filled with its own colour first.
    const QImage image = root->grab(QRect(pill->mapTo(root, QPoint()), pill->size()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    Spans s;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (qAbs(p.red() - back.red()) + qAbs(p.green() - back.green()) + qAbs(p.blue() - back.blue())
                < 12) {
                s.backLeft = qMin(s.backLeft, x);
                s.backRight = qMax(s.backRight, x);
            } else if (p.lightness() > 200) {
                s.inkLeft = qMin(s.inkLeft, x);
                s.inkRight = qMax(s.inkRight, x);
            }
        }
    return s;
}

} // namespace

class ContrastTest : public QObject {
    Q_OBJECT

private slots:
    void ratios_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("equal") << QColor(120, 80, 40) << QColor(120, 80, 40) << 1.0;
        QTest::newRow("grey 777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("the theme's gold on its ground") << QColor(250, 204, 89) << App << 11.7;
    }
    void ratios()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(
            qAbs(Contrast::Ratio(a, b) - ratio) < 0.05, qPrintable(QString::number(Contrast::Ratio(a, b))));
        QCOMPARE(Contrast::Ratio(b, a), Contrast::Ratio(a, b));
    }

    // Every rule of the theme that gives a text colour and a background together meets the ratio
    // (a translucent background over the root's ground); a disabled look and a text faded out on
    // purpose are left out.
    void themePairs()
    {
        QStringList shortOf;
        QStringList paired;
        for (const Rule &r : Rules(Theme())) {
            const QColor ink = ParseColour(r.values.value(QStringLiteral("color")));
            QString backText = r.values.value(
                QStringLiteral("background-color"), r.values.value(QStringLiteral("background")));
            const QColor back = ParseColour(backText);
            if (!ink.isValid() || !back.isValid() || ink.alpha() == 0
                || r.selector.contains(QLatin1String(":disabled")))
                continue;
            paired << r.selector;
            const QColor under = Contrast::Over(back, App);
            const QColor seen = Contrast::Over(ink, under);
            const double size = Px(r.values.value(QStringLiteral("font-size"), QStringLiteral("20px")));
            const bool bold = r.values.value(QStringLiteral("font-weight")) == QLatin1String("bold");
            const double ratio = Contrast::Ratio(seen, under);
            if (ratio < Contrast::Needed(size, bold))
                shortOf << QStringLiteral("%1: %2 on %3 is %4")
                               .arg(r.selector, seen.name(), under.name())
                               .arg(ratio, 0, 'f', 2);
        }
        // The reader finds the pairs: the selected tab's is among them.
        QVERIFY2(
            paired.contains(QStringLiteral(
                "QPushButton[class~=\"war-tab\"][class~=\"selected\"], QPushButton[class~=\"selected\"]")),
            qPrintable(paired.join(u'\n')));
        QVERIFY2(shortOf.isEmpty(), qPrintable(shortOf.join(u'\n')));
    }

    // A label inside a button takes its own class's colour, dimmed only while the button is
    // disabled; inside a selected tab it takes the tab's dark ink.
    void labelsInButtons_data()
    {
        QTest::addColumn<QString>("buttonClasses");
        QTest::addColumn<QString>("labelClasses");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("tile title") << "menu-tile"
                                    << "menu-tile-title" << true << QColor(250, 204, 89);
        QTest::newRow("gold amount") << "gold"
                                     << "gold-amount" << true << QColor(250, 204, 89);
        QTest::newRow("badge") << "orb"
                               << "nav-count" << true << QColor(255, 255, 255);
        QTest::newRow("drawer tab") << "tab"
                                    << "tab-label" << true << QColor(245, 237, 219);
        QTest::newRow("message tab") << "msg-tab"
                                     << "msg-tab-text" << true << QColor(245, 237, 219);
        QTest::newRow("selected message tab") << "msg-tab selected"
                                              << "msg-tab-text" << true << QColor(36, 28, 20);
        QTest::newRow("disabled tile") << "menu-tile"
                                       << "menu-tile-title" << false << QColor(245, 237, 219, 102);
    }
    void labelsInButtons()
    {
        QFETCH(QString, buttonClasses);
        QFETCH(QString, labelClasses);
        QFETCH(bool, enabled);
        QFETCH(QColor, ink);
        Themed t;
        auto *button = new Button;
        Classes::Set(button, buttonClasses);
        auto *row = Box::Row();
        auto *label = new Label(QStringLiteral("الدليل"));
        Classes::Set(label, labelClasses);
        Element::Add(row, label);
        Element::Add(button, row);
        Element::Add(&t.root, button);
        button->setEnabled(enabled);
        t.root.ensurePolished();
        label->ensurePolished();
        const QColor got
            = label->palette().color(enabled ? QPalette::Normal : QPalette::Disabled, QPalette::WindowText);
        QCOMPARE(got.rgba(), ink.rgba());
    }

    // A pill with a margin on one side shows its text inside its background in either reading
    // direction, with room on both sides.
    void pillTextStaysInside_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("side");
        for (const auto &[name, d] :
            { std::pair { "right to left", Qt::RightToLeft }, { "left to right", Qt::LeftToRight } })
            for (const char *side : { "right", "left" })
                QTest::addRow("%s, margin %s", name, side) << d << QString::fromLatin1(side);
    }
    void pillTextStaysInside()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, side);
        Themed t;
        t.root.setLayoutDirection(direction);
        const QColor back(158, 115, 25);
        auto *pill = HeroScreen::Pill(QStringLiteral("ذهب 42"), back);
        Style::Of(pill).Set(QStringLiteral("margin-") + side, Style::Px(14));
        auto *row = Box::Row();
        Element::Add(row, pill);
        Element::Add(&t.root, row);
        t.root.resize(400, 100);
        t.root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.root));
        const Spans s = Measure(&t.root, pill, back);
        QVERIFY(s.inkRight >= 0 && s.backRight >= 0);
        // 12 of padding each side, less a pixel or two of the glyphs' own side bearing.
        QVERIFY2(s.inkLeft - s.backLeft >= 9 && s.backRight - s.inkRight >= 9,
            qPrintable(QStringLiteral("background %1..%2, ink %3..%4")
                           .arg(s.backLeft)
                           .arg(s.backRight)
                           .arg(s.inkLeft)
                           .arg(s.inkRight)));
    }

    // The village view as signed in: the HUD with a four-digit gold amount, the drawer on a tab,
    // the "more" sheet, the messages and the composer; each at the reference size meets the
    // ratio, and the gold amount is whole inside its pill at both phone sizes.
    void screens_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shot");
        QTest::addColumn<QString>("scope"); // the part in front: what lies under a sheet's veil is not read
        QTest::newRow("hud and drawer tabs") << QStringList { "tab production" } << "contrast-hud"
                                             << "root";
        QTest::newRow("more sheet") << QStringList { "press nav-more" } << "contrast-more"
                                    << "more";
        QTest::newRow("messages") << QStringList { "press nav-messages" } << "contrast-messages"
                                  << "work-panel";
        QTest::newRow("composer") << QStringList { "press nav-messages", "press messages-write" }
                                  << "contrast-composer"
                                  << "work-panel";
    }
    void screens()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shot);
        QFETCH(QString, scope);
        VillageScreenRig f;
        f.village[QStringLiteral("gold")] = 5000;
        QString tab;
        for (const QString &step : steps)
            if (step.startsWith(QLatin1String("tab ")))
                tab = step.mid(4);
        if (tab.isEmpty())
            f.Open();
        else
            f.Open(tab);
        for (const QString &step : steps)
            if (step.startsWith(QLatin1String("press "))) {
                f.Press(step.mid(6));
                f.Settle(400);
            }
        f.Settle(400);
        QCOMPARE(f.Text("gold-amount"), QStringLiteral("5,000"));
        for (const QSize size : { Screenshot::HalfPhone, QSize(1280, 800), Screenshot::Phone }) {
            QVERIFY(!Screenshot::Save(&f.root, shot, size).isNull());
            auto *gold = f.W<Label>("gold-amount");
            QVERIFY(gold->ShownText() == gold->text());
            QWidget *pill = f.W("gold");
            const QRect inPill(gold->mapTo(pill, QPoint()), gold->size());
            // Clear of the pill's rounded ends, not only inside its box.
            const int room = Scale::Px(8);
            QVERIFY2(pill->rect().adjusted(room, 0, -room, 0).contains(inPill),
                qPrintable(QStringLiteral("%1x%2: pill %3 wide, amount at %4..%5")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(pill->width())
                               .arg(inPill.left())
                               .arg(inPill.right())));
        }
        QStringList shortOf;
        QWidget *front = scope == QLatin1String("root") ? &f.root : f.W(scope);
        QVERIFY(front);
        for (const Contrast::Finding &x : Contrast::ShortOf(&f.root, front))
            shortOf << x.Describe();
        QVERIFY2(shortOf.isEmpty(), qPrintable(shortOf.join(u'\n')));
    }
};

QTEST_MAIN(ContrastTest)
#include "tst_contrast.moc"
