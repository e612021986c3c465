#include "tracer/scene_search.h"

#include "tracer/objects.h"

namespace molray {

Hit get_closest_intersection(Ray ray) {
    // 1. The value of every object, in index order.
    const std::int32_t count = object_count();
    const RayTerms terms = ray_terms(ray);
    for (std::int32_t i = 0; i < count; ++i) t[std::size_t(i)] = object_root(i, terms);
    // 2. Smallest positive t; the second pass makes the highest index win ties.
    double best = -1.0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (t[std::size_t(i)] > 0) best = t[std::size_t(i)];
    }
    std::int32_t index = -1;
    if (best != -1.0) {
        for (std::int32_t i = 0; i < count; ++i) {
            if (t[std::size_t(i)] > 0 && t[std::size_t(i)] <= best) {
                best = t[std::size_t(i)];
                index = i;
            }
        }
    }
    // 3. The hit record of the chosen object.
    return index == -1 ? object_hit(ray, -1, -1.0) : object_hit(ray, index, t[std::size_t(index)]);
}

bool exhaustive_any_hit(const Ray& ray, double from, double to, const Excluded& skip) {
    const std::int32_t count = object_count();
    const RayTerms terms = ray_terms(ray);
    for (std::int32_t i = 0; i < count; ++i) {
        if (skip.excludes(i)) continue;
        const double value = object_root(i, terms);
        if (from < value && value < to) return true;
    }
    return false;
}

}  // namespace molray
