// The searches over every object of the scene for any ray: the nearest
// object ahead of it, and whether an object lies between two distances
// along it; exhaustive here, and through the image's search as the rows
// chose it (the grid, or MOLRAY_SEARCH=exhaustive).
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// The objects a hit leaves out of the searches from its own point: the
/// object hit and those joined to it. Made from the hit by excluded_by, so
/// that a search asks excludes() and never which objects those are.
struct Excluded {
    std::int32_t object = -1;              // -1: none
    std::int32_t first = -1, second = -1;  // a stick's atoms, -1 for a sphere
    bool excludes(std::int32_t other) const {
        if (other == object || other == first || other == second) return true;
        // A sphere leaves out its own bonds' sticks, the objects after the
        // spheres.
        if (first != -1 || object == -1 || other < num_spheres) return false;
        if (std::size_t(other - num_spheres) >= bonds.size()) return false;
        const Bond& bond = bonds[std::size_t(other - num_spheres)];
        return bond.i == object || bond.j == object;
    }
};
/// The objects that the searches from a hit's point leave out: the object
/// hit and those joined to it, a stick's two atoms or a sphere's sticks;
/// otherwise the joints would show specks where the integer point falls
/// inside the neighbouring ball or stick.
inline Excluded excluded_by(const Hit& hit) {
    if (hit.object >= num_spheres) {
        const Bond& bond = bonds[std::size_t(hit.object - num_spheres)];
        return {hit.object, bond.i, bond.j};
    }
    return {hit.object};
}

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
