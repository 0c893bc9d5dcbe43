/*
 * Fills a record from Qt's JSON tree, led by the record's field list rather than by the members
 * present, so unknown members are ignored. ReadValue picks a branch by the C++ type at compile
 * time and passes objects to ReadRecord and arrays to ReadList, which call back into it for what
 * they contain. The first mismatch throws and may leave the record partly filled. Shortened lists
 * are collected in Cuts for the caller to log.
 */
#pragma once

#include "JsonBounds.h"
#include "JsonWriter.h"
#include "Record.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>

// The codec's one error of its own: a text that does not read as the record asked for.
class JsonFormatError : public std::runtime_error {
public:
    // what() gives a fixed general text; the detail is in Cause.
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

// The tree reader: a value of Qt's JSON tree into a record, by its field list; a member that is
// absent or null keeps its starting value. Anything else of the wrong kind throws JsonFormatError.
[[noreturn]] void Fail(const char *expected, QLatin1StringView where);

// Declared ahead because these templates call one another.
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
                    // The bound belongs to the member, so it has to be looked up here; ReadValue
                    // sees just the type.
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
    // toInteger returns its default for a number that is not whole, so two different defaults are
    // tried. 1.5 gives back both and fails, while a real minimum gives the minimum twice and
    // passes.
    if (a == std::numeric_limits<qint64>::min()
        && j.toInteger(std::numeric_limits<qint64>::max()) == std::numeric_limits<qint64>::max())
        Fail("a whole number", where);
    // For a 32-bit member, 3000000000 is whole but is refused here.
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
        // Nothing is converted: 1 and "true" both fail. This branch must come before the integral
        // one, since bool is an integral type too.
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
        // Read into a temporary first, so a failure leaves v as it was.
        typename T::value_type inner {};
        ReadValue(j, inner, where, cuts);
        v = std::move(inner);
    } else if constexpr (IsList<T>::value) {
        // A list reached this way, such as one inside another list or an optional, has no bound.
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
    // With a limit of 100 and 250 entries, 100 are read and Cuts notes 250. A negative limit takes
    // them all.
    const qsizetype taken = limit.most < 0 ? a.size() : std::min(a.size(), limit.most);
    QList<T> list;
    list.reserve(taken);
    for (qsizetype i = 0; i < taken; ++i) {
        const QJsonValue item = a.at(i);
        T element {};
        // A null entry stays as a default element, so later entries keep their positions. An error
        // in an entry names the list's field, not the index.
        if (!item.isNull())
            ReadValue(item, element, where, cuts);
        list.push_back(std::move(element));
    }
    if (taken < a.size())
        cuts.Add(a.size(), limit);
    // Replaces the starting content instead of adding to it, and happens once all the taken
    // entries have been read.
    v = std::move(list);
}

} // namespace kvjson
