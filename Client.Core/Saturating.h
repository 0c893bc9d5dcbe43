#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Arithmetic on amounts from the server: a sum or product that would overflow stops at the
// nearest limit instead.
namespace Saturating {

inline std::int64_t Add(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (!__builtin_add_overflow(a, b, &r))
        return r;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

inline std::int64_t Sub(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (!__builtin_sub_overflow(a, b, &r))
        return r;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

inline std::int64_t Mul(std::int64_t a, std::int64_t b)
{
    std::int64_t r;
    if (!__builtin_mul_overflow(a, b, &r))
        return r;
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
}

// A number from the server as a whole number: not a number is 0, a value out of range stops at
// the nearest limit, anything else is truncated toward zero.
inline std::int64_t FromDouble(double v)
{
    if (std::isnan(v))
        return 0;
    // 2^63: the first double above the range; -2^63 itself is the least value.
    constexpr double Top = 9223372036854775808.0;
    if (v >= Top)
        return std::numeric_limits<std::int64_t>::max();
    if (v < -Top)
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(v);
}

// The whole number at or below v, as FromDouble takes it.
inline std::int64_t Floor(double v)
{
    return FromDouble(std::floor(v));
}

// A 64-bit number where a narrower integer holds it: stops at the narrower type's limits.
template <class Int> Int Narrow(std::int64_t v)
{
    if (v < std::int64_t(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    if (v > std::int64_t(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return Int(v);
}

// Seconds left of a countdown of seconds after elapsed seconds have passed, never below 0.
inline std::int64_t Left(std::int64_t seconds, double elapsed)
{
    const std::int64_t left = Sub(seconds, FromDouble(elapsed));
    return left < 0 ? 0 : left;
}

} // namespace Saturating
