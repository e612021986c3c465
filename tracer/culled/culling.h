// The per-image set-up of the culled search for the eye's rays: which
// spheres each band and row of pixels may see, nearest first.
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// Builds the per-image tables of the culled search (culling_tables.h): for
/// every sphere the box of pixels whose primary ray could meet it in front of
/// the eye (and, for a sphere across the eye's plane, the columns of each row
/// of tiles that can see it), a bound below its roots, the parts of the root
/// that stay the same for every ray from the eye, the spheres in depth order
/// and, per band of rows, the spheres whose box meets it. Reads the camera's eye,
/// width, height, num_spheres, sph_cptr and sph_radius; call it after
/// placement, before the first pixel, and again whenever one of them
/// changes. Takes time O(N log N) and memory O(N) for N spheres, whatever the
/// image size; `threads` threads share the work, with the same tables for
/// any count.
void prepare_culling(int threads = 1);

/// The parts of a sphere's root that are the same for every ray from the
/// eye, as sphere_root takes them, a bound below its positive roots, and
/// beside them, in what would be padding, the bounded search's bound on how
/// far its own b and disc can be from the exact ones (prepare_bounded_search
/// sets it).
struct RootTerms {
    Vec3 to_origin;  // origin - centre
    double c;        // to_origin . to_origin - r * r
    float nearest;   // no ray's positive root is below it (-inf when unknown); rounded down
    float bound;     // see bounded_search.cpp
};
static_assert(sizeof(RootTerms) == 40);

/// The number of columns the runs cover.
int culled_columns();

/// What prepare_culling decided, for tests and the benchmark.
struct CullingSummary {
    int tiles_x, tiles_y;         // grid in use
    int tile_width, tile_height;  // pixels per tile
    int everywhere;               // spheres whose box could not be trusted
    int by_tile;                  // spheres across the eye's plane, tried tile by tile
    int nowhere;                  // spheres no pixel's ray can meet in front of the eye
    long long tile_entries;       // sum over tiles of the spheres whose box or side reaches them
    long long band_entries;       // sum over bands of rows of the spheres listed for them
    long long hidden_entries;  // bands whose rows meet a sphere's box but that need not list it: nearer spheres hide it
};
CullingSummary culling_summary();

}  // namespace molray
