/*
 * Parses JSON text into a Qt value, bare values included, and throws JsonFormatError on failure.
 */
#include "JsonTextCodec.h"

#include <QJsonDocument>
#include <QJsonParseError>

QJsonValue JsonTextCodec::Parse(const QByteArray &json) const
{
    qsizetype i = 0;
    // Leading whitespace is passed over so that the first significant character shows whether
    // wrapping is needed.
    while (i < json.size() && (json[i] == ' ' || json[i] == '\n' || json[i] == '\r' || json[i] == '\t'))
        ++i;
    const bool container = i < json.size() && (json[i] == '{' || json[i] == '[');
    QJsonParseError error {};
    // The document parser takes only objects and arrays: wrap a bare value.
    const QJsonDocument doc = QJsonDocument::fromJson(container ? json : "[" + json + "]", &error);
    if (error.error != QJsonParseError::NoError || doc.isNull())
        throw JsonFormatError(QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
    if (container)
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    const QJsonArray wrapped = doc.array();
    // Wrapping can make other text parse: "1,2" becomes an array of two, and empty text an array
    // of none.
    if (wrapped.size() != 1)
        throw JsonFormatError(QStringLiteral("not one JSON value"));
    return wrapped.at(0);
}
