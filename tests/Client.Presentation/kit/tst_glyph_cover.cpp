// Every character the client can write has a glyph in the fonts the theme names: the texts of
// the presentation's sources (string and character literals), the layout files under assets/ and
// the sample world's texts, each laid out with the theme's font as a label takes it.
#include "ui/Box.h"
#include "ui/Classes.h"
#include "ui/Element.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/RootWindow.h"
#include "ui/Scale.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>
#include <QXmlStreamReader>
#include <QtTest>

#include <map>

namespace {

// Where a character was first seen, for the failure message.
using Seen = std::map<char32_t, QString>;

void Note(Seen &seen, const QString &text, const QString &where)
{
    for (const char32_t c : text.toUcs4())
        seen.try_emplace(c, where);
}

bool IdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The text of the escape at s[i] (just after the backslash); i moves past it.
QString Escape(const QString &s, qsizetype &i)
{
    const QChar c = s[i++];
    const auto hex = [&](qsizetype most) {
        qsizetype n = 0;
        while (n < most && i + n < s.size() && isxdigit(s[i + n].toLatin1()))
            ++n;
        const char32_t v = s.mid(i, n).toUInt(nullptr, 16);
        i += n;
        return v;
    };
    switch (c.unicode()) {
    case u'n':
    case u't':
    case u'r':
    case u'a':
    case u'b':
    case u'f':
    case u'v':
    case u'0':
        return {}; // controls draw nothing
    case u'u':
    case u'U': {
        const char32_t v = hex(c == u'u' ? 4 : 8);
        return QString::fromUcs4(&v, 1);
    }
    case u'x': {
        const char32_t v = hex(8);
        return v < 0x80 ? QString(QChar(char16_t(v))) : QString(); // bytes of UTF-8 are not texts
    }
    default:
        return QString(c);
    }
}

// The contents of every string and character literal of a C++ source, with the line each
// starts on; comments are skipped, and so are digit separators (1'000).
QList<std::pair<QString, int>> Literals(const QString &s)
{
    QList<std::pair<QString, int>> out;
    int line = 1;
    qsizetype i = 0;
    const auto advance = [&](qsizetype to) {
        line += int(QStringView(s).mid(i, to - i).count(u'\n'));
        i = to;
    };
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'/') {
            const qsizetype end = s.indexOf(u'\n', i);
            advance(end < 0 ? s.size() : end);
        } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            advance(end < 0 ? s.size() : end + 2);
        } else if (c == u'"' && i > 0 && s[i - 1] == u'R') {
            const qsizetype open = s.indexOf(u'(', i);
            const QString close = u')' + s.mid(i + 1, open - i - 1) + u'"';
            const qsizetype end = s.indexOf(close, open);
            const int at = line;
            out.append({ s.mid(open + 1, (end < 0 ? s.size() : end) - open - 1), at });
            advance(end < 0 ? s.size() : end + close.size());
        } else if (c == u'"'
            || (c == u'\''
                && (i == 0 || !IdentChar(s[i - 1])
                    || (i >= 2 && !IdentChar(s[i - 2]) && QStringLiteral("uUL").contains(s[i - 1]))))) {
            const int at = line;
            QString text;
            qsizetype j = i + 1;
            while (j < s.size() && s[j] != c && s[j] != u'\n') {
                if (s[j] == u'\\') {
                    ++j;
                    if (j < s.size())
                        text += Escape(s, j);
                } else {
                    text += s[j++];
                }
            }
            out.append({ text, at });
            advance(qMin(j + 1, s.size()));
        } else {
            if (c == u'\n')
                ++line;
            ++i;
        }
    }
    // Characters written by their number.
    static const QRegularExpression numbered(QStringLiteral("QChar\\(0x([0-9a-fA-F]+)\\)"));
    for (auto m = numbered.globalMatch(s); m.hasNext();) {
        const auto hit = m.next();
        const char32_t v = hit.captured(1).toUInt(nullptr, 16);
        out.append(
            { QString::fromUcs4(&v, 1), int(QStringView(s).left(hit.capturedStart()).count(u'\n')) + 1 });
    }
    return out;
}

QString Root()
{
    return QDir(QStringLiteral(KV_ASSETS)).absoluteFilePath(QStringLiteral(".."));
}

