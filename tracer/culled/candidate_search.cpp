#include "tracer/culled/candidate_search.h"

#include "tracer/culled/culling_tables.h"
#include "tracer/intersection.h"
#include "tracer/scene_search.h"
#include "tracer/shading.h"

namespace molray {

void get_candidate_intersections(const Ray* rays, const double* as, int m, const std::int32_t* candidates, int count,
                                 Hit* hits) {
    // The same sphere as the two passes of the exhaustive search: the
    // smallest positive t, and of equals the highest index, whatever order
    // the candidates come in. They come nearest first: once a candidate's
    // bound exceeds the best t, it and every later one have roots above it,
    // and none of them could be chosen, not even by a tie. The first
    // candidate, which every ray tests and which is most often the only one,
    // for all rays at once: their roots, independent of each other, then
    // overlap. The rest ray by ray.
    if (m <= 0) return;
    if (m > shade_batch) m = shade_batch;
    if (count == 0) {
        for (int j = 0; j < m; ++j) hits[j] = get_intersect_info_at(rays[j], -1, -1.0);
        return;
    }
    const CullingTables& tables = culling_tables;
    const RootTerms* terms_of = tables.root_terms.data();
    const std::int32_t* sphere_of = tables.sphere_of.data();
    const RootTerms& first_terms = terms_of[candidates[0]];
    double best[shade_batch] = {};
    for (int j = 0; j < m; ++j) best[j] = sphere_root(as[j], first_terms.to_origin, first_terms.c, rays[j].dir);
    const std::int32_t first_sphere = sphere_of[candidates[0]];
    for (int j = 0; j < m; ++j) {
        std::int32_t index = best[j] > 0 ? first_sphere : -1;
        double nearest_t = index == -1 ? -1.0 : best[j];
        for (int k = 1; k < count; ++k) {
            const RootTerms& terms = terms_of[candidates[k]];
            if (index != -1 && terms.nearest > nearest_t) break;
            const double ti = sphere_root(as[j], terms.to_origin, terms.c, rays[j].dir);
            const std::int32_t i = sphere_of[candidates[k]];
            if (nearer(ti, i, nearest_t, index)) {
                nearest_t = ti;
                index = i;
            }
        }
        hits[j] = get_intersect_info_at(rays[j], index, nearest_t);
    }
}

}  // namespace molray
