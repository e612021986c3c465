#include "tracer/ray_trace.h"

#include "tracer/culling.h"
#include "tracer/intersection.h"
#include "tracer/primary_ray.h"
#include "tracer/shading.h"

namespace molray {

namespace {

// The same for every pixel of the image, so worked out once.
IntPoint pixel_origin{0, 0, 0};

}  // namespace

Color ray_trace(Ray ray) {
    const Hit hit = get_closest_intersection(ray);
    if (hit.sphere == -1) {
        inted = -1;
        return background;
    }
    // Shading finds the sphere's colour and constants through inted.
    inted = hit.sphere;
    return get_local_cont(ray, hit);
}

void prepare_image() {
    pixel_origin = get_ray_origin();
    prepare_culling();
    prepare_shading();
}

Color trace_pixel_culled(std::int16_t x, std::int16_t y) {
    const Ray ray = {pixel_origin, get_ray_direction(x, y, 0)};
    const Hit hit = get_culled_intersection(ray, x, y);
    if (hit.sphere == -1) {
        inted = -1;
        return background;
    }
    inted = hit.sphere;
    return get_local_cont_skipping(ray, hit);
}

Color trace_pixel(std::int16_t x, std::int16_t y) {
#ifdef MOLRAY_EXHAUSTIVE_SEARCH
    return ray_trace(get_ray(x, y, 0));
#else
    return trace_pixel_culled(x, y);
#endif
}

}  // namespace molray
