#pragma once

#include <cstdint>

#include "driver/scene.h"

namespace molray {

/// The smaller root of the ray-sphere quadratic, whatever its sign, or -1.0
/// when the ray's line misses the sphere.
double check_sphere_intersection(const Vec3& center, double radius, Ray ray);

/// The nearest sphere ahead of `ray`, testing every sphere. Reads num_spheres,
/// sph_cptr, sph_radius; writes t.
Hit get_closest_intersection(Ray ray);

/// The hit on sphere `index` (-1 for none) at parameter t[index].
Hit get_intersect_info(Ray ray, std::int16_t index);

}  // namespace molray
