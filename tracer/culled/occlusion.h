// Spheres hidden behind nearer ones, proven per tile of the image: a band of
// rows need not list a sphere whose every root in it lies beyond a root that
// a nearer sphere surely gives every pixel there.
#pragma once

#include <cstdint>
#include <vector>

#include "tracer/culled/culling_tables.h"

namespace molray {

/// Tiles of the image at most this many a side, whatever its size, so that
/// the grid's memory is fixed.
inline constexpr int occlusion_max = 128;

/// For every tile, a bound above the root that the search finds at each of
/// its pixels (+inf where none is known): the least over the spheres whose
/// image surely covers the whole tile of a bound above their root there.
class Occlusion {
  public:
    /// The grid of an image from the tables prepare_culling has ranked
    /// (root_terms, shapes), the spheres taken nearest first. Reads the camera's eye.
    void prepare(const CullingTables& tables);

    /// Whether a sphere tested only in `box` and whose positive roots all
    /// exceed `nearest` has, at every pixel of the box in rows y0 .. y1, a
    /// root beyond the one the search finds there, so that the search would
    /// choose it at none of them, not even by a tie.
    bool hides(const Box& box, int y0, int y1, double nearest) const;

  private:
    void cover(const CullingTables& tables, std::size_t rank);

    int shift_x_ = 0, shift_y_ = 0, tiles_x_ = 0, tiles_y_ = 0;
    std::vector<float> far_;             // by tile, row by row
    std::vector<std::uint8_t> corners_;  // one sphere's corner levels, a scratch table
};

}  // namespace molray
