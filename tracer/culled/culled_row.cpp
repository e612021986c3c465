#include "tracer/culled/culled_row.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "scene/numeric.h"
#include "scene/pixel_byte.h"

#include "tracer/camera.h"
#include "tracer/culled/bounded_search.h"
#include "tracer/culled/bounded_shading.h"
#include "tracer/culled/candidate_search.h"
#include "tracer/culled/culling.h"
#include "tracer/culled/point_colours.h"
#include "tracer/culled/row_scan.h"
#include "tracer/culled/run_choice.h"
#include "tracer/culled/shaded_points.h"
#include "tracer/culled/stick_search.h"
#include "tracer/culled/stick_tiles.h"
#include "tracer/intersection.h"
#include "tracer/lit_shading.h"
#include "tracer/shading.h"

namespace molray {

namespace {

// The same for every pixel of the image, so worked out once.
IntPoint pixel_origin{0, 0, 0};
unsigned image_count = 0;  // images prepared, so each thread knows when its colours are stale

// Each thread's shaded points, and its row scan, whose storage on the heap
// prepare_culled_thread sizes before the thread's first row, by the most
// crowded row and band of the image, so that no row allocates. The scan is
// held through a pointer: a thread_local with a destructor is registered
// with the C library on its thread's first use, and a registration that
// finds no memory aborts the process.
thread_local constinit ShadedPoints shaded_points{};
thread_local constinit RowScan* row_scan = nullptr;

RowScan& thread_row_scan() {
    if (row_scan == nullptr) row_scan = new RowScan;
    return *row_scan;
}

}  // namespace

void prepare_culled_thread() {
    size_row_scan(thread_row_scan());
    prepare_stick_thread();
}

void end_culled_thread() {
    end_stick_thread();
    delete row_scan;
    row_scan = nullptr;
}

void prepare_culled_image(int threads) {
    pixel_origin = get_ray_origin();
    ++image_count;
    prepare_culling(threads);
    prepare_bounded_search(threads);
    prepare_bounded_shading();
    if (!bonds.empty()) {
        prepare_stick_tiles();
        prepare_stick_search();
    }
}

namespace {

// The pixels of a batch (batch_size pixels from column batch_x) that the
// bounded search left undecided, by the exact search.
void exact_intersections(int batch_x, int batch_size, const RowAim& aim, const std::int32_t* candidates, int count,
                         Hit* hits, const bool* decided) {
    Ray rays[shade_batch];
    double as[shade_batch];
    int which[shade_batch];
    int ray_count = 0;
    for (int j = 0; j < batch_size; ++j) {
        if (decided[j]) continue;
        rays[ray_count] = {pixel_origin, aimed_direction(std::int16_t(batch_x + j), aim)};
        as[ray_count] = direction_square(rays[ray_count].dir);
        which[ray_count++] = j;
    }
    Hit found[shade_batch];
    get_candidate_intersections(rays, as, ray_count, candidates, count, found);
    for (int k = 0; k < ray_count; ++k) hits[which[k]] = found[k];
}

// The bytes of the batch's pixels from its runs, shading the points that
// are new and remembering them.
void shade_batch_runs(const Hit* hits, int batch_size, BatchRuns& runs, ShadedPoints& shaded, std::uint8_t* bytes) {
    if (runs.unshaded_count > 0) {
        Hit unshaded_hits[shade_batch];
        Color colours[shade_batch];
        for (int u = 0; u < runs.unshaded_count; ++u) {
            const Hit& hit = hits[runs.unshaded[u]];
            unshaded_hits[u] = hit_at(hit.object, hit.point);
        }
        shade_new_points(pixel_origin, unshaded_hits, runs.unshaded_count, colours);
        for (int u = 0; u < runs.unshaded_count; ++u) {
            const std::uint32_t pixel = packed(pixel_bytes(colours[u]));
            runs.pixels[runs.run_of[runs.unshaded[u]]] = pixel;
            shaded.remember(point_key(unshaded_hits[u]), pixel);
        }
    }
    for (int j = 0; j < batch_size; ++j) put_pixel_bytes(unpacked(runs.pixels[runs.run_of[j]]), bytes + 3 * j);
}

// The pixels of a batch where a stick is the nearest object: their colours,
// exactly, over the bytes the spheres' pass wrote (none where `bytes` is
// null, as for the rows an outline only looks at), and the sticks shown with
// their depths.
void shade_sticks(const Hit* sticks, const double* normal_error, std::int16_t y, int batch_x, int batch_size,
                  std::uint8_t* bytes, std::int32_t* objects, std::int16_t* depths) {
    Hit shown[shade_batch];
    double errors[shade_batch];
    int at[shade_batch], columns[shade_batch];
    int count = 0;
    for (int j = 0; j < batch_size; ++j) {
        if (sticks[j].object == -1) continue;
        shown[count] = sticks[j];
        errors[count] = normal_error != nullptr ? normal_error[j] : 0.0;
        columns[count] = batch_x + j;
        at[count++] = j;
    }
    for (int u = 0; u < count; ++u) {
        if (objects != nullptr) objects[at[u]] = shown[u].object;
        if (depths != nullptr) depths[at[u]] = shown[u].point.z;
    }
    if (bytes == nullptr) return;
    // A stick's normal comes from the exact point, so no two of its pixels
    // share a colour by their integer point: no memo, but the bounded
    // shading serves its normal as it serves a sphere's.
    Color colours[shade_batch];
    shade_stick_points(pixel_origin, shown, errors, y, columns, count, colours);
    for (int u = 0; u < count; ++u) put_pixel_bytes(pixel_bytes(colours[u]), bytes + 3 * at[u]);
}

}  // namespace

// The row through the culled search, run by run.
void trace_row_culled(std::int16_t y, std::uint8_t* bytes, std::int32_t* spheres, std::int16_t* depths) {
    // What every exact ray of the row shares: the y and z parts of its
    // direction and their squares. The bounded search has its own, in doubles.
    const RowAim aim = row_aim(y);
    ShadedPoints& shaded = shaded_points;
    shaded.start_image(image_count);
    const RowDirections directions = row_directions(y);
    RowScan& scan = thread_row_scan();
    const std::int32_t* candidates = nullptr;
    int x0 = 0, x1 = 0, count = 0;
    // The pixel before: its key and bytes.
    const std::uint32_t background_pixel = packed(pixel_bytes(background));
    PointKey last_key = no_key;
    std::uint32_t last_pixel = background_pixel;
    const bool with_sticks = !bonds.empty();
    // Shadows and the sky start from the exact hit, so there a stick's hit
    // is made exact at once.
    const bool plain_normals = !lit_shading_on();
    start_row_scan(y, scan);
    while (next_row_segment(scan, x0, x1, candidates, count)) {
        if (count == 0) {
            // No sphere to hit: the background, with no ray built, unless a
            // stick shows.
            inted = -1;
            const PixelBytes pixel = unpacked(background_pixel);
            if (bytes != nullptr) {
                for (int x = x0; x < x1; ++x) put_pixel_bytes(pixel, bytes + 3 * x);
            }
            if (spheres != nullptr) std::fill(spheres + x0, spheres + x1, -1);
            last_key = no_key;
            if (with_sticks) {
                for (int batch_x = x0; batch_x < x1; batch_x += shade_batch) {
                    const int batch_size = x1 - batch_x < shade_batch ? x1 - batch_x : shade_batch;
                    Hit none[shade_batch], sticks[shade_batch];
                    double normal_error[shade_batch];
                    for (int j = 0; j < batch_size; ++j) none[j].object = -1;
                    if (nearer_sticks(y, batch_x, batch_size, none, sticks, plain_normals ? normal_error : nullptr) >
                        0) {
                        shade_sticks(sticks, plain_normals ? normal_error : nullptr, y, batch_x, batch_size,
                                     bytes != nullptr ? bytes + 3 * batch_x : nullptr,
                                     spheres != nullptr ? spheres + batch_x : nullptr,
                                     depths != nullptr ? depths + batch_x : nullptr);
                    }
                }
            }
            continue;
        }
        for (int batch_x = x0; batch_x < x1; batch_x += shade_batch) {
            // A few pixels at a time, each step for all of them before the
            // next: their roots and divisions then overlap. The bounded search
            // decides nearly all; the exact one takes the rest.
            const int batch_size = x1 - batch_x < shade_batch ? x1 - batch_x : shade_batch;
            Hit hits[shade_batch];
            bool decided[shade_batch];
            if (bounded_intersections(directions, batch_x, batch_size, candidates, count, hits, decided) > 0) {
                exact_intersections(batch_x, batch_size, aim, candidates, count, hits, decided);
            }
            // Where a stick comes nearer, its pixel is a miss to the spheres'
            // shading and memo, and shaded on its own after them.
            Hit sticks[shade_batch];
            double normal_error[shade_batch];
            const bool stick_shown = with_sticks && nearer_sticks(y, batch_x, batch_size, hits, sticks,
                                                                  plain_normals ? normal_error : nullptr) > 0;
            // A pixel that hit the same integer point of the same sphere as
            // one traced before on this thread has the colour already, most
            // often the pixel just before it, as near spheres are seen at
            // several pixels per unit. The others are shaded together.
            if (bytes != nullptr) {
                BatchRuns runs;
                choose_runs(hits, batch_size, shaded, last_key, last_pixel, background_pixel, runs);
                shade_batch_runs(hits, batch_size, runs, shaded, bytes + 3 * batch_x);
                last_pixel = runs.pixels[runs.last_run];
            }
            if (spheres != nullptr) {
                for (int j = 0; j < batch_size; ++j) spheres[batch_x + j] = hits[j].object;
            }
            if (depths != nullptr) {
                for (int j = 0; j < batch_size; ++j) depths[batch_x + j] = hits[j].point.z;
            }
            if (stick_shown) {
                shade_sticks(sticks, plain_normals ? normal_error : nullptr, y, batch_x, batch_size,
                             bytes != nullptr ? bytes + 3 * batch_x : nullptr,
                             spheres != nullptr ? spheres + batch_x : nullptr,
                             depths != nullptr ? depths + batch_x : nullptr);
            }
            inted = hits[batch_size - 1].object;
        }
    }
}

}  // namespace molray
