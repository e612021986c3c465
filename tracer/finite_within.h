// Whether values are finite and within a limit: what the shortcuts' proofs
// assume of the scene.
#pragma once

#include <cmath>
#include <limits>

#include "scene/scene.h"

namespace molray {

// Whether a value, or every component of a vector or colour, is finite and
// no larger in magnitude than `limit`: the assumptions under which the
// shortcuts of the search and the shading are proven.
inline constexpr double no_limit = std::numeric_limits<double>::infinity();

inline bool finite_within(double v, double limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

inline bool finite_within(const Vec3& v, double limit) {
    return finite_within(v.x, limit) && finite_within(v.y, limit) && finite_within(v.z, limit);
}

inline bool finite_within(const Color& c, double limit) {
    return finite_within(c.r, limit) && finite_within(c.g, limit) && finite_within(c.b, limit);
}

}  // namespace molray
