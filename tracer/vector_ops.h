#pragma once

#include <cmath>

#include "scene/numeric.h"
#include "scene/scene.h"

namespace molray {

// Both are inline: every pixel calls them several times, and a call costs
// about as much as the arithmetic.

// Replaces `v` by its unit vector; a zero-length vector is left as it is.
inline void normalize(Vec3& v) {
    const double length = std::sqrt(double(wide(v.x) * v.x + wide(v.y) * v.y + wide(v.z) * v.z));
    // A light on the hit point, or a hit point on the ray's start, gives a
    // zero vector; it stays zero and adds nothing rather than NaN everywhere.
    if (length == 0.0) return;
    v.x = double(wide(v.x) / length);
    v.y = double(wide(v.y) / length);
    v.z = double(wide(v.z) / length);
}

inline double dot(const Vec3& a, const Vec3& b) { return double(wide(a.x) * b.x + wide(a.y) * b.y + wide(a.z) * b.z); }

}  // namespace molray
