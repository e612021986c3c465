#include "tracer/ray_trace.h"

#include "tracer/fog.h"
#include "tracer/objects.h"
#include "tracer/scene_search.h"
#include "tracer/shading.h"

namespace molray {

Color colour_of_hit(Ray ray, const Hit& hit) {
    if (hit.object == -1) {
        inted = -1;
        return background;
    }
    // Shading finds the sphere's colour and constants through inted: a
    // stick's are its atom's.
    inted = material_of(hit);
    const Color lit = get_local_cont(ray, hit);
    return fog_on() ? fogged(image_fog(), lit, hit.point.z) : lit;
}

Color ray_trace(Ray ray) { return colour_of_hit(ray, get_closest_intersection(ray)); }

}  // namespace molray
