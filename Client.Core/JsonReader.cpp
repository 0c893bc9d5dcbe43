/*
 * Throws the reader's mismatch error, such as: expected a number at "(root)".
 */
#include "JsonReader.h"

namespace kvjson {

void Fail(const char *expected, QLatin1StringView where)
{
    throw JsonFormatError(QStringLiteral("expected %1 at \"%2\"").arg(QLatin1String(expected), where));
}

} // namespace kvjson
