// One frame of each stage (its per-frame step and its paint by the stage canvas) against its
// budget, at the client window's 420x860 and at a phone's 1080x1920 pixels, each beside its
// floor (clearing the same frame) in the same run. Badges and bubbles are not part of a frame.
// "--rest" measures instead the CPU share of the village view at rest (the centre shown,
// nothing animating) over a few seconds at 1080x1920; "--rest-fields" the same with the fields
// shown and their clouds drifting.
#include "BenchApp.h"
#include "BenchRatio.h"
#include "scene/StageCanvas.h"
#include "ui/Element.h"
#include "ui/Loader.h"
#include "ui/RootWindow.h"
#include "village/CentreStage.h"
#include "village/VillageStage.h"
#include "world/MapStage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QPainter>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace {

// A stage on its canvas in a window.
template <class S> struct Scene {
    std::unique_ptr<QWidget> root;
    StageCanvas *canvas = nullptr;
    std::unique_ptr<S> stage;
};

// The stage loaded onto a canvas of root (resized to size), filled, then framed into the free
// rectangle of the village view.
template <class S, class Fill> Scene<S> Make(std::unique_ptr<QWidget> root, QSize size, Fill fill)
{
    Scene<S> s;
    s.root = std::move(root);
    s.root->resize(size);
    s.canvas = new StageCanvas(s.root.get());
    s.stage = S::Load();
    s.canvas->AddStage(s.stage.get());
    fill(*s.stage);
    s.stage->Frame(double(size.width()) / size.height(), { 0, 0.06, 1, 0.74 });
    return s;
}

// One scene per window width, made on first use (framed, then touched by then).
template <class S, class Fill, class Then> Scene<S> &Cached(QSize size, Fill fill, Then then)
{
    static std::map<int, Scene<S>> scenes;
    Scene<S> &s = scenes[size.width()];
    if (!s.root) {
        s = Make<S>(std::make_unique<QWidget>(), size, fill);
        then(*s.stage);
    }
    return s;
}

// The centre with every site built; with sites, of tribe 2 and the wall and the rally point as
// themselves.
void FillCentre(CentreStage &stage, bool sites)
{
    if (sites)
        stage.Tribe(2);
    for (int slot = CentreStage::FirstSlot; slot <= CentreStage::WallSlot; ++slot) {
        const int item = sites && slot == CentreStage::RallySlot ? 16
            : sites && slot == CentreStage::WallSlot             ? 31
                                                                 : 5 + slot % 36;
        stage.Show(slot, item, 1 + slot % 9, 0);
    }
}

// The eighteen fields of every kind at levels across the three tiers, the clouds drifting.
void FillFields(VillageStage &stage)
{
    stage.Lay(1);
    for (int i = 0; i < 18; ++i) {
        stage.Show(i, (i * 7) % 14);
        stage.Kind(i, 1 + i % 4);
    }
}

// The centre with the wall and the rally point too, one site's highlight pulsing.
Scene<CentreStage> &Centre(QSize size)
{
    return Cached<CentreStage>(
        size, [](CentreStage &stage) { FillCentre(stage, true); },
        [](CentreStage &stage) { stage.Highlight(26); });
}

