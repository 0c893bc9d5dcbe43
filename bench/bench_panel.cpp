// A work panel of 100 cards built with UiKit's builders, from the reply's text to its first
// painted frame at the reference phone size 1080x1920, against one frame at 60 Hz (16 ms). Long
// lists are fed: the first frame holds the cards that fill the view, the rest are built on later
// turns of the event loop (the Whole cases build all 100 before the frame). The floor is the
// same hundred texts decoded by QJsonDocument as bare QLabels in a column, all painted into the
// same frame. The training panel's 100 cards (count slider, exchange link, costs, facts) are
// measured the same way against the same texts as bare labels, sliders and buttons.
#include "BenchApp.h"
#include "BenchRatio.h"
#include "FakeScreenHost.h"
#include "JsonTextCodec.h"
#include "MessageRecords.h"
#include "VillageRecords.h"
#include "kit/UiKit.h"
#include "ui/Element.h"
#include "ui/Label.h"
#include "ui/RootWindow.h"
#include "ui/ScrollView.h"
#include "village/VillageWorkPanels.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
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

// True when the frame showed the list's first card laid out.
bool ShowsCards(QWidget *list)
{
    if (!list || list->height() <= 0)
        return false;
    const auto cards = list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    return !cards.isEmpty() && cards.first()->isVisible() && cards.first()->height() > 0;
}

// Lays out what the frame shows, without the feed's next turn: a layout that changed asks its
// parent's again, one level a round, so the requests are sent until the deepest has reached the
// window (a list in a scroll view in a sheet is a few levels down).
void LayOut(QWidget *root)
{
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (root->layout())
        root->layout()->activate();
}

