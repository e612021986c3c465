// The arithmetic rules that make every image exact to the byte.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace molray {

// Every formula is evaluated in `wide` (the x87 format on x86-64: a 64-bit
// significand) and rounded to double only where its value is stored: in a
// variable, a table entry, a record field, a double argument or a double
// result. An expression that starts `wide(a) * b` is evaluated wide to its end.
// std::sqrt, std::pow, std::sin and std::cos are the double functions, so
// their argument is rounded to double when passed.
using wide = long double;

// Truncates toward zero, as every real-to-integer step of the renderer does.
// Out of range it saturates at the 16-bit limits, and NaN gives 0, so that no
// coordinate can wrap to the other side of the scene.
constexpr std::int16_t trunc_i16(wide v) {
    if (!(v == v)) return 0;
    if (v >= wide(std::numeric_limits<std::int16_t>::max())) return std::numeric_limits<std::int16_t>::max();
    if (v <= wide(std::numeric_limits<std::int16_t>::min())) return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(v);
}

// Clamps any integer into the 16-bit range.
constexpr std::int16_t clamp_i16(long long v) {
    if (v > std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
    if (v < std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(v);
}

constexpr bool fits_i16(long long v) {
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace molray
