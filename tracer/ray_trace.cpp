#include "tracer/ray_trace.h"

#include "tracer/intersection.h"
#include "tracer/shading.h"

namespace molray {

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

}  // namespace molray
