// One frame of the entry backdrop (an animation step and its paint) against its 2 ms budget,
// at the client window's size (420x860, what this build paints); the same frame at a phone's
// 1080x1920 pixels is reported. The floor is clearing the same frame.
#include "BenchApp.h"
#include "BenchRatio.h"
#include "shell/EntryStage.h"
#include "ui/Box.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// Release looks the scenes up by these two widths, so they have to agree with the sizes in the
// BENCHMARK lines.
constexpr QSize Window(420, 860);
constexpr QSize Phone(1080, 1920);

// The stage is found among the screen's children, so it dies with the screen and the raw pointer
// must not be used after that.
struct Scene {
    std::unique_ptr<Box> screen;
    EntryStage *stage = nullptr;
};

Scene &Shared(QSize size)
{
    // Keyed by width alone: a 1080x2400 frame would get the scene already built at 1080x1920.
    static std::map<int, Scene> scenes;
    Scene &s = scenes[size.width()];
    if (!s.screen) {
        s.screen.reset(Box::Column());
        s.screen->resize(size);
        EntryStage::Open(s.screen.get());
        // Null when no stage was opened; FrameProject then skips its case instead of timing an
        // empty screen.
        s.stage = s.screen->findChild<EntryStage *>();
    }
    return s;
}

// Destroys the widgets held by the static map, which itself lives on until after main has
// returned.
void Release()
{
    Shared(Window).screen.reset();
    Shared(Phone).screen.reset();
}

template <int W, int H> void FrameProject(benchmark::State &state)
{
    const QSize frame(W, H);
    Scene &scene = Shared(frame);
    if (!scene.stage) {
        state.SkipWithError("the entry backdrop did not open (missing Entry/scene)");
        return;
    }
    QImage image(frame, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Stepping before painting makes each timed frame include the animation's work as well as
        // the drawing.
        scene.stage->Tick();
        scene.stage->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

template <int W, int H> void FrameFloor(benchmark::State &state)
{
    QImage image(QSize(W, H), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(FrameProject<420, 860>)->Name("EntryStageFrame/Project")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameFloor<420, 860>)->Name("EntryStageFrame/Floor")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameProject<1080, 1920>)->Name("EntryStageFramePhone/Project")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameFloor<1080, 1920>)->Name("EntryStageFramePhone/Floor")->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    kvbench::App app(argc, argv);
    kvbench::RatioReporter reporter;
    kvbench::RunRepeated(argc, argv, reporter, 7);
    reporter.PrintRatios({ { "EntryStageFrame", 0 }, { "EntryStageFramePhone", 0 } });
    const double medianMs = reporter.Median("EntryStageFrame") / 1000.0; // the unit is microseconds
    // The limit is strict: a median of 1500 microseconds gives 1.5 ms and passes, 2000 gives 2.0
    // and misses, as does a negative median. The phone's figure has no say in the exit code.
    const bool ok = medianMs >= 0 && medianMs < 2.0;
    std::printf("\nEntryStageFrame median %.3f ms per frame (target: under 2 ms) %s\n", medianMs,
        ok ? "ok" : "MISSED");
    // Has to come before app goes out of scope, since Qt widgets must not outlive the application
    // object.
    Release();
    return ok ? 0 : 1;
}
