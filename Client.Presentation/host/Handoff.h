#pragma once

#include <QtGlobal>

#include <optional>
#include <utility>

// A hand-off from one screen to another: where it goes and what it carries.
struct Destination {
    enum class To {
        // The rally point's send form at `at` with `kind` (4 = raid); from the map cell `id`, if any.
        SendForm,
        // The market's send form at `at` (or the word that there is no market).
        MarketSend,
        // The report `id`, opened from the chat.
        ReportFromChat,
        // The store forgets what it drew.
        ForgetStore,
        // Back from a sent order: to the map cell it came from, else the rally point.
        AfterSend,
    };
    To to = To::ForgetStore;
    std::optional<std::pair<qint64, qint64>> at {};
    std::optional<qint32> kind {};
    qint64 id = 0;

    static Destination SendForm(
        std::pair<qint64, qint64> at, std::optional<qint32> kind = {}, qint64 cell = 0)
    {
        return { To::SendForm, at, kind, cell };
    }
    static Destination MarketSend(std::pair<qint64, qint64> at) { return { To::MarketSend, at, {}, 0 }; }
    static Destination ReportFromChat(qint64 reportId) { return { To::ReportFromChat, {}, {}, reportId }; }
    static Destination ForgetStore() { return { To::ForgetStore, {}, {}, 0 }; }
    static Destination AfterSend() { return { To::AfterSend, {}, {}, 0 }; }
};

// What the hand-offs leave for the screen they open, kept in one place: each is taken once.
class Handoff {
public:
    // The map cell a send form was opened from, 0 when none.
    qint64 CellBack() const { return _cellBack; }
    void SetCellBack(qint64 cell) { _cellBack = cell; }
    void SetSendTo(std::optional<std::pair<qint64, qint64>> to, std::optional<qint32> kind)
    {
        _sendTo = to;
        _sendKind = kind;
    }
    void SetMarketTo(std::pair<qint64, qint64> to) { _marketTo = to; }
    std::optional<std::pair<qint64, qint64>> TakeSendTo() { return std::exchange(_sendTo, std::nullopt); }
    std::optional<qint32> TakeSendKind() { return std::exchange(_sendKind, std::nullopt); }
    std::optional<std::pair<qint64, qint64>> TakeMarketTo() { return std::exchange(_marketTo, std::nullopt); }

private:
    qint64 _cellBack = 0;
    std::optional<std::pair<qint64, qint64>> _sendTo;
    std::optional<qint32> _sendKind;
    std::optional<std::pair<qint64, qint64>> _marketTo;
};
