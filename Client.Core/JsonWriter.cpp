/*
 * Turns strings, doubles and Qt JSON values into text at the end of out. Raw passes plain values
 * to the writer's other methods and leaves objects and arrays to Qt's compact form.
 */
#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <cmath>

namespace kvjson {

void Writer::String(const QString &s)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray utf8 = s.toUtf8();
    out.reserve(out.size() + utf8.size() + 2);
    out += '"';
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xf];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void Writer::Number(double d)
{
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(d)) {
        Null();
        return;
    }
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same double.
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, r.ptr - buf);
}

void Writer::Raw(const QJsonValue &v)
{
    if (v.isObject())
        out += QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    else if (v.isArray())
        out += QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    else if (v.isString())
        String(v.toString());
    else if (v.isBool())
        Bool(v.toBool());
    else if (v.isDouble()) {
        // The minimum marks "not a whole number": 5.0 goes out as 5, while 1.5 takes the double
        // path.
        const qint64 i = v.toInteger(std::numeric_limits<qint64>::min());
        if (i != std::numeric_limits<qint64>::min())
            Number(i);
        else
            Number(v.toDouble());
    } else
        Null();
}

} // namespace kvjson
