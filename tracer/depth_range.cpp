/*
 * Measures the spheres' depth extent in one pass over the scene's globals, keeping no state
 * between calls.
 */
#include "tracer/depth_range.h"

#include <cstddef>

#include "scene/numeric.h"
#include "scene/scene.h"

namespace molray {

DepthRange get_depth_range() {
    if (num_spheres <= 0) return {0, 0, 0};
    double front = 0, back = 0;
    for (std::int32_t i = 0; i < num_spheres; ++i) {
        const double z = sph_cptr[std::size_t(i)]->z;
        const double r = sph_radius[std::size_t(i)];
        const double front_i = double(wide(z) + r);
        const double back_i = double(wide(z) - r);
        // Sphere 0 seeds both extremes: with z = -10 and r = 2, front becomes -8, where comparing
        // against the initial 0 would keep 0.
        if (i == 0 || front_i > front) front = front_i;
        if (i == 0 || back_i < back) back = back_i;
    }
    return {front, back, double(wide(front) - back)};
}

}  // namespace molray
