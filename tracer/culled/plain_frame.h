// The plain-double vector steps that the light and sky cells set up their
// frames with: no byte rests on their last bits, as each table's margins
// say where it is built.
#pragma once

#include <cmath>

#include "scene/scene.h"

namespace molray {

inline double dot3(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3 unit(const Vec3& v) {
    const double length = std::sqrt(dot3(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

/// Two unit vectors across the unit vector `w` and each other: e1 across w
/// and the axis w leans least toward, e2 across w and e1.
inline void frame_around(const Vec3& w, Vec3& e1, Vec3& e2) {
    const Vec3 axis = std::fabs(w.x) <= std::fabs(w.y) && std::fabs(w.x) <= std::fabs(w.z) ? Vec3{1, 0, 0}
                      : std::fabs(w.y) <= std::fabs(w.z)                                   ? Vec3{0, 1, 0}
                                                                                           : Vec3{0, 0, 1};
    e1 = unit({w.y * axis.z - w.z * axis.y, w.z * axis.x - w.x * axis.z, w.x * axis.y - w.y * axis.x});
    e2 = unit({w.y * e1.z - w.z * e1.y, w.z * e1.x - w.x * e1.z, w.x * e1.y - w.y * e1.x});
}

}  // namespace molray
