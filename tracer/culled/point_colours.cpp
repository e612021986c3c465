#include "tracer/culled/point_colours.h"

#include "tracer/culled/bounded_shading.h"
#include "tracer/culled/lit_hits.h"
#include "tracer/culled/stick_search.h"
#include "tracer/fog.h"
#include "tracer/lit_shading.h"
#include "tracer/shading.h"

namespace molray {

namespace {

// The hits' colours by the two ways: `exact_again` makes hits[u] the exact
// hit where its normal is a plain one (normal_error[u] > 0).
template <typename ExactAgain>
void shade_points(IntPoint origin, const Hit* hits, const double* normal_error, int count, Color* colours,
                  ExactAgain&& exact_again) {
    // 1. Shadows and the sky: the lights each hit hides and its share of the
    //    sky first, then the same two ways, from the exact hits.
    if (lit_shading_on()) {
        Hit made[shade_batch];
        for (int u = 0; u < count; ++u) {
            made[u] = normal_error != nullptr && normal_error[u] > 0 ? exact_again(u) : hits[u];
        }
        shade_lit_points(origin, made, count, colours);
        return;
    }
    // 2. In plain doubles where the bound settles the bytes (fogged, in a
    //    fogged image).
    bool settled[shade_batch];
    bounded_colours(origin, hits, count, colours, settled, nullptr, nullptr, normal_error);
    // 3. The rest exactly, side by side, then fogged.
    Hit exact[shade_batch];
    int exact_of[shade_batch];
    int exacts = 0;
    for (int u = 0; u < count; ++u) {
        if (settled[u]) continue;
        exact[exacts] = normal_error != nullptr && normal_error[u] > 0 ? exact_again(u) : hits[u];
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

}  // namespace

void shade_new_points(IntPoint origin, const Hit* hits, int count, Color* colours) {
    shade_points(origin, hits, nullptr, count, colours, [&](int u) { return hits[u]; });
}

void shade_stick_points(IntPoint origin, const Hit* hits, const double* normal_error, std::int16_t y,
                        const int* columns, int count, Color* colours) {
    shade_points(origin, hits, normal_error, count, colours,
                 [&](int u) { return exact_stick_hit(y, columns[u], hits[u].object); });
}

}  // namespace molray
