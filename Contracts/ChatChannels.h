#pragma once

#include <QLatin1StringView>

// The chat channel words (ChatAsync's channel, ChatSendRequest.Channel, ChatChannelState.Id).
struct ChatChannels {
    static constexpr QLatin1StringView World { "world", 5 };
    static constexpr QLatin1StringView Alliance { "alliance", 8 };
    static constexpr QLatin1StringView Leaders { "leaders", 7 };
};
