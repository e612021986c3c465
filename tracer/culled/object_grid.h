// A uniform grid of the scene's objects in world space, built once an
// image: the searches of any ray (nearest_hit, any_hit) answered by the
// objects of the cells the ray passes, with the exhaustive search's result.
#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "tracer/scene_search.h"

namespace molray {

/// Files every object of the scene in the cells its box meets, on up to
/// `threads` threads, the same grid for any count (each cell's objects in
/// ascending order): memory O(N) for N objects, about N / 2 cells and at
/// most 64 entries an object, none sized by the image; time O(N) but for
/// sorting each cell's few entries. Call after placement, before the first
/// ray; again whenever an object changes.
void prepare_object_grid(int threads = 1);

/// get_closest_intersection(ray)'s hit, through the grid; writes no table.
Hit grid_nearest_hit(const Ray& ray);

/// exhaustive_any_hit(ray, from, to, skip)'s answer, through the grid; when
/// true and `counted` is given, an object that counts into *counted.
bool grid_any_hit(const Ray& ray, double from, double to, const Excluded& skip, std::int32_t* counted = nullptr);

/// The objects filed in the cell that holds `point` (none outside the
/// grid): those whose box meets it, every one an object a ray from the
/// point may meet first. Valid until the next prepare_object_grid.
struct GridObjects {
    const std::int32_t* objects;
    int count;
};
GridObjects grid_objects_at(IntPoint point);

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
