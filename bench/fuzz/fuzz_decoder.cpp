// Arbitrary bytes decoded as the village overview, the map window and two list replies: the
// only outcomes allowed are a value or the codec's one failure. A value must also write back
// to text that reads again and writes the same, and read the same through Qt's tree.

#include "JsonTextCodec.h"
#include "MapRecords.h"
#include "MilitaryRecords.h"
#include "VillageRecords.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const JsonTextCodec codec;

// The same codec reading every text through Qt's tree: the direct reader must agree with it.
class TreeCodec : public JsonTextCodec {
protected:
    bool ScansText() const override { return false; }
};
const TreeCodec treeCodec;

[[noreturn]] void Broken(const char *what, const QByteArray &text)
{
    std::fprintf(stderr, "%s\n%.*s\n", what, int(std::min<qsizetype>(text.size(), 2000)), text.constData());
    std::abort();
}

// The value written back, "none", or the error's cause.
template <class T> QByteArray Outcome(const IJsonCodec &reader, const QByteArray &input)
{
    try {
        const std::optional<T> value = reader.ReadNullable<T>(input);
        return value ? codec.Write(*value) : QByteArray("none");
    } catch (const JsonFormatError &e) {
        return "error: " + e.Cause().toUtf8();
    }
}

template <class T> void Decode(const QByteArray &input)
{
    if (Outcome<T>(codec, input) != Outcome<T>(treeCodec, input))
        Broken("the direct reader and the tree disagree", input);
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
