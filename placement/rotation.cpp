#include "placement/rotation.h"

#include <cmath>

#include "scene/numeric.h"

namespace molray {

namespace {

// Degrees to radians with the factor the images were made with: 3.1415, not pi.
double radians(std::int16_t degrees) { return double(wide(degrees) * 3.1415 / 180); }

}  // namespace

void do_ctm(HomPoint& point, const Matrix4& matrix) {
    HomPoint result;
    for (std::size_t r = 0; r < 4; ++r) {
        result[r] = double(wide(matrix[4 * r]) * point[0] + wide(matrix[4 * r + 1]) * point[1] +
                           wide(matrix[4 * r + 2]) * point[2] + wide(matrix[4 * r + 3]) * point[3]);
    }
    point = result;
}

Turn get_turn() {
    // Sines and cosines of the three angles.
    const double ax = radians(xyz_rotation[0]);
    const double ay = radians(xyz_rotation[1]);
    const double az = radians(xyz_rotation[2]);
    const double sx = std::sin(ax), sy = std::sin(ay), sz = std::sin(az);
    const double cx = std::cos(ax), cy = std::cos(ay), cz = std::cos(az);

    return {{1, 0, 0, 0, 0, cx, -sx, 0, 0, sx, cx, 0, 0, 0, 0, 1},
            {cy, 0, sy, 0, 0, 1, 0, 0, -sy, 0, cy, 0, 0, 0, 0, 1},
            {cz, -sz, 0, 0, sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

void rotate_point(Sphere& dest, Sphere source) { rotate_point(dest, source, get_turn()); }

void rotate_point(Sphere& dest, Sphere source, const Turn& turn) {
    // 1. One matrix a turn, each applied to the point in turn; no combined
    //    matrix, whose rounding would differ.
    HomPoint p = {source.center.x, source.center.y, source.center.z, 1.0};
    do_ctm(p, turn.about_x);
    do_ctm(p, turn.about_y);
    do_ctm(p, turn.about_z);

    // 2. The whole record, with the turned centre.
    source.center = {p[0], p[1], p[2]};
    dest = source;
}

}  // namespace molray
