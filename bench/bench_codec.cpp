// Decoding a large village overview through the codec against parsing the same text with
// QJsonDocument alone; writing a large request record against serialising the same tree.

#include "BenchRatio.h"

#include "JsonTextCodec.h"
#include "MilitaryRecords.h"
#include "VillageRecords.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

namespace {

// Ends the process rather than returning empty text, which would time the decoding of nothing.
// Since main calls this first, a missing file stops the program before a benchmark starts.
QByteArray LargeOverview()
{
    QFile file(QStringLiteral(KV_BENCH_FIXTURES "/village-overview-large.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing fixture %s\n", qPrintable(file.fileName()));
        std::exit(2);
    }
    return file.readAll();
}

// Twenty waves of ten kinds each, as the waves form sends them.
WavesRequest LargeWaves()
{
    WavesRequest request;
    for (int w = 0; w < 20; ++w) {
        SendRequest wave;
        wave.TargetId = 900000 + w;
        // X runs from -120 to -101 and Y from 75 down to 56, so numbers of both signs are written.
        wave.X = -120 + w;
        wave.Y = 75 - w;
        wave.Name = QStringLiteral("قرية الهدف %1").arg(w);
        wave.Kind = 3;
        // Ids run from 11 to 20. In wave 3 the third pick (t = 2) is id 13 with 3 * 1000 + 2 * 37
        // = 3074 troops; over all waves the counts go from 0 to 19333, so their length varies from
        // one digit to five.
        for (int t = 0; t < 10; ++t)
            wave.Troops.append(TroopPick { qint32(11 + t), qint64(w * 1000 + t * 37) });
        wave.Hero = w == 0;
        wave.Spy = 0;
        wave.Target1 = 16;
        // Odd waves get 22 and even ones 0, so both a set and a zero second target occur.
        wave.Target2 = w % 2 ? 22 : 0;
        request.Waves.append(wave);
    }
    return request;
}

// The same content as a Qt tree, members in the writer's order (QJsonObject sorts them anyway).
QJsonDocument WavesTree(const WavesRequest &request)
{
    QJsonArray waves;
    for (const SendRequest &w : request.Waves) {
        QJsonArray troops;
        for (const TroopPick &t : w.Troops)
            troops.append(QJsonObject {
                { QStringLiteral("troopId"), t.TroopId }, { QStringLiteral("count"), t.Count } });
        // X, Y and Name are dereferenced without a check, so each wave passed in must have them
        // set, as LargeWaves does. ChangeHome is not set there and keeps the default of
        // SendRequest.
        waves.append(QJsonObject {
            { QStringLiteral("targetId"), w.TargetId },
            { QStringLiteral("x"), *w.X },
            { QStringLiteral("y"), *w.Y },
            { QStringLiteral("name"), *w.Name },
            { QStringLiteral("kind"), w.Kind },
            { QStringLiteral("troops"), troops },
            { QStringLiteral("hero"), w.Hero },
            { QStringLiteral("spy"), w.Spy },
            { QStringLiteral("target1"), w.Target1 },
            { QStringLiteral("target2"), w.Target2 },
            { QStringLiteral("changeHome"), w.ChangeHome },
        });
    }
    return QJsonDocument(QJsonObject { { QStringLiteral("waves"), waves } });
}

void DecodeProject(benchmark::State &state)
{
    // The file is read before the loop, so disk access stays out of the timing.
    const QByteArray text = LargeOverview();
    const JsonTextCodec codec;
    for (auto _ : state) {
        VillageOverviewResponse overview = codec.Read<VillageOverviewResponse>(text);
        benchmark::DoNotOptimize(overview);
    }
    // Total bytes are iterations times text length, which lets the report show throughput beside
    // time. It stands after the loop, when the iteration count is final.
    state.SetBytesProcessed(state.iterations() * text.size());
}

void DecodeFloor(benchmark::State &state)
{
    const QByteArray text = LargeOverview();
    for (auto _ : state) {
        // Builds only Qt's generic document; filling typed records from the text is the extra work
        // that the project side is measured for.
        QJsonDocument doc = QJsonDocument::fromJson(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void WriteProject(benchmark::State &state)
{
    const WavesRequest request = LargeWaves();
    const JsonTextCodec codec;
    for (auto _ : state) {
        // A new QByteArray is made and freed in each iteration, here and in WriteFloor, so both
        // sides pay for their output buffer.
        QByteArray text = codec.Write(request);
        benchmark::DoNotOptimize(text);
    }
}

void WriteFloor(benchmark::State &state)
{
    // The tree is built once, outside the timing, leaving serialisation alone to be measured. A
    // change to the fields LargeWaves fills needs the same change in WavesTree, or the two sides
    // write different content.
    const QJsonDocument tree = WavesTree(LargeWaves());
    for (auto _ : state) {
        // Compact leaves out the indentation and line breaks that the default format would add to
        // the floor's work.
        QByteArray text = tree.toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(text);
    }
}

} // namespace

BENCHMARK(DecodeProject)->Name("DecodeOverview/Project")->Unit(benchmark::kMicrosecond);
BENCHMARK(DecodeFloor)->Name("DecodeOverview/Floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteProject)->Name("WriteWavesRequest/Project")->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteFloor)->Name("WriteWavesRequest/Floor")->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Both sides must read the same text, and it must be the overview it claims to be.
    const VillageOverviewResponse check = JsonTextCodec().Read<VillageOverviewResponse>(LargeOverview());
    // Decoding goes through the codec itself, so a codec that drops fields stops the run here as
    // surely as a wrong file does, with status 2 and before timing begins.
    if (check.Fields.size() != 18 || check.Centre.size() < 20) {
        std::fprintf(stderr, "the large overview fixture is not the one expected\n");
        return 2;
    }
    return kvbench::RunPairs(argc, argv, { { "DecodeOverview", 1.5 }, { "WriteWavesRequest", 0 } });
}
