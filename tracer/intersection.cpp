#include "tracer/intersection.h"

#include <cmath>

#include "driver/numeric.h"
#include "tracer/vector_ops.h"

namespace molray {

double check_sphere_intersection(const Vec3& center, double radius, Ray ray) {
    const Vec3& d = ray.dir;
    // 1. a, L, b, c and disc of the half-b form, each stored as it is named.
    const double a = double(wide(d.x) * d.x + wide(d.y) * d.y + wide(d.z) * d.z);
    const Vec3 l = {double(wide(ray.origin.x) - center.x), double(wide(ray.origin.y) - center.y),
                    double(wide(ray.origin.z) - center.z)};
    const double b = dot(l, d);
    const double c = double(wide(dot(l, l)) - wide(radius) * radius);
    const double disc = double(wide(b) * b - wide(a) * c);
    // 2. Miss, graze, or the smaller root whatever its sign: a ray that starts
    //    inside or on a sphere gets a root <= 0 and so never sees that sphere.
    if (disc < 0) return -1.0;
    if (disc == 0) return double((wide(0) - b) / a);
    const double s = std::sqrt(disc);
    return double((wide(-b) - s) / a);
}

Hit get_closest_intersection(Ray ray) {
    // 1. Parameter of every sphere, in index order.
    for (std::int16_t i = 0; i < num_spheres; ++i) {
        t[i] = check_sphere_intersection(*sph_cptr[i], sph_radius[i], ray);
    }
    // 2. Smallest positive t; the second pass makes the highest index win ties.
    double best = -1.0;
    for (std::int16_t i = 0; i < num_spheres; ++i) {
        if (t[i] > 0) best = t[i];
    }
    std::int16_t index = -1;
    if (best != -1.0) {
        for (std::int16_t i = 0; i < num_spheres; ++i) {
            if (t[i] > 0 && t[i] <= best) {
                best = t[i];
                index = i;
            }
        }
    }
    // 3. The hit record of the chosen sphere.
    return get_intersect_info(ray, index);
}

Hit get_intersect_info(Ray ray, std::int16_t index) {
    Hit hit{{0, 0, 0}, {0, 0, 0}, -1};
    if (index == -1) return hit;
    const double tt = t[index];
    hit.point = {trunc_i16(wide(ray.origin.x) + wide(tt) * ray.dir.x),
                 trunc_i16(wide(ray.origin.y) + wide(tt) * ray.dir.y),
                 trunc_i16(wide(ray.origin.z) + wide(tt) * ray.dir.z)};
    // The normal comes from the truncated point, so it is not exactly radial.
    const Vec3& center = *sph_cptr[index];
    hit.normal = {double(wide(hit.point.x) - center.x), double(wide(hit.point.y) - center.y),
                  double(wide(hit.point.z) - center.z)};
    hit.sphere = index;
    return hit;
}

}  // namespace molray
