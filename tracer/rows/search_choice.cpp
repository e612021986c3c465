#include "tracer/rows/search_choice.h"

#include <cstdlib>
#include <cstring>

#include "tracer/objects.h"
#include "tracer/scene_search.h"

namespace molray {

namespace {

Search chosen = Search::culled;

}  // namespace

Search search_asked() {
    const char* asked = std::getenv("MOLRAY_SEARCH");
    return asked != nullptr && std::strcmp(asked, "exhaustive") == 0 ? Search::exhaustive : Search::culled;
}

Search image_search() { return chosen; }

void choose_search(Search search) { chosen = search; }

Hit nearest_hit(const Ray& ray) {
    if (chosen == Search::exhaustive) return get_closest_intersection(ray);
    // Until the grid answers it: every object, without t.
    const RayTerms terms = ray_terms(ray);
    std::int32_t index = -1;
    double best = -1.0;
    for (std::int32_t i = 0; i < object_count(); ++i) {
        const double value = object_root(i, terms);
        if (nearer(value, i, best, index)) {
            best = value;
            index = i;
        }
    }
    return object_hit(ray, index, best);
}

bool any_hit(const Ray& ray, double from, double to, const Excluded& skip) {
    return exhaustive_any_hit(ray, from, to, skip);
}

}  // namespace molray
