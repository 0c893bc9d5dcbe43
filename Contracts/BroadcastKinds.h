/*
 * Fixes the words for a broadcast's kind; each length is written by hand and must match its word
 * when one is changed.
 */
#pragma once

#include <QLatin1StringView>

// The values of BroadcastState.Kind and BroadcastRequest.Kind.
struct BroadcastKinds {
    static constexpr QLatin1StringView Admin { "admin", 5 };
    static constexpr QLatin1StringView War { "war", 3 };
    static constexpr QLatin1StringView Peace { "peace", 5 };
    static constexpr QLatin1StringView Round { "round", 5 };
    static constexpr QLatin1StringView Medals { "medals", 6 };
    static constexpr QLatin1StringView Event { "event", 5 };
};
