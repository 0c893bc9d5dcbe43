#pragma once

#include "JsonBounds.h"
#include "JsonWriter.h"
#include "Record.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace kvjson {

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
