// The spheres that can stand between a point and a light, found without
// testing them all: each light's view of the spheres, cut into cells.
#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "tracer/scene_search.h"

namespace molray {

/// Builds, for each light of weight other than 0 (light i of
/// 0 .. num_lights - 1) whose place is finite and outside every sphere by
/// more than a few units, a table of cells over the central projection of
/// the spheres from the light onto a plane in front of it: each cell lists,
/// nearest to the light first, the spheres whose projection may cover it.
/// A light for which that cannot be proven (a sphere around, beside or
/// behind it, a place or sphere that is not finite) gets no table. Reads
/// num_lights, ff, light_sptr, num_spheres, sph_cptr and sph_radius; memory
/// grows with the spheres, never with the image. A scene of other objects
/// than spheres gets no tables. `threads` threads share the work, with the
/// same tables for any count.
void prepare_light_cells(int threads = 1);

/// Leaves every light without a table.
void clear_light_cells();

/// Whether every light of weight other than 0 has a table.
bool every_light_has_cells();

/// What the table of light i says of the way from `point` to it.
enum class Blocked { no, yes, unknown };

/// Whether an object that `skip` does not exclude gives the ray from `point` along
/// `toward` (the unit vector to light i, as the shading forms it) a root t
/// with 2 < t < dist (`dist` the distance to the light, as the shading forms
/// it): the exact sphere test of each sphere that the point's cell lists
/// nearer the light than the point. Unknown when light i has no table or
/// the point lies outside the region the table covers.
Blocked light_cells_blocked(std::int16_t i, IntPoint point, const Vec3& toward, double dist, const Excluded& skip);

/// What light_cells_blocked would say, where plain doubles are sure of it:
/// `toward` and `dist` may be a few roundings from the shading's (as plain
/// arithmetic forms them). Unknown where that is not sure.
Blocked light_plain_blocked(std::int16_t i, IntPoint point, const Vec3& toward, double dist, const Excluded& skip);

/// What prepare_light_cells made of light i, for tests and the benchmark.
struct LightCellsSummary {
    bool built;
    int columns, rows;
    long long entries;
};
LightCellsSummary light_cells_summary(std::int16_t i);

}  // namespace molray
