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

// Truncates toward zero a value strictly inside (-2^31, 2^31). Truncating on
// the x87 unit means switching its rounding mode there and back, which costs
// more than the rest of a pixel's conversions; the nearest double, though, is
// truncated by SSE directly. No integer lies strictly between v and its
// nearest double (it would be a nearer double), so the two truncate alike
// unless that double is itself an integer: then the side of it on which v
// lies decides.
[[gnu::always_inline]] constexpr std::int32_t trunc_in_range(wide v) {
    const double nearest = double(v);
    std::int32_t whole = static_cast<std::int32_t>(nearest);
    if (nearest == double(whole)) {
        if (nearest > 0 && v < nearest) --whole;
        if (nearest < 0 && v > nearest) ++whole;
    }
    return whole;
}

// Truncates toward zero, as every real-to-integer step of the renderer does.
// Out of range it saturates at the 16-bit limits, and NaN gives 0, so that no
// coordinate can wrap to the other side of the scene. Always inline: the pixel
// loop runs it several times for every pixel.
[[gnu::always_inline]] constexpr std::int16_t trunc_i16(wide v) {
    if (!(v == v)) return 0;
    if (v >= wide(std::numeric_limits<std::int16_t>::max())) return std::numeric_limits<std::int16_t>::max();
    if (v <= wide(std::numeric_limits<std::int16_t>::min())) return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(trunc_in_range(v));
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
