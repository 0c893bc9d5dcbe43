/*
 * Keeps a widget's style classes as words in a dynamic property and re-applies the style when they
 * change. Add, Remove and Set work out the new list and the words that differ, and hand both to
 * Store, which writes the property and then repolishes the widget alone or its whole subtree.
 * ReachesDescendants makes that choice by looking for the changed words in the sheets of the
 * widget, its parents and the application, with the parsed sheets held in a small static cache.
 */
#include "Classes.h"

#include "FastProperty.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>

#include <QApplication>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QWidget>

namespace {
// The compound selectors of one selector, split at combinators outside brackets and quotes.
QStringList Compounds(const QString &selector)
{
    // For example, [class~="a b"] > QLabel gives two parts, [class~="a b"] and QLabel: the space
    // within the quotes does not split.
    QStringList out;
    QString part;
    int depth = 0;
    QChar quote;
    for (const QChar ch : selector) {
        if (!quote.isNull()) {
            part += ch;
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == u'"' || ch == u'\'') {
            quote = ch;
        } else if (ch == u'[') {
            ++depth;
        } else if (ch == u']') {
            depth = qMax(0, depth - 1);
        } else if (depth == 0 && (ch.isSpace() || ch == u'>' || ch == u'+')) {
            if (!part.isEmpty())
                out.append(part);
            part.clear();
            continue;
        }
        part += ch;
    }
    if (!part.isEmpty())
        out.append(part);
    return out;
}

void Again(QWidget *x)
{
    // The style does not watch the property, so the widget has to be unpolished and polished again
    // before rules that match on it are looked up anew.
    x->style()->unpolish(x);
    x->style()->polish(x);
    // Frames (boxes, labels) take the new margin, border and padding as contents margins.
    if (qobject_cast<QFrame *>(x)) {
        QEvent changed(QEvent::StyleChange);
        QCoreApplication::sendEvent(x, &changed);
    }
}

// Sheets read so far; an entry holds its text, so a matching buffer is the same text.
struct Read {
    QString sheet;
    QSet<QString> classes;
};

const QSet<QString> &AncestorsOf(const QString &sheet)
{
    static QList<Read> read;
    // Compares the address and length of the buffer, not the text, which keeps a hit cheap. An
    // equal text in another buffer is merely parsed again.
    for (const Read &r : read)
        if (r.sheet.constData() == sheet.constData() && r.sheet.size() == sheet.size())
            return r.classes;
    // The oldest of 16 entries makes way for a new one. The returned reference points into this
    // list, so it must be used before the next call, which may drop or move the entry.
    if (read.size() >= 16)
        read.removeFirst();
    const QStringList names = Classes::AncestorClasses(sheet);
    read.append(Read { sheet, QSet<QString>(names.begin(), names.end()) });
    return read.last().classes;
}

// True when a sheet that styles the widget names one of the classes on an ancestor.
bool ReachesDescendants(const QWidget *w, const QStringList &changed)
{
    const auto names = [&](const QString &sheet) {
        if (sheet.isEmpty())
            return false;
        const QSet<QString> &classes = AncestorsOf(sheet);
        for (const QString &c : changed)
            if (classes.contains(c))
                return true;
        return false;
    };
    // Starts at the widget itself, since its own sheet styles its descendants too.
    for (const QWidget *at = w; at; at = at->parentWidget())
        if (names(at->styleSheet()))
            return true;
    return qApp && names(qApp->styleSheet());
}
} // namespace

QStringList Classes::List(const QWidget *w)
{
    if (!w)
        return {};
    static const FastProperty classes(Property);
    return classes.Read(w).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool Classes::Has(const QWidget *w, const QString &cls)
{
    return List(w).contains(cls);
}

void Classes::Add(QWidget *w, const QString &cls)
{
    auto list = List(w);
    // A class already present ends here, which spares a needless repolish.
    if (!w || cls.isEmpty() || list.contains(cls))
        return;
    list.append(cls);
    Store(w, list, { cls });
}

void Classes::Remove(QWidget *w, const QString &cls)
{
    auto list = List(w);
    // removeAll returns how many it took out; 0 means nothing changed. A null widget has an empty
    // list.
    if (!w || !list.removeAll(cls))
        return;
    Store(w, list, { cls });
}

void Classes::Toggle(QWidget *w, const QString &cls)
{
    Enable(w, cls, !Has(w, cls));
}

void Classes::Enable(QWidget *w, const QString &cls, bool on)
{
    if (on)
        Add(w, cls);
    else
        Remove(w, cls);
}

void Classes::Set(QWidget *w, const QString &classes)
{
    if (!w)
        return;
    QStringList list;
    for (const auto &c : classes.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!list.contains(c))
            list.append(c);
    // Both directions count as changes: going from "a b" to "b c" gives c as added and a as
    // removed. If nothing differs, Store still writes the property, but repolishes at most the
    // widget itself.
    const QStringList before = List(w);
    QStringList changed;
    for (const auto &c : list)
        if (!before.contains(c))
            changed.append(c);
    for (const auto &c : before)
        if (!list.contains(c))
            changed.append(c);
    Store(w, list, changed);
}

void Classes::Store(QWidget *w, const QStringList &list, const QStringList &changed)
{
    // Must come before the repolish, which reads the property to match the rules. The caller has
    // already ruled out a null widget.
    w->setProperty(Property, list.join(QLatin1Char(' ')));
    // An unpolished widget picks the style sheet up when it is first shown.
    if (!w->testAttribute(Qt::WA_WState_Polished) && !w->isVisible())
        return;
    if (ReachesDescendants(w, changed))
        Repolish(w);
    else
        RepolishSelf(w);
}

QStringList Classes::AncestorClasses(const QString &sheet)
{
    static const QRegularExpression comments(
        QStringLiteral(R"(/\*.*?\*/)"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression named(QStringLiteral(R"(\[\s*class\s*[~|]?=\s*["']([^"']*)["']\s*\])"));
    // Comments go first, because a brace or comma inside one would be taken for the end of a
    // selector.
    QString text = sheet;
    text.remove(comments);
    QStringList out;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'{', at);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'}', open);
        for (const QString &selector : text.mid(at, open - at).split(u',')) {
            const QStringList parts = Compounds(selector);
            // The last part is the styled element itself and is left out: [class~="x"] QLabel
            // yields x, while QLabel[class~="x"] yields nothing.
            for (qsizetype i = 0; i + 1 < parts.size(); ++i)
                for (auto m = named.globalMatch(parts[i]); m.hasNext();)
                    for (const QString &c : m.next().captured(1).split(u' ', Qt::SkipEmptyParts))
                        if (!out.contains(c))
                            out.append(c);
        }
        if (close < 0)
            break;
        // Resumes after the closing brace, so declarations are not read as selectors.
        at = close + 1;
    }
    return out;
}

void Classes::RepolishSelf(QWidget *w)
{
    Again(w);
    w->update();
}

void Classes::Repolish(QWidget *w)
{
    if (!w)
        return;
    // An unpolished widget picks the style sheet up when it is first shown.
    if (!w->testAttribute(Qt::WA_WState_Polished) && !w->isVisible())
        return;
    Again(w);
    // The search covers every depth, not just direct children. Those not yet polished are left to
    // their first showing.
    for (auto *child : w->findChildren<QWidget *>())
        if (child->testAttribute(Qt::WA_WState_Polished))
            Again(child);
    w->update();
}
