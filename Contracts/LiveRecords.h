/*
 * Holds the signal words of the live channel and the record that carries its ticket.
 */
#pragma once

#include "Record.h"

#include <QLatin1StringView>
#include <QString>

// The words the server pushes over the live channel.
struct LiveSignals {
    // The number is the word's length and must match it; a shorter one would cut the word.
    static constexpr QLatin1StringView Village { "village", 7 };
    static constexpr QLatin1StringView Reports { "reports", 7 };
    static constexpr QLatin1StringView Messages { "messages", 8 };
    static constexpr QLatin1StringView Chat { "chat", 4 };
    static constexpr QLatin1StringView Broadcast { "broadcast", 9 };
};

struct LiveTicketResponse {
    QString Ticket;
};
KV_RECORD(LiveTicketResponse, Ticket)
