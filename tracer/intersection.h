// A sphere's test for a ray and the record of its hit, in the numeric
// contract's steps.
#pragma once

#include <cmath>
#include <cstdint>

#include "scene/numeric.h"
#include "scene/scene.h"

namespace molray {

/// check_sphere_intersection from its parts, each stored exactly as that
/// function stores it: a = D.D of the ray direction d, l = origin - centre and
/// c = l.l - r*r. a depends only on the ray and l and c only on the sphere and
/// the ray's origin, so a search over many rays from one origin may compute
/// them once; the result is the same double.
inline double sphere_root(double a, const Vec3& l, double c, const Vec3& d) {
    const double b = double(wide(l.x) * d.x + wide(l.y) * d.y + wide(l.z) * d.z);  // dot(l, d)
    const double disc = double(wide(b) * b - wide(a) * c);
    // A ray that starts inside or on a sphere gets a root <= 0 and so never
    // sees that sphere.
    if (disc < 0) return -1.0;
    if (disc == 0) return double((wide(0) - b) / a);
    const double s = std::sqrt(disc);
    return double((wide(-b) - s) / a);
}

/// a = D.D of a ray direction, as the root takes it.
inline double direction_square(const Vec3& d) { return double(wide(d.x) * d.x + wide(d.y) * d.y + wide(d.z) * d.z); }

/// The parts of a sphere's root that depend on the ray's origin alone, each
/// stored as the root stores it: l = origin - centre and c = l.l - r * r.
struct SphereTerms {
    Vec3 to_origin;
    double c;
};
inline SphereTerms sphere_terms(const Vec3& center, double radius, IntPoint origin) {
    const Vec3 l = {double(wide(origin.x) - center.x), double(wide(origin.y) - center.y),
                    double(wide(origin.z) - center.z)};
    const double ll = double(wide(l.x) * l.x + wide(l.y) * l.y + wide(l.z) * l.z);  // dot(l, l)
    return {l, double(wide(ll) - wide(radius) * radius)};
}

/// The smaller root of the ray-sphere quadratic, whatever its sign, or -1.0
/// when the ray's line misses the sphere.
double check_sphere_intersection(const Vec3& center, double radius, Ray ray);

/// The hit on sphere `index` (-1 for none) at parameter t[index].
Hit get_intersect_info(Ray ray, std::int32_t index);

/// The same hit at parameter tt, where t[index] may since hold another ray's.
Hit get_intersect_info_at(Ray ray, std::int32_t index, double tt);

/// The hit on sphere `index` (not -1) at the truncated point `point`. Inline:
/// it runs for every point shaded, and its result is best left in registers.
inline Hit hit_at(std::int32_t index, IntPoint point) {
    // The normal comes from the truncated point, so it is not exactly radial.
    const Vec3& center = *sph_cptr[std::size_t(index)];
    return {point,
            {double(wide(point.x) - center.x), double(wide(point.y) - center.y), double(wide(point.z) - center.z)},
            index};
}

}  // namespace molray
