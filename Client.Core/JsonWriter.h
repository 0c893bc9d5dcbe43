/*
 * Writes wire records as compact JSON, choosing the form of each value from its type at compile
 * time. WriteRecord goes through the fields that KvFieldsOf lists and hands their values to
 * WriteValue, which calls Writer for plain values and recurses for nested ones. All of it is
 * appended to the one Writer::out, so the text is complete only when the outermost call returns.
 */
#pragma once

#include "Record.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <tuple>
#include <type_traits>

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

// The optional and list kinds of wire members (the readers go by them too).
template <class T> struct IsOptional : std::false_type {
};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {
};
template <class T> struct IsList : std::false_type {
};
template <class T> struct IsList<QList<T>> : std::true_type {
};

// Declared ahead because WriteRecord and WriteValue call each other.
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
                    // An empty optional member is left out, name included; the return leaves only
                    // this field's lambda.
                    if constexpr (IsOptional<M>::value) {
                        if (!value)
                            return;
                    }
                    // The comma depends on what was written, not on position, so a left-out first
                    // member leaves no stray comma.
                    if (!first)
                        w.out += ',';
                    first = false;
                    w.out += '"';
                    // The name is appended as a null-terminated string without escaping, so it
                    // must not need any.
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
        // Tested before the integral case, since bool is integral too and true would go out as 1.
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
        // A type that fits no branch stops the build here.
        static_assert(WireRecord<T>, "not a wire type");
        WriteRecord(w, v);
    }
}

} // namespace kvjson
