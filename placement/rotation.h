// The turn of the molecule about x, then y, then z, as matrices.
#pragma once

#include <array>

#include "scene/scene.h"

namespace molray {

using HomPoint = std::array<double, 4>;  // x, y, z, w
using Matrix4 = std::array<double, 16>;  // row after row

/// The three matrices of xyz_rotation, about x, y and z.
struct Turn {
    Matrix4 about_x, about_y, about_z;
};
Turn get_turn();

/// Writes `source` to `dest` with its centre turned about the origin by
/// xyz_rotation: about x, then y, then z.
void rotate_point(Sphere& dest, Sphere source);

/// The same with the matrices of get_turn, worked out once for many atoms.
void rotate_point(Sphere& dest, Sphere source, const Turn& turn);

/// point = matrix x point, every new component from the old point.
void do_ctm(HomPoint& point, const Matrix4& matrix);

}  // namespace molray
