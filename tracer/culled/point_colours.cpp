#include "tracer/culled/point_colours.h"

#include "tracer/culled/bounded_shading.h"
#include "tracer/culled/lit_hits.h"
#include "tracer/fog.h"
#include "tracer/lit_shading.h"
#include "tracer/shading.h"

namespace molray {

void shade_new_points(IntPoint origin, const Hit* hits, int count, Color* colours) {
    // 1. Shadows and the sky: the lights each hit hides and its share of the
    //    sky first, then the same two ways.
    if (lit_shading_on()) {
        shade_lit_points(origin, hits, count, colours);
        return;
    }
    // 2. In plain doubles where the bound settles the bytes (fogged, in a
    //    fogged image).
    bool settled[shade_batch];
    bounded_colours(origin, hits, count, colours, settled);
    // 3. The rest exactly, side by side, then fogged.
    Hit exact[shade_batch];
    int exact_of[shade_batch];
    int exacts = 0;
    for (int u = 0; u < count; ++u) {
        if (settled[u]) continue;
        exact[exacts] = hits[u];
        exact_of[exacts++] = u;
    }
    if (exacts == 0) return;
    Color found[shade_batch];
    shade_hits({origin, {0, 0, 0}}, exact, exacts, found);
    const bool fog = fog_on();
    for (int e = 0; e < exacts; ++e) {
        colours[exact_of[e]] = fog ? fogged(image_fog(), found[e], exact[e].point.z) : found[e];
    }
}

}  // namespace molray
