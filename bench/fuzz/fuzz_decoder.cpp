// Arbitrary bytes decoded as the village overview, the map window and two list replies: the
// only outcomes allowed are a value or the codec's one failure. A value must also write back
// to text that reads again and writes the same.

#include "JsonTextCodec.h"
#include "MilitaryRecords.h"
#include "VillageRecords.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const JsonTextCodec codec;

[[noreturn]] void Broken(const char *what, const QByteArray &text)
{
    std::fprintf(stderr, "%s\n%.*s\n", what, int(std::min<qsizetype>(text.size(), 2000)), text.constData());
    std::abort();
}

template <class T> void Decode(const QByteArray &input)
{
    std::optional<T> value;
    try {
        value = codec.ReadNullable<T>(input);
    } catch (const JsonFormatError &e) {
        if (std::strcmp(e.what(), "The answer could not be read.") != 0)
            Broken("a format error with another text", input);
        return;
    }
    if (!value)
        return;
    const QByteArray written = codec.Write(*value);
    std::optional<T> again;
    try {
        again = codec.ReadNullable<T>(written);
    } catch (const JsonFormatError &e) {
        Broken(qPrintable(QStringLiteral("written text does not read back: %1").arg(e.Cause())), written);
    }
    if (!again || codec.Write(*again) != written)
        Broken("written text reads back as another value", written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    Decode<VillageOverviewResponse>(input);
    Decode<MapWindowResponse>(input);
    Decode<VillageListResponse>(input);
    Decode<FarmListResponse>(input);
    return 0;
}
