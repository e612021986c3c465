#include "tracer/intersection.h"

#include "scene/numeric.h"
#include "tracer/vector_ops.h"

namespace molray {

double check_sphere_intersection(const Vec3& center, double radius, Ray ray) {
    const Vec3& d = ray.dir;
    // 1. a, L and c of the half-b form, each stored as it is named.
    const double a = double(wide(d.x) * d.x + wide(d.y) * d.y + wide(d.z) * d.z);
    const Vec3 l = {double(wide(ray.origin.x) - center.x), double(wide(ray.origin.y) - center.y),
                    double(wide(ray.origin.z) - center.z)};
    const double c = double(wide(dot(l, l)) - wide(radius) * radius);
    // 2. b, disc, and a miss, a graze or the smaller root whatever its sign.
    return sphere_root(a, l, c, d);
}

Hit get_closest_intersection(Ray ray) {
    // 1. Parameter of every sphere, in index order.
    for (std::int32_t i = 0; i < num_spheres; ++i) {
        t[std::size_t(i)] = check_sphere_intersection(*sph_cptr[i], sph_radius[i], ray);
    }
    // 2. Smallest positive t; the second pass makes the highest index win ties.
    double best = -1.0;
    for (std::int32_t i = 0; i < num_spheres; ++i) {
        if (t[std::size_t(i)] > 0) best = t[std::size_t(i)];
    }
    std::int32_t index = -1;
    if (best != -1.0) {
        for (std::int32_t i = 0; i < num_spheres; ++i) {
            if (t[std::size_t(i)] > 0 && t[std::size_t(i)] <= best) {
                best = t[std::size_t(i)];
                index = i;
            }
        }
    }
    // 3. The hit record of the chosen sphere.
    return get_intersect_info(ray, index);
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
