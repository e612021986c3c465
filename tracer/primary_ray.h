#pragma once

#include <cstdint>

#include "driver/numeric.h"
#include "driver/scene.h"
#include "tracer/vector_ops.h"

namespace molray {

/// The primary ray toward pixel point (x, y, z). Reads viewer. Inline, as it
/// runs once per pixel.
inline Ray get_ray(std::int16_t x, std::int16_t y, std::int16_t z) {
    Ray ray;
    // 1. The origin is the truncated eye ...
    ray.origin = {trunc_i16(viewer.x), trunc_i16(viewer.y), trunc_i16(viewer.z)};
    // 2. ... while the direction is aimed from the untruncated one; with an odd
    //    image side the two lie half a pixel apart, and the images rely on it.
    ray.dir = {double(wide(x) - viewer.x), double(wide(y) - viewer.y), double(wide(z) - viewer.z)};
    // 3. Unit length.
    normalize(ray.dir);
    return ray;
}

}  // namespace molray
