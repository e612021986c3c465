#pragma once

#include <cstdint>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "tracer/vector_ops.h"

namespace molray {

/// The unit direction of the primary ray toward pixel point (x, y, z), aimed
/// from the untruncated eye. Reads viewer.
inline Vec3 get_ray_direction(std::int16_t x, std::int16_t y, std::int16_t z) {
    // With an odd image side the truncated origin and the eye the direction is
    // aimed from lie half a pixel apart, and the images rely on it.
    Vec3 dir = {double(wide(x) - viewer.x), double(wide(y) - viewer.y), double(wide(z) - viewer.z)};
    normalize(dir);
    return dir;
}

/// The origin of every primary ray: the eye, truncated. Reads viewer.
inline IntPoint get_ray_origin() { return {trunc_i16(viewer.x), trunc_i16(viewer.y), trunc_i16(viewer.z)}; }

/// The primary ray toward pixel point (x, y, z). Reads viewer. Inline, as it
/// runs once per pixel.
inline Ray get_ray(std::int16_t x, std::int16_t y, std::int16_t z) {
    // 1. The origin is the truncated eye, 2. the direction is aimed from the
    //    untruncated one, 3. with unit length.
    return {get_ray_origin(), get_ray_direction(x, y, z)};
}

}  // namespace molray
