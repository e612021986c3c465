// A uniform grid of the scene's objects in world space, built once an
// image: the searches of any ray (nearest_hit, any_hit) answered by the
// objects of the cells the ray passes, with the exhaustive search's result.
#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "tracer/scene_search.h"

namespace molray {

/// Files every object of the scene in the cells its box meets, on up to
/// `threads` threads, the same grid for any count: time and memory O(N)
/// for N objects, about N cells, none sized by the image. Call after
/// placement, before the first ray; again whenever an object changes.
void prepare_object_grid(int threads = 1);

/// get_closest_intersection(ray)'s hit, through the grid; writes no table.
Hit grid_nearest_hit(const Ray& ray);

/// exhaustive_any_hit(ray, from, to, skip)'s answer, through the grid.
bool grid_any_hit(const Ray& ray, double from, double to, const Excluded& skip);

/// What prepare_object_grid made, for tests and the benchmark.
struct ObjectGridSummary {
    int cells_x, cells_y, cells_z;
    double cell;           // the side of a cell
    std::int64_t entries;  // objects filed, summed over the cells
    std::int32_t unfiled;  // objects every ray tests: values beyond the grid's proof
    std::int32_t filed;    // the others
};
ObjectGridSummary object_grid_summary();

}  // namespace molray
