#pragma once

#include "Record.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The codec's one error of its own: a text that does not read as the record asked for.
class JsonFormatError : public std::runtime_error {
public:
    explicit JsonFormatError(QString cause)
        : std::runtime_error("The answer could not be read.")
        , _cause(std::move(cause))
    {
    }
    // The reader's own error.
    const QString &Cause() const { return _cause; }

private:
    QString _cause;
};

namespace kvjson {

// Appends JSON text; members go out in declaration order.
class Writer {
public:
    QByteArray out;

    void String(const QString &s);
    void Number(qint64 n) { out += QByteArray::number(n); }
    void Number(double d);
    void Bool(bool b) { out += b ? "true" : "false"; }
    void Null() { out += "null"; }
    void Raw(const QJsonValue &v);
};

template <class T> struct IsOptional : std::false_type {
};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {
};
template <class T> struct IsList : std::false_type {
};
template <class T> struct IsList<QList<T>> : std::true_type {
};

template <class T> void WriteValue(Writer &w, const T &v);

template <WireRecord T> void WriteRecord(Writer &w, const T &record)
{
    w.out += '{';
    bool first = true;
    std::apply(
        [&](const auto &...field) {
            (
                [&] {
                    const auto &value = record.*(field.member);
                    using M = std::decay_t<decltype(value)>;
                    if constexpr (IsOptional<M>::value) {
                        if (!value)
                            return;
                    }
                    if (!first)
                        w.out += ',';
                    first = false;
                    w.out += '"';
                    w.out += field.name.View().data();
                    w.out += "\":";
                    WriteValue(w, value);
                }(),
                ...);
        },
        KvFieldsOf(static_cast<T *>(nullptr)));
    w.out += '}';
}

template <class T> void WriteValue(Writer &w, const T &v)
{
    if constexpr (std::is_same_v<T, QString>) {
        w.String(v);
    } else if constexpr (std::is_same_v<T, bool>) {
        w.Bool(v);
    } else if constexpr (std::is_integral_v<T>) {
        w.Number(qint64(v));
    } else if constexpr (std::is_floating_point_v<T>) {
        w.Number(double(v));
    } else if constexpr (std::is_same_v<T, JsonValue>) {
        w.Raw(v.Value);
    } else if constexpr (IsOptional<T>::value) {
        if (v)
            WriteValue(w, *v);
        else
            w.Null(); // a none item of a list keeps its place
    } else if constexpr (IsList<T>::value) {
        w.out += '[';
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (i)
                w.out += ',';
            WriteValue(w, v[i]);
        }
        w.out += ']';
    } else {
        static_assert(WireRecord<T>, "not a wire type");
        WriteRecord(w, v);
    }
}

// The bound a record gives one of its list members; none is -1.
struct ListLimit {
    qsizetype most = -1;
    const char *what = nullptr;
};

template <class T, class M> ListLimit LimitOf(M T::*member)
{
    ListLimit limit;
    if constexpr (requires(T * p) { KvBoundsOf(p); }) {
        std::apply(
            [&](const auto &...bound) {
                (
                    [&] {
                        if constexpr (std::is_same_v<std::decay_t<decltype(bound.member)>, M T::*>)
                            if (bound.member == member)
                                limit = ListLimit { bound.most, bound.what };
                    }(),
                    ...);
            },
            KvBoundsOf(static_cast<T *>(nullptr)));
    }
    return limit;
}

// The lists a read cut to their bounds; logged once, when the read has given its value.
class Cuts {
public:
    void Add(qsizetype count, const ListLimit &limit) { _cut.push_back({ count, limit }); }
    void Log() const;

private:
    struct Cut {
        qsizetype count;
        ListLimit limit;
    };
    QList<Cut> _cut;
};

[[noreturn]] void Fail(const char *expected, QLatin1StringView where);

template <class T> void ReadValue(const QJsonValue &j, T &v, QLatin1StringView where, Cuts &cuts);
template <class T>
void ReadList(const QJsonValue &j, QList<T> &v, QLatin1StringView where, Cuts &cuts, const ListLimit &limit);

template <WireRecord T> void ReadRecord(const QJsonObject &o, T &record, Cuts &cuts)
{
    std::apply(
        [&](const auto &...field) {
            (
                [&] {
                    auto it = o.constFind(field.name.View());
                    if (it == o.constEnd())
                        return;
                    const QJsonValue j = it.value();
                    if (j.isNull())
                        return;
                    auto &member = record.*(field.member);
                    if constexpr (IsList<std::decay_t<decltype(member)>>::value)
                        ReadList(j, member, field.name.View(), cuts, LimitOf(field.member));
                    else
                        ReadValue(j, member, field.name.View(), cuts);
                }(),
                ...);
        },
        KvFieldsOf(static_cast<T *>(nullptr)));
}

template <class Int> Int ReadInteger(const QJsonValue &j, QLatin1StringView where)
{
    if (!j.isDouble())
        Fail("a number", where);
    const qint64 a = j.toInteger(std::numeric_limits<qint64>::min());
    if (a == std::numeric_limits<qint64>::min()
        && j.toInteger(std::numeric_limits<qint64>::max()) == std::numeric_limits<qint64>::max())
        Fail("a whole number", where);
    if (a < qint64(std::numeric_limits<Int>::min()) || a > qint64(std::numeric_limits<Int>::max()))
        Fail("a number in range", where);
    return Int(a);
}

