#include "tracer/vector_ops.h"

#include <cmath>

#include "driver/numeric.h"

namespace molray {

void normalize(Vec3& v) {
    const double length = std::sqrt(double(wide(v.x) * v.x + wide(v.y) * v.y + wide(v.z) * v.z));
    // A light on the hit point, or a hit point on the ray's start, gives a
    // zero vector; it stays zero and adds nothing rather than NaN everywhere.
    if (length == 0.0) return;
    v.x = double(wide(v.x) / length);
    v.y = double(wide(v.y) / length);
    v.z = double(wide(v.z) / length);
}

double dot(const Vec3& a, const Vec3& b) {
    return double(wide(a.x) * b.x + wide(a.y) * b.y + wide(a.z) * b.z);
}

}  // namespace molray
