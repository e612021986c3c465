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

/// Where the ray from a point along direction k meets the cells, found
/// once for the questions below: its cell's value (none when there are no
/// cells, the point is not finite or its shadow falls outside the grid) and
/// how far along the direction the point lies.
struct SkyCell {
    const float* reach;  // the cell's value, or nullptr
    double along;
    bool outside;  // the point's shadow lies outside the grid, where no sphere's shadow lies
};
/// The cell of direction k at `point`, asked of the memory at once, so that
/// a point's directions wait for their cells side by side.
SkyCell sky_cell(std::int32_t k, IntPoint point);

/// True only when no sphere can give the ray from the point along the
/// direction a root above 2: the centre of every sphere whose shadow may
/// cover the point's lies less than 2 beyond it along the direction. False
/// when that is not sure, or there are no cells.
bool sky_surely_open(const SkyCell& cell);
bool sky_surely_open(std::int32_t k, IntPoint point);
/// A value that every root a sphere gives the ray from the point along the
/// direction lies below, when that root is above 2; infinity when the cells
/// do not know one.
double sky_root_bound(const SkyCell& cell);
double sky_root_bound(std::int32_t k, IntPoint point);

}  // namespace molray