template <class T> void ReadValue(const QJsonValue &j, T &v, QLatin1StringView where, Cuts &cuts)
{
    if constexpr (std::is_same_v<T, QString>) {
        if (!j.isString())
            Fail("a string", where);
        v = j.toString();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.isBool())
            Fail("true or false", where);
        v = j.toBool();
    } else if constexpr (std::is_integral_v<T>) {
        v = ReadInteger<T>(j, where);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.isDouble())
            Fail("a number", where);
        v = T(j.toDouble());
    } else if constexpr (std::is_same_v<T, JsonValue>) {
        v.Value = j;
    } else if constexpr (IsOptional<T>::value) {
        if (j.isNull()) {
            v.reset();
            return;
        }
        typename T::value_type inner {};
        ReadValue(j, inner, where, cuts);
        v = std::move(inner);
    } else if constexpr (IsList<T>::value) {
        ReadList(j, v, where, cuts, ListLimit {});
    } else {
        static_assert(WireRecord<T>, "not a wire type");
        if (!j.isObject())
            Fail("an object", where);
        ReadRecord(j.toObject(), v, cuts);
    }
}

// The entries past the limit are not read.
template <class T>
void ReadList(const QJsonValue &j, QList<T> &v, QLatin1StringView where, Cuts &cuts, const ListLimit &limit)
{
    if (!j.isArray())
        Fail("a list", where);
    const QJsonArray a = j.toArray();
    const qsizetype taken = limit.most < 0 ? a.size() : std::min(a.size(), limit.most);
    QList<T> list;
    list.reserve(taken);
    for (qsizetype i = 0; i < taken; ++i) {
        const QJsonValue item = a.at(i);
        T element {};
        if (!item.isNull())
            ReadValue(item, element, where, cuts);
        list.push_back(std::move(element));
    }
    if (taken < a.size())
        cuts.Add(a.size(), limit);
    v = std::move(list);
}

// Reads well-formed text straight into a record, without Qt's tree. It takes only what Qt's
// parser reads the same way and the tree reader accepts; on anything else (a parse error, a
// wrong kind, a duplicate member, an escape or number it is not sure of, deep nesting) it gives
// up, and the caller reads the text through the tree, which gives today's result or error.
class TextScanner {
public:
    explicit TextScanner(const QByteArray &text)
        : p(text.constData())
        , end(text.constData() + text.size())
    {
    }

    void Space()
    {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }
    // The next significant character, or 0 at the end.
    char Next()
    {
        Space();
        return p < end ? *p : '\0';
    }
    bool Take(char c)
    {
        if (Next() != c)
            return false;
        ++p;
        return true;
    }
    bool Word(QLatin1StringView word); // true, false, null
    // A JSON null, taken. False leaves anything else to be read as a value, which then fails on
    // what begins like null and is not.
    bool Null() { return Next() == 'n' && Word(QLatin1StringView("null")); }
    // A string without escapes whose bytes are valid UTF-8: its bytes; escapes set `escaped`.
    bool RawString(const char *&from, qsizetype &size, bool &escaped);
    bool String(QString &out);
    bool SkipString();
    // A number; `integral` when it is a whole number that fits 64 bits, then in `whole`.
    bool Number(bool &integral, qint64 &whole, double &real);
    bool Skip();
    bool Enter() { return ++depth <= 64; }
    void Leave() { --depth; }
    bool AtEnd()
    {
        Space();
        return p == end;
    }
    Cuts cuts;

private:
    const char *p;
    const char *end;
    int depth = 0;
};

template <class T> bool ScanValue(TextScanner &s, T &v);
template <class T> bool ScanList(TextScanner &s, QList<T> &v, const ListLimit &limit);

template <class T, auto Member> bool ScanMember(TextScanner &s, T &record)
{
    auto &member = record.*Member;
    if constexpr (IsList<std::decay_t<decltype(member)>>::value)
        return ScanList(s, member, LimitOf(Member));
    else
        return ScanValue(s, member);
}

template <class T, std::size_t... I>
bool ScanField(TextScanner &s, T &record, std::size_t index, std::index_sequence<I...>)
{
    static constexpr auto fields = KvFieldsOf(static_cast<T *>(nullptr));
    bool ok = false;
    static_cast<void>(
        ((index == I && (ok = ScanMember<T, std::get<I>(fields).member>(s, record), true)) || ...));
    return ok;
}

