/*
 * Fixes the words for a map cell's actions, each with a hand-written length that must equal its
 * number of characters.
 */
#pragma once

#include <QLatin1StringView>

// The words of CellActionState.Kind.
struct CellActions {
    static constexpr QLatin1StringView Send { "send", 4 };
    static constexpr QLatin1StringView Trade { "trade", 5 };
    static constexpr QLatin1StringView Settle { "settle", 6 };
    static constexpr QLatin1StringView Raid { "raid", 4 };
    static constexpr QLatin1StringView Explore { "explore", 7 };
    static constexpr QLatin1StringView Farm { "farm", 4 };
};
