// A work panel of 100 cards built with UiKit's builders, from the reply's text to the painted
// frame at the reference phone size 1080x1920, against one frame at 60 Hz (16 ms). The floor
// is the same hundred texts decoded by QJsonDocument as bare QLabels in a column, painted into
// the same frame.
#include "BenchApp.h"
#include "BenchRatio.h"
#include "JsonTextCodec.h"
#include "MessageRecords.h"
#include "shell/UiKit.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/RootWindow.h"
#include "ui/ScrollView.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace {

constexpr QSize Phone(1080, 1920);
constexpr int Cards = 100;

QByteArray Reply()
{
    MessageBoxResponse box;
    box.Inbox = true;
    box.Pages = 3;
    for (int i = 0; i < Cards; ++i) {
        MessageLineState m;
        m.Id = 1000 + i;
        m.PlayerId = 70 + i;
        m.PlayerName = QStringLiteral("قائد النخيل %1").arg(i);
        m.Subject = QStringLiteral("قافلة الموارد إلى (12|-7) رقم %1").arg(i);
        m.Read = i % 3 == 0;
        m.Date = QStringLiteral("2026-01-0%1 12:3%2").arg(1 + i % 9).arg(i % 10);
        box.Messages.append(m);
    }
    return JsonTextCodec().Write(box);
}

void Settle(QWidget *w)
{
    QCoreApplication::sendPostedEvents();
    if (w->layout())
        w->layout()->activate();
}

void PanelProject(benchmark::State &state)
{
    const QByteArray text = Reply();
    const JsonTextCodec json;
    RootWindow root;
    root.resize(Phone);
    QImage image(Phone, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const auto box = json.Read<MessageBoxResponse>(text);
        QWidget *list = nullptr;
        ScrollView *pages = UiKit::ScreenPages(list);
        for (const MessageLineState &m : box.Messages) {
            QWidget *card = UiKit::Card(QStringLiteral("message-%1").arg(m.Id), m.Subject);
            Element::Add(card, UiKit::Line(m.PlayerName, m.Date));
            Element::Add(card, UiKit::Fact(m.Read ? QStringLiteral("مقروءة") : QStringLiteral("جديدة")));
            Element::Add(list, card);
        }
        Element::Add(&root, pages);
        pages->show();
        Settle(&root);
        root.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        delete pages;
        state.ResumeTiming();
    }
}

void PanelFloor(benchmark::State &state)
{
    const QByteArray text = Reply();
    QWidget root;
    root.resize(Phone);
    auto *column = new QVBoxLayout(&root);
    QImage image(Phone, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const QJsonArray lines
            = QJsonDocument::fromJson(text).object().value(QLatin1String("messages")).toArray();
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        for (const QJsonValue &line : lines) {
            const QJsonObject m = line.toObject();
            rows->addWidget(new QLabel(m.value(QLatin1String("subject")).toString()));
            rows->addWidget(new QLabel(m.value(QLatin1String("playerName")).toString()));
            rows->addWidget(new QLabel(m.value(QLatin1String("date")).toString()));
        }
        column->addWidget(list);
        list->show();
        Settle(&root);
        root.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        delete list;
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(PanelProject)->Name("WorkPanel100/Project")->Unit(benchmark::kMillisecond);
BENCHMARK(PanelFloor)->Name("WorkPanel100/Floor")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    kvbench::App app(argc, argv);
    kvbench::RatioReporter reporter;
    kvbench::RunRepeated(argc, argv, reporter, 7);
    reporter.PrintRatios({ { "WorkPanel100", 0 } });
    const double medianMs = reporter.Median("WorkPanel100"); // the unit is milliseconds
    const bool ok = medianMs >= 0 && medianMs < 16.0;
    std::printf("\nWorkPanel100 median %.2f ms from reply to painted (target: under 16 ms) %s\n", medianMs,
        ok ? "ok" : "MISSED");
    return ok ? 0 : 1;
}
