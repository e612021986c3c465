#include "tracer/intersection.h"

#include "scene/numeric.h"
#include "tracer/vector_ops.h"

namespace molray {

double check_sphere_intersection(const Vec3& center, double radius, Ray ray) {
    // 1. a, L and c of the half-b form, each stored as it is named; 2. b,
    //    disc, and a miss, a graze or the smaller root whatever its sign.
    const SphereTerms terms = sphere_terms(center, radius, ray.origin);
    return sphere_root(direction_square(ray.dir), terms.to_origin, terms.c, ray.dir);
}

Hit get_intersect_info(Ray ray, std::int32_t index) {
    return get_intersect_info_at(ray, index, index == -1 ? -1.0 : t[std::size_t(index)]);
}

Hit get_intersect_info_at(Ray ray, std::int32_t index, double tt) {
    if (index == -1) return {{0, 0, 0}, {0, 0, 0}, -1};
    return hit_at(index, {trunc_i16(wide(ray.origin.x) + wide(tt) * ray.dir.x),
                          trunc_i16(wide(ray.origin.y) + wide(tt) * ray.dir.y),
                          trunc_i16(wide(ray.origin.z) + wide(tt) * ray.dir.z)});
}

}  // namespace molray
