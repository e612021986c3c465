#include "tracer/ray_trace.h"

#include "tracer/culling.h"
#include "tracer/intersection.h"
#include "tracer/primary_ray.h"
#include "tracer/shading.h"

namespace molray {

namespace {

// The same for every pixel of the image, so worked out once.
IntPoint pixel_origin{0, 0, 0};

// The background on a miss, else what `shade` gives the hit.
template <Color (*shade)(Ray, Hit)>
Color colour_of(Ray ray, Hit hit) {
    if (hit.sphere == -1) {
        inted = -1;
        return background;
    }
    // Shading finds the sphere's colour and constants through inted.
    inted = hit.sphere;
    return shade(ray, hit);
}

}  // namespace

Color ray_trace(Ray ray) { return colour_of<get_local_cont>(ray, get_closest_intersection(ray)); }

void prepare_image() {
    pixel_origin = get_ray_origin();
    prepare_culling();
    prepare_shading();
}

Color trace_pixel_culled(std::int16_t x, std::int16_t y) {
    const Ray ray = {pixel_origin, get_ray_direction(x, y, 0)};
    return colour_of<get_local_cont_skipping>(ray, get_culled_intersection(ray, x, y));
}

Color trace_pixel(std::int16_t x, std::int16_t y) {
#ifdef MOLRAY_EXHAUSTIVE_SEARCH
    return ray_trace(get_ray(x, y, 0));
#else
    return trace_pixel_culled(x, y);
#endif
}

}  // namespace molray
