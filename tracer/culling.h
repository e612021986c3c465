#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "scene/scene.h"

namespace molray {

/// Builds the per-image tables of the culled search: for every sphere the box
/// of pixels whose primary ray could meet it in front of the eye (and, for a
/// sphere across the eye's plane, the columns of each row of tiles that can
/// see it), a bound below its roots, and the parts of the root that stay the
/// same for every ray from the eye. Reads viewer, width, height, num_spheres,
/// sph_cptr and sph_radius; call it after placement, before the first pixel,
/// and again whenever one of them changes. Its tables grow with the spheres,
/// whatever the image.
void prepare_culling();

/// Where one row's candidate spheres change: a private scan of one row, kept
/// by its caller (each thread its own) and sized by size_row_scan before the
/// first row, so that no row allocates.
struct RowScan {
    struct Event {
        int x;                // column from which it holds
        std::int32_t sphere;  // i: sphere i joins; -1 - i: it leaves
    };
    std::vector<Event> events;
    int count = 0, next = 0;  // events in use, and the first not yet passed
    int x = 0;                // first column of the next run
    std::vector<std::uint64_t> active;
};

/// Sizes `scan` for the spheres prepare_culling saw.
void size_row_scan(RowScan& scan);

/// Begins the runs of row y (0 .. height - 1) for next_row_segment. Reads
/// only what prepare_culling made and viewer.
void start_row_scan(std::int16_t y, RowScan& scan);

/// The next run of columns [x0, x1) of the row, from column 0 to the last
/// pixel, with the spheres its pixels test, nearest bound first, in
/// `candidates` (room for num_spheres). Every sphere not listed has a root
/// of -1.0 or a negative one for each of these pixels' primary rays; no
/// candidates means no ray can hit anything. False after the last run.
bool next_row_segment(RowScan& scan, int& x0, int& x1, std::int32_t* candidates, int& count);

/// For each of the first m rays (at most shade_batch), all from the run of
/// `candidates`, into hits[j]: the same Hit as get_closest_intersection(rays[j])
/// when rays[j] is get_ray(x, y, 0) for a pixel of that run; as[j] is
/// dot(rays[j].dir, rays[j].dir) as check_sphere_intersection stores it.
/// Writes t for the spheres tested.
void get_candidate_intersections(const Ray* rays, const double* as, int m, const std::int32_t* candidates,
                                 int count, Hit* hits);

/// The parts of sphere i's root that are the same for every ray from the
/// eye, as sphere_root takes them, and a bound below its positive roots.
struct FromEye {
    Vec3 to_origin;  // origin - centre
    double c;        // to_origin . to_origin - r * r
    double nearest;  // no ray's positive root is below it (-inf when unknown)
};
const FromEye& from_eye(std::int32_t sphere);

/// The number of columns the runs cover.
int culled_columns();

/// Whether the culled search may test `sphere` at pixel (x, y), i.e. whether
/// the pixel's column lies in the sphere's span of row y; every sphere it
/// does not test has a root of -1.0 there, or a negative one.
bool culled_search_tests(std::int32_t sphere, std::int16_t x, std::int16_t y);

/// What prepare_culling decided, for tests and the benchmark.
struct CullingSummary {
    int tiles_x, tiles_y;         // grid in use
    int tile_width, tile_height;  // pixels per tile
    int everywhere;               // spheres whose box could not be trusted
    int by_tile;                  // spheres across the eye's plane, tried tile by tile
    int nowhere;                  // spheres no pixel's ray can meet in front of the eye
    long long tile_entries;       // sum over tiles of the spheres whose box or side reaches them
};
CullingSummary culling_summary();

}  // namespace molray
