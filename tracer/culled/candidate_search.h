// The nearest-sphere search of the culled path, exact: over the candidates
// of one run of a row instead of every sphere, with the same result.
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// For each of the first m rays (at most shade_batch), all from one run of
/// next_row_segment with its `candidates` (depth ranks, ascending), into
/// hits[j]: the same Hit as get_closest_intersection(rays[j]) when rays[j] is
/// get_ray(x, y, 0) for a pixel of that run; as[j] is
/// dot(rays[j].dir, rays[j].dir) as check_sphere_intersection stores it.
/// Writes no work table.
void get_candidate_intersections(const Ray* rays, const double* as, int m, const std::int32_t* candidates, int count,
                                 Hit* hits);

}  // namespace molray
