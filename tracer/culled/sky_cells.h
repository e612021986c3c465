// Which of the open sky's directions surely leave a point unhindered,
// without a search: each direction's view of the spheres, flattened along
// it into cells that hold how far ahead the spheres' centres in them lie.
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// Builds, for each direction of sky_direction, a grid over the spheres'
/// shadows along it (their projection onto a plane across it), each cell
/// the farthest along the direction that the centre of any sphere whose
/// shadow may cover it lies (a ray enters a sphere no further along); on up to `threads` threads, in memory of at most 32 MB that
/// grows with the spheres, never with the image. No cells when a sphere is
/// not finite or too large for the proof. Call after prepare_sky_directions.
void prepare_sky_cells(int threads = 1);

/// Leaves every direction without cells.
void clear_sky_cells();

/// True only when no sphere can give the ray from `point` along direction k
/// a root above 2: the centre of every sphere whose shadow may cover the
/// point's lies less than 2 beyond it along the direction. False when that is not
/// sure, or there are no cells.
bool sky_surely_open(std::int32_t k, IntPoint point);
/// A value that every root a sphere gives the ray from `point` along
/// direction k lies below, when that root is above 2; infinity when the
/// cells do not know one.
double sky_root_bound(std::int32_t k, IntPoint point);
/// Asks the memory for the cell that sky_surely_open(k, point) reads, so
/// that a point's directions wait for their cells side by side; no answer
/// depends on it.
void fetch_sky_cell(std::int32_t k, IntPoint point);

}  // namespace molray
