/*
 * Keeps one image's choice of search and sends rays by it: prepare_search sets the two variables
 * that nearest_hit and any_hit then read, so it must run before them.
 */
#include "tracer/rows/search_choice.h"

#include <cstdlib>
#include <cstring>

#include "tracer/culled/object_grid.h"
#include "tracer/objects.h"
#include "tracer/scene_search.h"

namespace molray {

namespace {

Search chosen = Search::culled;
bool grid_built = false;  // for this image

// Every object, without t: the rays of an image that has no grid.
Hit every_object_nearest(const Ray& ray) {
    const RayTerms terms = ray_terms(ray);
    std::int32_t index = -1;
    double best = -1.0;
    for (std::int32_t i = 0; i < object_count(); ++i) {
        const double value = object_root(i, terms);
        // Equal values go to the higher index, as in get_closest_intersection: roots 5, 3, 3 for
        // objects 0 to 2 give object 2.
        if (nearer(value, i, best, index)) {
            best = value;
            index = i;
        }
    }
    // With no positive root this passes -1 and -1.0, as get_closest_intersection does for a miss.
    return object_hit(ray, index, best);
}

}  // namespace

Search search_asked() {
    const char* asked = std::getenv("MOLRAY_SEARCH");
    return asked != nullptr && std::strcmp(asked, "exhaustive") == 0 ? Search::exhaustive : Search::culled;
}

Search image_search() { return chosen; }

void prepare_search(Search search, bool any_rays, int threads) {
    chosen = search;
    // Set anew for each image, so an earlier image's grid is not consulted.
    grid_built = search == Search::culled && any_rays;
    if (grid_built) prepare_object_grid(threads);
}

Hit nearest_hit(const Ray& ray) {
    if (chosen == Search::exhaustive) return get_closest_intersection(ray);
    return grid_built ? grid_nearest_hit(ray) : every_object_nearest(ray);
}

bool any_hit(const Ray& ray, double from, double to, const Excluded& skip) {
    // The exhaustive search needs no test here: prepare_search leaves grid_built false under it.
    return grid_built ? grid_any_hit(ray, from, to, skip) : exhaustive_any_hit(ray, from, to, skip);
}

}  // namespace molray
