#pragma once

#include <QLatin1StringView>

// The words of MovementState.Direction (Incoming, Outgoing, ToOasis) and MovementState.Kind.
struct Movements {
    static constexpr QLatin1StringView Incoming { "in", 2 };
    static constexpr QLatin1StringView Outgoing { "out", 3 };
    static constexpr QLatin1StringView ToOasis { "oasis", 5 };
    static constexpr QLatin1StringView Attack { "attack", 6 };
    static constexpr QLatin1StringView Reinforce { "reinforce", 9 };
};
