#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class LiveChannel;
class QWidget;
class VillageScreen;

// The live channel's words and the signal bars: each word starts the reads it names, folded
// by kind, and a ping every few seconds shows the server's speed in the top bar.
class LiveWords : public QObject {
public:
    LiveWords(VillageScreen &screen, LiveChannel *live);
    ~LiveWords() override;

    // The least time between two runs that live words of one kind start.
    static constexpr double LiveGapSeconds = 2;
    // The live channel's word handler.
    void OnLive(const QString &word);
    // Pings every 5 s while the view lives.
    void StartPings(QWidget *view);
    void MakeSignal();
    void ShowSignal(std::optional<qint64> ms);
    QCoro::Task<void> PingAsync();

private:
    // What the live words start, each kind folded: one run pending at a time, runs of a kind at
    // least LiveGapSeconds apart, so a flood of words costs a few requests a second in all.
    enum class LiveWork { Read, Notices, Chat, Broadcasts };
    struct LiveFold {
        bool pending = false;
        double ranAt = -1e9;
    };
    // Runs work of that kind delayMs from now, or later to keep the gap; nothing when one waits.
    void FoldLive(LiveWork kind, int delayMs);
    void RunLive(LiveWork kind);

    VillageScreen &_v;
    LiveFold _liveFolds[4];
    QPointer<QWidget> _signal;
    QPointer<LiveChannel> _live;
};
