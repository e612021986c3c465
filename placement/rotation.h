#pragma once

#include <array>

#include "scene/scene.h"

namespace molray {

using HomPoint = std::array<double, 4>;   // x, y, z, w
using Matrix4 = std::array<double, 16>;   // row after row

/// Writes `source` to `dest` with its centre turned about the origin by
/// xyz_rotation: about x, then y, then z.
void rotate_point(Sphere& dest, Sphere source);

/// point = matrix x point, every new component from the old point.
void do_ctm(HomPoint& point, const Matrix4& matrix);

}  // namespace molray