// One frame of a stage: its per-frame step, then its paint into a cleared frame.
void Frames(benchmark::State &state, SceneStage &stage, StageCanvas &canvas, QSize frame)
{
    QImage image(frame, QImage::Format_ARGB32_Premultiplied);
    double now = 0;
    for (auto _ : state) {
        now += 0.016;
        stage.FrameStep(now);
        image.fill(Qt::transparent);
        QPainter p(&image);
        canvas.Paint(p, frame);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

template <int W, int H> void CentreProject(benchmark::State &state)
{
    Scene<CentreStage> &scene = Centre(QSize(W, H));
    if (scene.stage->SlotCount() != 22)
        state.SkipWithError("the centre scene did not load (Classic/stages/centre)");
    else
        Frames(state, *scene.stage, *scene.canvas, QSize(W, H));
}

template <int W, int H> void FrameFloor(benchmark::State &state)
{
    QImage image(QSize(W, H), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The fields, one field's highlight pulsing.
Scene<VillageStage> &Fields(QSize size)
{
    return Cached<VillageStage>(size, FillFields, [](VillageStage &stage) { stage.HighlightIndex(4); });
}

template <int W, int H> void FieldsProject(benchmark::State &state)
{
    Scene<VillageStage> &scene = Fields(QSize(W, H));
    if (scene.stage->SlotCount() != 18 || !scene.stage->clouds)
        state.SkipWithError("the fields scene did not load (Classic/stages/fields)");
    else
        Frames(state, *scene.stage, *scene.canvas, QSize(W, H));
}

struct MapScene {
    std::unique_ptr<QWidget> root;
    StageCanvas *canvas = nullptr;
    std::unique_ptr<MapStage> stage;
};

// The 21 x 21 window at zoom 10 (the whole window on screen) with every kind of cell and 20
// animated marches: mixed kinds, in and out, known and unknown.
MapScene &Map(QSize size)
{
    static std::map<int, MapScene> scenes;
    MapScene &s = scenes[size.width()];
    if (s.root)
        return s;
    s.root = std::make_unique<QWidget>();
    s.root->resize(size);
    s.canvas = new StageCanvas(s.root.get());
    s.stage = MapStage::Load();
    s.stage->SetActive(true);
    s.canvas->AddStage(s.stage.get());
    s.stage->Size(10);
    s.stage->Zoom(10);
    const char *relations[] = { "own", "pact", "war", "ally", "other" };
    for (int dx = -10; dx <= 10; ++dx)
        for (int dy = -10; dy <= 10; ++dy) {
            const int h = std::abs(dx * 7 + dy * 13) % 11;
            if (h < 2)
                s.stage->Show(dx, dy, QStringLiteral("oasis"), h * 3 + 1, 0, false, QString(), QString(), 0);
            else if (h < 4)
                s.stage->Show(dx, dy, QStringLiteral("village"), 0, h, false,
                    QString::fromLatin1(relations[std::abs(dx + dy) % 5]), QString(), 1 + std::abs(dy) % 5);
            else if (h < 6)
                s.stage->Show(dx, dy, QStringLiteral("valley"), 1 + std::abs(dx) % 12, 0, false, QString(),
                    QString(), 0);
        }
    const char *kinds[] = { "attack", "raid", "spy", "reinforce", "return", "merchant" };
    std::vector<MapMarch> marches;
    for (int i = 0; i < 20; ++i)
        marches.emplace_back(QString::fromLatin1(kinds[i % 6]), i % 2 == 0, i % 4 != 3,
            std::pair { (i * 3) % 17 - 8, (i * 5) % 13 - 6 },
            std::pair { (i * 7) % 19 - 9, (i * 11) % 15 - 7 }, 600.0 + i * 7, 1200.0 + i, i % 3 == 0, i % 6);
    s.stage->Marches(marches);
    s.stage->Frame(double(size.width()) / size.height(), { 0, 0.06, 1, 0.74 });
    return s;
}

template <int W, int H> void MapProject(benchmark::State &state)
{
    MapScene &scene = Map(QSize(W, H));
    if (scene.stage->SlotCount() != 441)
        state.SkipWithError("the map scene did not load (Classic/stages/map)");
    else
        Frames(state, *scene.stage, *scene.canvas, QSize(W, H));
}

// Median milliseconds per frame of the named project cases.
class FrameReporter : public kvbench::RatioReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        RatioReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (!run.error_occurred
                && ((run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                    || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)))
                medians[run.run_name.str()] = run.GetAdjustedRealTime() / 1000.0; // microseconds
    }
    std::map<std::string, double> medians;
};

double CpuSeconds()
{
    rusage use {};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec)
        + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// The CPU share of a stage beneath the village view at rest at 1080x1920, over seconds after
// the first paints settle.
struct Rest {
    double share = 0;
    double seconds = 0;
    int repaints = 0;
};
template <class S> Rest AtRest(Scene<S> &scene, double seconds, const std::function<void()> &settled)
{
    if (QWidget *view = Loader::Load(QStringLiteral("Kavrolin/VillageView")))
        Element::Add(scene.root.get(), view);
    scene.root->show();
    const auto run = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    run(500);
    settled();
    const int paints = scene.canvas->Paints();
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    run(int(seconds * 1000));
    Rest out;
    out.seconds = wall.elapsed() / 1000.0;
    out.share = (CpuSeconds() - cpu0) / out.seconds * 100;
    out.repaints = scene.canvas->Paints() - paints;
    return out;
}

// The village view at rest: the root with the canvas and the centre shown beneath the view.
int CentreAtRest(double seconds)
{
    auto scene = Make<CentreStage>(
        std::make_unique<RootWindow>(), { 1080, 1920 }, [](CentreStage &stage) { FillCentre(stage, false); });
    const Rest rest = AtRest(scene, seconds, [] {});
    const bool ok = rest.share < 2.0;
    std::printf("CentreStageAtRest %.2f %% of one core over %.1f s at 1080x1920, %d repaints (target: under "
                "2 %%) %s\n",
        rest.share, rest.seconds, rest.repaints, ok ? "ok" : "MISSED");
    return ok ? 0 : 1;
}

// The fields shown beneath the village view at rest: nothing but the clouds drifting, on the
// canvas's own frame clock.
int FieldsAtRest(double seconds)
{
    auto scene = Make<VillageStage>(std::make_unique<RootWindow>(), { 1080, 1920 }, FillFields);
    bool drifting = false;
    Vec2 from;
    const Rest rest = AtRest(scene, seconds, [&] {
        drifting = scene.canvas->FrameClockRunning();
        from = scene.stage->Drifted();
    });
    const bool moved = !(scene.stage->Drifted() == from);
    const bool ok = rest.share < 10.0 && drifting && moved;
    std::printf(
        "FieldsStageAtRest %.2f %% of one core over %.1f s at 1080x1920, %d repaints, clouds %s (target: "
        "under 10 %%) %s\n",
        rest.share, rest.seconds, rest.repaints, moved ? "drifting" : "STILL", ok ? "ok" : "MISSED");
    return ok ? 0 : 1;
}

} // namespace

BENCHMARK(FieldsProject<420, 860>)->Name("FieldsStageFrame/Project")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameFloor<420, 860>)->Name("FieldsStageFrame/Floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(FieldsProject<1080, 1920>)->Name("FieldsStageFramePhone/Project")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameFloor<1080, 1920>)->Name("FieldsStageFramePhone/Floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(CentreProject<420, 860>)->Name("CentreStageFrame/Project")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameFloor<420, 860>)->Name("CentreStageFrame/Floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(CentreProject<1080, 1920>)->Name("CentreStageFramePhone/Project")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameFloor<1080, 1920>)->Name("CentreStageFramePhone/Floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(MapProject<420, 860>)->Name("MapStageFrame/Project")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameFloor<420, 860>)->Name("MapStageFrame/Floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(MapProject<1080, 1920>)->Name("MapStageFramePhone/Project")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameFloor<1080, 1920>)->Name("MapStageFramePhone/Floor")->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    kvbench::App app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--rest") == 0)
            return CentreAtRest(4.0);
        else if (std::strcmp(argv[i], "--rest-fields") == 0)
            return FieldsAtRest(4.0);
    std::vector<char *> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=7";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(repetitions);
    args.push_back(aggregates);
    args.push_back(interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    FrameReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios({});
    struct Budget {
        const char *name;
        double ms;
    };
    int missed = 0;
    std::printf("\n");
    for (const Budget b :
        { Budget { "FieldsStageFrame/Project", 2.0 }, Budget { "FieldsStageFramePhone/Project", 6.0 },
            Budget { "CentreStageFrame/Project", 2.0 }, Budget { "CentreStageFramePhone/Project", 6.0 },
            Budget { "MapStageFrame/Project", 2.0 }, Budget { "MapStageFramePhone/Project", 6.0 } }) {
        const auto it = reporter.medians.find(b.name);
        const double ms = it == reporter.medians.end() ? -1 : it->second;
        const bool ok = ms >= 0 && ms < b.ms;
        missed += ok ? 0 : 1;
        std::printf("%s median %.3f ms per frame (target: under %.0f ms) %s\n", b.name, ms, b.ms,
            ok ? "ok" : "MISSED");
    }
    return missed == 0 ? 0 : 1;
}
