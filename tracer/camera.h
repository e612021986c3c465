// The camera: the primary ray of every pixel is made here and nowhere else,
// with what the culled search may ask of it (the eye, the rows' directions)
// and the view vector the shading takes toward the ray's start.
#pragma once

#include <cstdint>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "tracer/vector_ops.h"

namespace molray {

/// How the primary rays are made. A new projection is a new case of
/// primary_ray and of view_vector; the culled search serves the
/// perspective one only (it proves its tables for lines through one eye),
/// and the rows trace every other one through the any-ray search.
enum class Projection : std::uint8_t { perspective };

/// The projection of this image's primary rays.
inline Projection camera_projection() { return Projection::perspective; }

/// The eye the perspective rays are aimed from, untruncated: viewer.
inline const Vec3& camera_eye() { return viewer; }

/// The origin of every perspective ray: the eye, truncated.
inline IntPoint get_ray_origin() {
    const Vec3& eye = camera_eye();
    return {trunc_i16(eye.x), trunc_i16(eye.y), trunc_i16(eye.z)};
}

/// What the perspective rays toward the points (x, y, z) of one y and z
/// share: the y and z parts of the direction before its length is divided
/// out, and their squares held wide, as the unit vector sums them.
struct RowAim {
    double dy, dz;
    wide dy2, dz2;
};
inline RowAim row_aim(std::int16_t y, std::int16_t z = 0) {
    const Vec3& eye = camera_eye();
    const double dy = double(wide(y) - eye.y);
    const double dz = double(wide(z) - eye.z);
    return {dy, dz, wide(dy) * dy, wide(dz) * dz};
}

/// The unit direction of the perspective ray toward column x of `row`.
inline Vec3 aimed_direction(std::int16_t x, const RowAim& row) {
    // With an odd image side the truncated origin and the eye the direction is
    // aimed from lie half a pixel apart, and the images rely on it.
    const double dx = double(wide(x) - camera_eye().x);
    return divided_by_length({dx, row.dy, row.dz}, wide(dx) * dx + row.dy2 + row.dz2);
}

/// The unit direction of the primary ray toward pixel point (x, y, z), aimed
/// from the untruncated eye.
inline Vec3 get_ray_direction(std::int16_t x, std::int16_t y, std::int16_t z) {
    return aimed_direction(x, row_aim(y, z));
}

/// The perspective ray toward pixel point (x, y, z). Inline, as it runs once
/// per pixel.
inline Ray get_ray(std::int16_t x, std::int16_t y, std::int16_t z) {
    // 1. The origin is the truncated eye, 2. the direction is aimed from the
    //    untruncated one, 3. with unit length.
    return {get_ray_origin(), get_ray_direction(x, y, z)};
}

/// The primary ray of pixel (x, y), by the image's projection.
inline Ray primary_ray(std::int16_t x, std::int16_t y) {
    switch (camera_projection()) {
        case Projection::perspective: break;
    }
    return get_ray(x, y, 0);
}

/// The view vector at a hit point, before it is made unit: from the point
/// toward `origin`, the start of the ray that hit it, in integers.
inline Vec3 view_vector(IntPoint origin, IntPoint point) {
    return {double(int(origin.x) - int(point.x)), double(int(origin.y) - int(point.y)),
            double(int(origin.z) - int(point.z))};
}

}  // namespace molray
