#pragma once

#include "Record.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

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

[[noreturn]] void Fail(const char *expected, QLatin1StringView where);

template <class T> void ReadValue(const QJsonValue &j, T &v, QLatin1StringView where);

template <WireRecord T> void ReadRecord(const QJsonObject &o, T &record)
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
                    ReadValue(j, record.*(field.member), field.name.View());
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

template <class T> void ReadValue(const QJsonValue &j, T &v, QLatin1StringView where)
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
        ReadValue(j, inner, where);
        v = std::move(inner);
    } else if constexpr (IsList<T>::value) {
        if (!j.isArray())
            Fail("a list", where);
        const QJsonArray a = j.toArray();
        T list;
        list.reserve(a.size());
        for (const QJsonValue &item : a) {
            typename T::value_type element {};
            if (!item.isNull())
                ReadValue(item, element, where);
            list.push_back(std::move(element));
        }
        v = std::move(list);
    } else {
        static_assert(WireRecord<T>, "not a wire type");
        if (!j.isObject())
            Fail("an object", where);
        ReadRecord(j.toObject(), v);
    }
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
        const QJsonValue root = Parse(json);
        if (root.isNull())
            return std::nullopt;
        T value {};
        kvjson::ReadValue(root, value, QLatin1StringView("(root)"));
        return value;
    }

protected:
    // Parses any JSON value; throws JsonFormatError with the parser's message.
    virtual QJsonValue Parse(const QByteArray &json) const = 0;
};
