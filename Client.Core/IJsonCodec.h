#pragma once

#include "JsonReader.h"
#include "JsonScanner.h"
#include "JsonWriter.h"

#include <QByteArray>
#include <QJsonValue>

#include <optional>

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
