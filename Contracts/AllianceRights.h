#pragma once

#include <QtGlobal>

// Bit flags of a member's rights in an alliance; a set of rights is their bitwise OR.
struct AllianceRights {
    static constexpr qint64 Roles = 1;
    static constexpr qint64 Remove = 2;
    static constexpr qint64 Names = 4;
    static constexpr qint64 Pacts = 8;
    // Writing to the whole alliance; nothing in the client is gated on it.
    static constexpr qint64 Messages = 16;
    static constexpr qint64 Invite = 32;
};
