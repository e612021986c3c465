// The nearest-object search for parallel primary rays (the camera's
// parallel_ray: from (x, y, trunc(viewer.z)) along (0, 0, -1)),
// so a sphere can only be hit by the pixels under its disc, and a stick by
// those near the shadow of its segment. A grid of tiles lists, for each
// tile, the objects that may reach it, nearest front first; a pixel tests
// them in that order and stops at the first whose front lies beyond its
// best root. The hit is the exhaustive search's, byte for byte: every root
// is get_closest_intersection's arithmetic.
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// Builds the tiles from the placed spheres, the bonds' sticks and the
/// eye's depth. Reads viewer, width, height, num_spheres, sph_cptr,
/// sph_radius, bonds and bond_radius; call after placement, before the
/// first pixel. An object's entry costs 4 bytes in each tile of a grid of
/// at most 128 x 128 that it may reach, and 80 bytes once. `threads`
/// threads share the work, with the same tiles for any count.
void prepare_parallel_search(int threads = 1);

/// The hits of the parallel rays of `count` pixels of row y from column
/// x0 (all within image_extent(width) columns): what
/// get_closest_intersection(parallel_ray(x, y)) gives. Reads only what
/// prepare_parallel_search built, so threads may search rows side by side.
void parallel_hits(std::int16_t y, int x0, int count, Hit* hits);

/// The pixel bytes of row y through the parallel search, as trace_row
/// describes them, with `spheres` and `depths` unless null: the points hit
/// shaded side by side, in plain doubles where the bound settles their
/// bytes (not under fog), else exactly.
void trace_row_parallel(std::int16_t y, std::uint8_t* bytes, std::int32_t* spheres, std::int16_t* depths);

}  // namespace molray
