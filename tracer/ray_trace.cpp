#include "tracer/ray_trace.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <vector>

#include "scene/numeric.h"
#include "scene/pixel_byte.h"

#include "tracer/bounded_search.h"
#include "tracer/bounded_shading.h"
#include "tracer/culling.h"
#include "tracer/intersection.h"
#include "tracer/primary_ray.h"
#include "tracer/shading.h"

namespace molray {

namespace {

// The same for every pixel of the image, so worked out once.
IntPoint pixel_origin{0, 0, 0};
unsigned image_count = 0;  // images prepared, so each thread knows when its colours are stale

// The background on a miss, else what `shade` gives the hit.
template <Color (*shade)(Ray, Hit)>
Color colour_of(Ray ray, Hit hit) {
    if (hit.sphere == -1) {
        inted = -1;
        return background;
    }
    // Shading finds the sphere's colour and constants through inted.
    inted = hit.sphere;
    return shade(ray, hit);
}

}  // namespace

Color ray_trace(Ray ray) { return colour_of<get_local_cont>(ray, get_closest_intersection(ray)); }

namespace {

// What a thread's rows work in: sized before its first row, by
// prepare_tracing_thread, so that no row allocates.
thread_local constinit RowScan row_scan{};
thread_local constinit std::vector<std::int32_t> row_candidates{};

// A hit's sphere and integer point: what its colour depends on. The point
// and the sphere's low 16 bits in one word, which the memo hashes, and the
// whole sphere beside it, so that spheres 65,536 apart keep their own
// colours. A miss has its own key, as its point is 0.
struct PointKey {
    std::uint64_t word;
    std::int32_t sphere;
};
PointKey point_key(const Hit& hit) {
    return {std::uint64_t(std::uint16_t(hit.point.x)) | std::uint64_t(std::uint16_t(hit.point.y)) << 16 |
                std::uint64_t(std::uint16_t(hit.point.z)) << 32 | std::uint64_t(std::uint16_t(hit.sphere)) << 48,
            hit.sphere};
}
bool same_key(const PointKey& a, const PointKey& b) { return (a.word == b.word) & (a.sphere == b.sphere); }
// No hit has it: sphere -1 with a point other than 0.
constexpr PointKey no_key = {~std::uint64_t{0}, -1};

}  // namespace

void prepare_tracing_thread() {
    size_work_tables();
    size_row_scan(row_scan);
    row_candidates.resize(std::size_t(num_spheres));
}

void prepare_image() {
    pixel_origin = get_ray_origin();
    ++image_count;
    prepare_culling();
    prepare_bounded_search();
    prepare_shading();
    prepare_bounded_shading();
    prepare_tracing_thread();
}

namespace {

// Pixel bytes in one word, so that choosing among them needs no branch.
std::uint32_t packed(PixelBytes pixel) {
    return std::uint32_t(pixel.b) | std::uint32_t(pixel.g) << 8 | std::uint32_t(pixel.r) << 16;
}
PixelBytes unpacked(std::uint32_t pixel) {
    return {std::uint8_t(pixel), std::uint8_t(pixel >> 8), std::uint8_t(pixel >> 16)};
}

// Pixel bytes of hits shaded on this thread, by point_key; each thread its
// own, of a fixed size. Forgotten between images. It holds the points of a
// few rows, as a large image sees most points again in the row below; at
// half this size, points lost to collisions were shaded again at 4000 x 4000.
struct Shaded {
    PointKey key;         // no_key: empty
    std::uint32_t pixel;  // packed
};
constexpr int shaded_bits = 13;
constexpr std::size_t shaded_size = std::size_t{1} << shaded_bits;
thread_local constinit std::array<Shaded, shaded_size> shaded_points{};
thread_local constinit unsigned shaded_image = 0;

std::size_t shaded_slot(const PointKey& key) {
    return std::size_t((key.word * 0x9E3779B97F4A7C15u) >> (64 - shaded_bits));
}

// The pixels of a batch (batch_size pixels from column batch_x) that the
// bounded search left undecided, by the exact search.
void exact_intersections(int batch_x, int batch_size, double dy, double dz, wide dy2, wide dz2,
                         const std::int32_t* candidates, int count, Hit* hits, const bool* decided) {
    Ray rays[shade_batch];
    double as[shade_batch];
    int which[shade_batch];
    int ray_count = 0;
    for (int j = 0; j < batch_size; ++j) {
        if (decided[j]) continue;
        // get_ray's direction, normalize's arithmetic step by step.
        const double dx = double(wide(std::int16_t(batch_x + j)) - viewer.x);
        Vec3 dir = {dx, dy, dz};
        const double length = std::sqrt(double(wide(dx) * dx + dy2 + dz2));
        if (length != 0.0) {
            dir = {double(wide(dx) / length), double(wide(dy) / length), double(wide(dz) / length)};
        }
        rays[ray_count] = {pixel_origin, dir};
        as[ray_count] = double(wide(dir.x) * dir.x + wide(dir.y) * dir.y + wide(dir.z) * dir.z);
        which[ray_count++] = j;
    }
    Hit found[shade_batch];
    get_candidate_intersections(rays, as, ray_count, candidates, count, found);
    for (int k = 0; k < ray_count; ++k) hits[which[k]] = found[k];
}

// The colours of hits on points not shaded before, to the pixel byte: in
// plain doubles where their bound settles every byte, the rest exactly and
// side by side.
void shade_points(const Hit* hits, int count, Color* colours) {
    bool settled[shade_batch];
    bounded_colours(pixel_origin, hits, count, colours, settled);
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
    shade_hits({pixel_origin, {0, 0, 0}}, exact, exacts, found);
    for (int e = 0; e < exacts; ++e) colours[exact_of[e]] = found[e];
}

// The row through the culled search, run by run.
[[maybe_unused]] void trace_row_culled(std::int16_t y, std::uint8_t* bytes, std::int32_t* spheres) {
    // What every exact ray of the row shares: the y and z parts of its
    // direction and their squares, held wide as normalize holds them before
    // its sum. The bounded search has its own, in doubles.
    const double dy = double(wide(y) - viewer.y);
    const double dz = double(wide(0) - viewer.z);
    const wide dy2 = wide(dy) * dy;
    const wide dz2 = wide(dz) * dz;
    if (shaded_image != image_count) {
        for (Shaded& known : shaded_points) known.key = no_key;
        shaded_image = image_count;
    }
    const RowDirections directions = row_directions(y);
    RowScan& scan = row_scan;
    std::int32_t* const candidates = row_candidates.data();
    int x0 = 0, x1 = 0, count = 0;
    auto& shaded = shaded_points;
    // The pixel before: its key and bytes.
    const std::uint32_t background_pixel = packed(pixel_bytes(background));
    PointKey last_key = no_key;
    std::uint32_t last_pixel = background_pixel;
    start_row_scan(y, scan);
    while (next_row_segment(scan, x0, x1, candidates, count)) {
        if (count == 0) {
            // Nothing to hit: the background, with no ray built.
            inted = -1;
            const PixelBytes pixel = unpacked(background_pixel);
            for (int x = x0; x < x1; ++x) put_pixel_bytes(pixel, bytes + 3 * x);
            if (spheres != nullptr) std::fill(spheres + x0, spheres + x1, -1);
            last_key = no_key;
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
                exact_intersections(batch_x, batch_size, dy, dz, dy2, dz2, candidates, count, hits, decided);
            }
            // The shading of a hit depends on the ray only through its origin,
            // which all share: a pixel that hit the same integer point of the
            // same sphere as one traced before on this thread has the colour
            // already, most often the pixel just before it, as near spheres
            // are seen at several pixels per unit. The others are shaded
            // together. Neighbouring pixels with the same key form a run;
            // each run takes the bytes of one of: the pixel before the batch
            // (run 0), the background, a point shaded before, or one shaded
            // now. Which way each pixel goes follows the picture, so
            // branches on it are mispredicted often and cost more than the
            // work; the runs are chosen without them, and the bytes written
            // once they are all known.
            std::uint32_t run_pixels[shade_batch + 1];  // packed bytes of each run of equal keys
            int run_of[shade_batch];                    // the run each pixel of the batch is in
            int unshaded[shade_batch];                  // pixels whose point is shaded nowhere yet
            int run_count = 1, unshaded_count = 0, run = 0;
            run_pixels[0] = last_pixel;
            for (int j = 0; j < batch_size; ++j) {
                const PointKey key = point_key(hits[j]);
                const Shaded& known = shaded[shaded_slot(key)];
                const bool same = same_key(key, last_key);
                const bool miss = hits[j].sphere == -1;
                const bool found = same_key(known.key, key);
                run_pixels[run_count] = miss ? background_pixel : known.pixel;
                unshaded[unshaded_count] = j;
                unshaded_count += int(!(same | miss | found));
                run = same ? run : run_count;
                run_of[j] = run;
                run_count += int(!same);
                last_key = key;
            }
            if (unshaded_count > 0) {
                Hit unshaded_hits[shade_batch];
                Color colours[shade_batch];
                for (int u = 0; u < unshaded_count; ++u) {
                    const Hit& hit = hits[unshaded[u]];
                    unshaded_hits[u] = hit_at(hit.sphere, hit.point);
                }
                shade_points(unshaded_hits, unshaded_count, colours);
                for (int u = 0; u < unshaded_count; ++u) {
                    const PointKey key = point_key(unshaded_hits[u]);
                    const std::uint32_t pixel = packed(pixel_bytes(colours[u]));
                    run_pixels[run_of[unshaded[u]]] = pixel;
                    shaded[shaded_slot(key)] = {key, pixel};
                }
            }
            for (int j = 0; j < batch_size; ++j) {
                put_pixel_bytes(unpacked(run_pixels[run_of[j]]), bytes + 3 * (batch_x + j));
            }
            last_pixel = run_pixels[run];
            if (spheres != nullptr) {
                for (int j = 0; j < batch_size; ++j) spheres[batch_x + j] = hits[j].sphere;
            }
            inted = hits[batch_size - 1].sphere;
        }
    }
}

}  // namespace

void trace_row(std::int16_t y, std::uint8_t* bytes, std::int32_t* spheres) {
#ifdef MOLRAY_EXHAUSTIVE_SEARCH
    for (int x = 0; x < row_length(); ++x) {
        put_pixel_bytes(pixel_bytes(ray_trace(get_ray(std::int16_t(x), y, 0))), bytes + 3 * x);
        if (spheres != nullptr) spheres[x] = inted;
    }
#else
    trace_row_culled(y, bytes, spheres);
#endif
}

int row_length() { return culled_columns(); }

}  // namespace molray