template <WireRecord T> bool ScanRecord(TextScanner &s, T &record)
{
    static constexpr auto fields = KvFieldsOf(static_cast<T *>(nullptr));
    constexpr std::size_t n = std::tuple_size_v<std::remove_const_t<decltype(fields)>>;
    static constexpr auto names = std::apply(
        [](const auto &...field) {
            return std::array<std::string_view, n> { std::string_view(
                field.name.text, sizeof(field.name.text) - 1)... };
        },
        fields);
    if (!s.Take('{') || !s.Enter())
        return false;
    std::array<bool, n> seen {};
    std::size_t hint = 0; // members usually come in the record's order
    if (!s.Take('}')) {
        do {
            const char *key = nullptr;
            qsizetype size = 0;
            bool escaped = false;
            if (s.Next() != '"' || !s.RawString(key, size, escaped) || escaped || !s.Take(':'))
                return false;
            std::size_t found = n;
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t i = (hint + k) % n;
                if (qsizetype(names[i].size()) == size
                    && std::memcmp(names[i].data(), key, size_t(size)) == 0) {
                    found = i;
                    break;
                }
            }
            if (found == n) {
                if (!s.Skip())
                    return false;
                continue;
            }
            if (seen[found])
                return false;
            seen[found] = true;
            hint = found + 1;
            if (!s.Null() && !ScanField(s, record, found, std::make_index_sequence<n> {}))
                return false;
        } while (s.Take(','));
        if (!s.Take('}'))
            return false;
    }
    s.Leave();
    return true;
}

template <class T> bool ScanValue(TextScanner &s, T &v)
{
    if constexpr (std::is_same_v<T, QString>) {
        return s.Next() == '"' && s.String(v);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (s.Next() == 't')
            return s.Word(QLatin1StringView("true")) && (v = true, true);
        return s.Word(QLatin1StringView("false")) && (v = false, true);
    } else if constexpr (std::is_integral_v<T>) {
        bool integral = false;
        qint64 whole = 0;
        double real = 0;
        if (!s.Number(integral, whole, real) || !integral || whole < qint64(std::numeric_limits<T>::min())
            || whole > qint64(std::numeric_limits<T>::max()))
            return false;
        v = T(whole);
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        bool integral = false;
        qint64 whole = 0;
        double real = 0;
        if (!s.Number(integral, whole, real))
            return false;
        v = T(integral ? double(whole) : real);
        return true;
    } else if constexpr (std::is_same_v<T, JsonValue>) {
        return false; // a tree of Qt's own
    } else if constexpr (IsOptional<T>::value) {
        if (s.Null()) {
            v.reset();
            return true;
        }
        typename T::value_type inner {};
        if (!ScanValue(s, inner))
            return false;
        v = std::move(inner);
        return true;
    } else if constexpr (IsList<T>::value) {
        return ScanList(s, v, ListLimit {});
    } else {
        static_assert(WireRecord<T>, "not a wire type");
        return ScanRecord(s, v);
    }
}

// The entries past the limit are passed over as text, as the tree reader leaves them unread.
template <class T> bool ScanList(TextScanner &s, QList<T> &v, const ListLimit &limit)
{
    if (!s.Take('[') || !s.Enter())
        return false;
    QList<T> list;
    qsizetype count = 0;
    if (!s.Take(']')) {
        do {
            if (limit.most >= 0 && count >= limit.most) {
                if (!s.Skip())
                    return false;
            } else {
                T element {};
                if (!s.Null() && !ScanValue(s, element))
                    return false;
                list.push_back(std::move(element));
            }
            ++count;
        } while (s.Take(','));
        if (!s.Take(']'))
            return false;
    }
    s.Leave();
    if (count > list.size())
        s.cuts.Add(count, limit);
    v = std::move(list);
    return true;
}

// The value of a whole text when the scanner takes it: none inside for JSON null.
template <class T> bool ScanText(const QByteArray &json, std::optional<T> &out)
{
    TextScanner s(json);
    if (s.Null()) {
        if (!s.AtEnd())
            return false;
        out.reset();
        return true;
    }
    T value {};
    if (!ScanValue(s, value) || !s.AtEnd())
        return false;
    s.cuts.Log();
    out = std::move(value);
    return true;
}

} // namespace kvjson

// Writes records as JSON text and reads them back, by each record's field list.
class IJsonCodec {
public:
    virtual ~IJsonCodec() = default;

    template <class T> QByteArray Write(const T &value) const
    {
        kvjson::Writer w;
        kvjson::WriteValue(w, value);
        return w.out;
    }

    // The record read from the text; throws JsonFormatError.
    template <class T> T Read(const QByteArray &json) const { return ReadNullable<T>(json).value_or(T {}); }

    // As Read, but a text that is JSON null gives none.
    template <class T> std::optional<T> ReadNullable(const QByteArray &json) const
    {
        if (ScansText()) {
            std::optional<T> direct;
            if (kvjson::ScanText(json, direct))
                return direct;
        }
        const QJsonValue root = Parse(json);
        if (root.isNull())
            return std::nullopt;
        T value {};
        kvjson::Cuts cuts;
        kvjson::ReadValue(root, value, QLatin1StringView("(root)"), cuts);
        cuts.Log();
        return value;
    }

protected:
    // Parses any JSON value; throws JsonFormatError with the parser's message.
    virtual QJsonValue Parse(const QByteArray &json) const = 0;
    // Whether a text is first read straight from its bytes (TextScanner, which must agree with
    // Parse and the tree reader); what the scanner declines goes through Parse.
    virtual bool ScansText() const { return false; }
};
