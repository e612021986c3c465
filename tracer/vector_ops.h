// The vector arithmetic every formula of the tracer shares: the unit vector
// and the dot product, each in the numeric contract's wide steps.
#pragma once

#include <cmath>

#include "scene/numeric.h"
#include "scene/scene.h"

namespace molray {

// All are inline: every pixel calls them several times, and a call costs
// about as much as the arithmetic.

/// The squared length of v, wide, as normalize sums it.
inline wide square_length(const Vec3& v) { return wide(v.x) * v.x + wide(v.y) * v.y + wide(v.z) * v.z; }

/// v divided by the root of `square`, its squared length as square_length
/// gives it (or summed in the same order from parts held wide); v itself
/// where that length is 0. A caller that holds parts of the sum for many
/// vectors passes them summed, with the same result.
inline Vec3 divided_by_length(const Vec3& v, wide square) {
    const double length = std::sqrt(double(square));
    // A light on the hit point, or a hit point on the ray's start, gives a
    // zero vector; it stays zero and adds nothing rather than NaN everywhere.
    if (length == 0.0) return v;
    return {double(wide(v.x) / length), double(wide(v.y) / length), double(wide(v.z) / length)};
}

/// Replaces `v` by its unit vector; a zero-length vector is left as it is.
inline void normalize(Vec3& v) { v = divided_by_length(v, square_length(v)); }

inline double dot(const Vec3& a, const Vec3& b) { return double(wide(a.x) * b.x + wide(a.y) * b.y + wide(a.z) * b.z); }

}  // namespace molray
