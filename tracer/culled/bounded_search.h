// The nearest sphere of the eye's rays in plain doubles, decided only where
// a bound shows the exact search agrees.
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// Builds the per-image tables of the bounded search from what
/// prepare_culling stored, by depth rank. Reads the camera's eye, sph_radius and the
/// culling's tables; call it after prepare_culling, before the first pixel.
void prepare_bounded_search(int threads = 1);

/// What every primary ray of row y shares, as the bounded search takes it.
struct RowDirections {
    double dy, dz;  // the y and z parts of the direction before its length is divided out
    double dyz2;    // dy * dy + dz * dz, exactly
    bool usable;    // false when the image's eye lets the search decide nothing
};
RowDirections row_directions(std::int16_t y);

/// For the m pixels x0 .. x0 + m - 1 of a row (m at most shade_batch), all of
/// one run of next_row_segment with its `candidates` (depth ranks,
/// ascending): where decided[j], hits[j]
/// is the Hit that get_candidate_intersections gives for pixel x0 + j but for
/// its normal, left zero (hit_at gives it).
/// Decides in plain double arithmetic and leaves undecided every pixel where
/// a bound on its distance from the exact search's arithmetic cannot rule
/// out another sphere, another integer point or a tie; those are few, near
/// silhouettes, near ties and near whole coordinates. Writes no work table.
/// Returns the number undecided.
int bounded_intersections(const RowDirections& row, int x0, int m, const std::int32_t* candidates, int count, Hit* hits,
                          bool* decided);

}  // namespace molray
