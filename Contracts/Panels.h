/*
 * Gives the building work panels their text keys as compile-time Latin-1 views, so code can
 * compare a QString with a key without building a second QString.
 */
#pragma once

#include <QLatin1StringView>

// The keys of the building work panels (FieldDetailsResponse.Panel).
struct Panels {
    static constexpr QLatin1StringView Troops { "troops", 6 };
    static constexpr QLatin1StringView Academy { "academy", 7 };
    static constexpr QLatin1StringView Smithy { "smithy", 6 };
    // The count is written by hand and must equal the literal's length: "celebrations" has 12
    // characters, and 11 would cut off the final s.
    static constexpr QLatin1StringView Celebrations { "celebrations", 12 };
    static constexpr QLatin1StringView Brewery { "brewery", 7 };
    static constexpr QLatin1StringView Demolish { "demolish", 8 };
    static constexpr QLatin1StringView Rally { "rally", 5 };
    static constexpr QLatin1StringView Market { "market", 6 };
    static constexpr QLatin1StringView Treasury { "treasury", 8 };
    static constexpr QLatin1StringView Residence { "residence", 9 };
    static constexpr QLatin1StringView Hospital { "hospital", 8 };
    static constexpr QLatin1StringView Embassy { "embassy", 7 };
    static constexpr QLatin1StringView Mansion { "mansion", 7 };
    static constexpr QLatin1StringView Warriors { "warriors", 8 };
};