// The message panel in a screen's pages, fed as every long list is: the cards that fill the
// window at once (this frame), the rest on later turns; whole builds all of them first.
void Panel(benchmark::State &state, bool whole)
{
    const QByteArray text = Reply();
    const JsonTextCodec json;
    RootWindow root;
    root.resize(Phone);
    root.show();
    QImage image(Phone, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const auto box = json.Read<MessageBoxResponse>(text);
        QWidget *list = nullptr;
        ScrollView *pages = UiKit::ScreenPages(list);
        Element::Add(&root, pages);
        std::vector<UiKit::Make> cards;
        for (const MessageLineState &m : box.Messages)
            cards.push_back([m] {
                QWidget *card = UiKit::Card(QStringLiteral("message-%1").arg(m.Id), m.Subject);
                Element::Add(card, UiKit::Line(m.PlayerName, m.Date));
                Element::Add(card, UiKit::Fact(m.Read ? QStringLiteral("مقروءة") : QStringLiteral("جديدة")));
                return card;
            });
        UiKit::Feed(list, std::move(cards));
        if (whole)
            UiKit::FinishFeed(list);
        // The frame is painted before the feed's next turn.
        LayOut(&root);
        root.render(&image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        if (!ShowsCards(list)) {
            state.SkipWithError("the frame showed no cards");
            break;
        }
        delete pages;
        QCoreApplication::sendPostedEvents();
        state.ResumeTiming();
    }
}

void PanelProject(benchmark::State &state)
{
    Panel(state, false);
}

void PanelWholeProject(benchmark::State &state)
{
    Panel(state, true);
}

QByteArray TroopsReply()
{
    TroopBuildingResponse building;
    building.Slot = 22;
    building.ItemId = 19;
    building.NpcSlot = 23;
    for (int i = 0; i < Cards; ++i) {
        TrainOptionState o;
        o.TroopId = 1 + i;
        o.Name = QStringLiteral("جنديّ المشاة %1").arg(i);
        o.Home = 120 + i;
        for (int id = 1; id <= 4; ++id)
            o.UnitCost.append(CostState { id, QString(), 40 + 25 * id + i, i % 2 == 0 });
        o.UnitSeconds = 400 + i;
        o.Max = i % 5 == 0 ? 0 : 12 + i;
        o.NpcMax = 17 + i;
        building.Options.append(o);
    }
    return JsonTextCodec().Write(building);
}

// The training panel as the game draws it: the reply decoded, drawn through the host's gate into
// the village view's work sheet (theme, right to left, 1080x1920), laid out and painted. The
// panel builds its first cards at once and the rest on later turns: this is its first frame.
void TrainPanel(benchmark::State &state, bool whole)
{
    const QByteArray text = TroopsReply();
    const JsonTextCodec json;
    FakeScreenHost host(nullptr);
    QWidget *root = host.RootBox();
    root->show();
    host.OpenWork(QStringLiteral("troops"), 22, QStringLiteral("الثكنة"));
    QImage image(Phone, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const auto building = json.Read<TroopBuildingResponse>(text);
        host.Draw(QStringLiteral("troops"), 22, ApiResult<TroopBuildingResponse>::Success(building),
            [&host](const TroopBuildingResponse &b) { WorkPanels(&host).DrawTroopBuilding(b); });
        if (whole)
            WorkPanels::FinishFeed(&host);
        LayOut(root);
        root->render(&image);
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        if (!ShowsCards(Element::Q(root, QStringLiteral("work-list")))) {
            state.SkipWithError("the frame showed no cards");
            break;
        }
        // The next draw starts on an empty event queue, as after a turn of the event loop.
        Element::Clear(Element::Q(root, QStringLiteral("work-list")));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void TrainProject(benchmark::State &state)
{
    TrainPanel(state, false);
}

// The same panel with every card built before the frame is painted (for comparison).
void TrainWholeProject(benchmark::State &state)
{
    TrainPanel(state, true);
}

// The floors: the same texts through QJsonDocument as bare widgets in a column, painted into
// the same frame; fill adds one reply's widgets to the rows.
template <class Fill> void Floor(benchmark::State &state, const QByteArray &text, const Fill &fill)
{
    QWidget root;
    root.resize(Phone);
    auto *column = new QVBoxLayout(&root);
    QImage image(Phone, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        auto *list = new QWidget;
        fill(new QVBoxLayout(list), QJsonDocument::fromJson(text).object());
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

void TrainFloor(benchmark::State &state)
{
    auto number = [](const QJsonObject &o, const char *key) {
        return QString::number(o.value(QLatin1String(key)).toInteger());
    };
    Floor(state, TroopsReply(), [&](QVBoxLayout *rows, const QJsonObject &reply) {
        for (const QJsonValue &line : reply.value(QLatin1String("options")).toArray()) {
            const QJsonObject o = line.toObject();
            rows->addWidget(new QLabel(o.value(QLatin1String("name")).toString()));
            rows->addWidget(new QPushButton(QStringLiteral("تدريب")));
            rows->addWidget(new QPushButton(QStringLiteral("تبادل NPC ← الأقصى ") + number(o, "npcMax")));
            rows->addWidget(new QLabel(QStringLiteral("في القرية ") + number(o, "home")));
            for (const QJsonValue &cost : o.value(QLatin1String("unitCost")).toArray())
                rows->addWidget(new QLabel(number(cost.toObject(), "amount")));
            rows->addWidget(new QLabel(QStringLiteral("المدّة للواحد ") + number(o, "unitSeconds")));
            rows->addWidget(new QLabel(QStringLiteral("الأقصى ") + number(o, "max")));
            rows->addWidget(new QLabel(QStringLiteral("1")));
            auto *slider = new QSlider(Qt::Horizontal);
            slider->setRange(0, o.value(QLatin1String("max")).toInt());
            rows->addWidget(slider);
            rows->addWidget(new QPushButton(QStringLiteral("الأقصى")));
        }
    });
}

void PanelFloor(benchmark::State &state)
{
    Floor(state, Reply(), [](QVBoxLayout *rows, const QJsonObject &reply) {
        for (const QJsonValue &line : reply.value(QLatin1String("messages")).toArray()) {
            const QJsonObject m = line.toObject();
            rows->addWidget(new QLabel(m.value(QLatin1String("subject")).toString()));
            rows->addWidget(new QLabel(m.value(QLatin1String("playerName")).toString()));
            rows->addWidget(new QLabel(m.value(QLatin1String("date")).toString()));
        }
    });
}

} // namespace

BENCHMARK(PanelProject)->Name("WorkPanel100/Project")->Unit(benchmark::kMillisecond);
BENCHMARK(PanelFloor)->Name("WorkPanel100/Floor")->Unit(benchmark::kMillisecond);
BENCHMARK(PanelWholeProject)->Name("WorkPanel100Whole/Project")->Unit(benchmark::kMillisecond);
BENCHMARK(PanelFloor)->Name("WorkPanel100Whole/Floor")->Unit(benchmark::kMillisecond);
BENCHMARK(TrainProject)->Name("TrainPanel100/Project")->Unit(benchmark::kMillisecond);
BENCHMARK(TrainFloor)->Name("TrainPanel100/Floor")->Unit(benchmark::kMillisecond);
BENCHMARK(TrainWholeProject)->Name("TrainPanel100Whole/Project")->Unit(benchmark::kMillisecond);
BENCHMARK(TrainFloor)->Name("TrainPanel100Whole/Floor")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    kvbench::App app(argc, argv);
    kvbench::RatioReporter reporter;
    kvbench::RunRepeated(argc, argv, reporter, 7);
    reporter.PrintRatios({ { "WorkPanel100", 0 }, { "TrainPanel100", 0 }, { "WorkPanel100Whole", 0 },
        { "TrainPanel100Whole", 0 } });
    bool ok = true;
    for (const char *name : { "WorkPanel100", "TrainPanel100" }) {
        const double medianMs = reporter.Median(name); // the unit is milliseconds
        const bool met = medianMs >= 0 && medianMs < 16.0;
        std::printf("\n%s median %.2f ms from reply to painted (target: under 16 ms) %s", name, medianMs,
            met ? "ok" : "MISSED");
        ok = ok && met;
    }
    std::printf("\n");
    return ok ? 0 : 1;
}
