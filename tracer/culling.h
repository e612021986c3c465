#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// Builds the per-image tables of the culled search: for every sphere the box
/// of pixels whose primary ray could meet it in front of the eye, the boxes binned into a fixed
/// grid of tiles, and the parts of the root that stay the same for every ray
/// from the eye. Reads viewer, width, height, num_spheres, sph_cptr and
/// sph_radius; call it after placement, before the first pixel, and again
/// whenever one of them changes.
void prepare_culling();

/// The same Hit as get_closest_intersection(ray) when `ray` is get_ray(x, y, 0):
/// only the spheres of the pixel's tile whose box holds the pixel are tested,
/// in index order, and every other sphere is one whose root cannot be positive
/// for this ray. Any other ray falls back to the exhaustive search. Writes t
/// for the spheres tested.
Hit get_culled_intersection(Ray ray, std::int16_t x, std::int16_t y);

/// Whether the culled search tests `sphere` at pixel (x, y); every sphere it
/// does not test has a root of -1.0 there, or a negative one.
bool culled_search_tests(std::int16_t sphere, std::int16_t x, std::int16_t y);

/// What prepare_culling decided, for tests and the benchmark.
struct CullingSummary {
    int tiles_x, tiles_y;         // grid in use
    int tile_width, tile_height;  // pixels per tile
    int everywhere;               // spheres whose box could not be trusted
    int by_tile;                  // spheres across the eye's plane, tried tile by tile
    int nowhere;                  // spheres no pixel's ray can meet in front of the eye
    long long tile_entries;       // sum over tiles of the candidates listed
};
CullingSummary culling_summary();

}  // namespace molray