QStringList FilesUnder(const QString &dir, const QStringList &patterns)
{
    QStringList out;
    for (QDirIterator it(QDir(Root()).filePath(dir), patterns, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        out << it.next();
    out.sort();
    return out;
}

QString Relative(const QString &file)
{
    return QDir(Root()).relativeFilePath(file);
}

QString Read(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void NoteSources(Seen &seen, const QString &dir)
{
    for (const QString &file : FilesUnder(dir, { QStringLiteral("*.cpp"), QStringLiteral("*.h") }))
        for (const auto &[text, line] : Literals(Read(file)))
            Note(seen, text, Relative(file) + u':' + QString::number(line));
}

void NoteJson(Seen &seen, const QJsonValue &v, const QString &where)
{
    if (v.isString())
        Note(seen, v.toString(), where);
    else if (v.isArray())
        for (const auto &item : v.toArray())
            NoteJson(seen, item, where);
    else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            Note(seen, it.key(), where);
            NoteJson(seen, it.value(), where);
        }
    }
}

// Every character the client writes, with the place it was first seen.
Seen Written()
{
    Seen seen;
    NoteSources(seen, QStringLiteral("Client.Presentation"));
    NoteSources(seen, QStringLiteral("app"));
    NoteSources(seen, QStringLiteral("tests/support/sample-world"));
    for (const QString &file :
        FilesUnder(QStringLiteral("tests/support"), { QStringLiteral("SampleWorld.*") }))
        for (const auto &[text, line] : Literals(Read(file)))
            Note(seen, text, Relative(file) + u':' + QString::number(line));
    for (const QString &file : FilesUnder(QStringLiteral("assets"), { QStringLiteral("*.ui") })) {
        QXmlStreamReader xml(Read(file));
        while (!xml.atEnd()) {
            xml.readNext();
            const QString where = Relative(file) + u':' + QString::number(xml.lineNumber());
            if (xml.isCharacters())
                Note(seen, xml.text().toString(), where);
            for (const auto &a : xml.attributes())
                Note(seen, a.value().toString(), where);
        }
    }
    for (const QString &file :
        FilesUnder(QStringLiteral("tests/fixtures/sample-world"), { QStringLiteral("*.json") }))
        NoteJson(seen, QJsonDocument::fromJson(Read(file).toUtf8()).object(), Relative(file));
    return seen;
}

// Characters that are not drawn: controls, direction marks and isolates, joiners, line breaks.
bool Drawn(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

// The families of the theme's font, in order.
QStringList ThemeFamilies()
{
    static const QRegularExpression family(QStringLiteral("font-family:\\s*([^;]+);"));
    const QString theme
        = Read(QDir(QStringLiteral(KV_ASSETS)).filePath(QStringLiteral("Kavrolin/Theme.qss")));
    QStringList out;
    for (QString name : family.match(theme).captured(1).split(u','))
        out << name.remove(u'"').trimmed();
    return out;
}

// The family whose glyph draws c in the font, or why none does.
QString DrawnBy(const QFont &font, char32_t c)
{
    QTextLayout layout(QString::fromUcs4(&c, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QString family;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        for (const quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                return QStringLiteral("no glyph");
        family = run.rawFont().familyName();
    }
    return family.isEmpty() ? QStringLiteral("nothing laid out") : family;
}

} // namespace

class GlyphCoverTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Fonts::Register(); }

    // The reader of literals finds what a screen writes and nothing of its comments.
    void literalsAreRead_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("string and comment")
            << QStringLiteral("f(u\"ذهب\"); // \"x\"\n/* 'y' */") << QStringList { QStringLiteral("ذهب") };
        QTest::newRow("escapes") << QStringLiteral("QStringLiteral(\"a\\\"\\u2212\\n\")")
                                 << QStringList { QStringLiteral("a\"\u2212") };
        QTest::newRow("digit separators and a character")
            << QStringLiteral("n < 1'000'000 ? u'\\uFF0B' : 'x'")
            << QStringList { QStringLiteral("\uFF0B"), QStringLiteral("x") };
        QTest::newRow("raw string") << QStringLiteral("R\"(a\"b)\"")
                                    << QStringList { QStringLiteral("a\"b") };
        QTest::newRow("by number") << QStringLiteral("QChar(0x2190)")
                                   << QStringList { QStringLiteral("\u2190") };
    }
    void literalsAreRead()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, texts);
        QStringList got;
        for (const auto &[text, line] : Literals(source))
            got << text;
        QCOMPARE(got, texts);
    }

    // The theme's families are all there: a name the system lacks would let Qt pick another
    // font for it, and the ship's own font is among them.
    void themeFamiliesExist()
    {
        const QStringList families = ThemeFamilies();
        QVERIFY(families.size() >= 2);
        for (const QString &f : Fonts::Families())
            QVERIFY2(families.contains(f), qPrintable(f + QStringLiteral(" is not named by the theme")));
        QVERIFY(!Fonts::Families().isEmpty());
        const QStringList known = QFontDatabase::families();
        for (const QString &f : families)
            QVERIFY2(known.contains(f), qPrintable(f + QStringLiteral(" is not installed")));
    }

    // Each character, laid out in the font a themed label takes (regular and bold), is drawn
    // by a glyph of one of the theme's families: no empty box, no font from outside the list.
    void everyWrittenCharacterHasAGlyph()
    {
        const Seen seen = Written();
        QVERIFY(seen.size() > 100);
        // The fullwidth signs of the stage tools and the map bar are among them.
        QVERIFY(seen.count(U'\uFF0B') && seen.count(U'\uFF0D'));

        Box root;
        Element::MarkRoot(&root);
        Classes::Set(&root, QStringLiteral("app"));
        Scale::OwnSheet(
            &root, Read(QDir(QStringLiteral(KV_ASSETS)).filePath(QStringLiteral("Kavrolin/Theme.qss"))));
        auto *label = new Label(QStringLiteral("x"));
        Element::Add(&root, label);
        label->ensurePolished();
        QFont bold = label->font();
        bold.setBold(true);
        const QStringList families = ThemeFamilies();
        QCOMPARE(label->font().families(), families);

        QStringList missing;
        for (const auto &[c, where] : seen) {
            if (!Drawn(c))
                continue;
            for (const QFont &font : { label->font(), bold }) {
                const QString by = DrawnBy(font, c);
                if (!families.contains(by)) {
                    missing << QStringLiteral("U+%1 %2 (%3%4): %5")
                                   .arg(uint(c), 4, 16, QLatin1Char('0'))
                                   .arg(QString::fromUcs4(&c, 1),
                                       font.bold() ? QStringLiteral("bold, ") : QString(), where, by);
                    break;
                }
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    }

    // Until the first view has painted, the client's own font set is all Qt sees: the theme's
    // families and nothing more (so the characters above are found in it alone).
    void ownFontSetIsTheThemes()
    {
        if (!Fonts::OwnSet())
            QSKIP("fonts do not come through fontconfig here");
        // Qt names its generic families itself, whatever the set holds.
        const QStringList families = ThemeFamilies()
            + QStringList { QStringLiteral("Serif"), QStringLiteral("Sans Serif"),
                  QStringLiteral("Monospace") };
        for (const QString &f : QFontDatabase::families())
            QVERIFY2(families.contains(f), qPrintable(f + QStringLiteral(" is in the client's own set")));
    }

    // Widening brings every installed font back once the root window has painted: a letter no
    // theme face has is drawn again, the theme's faces still draw theirs, and a label laid out
    // before paints after. Last, as it changes the whole process's fonts.
    void wideningFindsEveryInstalledFont()
    {
        if (!Fonts::OwnSet())
            QSKIP("fonts do not come through fontconfig here");
        Box root;
        Element::MarkRoot(&root);
        Classes::Set(&root, QStringLiteral("app"));
        Scale::OwnSheet(
            &root, Read(QDir(QStringLiteral(KV_ASSETS)).filePath(QStringLiteral("Kavrolin/Theme.qss"))));
        auto *label = new Label(QStringLiteral("كافرولين \u05D0"));
        Element::Add(&root, label);
        root.resize(400, 200);
        QVERIFY(!root.grab().isNull());
        const QFont font = label->font();
        const char32_t alef = U'\u05D0'; // Hebrew, in none of the theme's faces
        QCOMPARE(DrawnBy(font, alef), QStringLiteral("no glyph"));

        {
            // The root window's first frame widens the set, a turn of the loop later.
            RootWindow window;
            window.resize(200, 200);
            QVERIFY(!window.grab().isNull());
            QVERIFY(Fonts::OwnSet());
            QTRY_VERIFY(!Fonts::OwnSet());
        }
        // The Noto faces the theme names come with Hebrew ones (fonts-noto-core).
        QVERIFY(!QFontDatabase::families(QFontDatabase::Hebrew).isEmpty());
        QVERIFY(QFontDatabase::families().size() > ThemeFamilies().size());
        const QString by = DrawnBy(font, alef);
        QVERIFY2(by != QStringLiteral("no glyph") && !ThemeFamilies().contains(by), qPrintable(by));
        QCOMPARE(DrawnBy(font, U'\u0643'), ThemeFamilies().constFirst());
        QVERIFY(QFontDatabase::families().contains(Fonts::Families().value(0)));
        label->setText(QStringLiteral("كافرولين"));
        QVERIFY(!root.grab().isNull());
    }
};

QTEST_MAIN(GlyphCoverTest)
#include "tst_glyph_cover.moc"
