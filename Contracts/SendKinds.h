/*
 * Gives the kinds of a send request fixed 32-bit numbers, 1 to 4.
 */
#pragma once

#include <QtGlobal>

// The values of SendRequest.Kind.
struct SendKinds {
    static constexpr qint32 Settle = 1;
    static constexpr qint32 Reinforce = 2;
    static constexpr qint32 Attack = 3;
    static constexpr qint32 Raid = 4;
};
