// The directions in which ambient occlusion looks from a hit point.
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// Fills the table of sky_direction with the spherical Fibonacci set of
/// `count` directions (1 .. max_ao_samples), k = 0 .. count - 1, every value
/// a stored double: z = 1 - (2k + 1) / count, rho = sqrt(1 - z z),
/// phi = k G with G = 2.399963229728653, d = (rho cos phi, rho sin phi, z).
/// A count outside 1 .. max_ao_samples leaves the table empty.
void prepare_sky_directions(std::int32_t count);

/// How many directions the table holds.
std::int32_t count_sky_directions();

/// Direction k, below count_sky_directions(); nearly, not exactly, of unit
/// length.
const Vec3& sky_direction(std::int32_t k);

/// The table itself: direction k at [k], for a loop over them all.
const Vec3* sky_directions();

}  // namespace molray
