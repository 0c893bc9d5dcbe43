#pragma once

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

} // namespace Saturating
