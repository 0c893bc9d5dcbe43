/*
 * Walks JSON text with one cursor, p, that moves toward end and builds no tree. Each method
 * returns false at the first thing it does not take, and the cursor may then stand in the middle
 * of a value, so a failed scan cannot be resumed. RawString checks a string and finds its bytes;
 * String and SkipString rest on that check. Skip passes over a whole value of whatever kind,
 * calling itself for nested ones and counting depth through Enter and Leave.
 */
#include "JsonScanner.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kvjson {

bool TextScanner::Word(QLatin1StringView word)
{
    // The length is compared first so that memcmp does not read past end. What follows the word is
    // not looked at: "nullx" matches here and fails when the caller looks for a comma, a bracket
    // or the end.
    if (end - p < word.size() || std::memcmp(p, word.data(), size_t(word.size())) != 0)
        return false;
    p += word.size();
    return true;
}

namespace {

// The unit of a "\uXXXX" escape at `p` (after the backslash and 'u'), or -1.
int Unit(const char *p, const char *end)
{
    if (end - p < 4)
        return -1;
    unsigned unit = 0;
    // from_chars is content with fewer than four digits, so the stop position is compared too:
    // "00g1" stops after two digits and gives -1.
    const auto r = std::from_chars(p, p + 4, unit, 16);
    return r.ec == std::errc() && r.ptr == p + 4 ? int(unit) : -1;
}

// The length of the UTF-8 sequence at `p`, 0 when it is not one that both readers decode alike
// (invalid, a byte-order mark or a non-character are left to the tree reader).
int Utf8Length(const unsigned char *p, const unsigned char *end)
{
    const unsigned c = p[0];
    int length = 0;
    char32_t cp = 0;
    // 0xc0 and 0xc1 could only begin overlong forms and 0x80 to 0xbf are continuation bytes, so
    // none of them is taken as a lead. ASCII gives 0 as well; RawString deals with it before
    // calling.
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: c3 a9 starts as 3 and becomes 0xe9.
        cp = (cp << 6) | (p[i] & 0x3f);
    }
    // The least value for the length refuses overlong forms: e0 80 80 has valid continuation bytes
    // but decodes to 0, below 0x800. The last mask test catches the final two code points of every
    // plane, such as 0xffff and 0x1fffe.
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff) || cp == 0xfeff
        || (cp >= 0xfdd0 && cp <= 0xfdef) || (cp & 0xfffe) == 0xfffe)
        return 0;
    return length;
}

} // namespace

// The cursor must be on the opening quote, which callers check with Next. On success from points
// into the scanned text, not at a copy, and size counts raw bytes with escapes unexpanded.
bool TextScanner::RawString(const char *&from, qsizetype &size, bool &escaped)
{
    ++p; // the opening quote
    from = p;
    escaped = false;
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') {
            size = p - from;
            ++p;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c < 0x80 && c != '\\') {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            const int length = Utf8Length(
                reinterpret_cast<const unsigned char *>(p), reinterpret_cast<const unsigned char *>(end));
            if (length == 0)
                return false;
            p += length;
            continue;
        }
        escaped = true;
        if (end - p < 2)
            return false;
        switch (p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            // Stepping over both characters keeps an escaped quote from ending the string.
            p += 2;
            continue;
        case 'u':
            break;
        default:
            return false;
        }
        const int unit = Unit(p + 2, end);
        if (unit <= 0 || (unit >= 0xdc00 && unit <= 0xdfff))
            return false;
        p += 6;
        if (unit >= 0xd800 && unit <= 0xdbff) {
            if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
                return false;
            const int low = Unit(p + 2, end);
            if (low < 0xdc00 || low > 0xdfff)
                return false;
            p += 6;
        }
    }
    return false;
}

bool TextScanner::SkipString()
{
    const char *from = nullptr;
    qsizetype size = 0;
    bool escaped = false;
    return RawString(from, size, escaped);
}

