// Rescaling the login view after a resize (540x960 <-> 1080x1920: the theme applied at the new
// scale, every recorded length set again, the layout redone) against the same resizes with the
// scale held (the layout alone). Then the CPU share of the animated login view at 1080x1920 over
// a few seconds of real time: at most 10 % of one core.
#include "BenchApp.h"
#include "BenchRatio.h"
#include "shell/EntryStage.h"
#include "ui/Element.h"
#include "ui/Loader.h"
#include "ui/RootWindow.h"
#include "ui/Scale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLayout>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

std::unique_ptr<RootWindow> &Root()
{
    static std::unique_ptr<RootWindow> root;
    if (!root) {
        root = std::make_unique<RootWindow>();
        Scale::SetPanel(QSizeF(1080, 1920), 0.0);
        root->resize(1080, 1920);
        root->show();
        QWidget *view = Loader::Load(QStringLiteral("Kavrolin/LoginView"));
        Element::Add(root.get(), view);
        QCoreApplication::processEvents();
    }
    return root;
}

void Settle(RootWindow *root)
{
    root->layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void RescaleProject(benchmark::State &state)
{
    RootWindow *root = Root().get();
    bool half = false;
    for (auto _ : state) {
        half = !half;
        root->resize(half ? QSize(540, 960) : QSize(1080, 1920));
        root->Rescale();
        Settle(root);
    }
}

void RescaleFloor(benchmark::State &state)
{
    RootWindow *root = Root().get();
    bool half = false;
    for (auto _ : state) {
        half = !half;
        // The scale stays: only the layout follows the size.
        root->blockSignals(true);
        root->resize(half ? QSize(540, 960) : QSize(1080, 1920));
        Settle(root);
        root->blockSignals(false);
    }
}

double CpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The login view with its animated backdrop, painted by the event loop for a few seconds.
double AnimationShare(double seconds)
{
    RootWindow *root = Root().get();
    root->resize(1080, 1920);
    root->Rescale();
    QWidget *screen = Element::QClass(root, QStringLiteral("screen"));
    if (!screen || !EntryStage::Open(screen))
        return -1;
    // The first frames rasterise the pictures once; the share is that of the animation after them.
    {
        QEventLoop warm;
        QTimer::singleShot(1000, &warm, &QEventLoop::quit);
        warm.exec();
    }
    QElapsedTimer wall;
    const double cpu = CpuSeconds();
    wall.start();
    QTimer::singleShot(int(seconds * 1000), qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    return (CpuSeconds() - cpu) / (wall.nsecsElapsed() / 1e9);
}

} // namespace

BENCHMARK(RescaleProject)->Name("RescaleLogin/Project")->Unit(benchmark::kMillisecond);
BENCHMARK(RescaleFloor)->Name("RescaleLogin/Floor")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    kvbench::App app(argc, argv);
    kvbench::RatioReporter reporter;
    kvbench::RunRepeated(argc, argv, reporter, 5);
    reporter.PrintRatios({ { "RescaleLogin", 0 } });
    const double share = AnimationShare(4.0);
    const bool ok = share >= 0 && share <= 0.10;
    std::printf("\nLoginAnimationCpu %.1f %% of one core at 1080x1920 over 4 s (target: at most 10 %%) %s\n",
        share * 100,
        share < 0 ? "NO BACKDROP"
            : ok  ? "ok"
                  : "MISSED");
    Root().reset();
    return ok ? 0 : 1;
}
