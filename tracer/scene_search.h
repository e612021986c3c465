// The searches over every object of the scene for any ray: the nearest
// object ahead of it, and whether an object lies between two distances
// along it; exhaustive here, and through the image's search as the rows
// chose it (the grid, or MOLRAY_SEARCH=exhaustive).
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// The objects a hit leaves out of the searches from its own point: the
/// object hit (and, once objects are joined to each other, those joined to
/// it). Made from the hit by excluded_by, so that a search asks excludes()
/// and never which objects those are.
struct Excluded {
    std::int32_t object = -1;  // -1: none
    bool excludes(std::int32_t other) const { return other == object; }
};
inline Excluded excluded_by(const Hit& hit) { return {hit.object}; }

/// The rule of the nearest object, for a search that meets the objects in
/// any order: whether `value`, object i's, takes the place of the nearest so
/// far (`index`, -1 for none, at `best`): the smallest strictly positive
/// value, and of equal ones the highest index. Taking every object in turn
/// by it gives get_closest_intersection's choice, whatever the order.
inline bool nearer(double value, std::int32_t object, double best, std::int32_t index) {
    return value > 0 && (index == -1 || value < best || (value == best && object > index));
}

/// The nearest object ahead of `ray`, testing every object: of the
/// strictly positive values of object_root, the smallest, and of equal
/// ones the highest index; object -1 when none is positive. Writes t, which
/// size_work_tables sized.
Hit get_closest_intersection(Ray ray);

/// Whether some object that `skip` does not exclude gives
/// from < object_root < to for `ray`, testing every object. A comparison
/// with NaN is false, so such a value blocks nothing. Writes no table.
bool exhaustive_any_hit(const Ray& ray, double from, double to, const Excluded& skip);

/// get_closest_intersection's hit, through the image's search: the grid of
/// the objects, or with MOLRAY_SEARCH=exhaustive get_closest_intersection
/// itself. Writes t only then. Call after prepare_image.
Hit nearest_hit(const Ray& ray);

/// exhaustive_any_hit's answer, through the image's search.
bool any_hit(const Ray& ray, double from, double to, const Excluded& skip);

}  // namespace molray
