#pragma once

#include <QLatin1StringView>

// The send-back words of TroopGroupState.Back; the client only passes back the server's word.
struct BackKinds {
    static constexpr QLatin1StringView Home { "home", 4 };
    static constexpr QLatin1StringView Release { "release", 7 };
    static constexpr QLatin1StringView Withdraw { "withdraw", 8 };
    static constexpr QLatin1StringView Disband { "disband", 7 };
};
