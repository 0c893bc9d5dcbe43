#include "kit/UiKit.h"

#include <QRegularExpression>

namespace {
const QString Lrm(QChar(0x200E));

bool IsSign(QChar c)
{
    return c == UiKit::Plus || c == QLatin1Char('-') || c == UiKit::Minus;
}

// A sign that starts an amount not marked yet: a digit follows, and before it stands a blank,
// a "(" or nothing ("|-5" in coordinates and "a-1" in a name are no amounts).
bool StartsAmount(const QString &text, qsizetype at)
{
    if (!IsSign(text[at]) || at + 1 >= text.size() || !text[at + 1].isDigit())
        return false;
    if (at == 0)
        return true;
    const QChar before = text[at - 1];
    if (before == QLatin1Char('('))
        return at < 2 || text[at - 2] != Lrm[0];
    return before.isSpace();
}

// The end of the amount whose digits start at `at`: digits with "," or "." between them, then
// an optional "%".
qsizetype AmountEnd(const QString &text, qsizetype at)
{
    qsizetype end = at;
    while (end < text.size()) {
        if (text[end].isDigit()) {
            ++end;
        } else if ((text[end] == QLatin1Char(',') || text[end] == QLatin1Char('.')) && end + 1 < text.size()
            && text[end + 1].isDigit()) {
            end += 2;
        } else {
            break;
        }
    }
    if (end < text.size() && text[end] == QLatin1Char('%'))
        ++end;
    return end;
}
} // namespace

const QChar UiKit::Plus(QLatin1Char('+'));
const QChar UiKit::Minus(0x2212);

QString UiKit::CoordsInText(qint64 x, qint64 y)
{
    return Lrm + Coords(x, y) + Lrm;
}

QString UiKit::CoordsMarked(const QString &text)
{
    static const QRegularExpression coords(QStringLiteral("\\(-?\\d+\\|-?\\d+\\)"));
    QString out;
    qsizetype from = 0;
    for (auto it = coords.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype at = m.capturedStart();
        out += QStringView(text).mid(from, at - from);
        from = m.capturedEnd();
        if (at > 0 && text[at - 1] == Lrm[0]) {
            out += m.capturedView();
            continue;
        }
        out += Lrm + m.captured() + Lrm;
    }
    out += QStringView(text).mid(from);
    return out;
}

QString UiKit::Signed(const QString &amount, QChar sign)
{
    return Lrm + sign + amount;
}

QString UiKit::Change(qint64 n)
{
    if (n > 0)
        return Signed(N(n));
    return n < 0 ? Lrm + N(n) : N(n);
}

QString UiKit::Percent(const QString &amount, QChar sign)
{
    // Marked without a sign too: after Arabic letters digits count as Arabic ones, and the "%"
    // would go to their left.
    return sign.isNull() ? Lrm + amount + QLatin1Char('%') : Signed(amount + QLatin1Char('%'), sign);
}

QString UiKit::Missing(const QString &amount)
{
    return Lrm + QLatin1Char('(') + UiKit::Plus + amount + QLatin1Char(')') + Lrm;
}

QString UiKit::AtLeast(const QString &amount)
{
    // Closed by a mark too: a "+" at the end of a right-to-left line goes to its left.
    return Lrm + amount + UiKit::Plus + Lrm;
}

QString UiKit::AmountsInText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    qsizetype i = 0;
    while (i < text.size()) {
        if (!StartsAmount(text, i)) {
            out += text[i++];
            continue;
        }
        const qsizetype end = AmountEnd(text, i + 1);
        const bool bracketed
            = i > 0 && text[i - 1] == QLatin1Char('(') && end < text.size() && text[end] == QLatin1Char(')');
        if (bracketed) {
            // The "(" is in already: the mark goes before it, and after the ")".
            out.insert(out.size() - 1, Lrm);
            out += text.mid(i, end + 1 - i) + Lrm;
            i = end + 1;
        } else {
            out += Lrm + text.mid(i, end - i);
            i = end;
        }
    }
    return out;
}