bool TextScanner::String(QString &out)
{
    const char *from = nullptr;
    qsizetype size = 0;
    bool escaped = false;
    if (!RawString(from, size, escaped))
        return false;
    if (size == 0) {
        // The same empty string the tree gives.
        static const QString empty = QJsonDocument::fromJson("[\"\"]").array().at(0).toString();
        out = empty;
        return true;
    }
    if (!escaped) {
        out = QString::fromUtf8(from, size);
        return true;
    }
    // Escapes were checked by RawString.
    QString text;
    // The byte count is room enough, since no sequence or escape gives more UTF-16 units than it
    // has bytes.
    text.reserve(size);
    const char *q = from;
    const char *last = from + size;
    while (q < last) {
        const char *run = q;
        while (q < last && *q != '\\')
            ++q;
        if (q > run)
            text += QString::fromUtf8(run, q - run);
        if (q == last)
            break;
        // q[1] exists because RawString refuses a backslash that ends the text.
        const char e = q[1];
        q += 2;
        switch (e) {
        case 'b':
            text += QChar(u'\b');
            break;
        case 'f':
            text += QChar(u'\f');
            break;
        case 'n':
            text += QChar(u'\n');
            break;
        case 'r':
            text += QChar(u'\r');
            break;
        case 't':
            text += QChar(u'\t');
            break;
        case 'u':
            // The halves of a surrogate pair are appended one after the other and so form one
            // character.
            text += QChar(char16_t(Unit(q, last)));
            q += 4;
            break;
        default:
            text += QChar(char16_t(e));
        }
    }
    out = std::move(text);
    return true;
}

bool TextScanner::Number(bool &integral, qint64 &whole, double &real)
{
    Space();
    const char *start = p;
    // Tells a written zero from an underflow: 0.0 is taken as zero, while 1e-999 has a non-zero
    // digit and is refused.
    bool nonZero = false;
    const auto digits = [&] {
        const char *first = p;
        while (p < end && *p >= '0' && *p <= '9') {
            nonZero = nonZero || *p != '0';
            ++p;
        }
        return p > first;
    };
    if (p < end && *p == '-')
        ++p;
    // A leading zero stands alone: of "012" only the 0 is taken, and the caller then fails on the
    // 1.
    if (p < end && *p == '0')
        ++p;
    else if (!(p < end && *p >= '1' && *p <= '9') || !digits())
        return false;
    bool plain = true;
    if (p < end && *p == '.') {
        ++p;
        plain = false;
        if (!digits())
            return false;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        plain = false;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        // digits also sets nonZero, so the exponent of 0e5 would make a true zero look like an
        // underflow; the mantissa's answer is put back.
        const bool mantissaNonZero = nonZero;
        if (!digits())
            return false;
        nonZero = mantissaNonZero;
    }
    integral = false;
    if (plain) {
        // A whole number beyond 64 bits, such as 9223372036854775808, fails here and goes on as a
        // double with integral false.
        const auto r = std::from_chars(start, p, whole);
        if (r.ec == std::errc() && r.ptr == p) {
            integral = true;
            return true;
        }
    }
    bool ok = false;
    real = QByteArray::fromRawData(start, p - start).toDouble(&ok);
    // Overflow and underflow are the tree reader's to judge; Qt keeps a whole fraction as an
    // integer, so a negative zero reads as zero.
    if (real == 0)
        real = 0;
    return ok && std::isfinite(real) && (real != 0 || !nonZero);
}

bool TextScanner::Skip()
{
    switch (Next()) {
    case '{':
        ++p;
        if (!Enter())
            return false;
        // The empty object is settled first, so a member must follow each comma: {"a":1,} fails on
        // the closing brace.
        if (!Take('}')) {
            do {
                if (Next() != '"' || !SkipString() || !Take(':') || !Skip())
                    return false;
            } while (Take(','));
            if (!Take('}'))
                return false;
        }
        Leave();
        return true;
    case '[':
        ++p;
        if (!Enter())
            return false;
        if (!Take(']')) {
            do {
                if (!Skip())
                    return false;
            } while (Take(','));
            if (!Take(']'))
                return false;
        }
        Leave();
        return true;
    case '"':
        return SkipString();
    case 't':
        return Word(QLatin1StringView("true"));
    case 'f':
        return Word(QLatin1StringView("false"));
    case 'n':
        return Word(QLatin1StringView("null"));
    // The end of the text comes here too, as Next gives 0, and Number refuses it for want of a
    // digit.
    default: {
        bool integral = false;
        qint64 whole = 0;
        double real = 0;
        return Number(integral, whole, real);
    }
    }
}

} // namespace kvjson
