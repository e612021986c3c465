#include "tracer/culled/parallel_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "scene/numeric.h"
#include "scene/pixel_byte.h"
#include "scene/split_work.h"
#include "scene/view.h"
#include "tracer/camera.h"
#include "tracer/culled/bounded_shading.h"
#include "tracer/culled/depth_order.h"
#include "tracer/culled/point_colours.h"
#include "tracer/intersection.h"
#include "tracer/objects.h"
#include "tracer/scene_search.h"
#include "tracer/shading.h"
#include "tracer/vector_ops.h"

namespace molray {

namespace {

// What a pixel needs of a sphere, in the order it reads them.
struct Ball {
    double x, y;    // the centre, in pixels
    double reach2;  // beyond x and y's squared distance the ray surely misses
    double z, radius;
    double depth;  // the eye's depth less z: the root at the centre's plane
    double r2;     // radius squared
    double slack;  // a bound on how far the exact discriminant can lie from r2 - dx dx - dy dy
};

// What a pixel needs of a stick before its exact root: the shadow of its
// segment on the image, from the first end along (ex, ey), of squared
// length ee, and the squared distance from it beyond which no ray meets
// the stick.
struct Shadow {
    double x, y;
    double reach2;
    double ex, ey, ee;
};

// An object's entry: a sphere's ball or a stick's shadow, by its index.
struct Disc {
    double nearest;  // no root of any parallel ray is below it
    union {
        Ball ball;
        Shadow shadow;
    };
    std::int32_t object;
};

constexpr int most_tiles = 128;

// Spheres below this are not worth a thread of their own.
constexpr std::size_t thread_share = 4096;

struct Tiles {
    int columns = 0, rows = 0;  // pixels
    int tile = 1;               // a tile's side, in pixels
    int across = 0, down = 0;   // tiles
    std::int16_t eye_z = 0;
    std::int32_t spheres = 0;  // objects from here on are sticks
    // By object: those of the spheres some pixel's ray may meet, the others
    // never read. Left uninitialised until the set-up's threads fill them,
    // so that their pages are first touched side by side.
    std::unique_ptr<Disc[]> discs;
    std::vector<std::uint32_t> first;    // tile t lists entries first[t] .. first[t + 1] - 1
    std::vector<std::uint32_t> entries;  // discs by tile, nearest front first
} tiles;

const Vec3 down_z = {0, 0, -1};

}  // namespace

namespace {

// The tiles a disc's box covers, or none (x0 = -1) for a sphere no ray meets.
// A side has at most most_tiles tiles: 16 bits hold them, and the set-up's
// peak, which holds a box and a ranked copy of it for every object, keeps
// 16 bytes an object less.
struct Box {
    std::int16_t x0, x1, y0, y1;
};

// Sphere i's disc and its box of tiles: a pixel beside it by one more than
// its radius could still meet it by the roundings of the root, but no pixel
// farther.
Box disc_of(std::int32_t i, const Tiles& g, Disc& disc) {
    const Vec3& c = *sph_cptr[std::size_t(i)];
    const double r = std::fabs(sph_radius[std::size_t(i)]);
    const Box none = {-1, -1, -1, -1};
    // A sphere of no finite place or size has no positive root: the root
    // is -1, -inf or not a number.
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(r)) return none;
    const double depth = double(g.eye_z) - c.z;  // the root of the centre's plane
    // The computed root is the exact one within the roundings of the
    // squares and the root of the discriminant: about 2e-8 of the depth
    // at most, far below this margin.
    const double margin = 1e-6 * (std::fabs(depth) + r + 1);
    if (depth + r + margin < 0) return none;  // wholly behind the rays' start
    const double nearest = depth - r - margin;
    const double slack = 1e-12 * (depth * depth + 2 * r * r + 1);
    const double lo_x = std::floor(c.x - r - 1), hi_x = std::ceil(c.x + r + 1);
    const double lo_y = std::floor(c.y - r - 1), hi_y = std::ceil(c.y + r + 1);
    if (hi_x < 0 || hi_y < 0 || lo_x >= g.columns || lo_y >= g.rows) return none;
    const int x0 = int(std::max(0.0, lo_x)) / g.tile, y0 = int(std::max(0.0, lo_y)) / g.tile;
    const int x1 = int(std::min(double(g.columns - 1), hi_x)) / g.tile;
    const int y1 = int(std::min(double(g.rows - 1), hi_y)) / g.tile;
    // The exact discriminant, lz lz - ((lx lx + ly ly + lz lz) - r r),
    // each step rounded, lies within a few units in the last place of
    // lz lz + r r (+ dx dx + dy dy, at most r r + 1 where the reach
    // test lets a pixel through) of r r - dx dx - dy dy in plain
    // doubles: bounded generously.
    const double disc_slack = 1e-14 * (depth * depth + 3 * r * r + 2 * r + 1);
    disc.nearest = nearest;
    disc.ball = {c.x, c.y, r * r + slack, c.z, sph_radius[std::size_t(i)], depth, r * r, disc_slack};
    disc.object = i;
    return {std::int16_t(x0), std::int16_t(x1), std::int16_t(y0), std::int16_t(y1)};
}

// Stick k's entry and box of tiles. As object_bounds has it for the object
// grid, the test's arithmetic sees a ray's distance from the axis to within
// a few units in the last place of the squared distances from the ray's
// origin: where it returns a root, the real point there lies within
// rc + slack of the segment, with the slack below (object_bounds' own, a
// little over). So a parallel ray that meets the stick starts within that
// of the segment's shadow on the image, one more pixel for the roundings of
// this test in doubles, and its root is no nearer than the higher end's
// depth less that, less a margin for the root's rounding against the
// point's, as for a sphere. A stick beyond that proof (ends of no finite
// place, or beyond 2^20, or a radius of no finite size: the grid tests such
// a stick for every ray) is listed in every tile, first.
Box rod_of(std::size_t k, const Tiles& g, Disc& disc) {
    const Bond& bond = bonds[k];
    const Vec3& a = *sph_cptr[std::size_t(bond.i)];
    const Vec3& b = *sph_cptr[std::size_t(bond.j)];
    disc.object = std::int32_t(std::size_t(g.spheres) + k);
    const double rc = std::fabs(bond_radius);
    constexpr double largest = 0x1p20;
    const double far =
        std::fmax(std::fmax(std::fmax(std::fabs(a.x), std::fabs(a.y)), std::fmax(std::fabs(a.z), std::fabs(b.x))),
                  std::fmax(std::fabs(b.y), std::fabs(b.z)));
    if (!(far <= largest && rc <= largest)) {  // NaN fails
        const double inf = std::numeric_limits<double>::infinity();
        disc.nearest = -inf;
        disc.shadow = {0, 0, inf, 0, 0, 0};
        return {0, std::int16_t(g.across - 1), 0, std::int16_t(g.down - 1)};
    }
    const double longest = std::fmax(std::fabs(b.x - a.x), std::fmax(std::fabs(b.y - a.y), std::fabs(b.z - a.z)));
    const double slack = (longest + rc) * 1e-12 + 0x1p-18 * (65536 + far);
    const double reach = rc + slack;
    const Box none = {-1, -1, -1, -1};
    const double top = std::fmax(a.z, b.z) + reach, bottom = std::fmin(a.z, b.z) - reach;
    const double margin = 1e-6 * (std::fabs(double(g.eye_z)) + far + reach + 1);
    if (double(g.eye_z) - bottom + margin < 0) return none;  // wholly behind the rays' start
    const double lo_x = std::floor(std::fmin(a.x, b.x) - reach - 1), hi_x = std::ceil(std::fmax(a.x, b.x) + reach + 1);
    const double lo_y = std::floor(std::fmin(a.y, b.y) - reach - 1), hi_y = std::ceil(std::fmax(a.y, b.y) + reach + 1);
    if (hi_x < 0 || hi_y < 0 || lo_x >= g.columns || lo_y >= g.rows) return none;
    const int x0 = int(std::max(0.0, lo_x)) / g.tile, y0 = int(std::max(0.0, lo_y)) / g.tile;
    const int x1 = int(std::min(double(g.columns - 1), hi_x)) / g.tile;
    const int y1 = int(std::min(double(g.rows - 1), hi_y)) / g.tile;
    const double ex = b.x - a.x, ey = b.y - a.y;
    disc.nearest = double(g.eye_z) - top - margin;
    disc.shadow = {a.x, a.y, (reach + 1) * (reach + 1), ex, ey, ex * ex + ey * ey};
    return {std::int16_t(x0), std::int16_t(x1), std::int16_t(y0), std::int16_t(y1)};
}

// Whether pixel (px, py) lies surely beyond the reach of a stick's shadow:
// its squared distance from the shadow of the segment, within roundings of
// a small part of a pixel, above (reach + 1)^2. Never for a stick beyond
// the proof, whose reach is infinite.
bool beside(const Shadow& rod, double px, double py) {
    const double qx = px - rod.x, qy = py - rod.y;
    const double along = qx * rod.ex + qy * rod.ey;
    double dx = qx, dy = qy;
    if (along >= rod.ee) {
        dx = qx - rod.ex;
        dy = qy - rod.ey;
    } else if (along > 0) {
        const double f = along / rod.ee;
        dx = qx - f * rod.ex;
        dy = qy - f * rod.ey;
    }
    return dx * dx + dy * dy > rod.reach2;
}

}  // namespace

void prepare_parallel_search(int threads) {
    // 1. The grid of tiles.
    Tiles& g = tiles;
    g.columns = image_extent(width);
    g.rows = image_extent(height);
    const int longer = std::max(g.columns, g.rows);
    g.tile = std::max(4, (longer + most_tiles - 1) / most_tiles);
    g.across = (g.columns + g.tile - 1) / g.tile;
    g.down = (g.rows + g.tile - 1) / g.tile;
    g.eye_z = get_ray_origin().z;
    g.spheres = num_spheres;
    // 2. Each object's entry and box, by index; then the depth order of
    //    those that some ray may meet.
    const std::size_t spheres = std::size_t(num_spheres);
    const std::size_t objects = spheres + bonds.size();
    g.discs.reset(new Disc[objects]);
    std::unique_ptr<Box[]> boxes(new Box[objects]);
    split_work(spheres, threads, thread_share, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) boxes[i] = disc_of(std::int32_t(i), g, g.discs[i]);
    });
    split_work(bonds.size(), threads, thread_share, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) boxes[spheres + k] = rod_of(k, g, g.discs[spheres + k]);
    });
    std::vector<DepthKey> keys;
    keys.reserve(objects);
    for (std::size_t i = 0; i < objects; ++i) {
        if (boxes[i].x0 >= 0) keys.push_back({g.discs[i].nearest, std::int32_t(i)});
    }
    order_keys(keys, threads);
    // 3. Each tile's list, nearest front first, by filing the discs in the
    //    depth order: no tile's list needs a sort of its own. Their boxes
    //    in that order first, so that the passes read them one after
    //    another.
    std::vector<Box> ranked;
    ranked.reserve(keys.size());
    for (const DepthKey& key : keys) ranked.push_back(boxes[std::size_t(key.sphere)]);
    boxes.reset();  // not held while the lists are filled: the set-up's peak
    const std::size_t tile_count = std::size_t(g.across) * std::size_t(g.down);
    g.first.assign(tile_count + 1, 0);
    for (const Box& b : ranked) {
        for (int ty = b.y0; ty <= b.y1; ++ty) {
            const std::size_t row = std::size_t(ty) * std::size_t(g.across) + 1;
            for (int tx = b.x0; tx <= b.x1; ++tx) ++g.first[row + std::size_t(tx)];
        }
    }
    for (std::size_t k = 0; k < tile_count; ++k) g.first[k + 1] += g.first[k];
    g.entries.assign(g.first[tile_count], 0);
    std::vector<std::uint32_t> filled(g.first.begin(), g.first.end() - 1);
    for (std::size_t k = 0; k < ranked.size(); ++k) {
        const Box& b = ranked[k];
        const auto sphere = std::uint32_t(keys[k].sphere);
        for (int ty = b.y0; ty <= b.y1; ++ty) {
            const std::size_t row = std::size_t(ty) * std::size_t(g.across);
            for (int tx = b.x0; tx <= b.x1; ++tx) g.entries[filled[row + std::size_t(tx)]++] = sphere;
        }
    }
}

namespace {

// The exact search of pixel (x, y): check_sphere_intersection's arithmetic
// for the ray (x, y, eye) along (0, 0, -1), where a is 1 exactly, and a
// stick's stick_root, for every entry of its tile from the nearest front
// on, until one lies beyond the best root.
Hit exact_hit(std::int16_t x, std::int16_t y, const std::uint32_t* begin, const std::uint32_t* end) {
    const Tiles& g = tiles;
    double best = std::numeric_limits<double>::infinity();
    std::int32_t chosen = -1;
    double along = 0;  // the chosen stick's place along its bond
    const double px = x, py = y;
    const IntPoint origin = {x, y, g.eye_z};
    for (const std::uint32_t* e = begin; e != end && !(g.discs[*e].nearest > best); ++e) {
        const Disc* d = &g.discs[*e];
        if (d->object >= g.spheres) {
            if (beside(d->shadow, px, py)) continue;
            const StickRoot root = object_stick_root(d->object, {origin, down_z});
            if (nearer(root.tt, d->object, best, chosen)) {
                best = root.tt;
                chosen = d->object;
                along = root.s;
            }
            continue;
        }
        const double dx = px - d->ball.x, dy = py - d->ball.y;
        if (dx * dx + dy * dy > d->ball.reach2) continue;
        const Vec3 l = {double(wide(x) - d->ball.x), double(wide(y) - d->ball.y), double(wide(g.eye_z) - d->ball.z)};
        const double c = double(wide(dot(l, l)) - wide(d->ball.radius) * d->ball.radius);
        const double root = sphere_root(1.0, l, c, down_z);
        if (nearer(root, d->object, best, chosen)) {
            best = root;
            chosen = d->object;
        }
    }
    if (chosen >= g.spheres) return stick_hit({origin, down_z}, chosen, {best, along});
    return get_intersect_info_at({origin, down_z}, chosen, best);
}

// The same hit in plain doubles, where bounds on each root's distance from
// the exact one show which sphere is nearest, that no other ties it, and
// which integer the hit point's z truncates to; false where they cannot
// (grazing rays, near ties, a point near a whole z), left to exact_hit. A
// stick's root is the exact one, an interval of no width.
bool bounded_hit(std::int16_t x, std::int16_t y, const std::uint32_t* begin, const std::uint32_t* end, Hit& hit) {
    const Tiles& g = tiles;
    double best_lo = 0, best_hi = std::numeric_limits<double>::infinity();
    std::int32_t chosen = -1;
    double along = 0;  // the chosen stick's place along its bond
    const double px = x, py = y;
    for (const std::uint32_t* e = begin; e != end && !(g.discs[*e].nearest > best_hi); ++e) {
        const Disc* d = &g.discs[*e];
        if (d->object >= g.spheres) {
            if (beside(d->shadow, px, py)) continue;
            const StickRoot root = object_stick_root(d->object, {{x, y, g.eye_z}, down_z});
            if (!(root.tt > 0)) continue;
            if (chosen != -1 && !(root.tt < best_lo)) {
                if (root.tt > best_hi) continue;  // surely farther
                return false;                     // too near to tell, or a tie
            }
            best_lo = best_hi = root.tt;
            chosen = d->object;
            along = root.s;
            continue;
        }
        const double dx = px - d->ball.x, dy = py - d->ball.y;
        const double q = dx * dx + dy * dy;
        if (q > d->ball.reach2) continue;
        const double disc = d->ball.r2 - q;
        if (disc < -d->ball.slack) continue;      // surely a miss: the root is -1
        if (disc <= d->ball.slack) return false;  // a graze, or nearly
        const double s = std::sqrt(disc);
        // |sqrt(a) - sqrt(b)| <= |a - b| / sqrt(b), and the roundings of the
        // root's own steps.
        const double err = d->ball.slack / s + 1e-15 * (std::fabs(d->ball.depth) + s + 1);
        const double root = d->ball.depth - s;
        const double lo = root - err, hi = root + err;
        if (hi <= 0) continue;  // surely not ahead
        if (lo <= 0) return false;
        if (chosen != -1 && !(hi < best_lo)) {
            if (lo > best_hi) continue;  // surely farther
            return false;                // too near to tell, or a tie
        }
        best_lo = lo;
        best_hi = hi;
        chosen = d->object;
    }
    if (chosen == -1) {
        hit = {{0, 0, 0}, {0, 0, 0}, -1};
        return true;
    }
    if (chosen >= g.spheres) {
        hit = stick_hit({{x, y, g.eye_z}, down_z}, chosen, {best_hi, along});
        return true;
    }
    // z = trunc(eye - root), held wide: both ends of the root's interval,
    // widened by the subtraction's rounding, must truncate alike.
    const double eye = g.eye_z;
    const double far_z = eye - best_hi, near_z = eye - best_lo;
    const double widen = 1e-15 * (std::fabs(eye) + best_hi + 1);
    const std::int16_t z = trunc_i16(far_z - widen);
    if (trunc_i16(near_z + widen) != z) return false;
    hit = hit_at(chosen, {x, y, z});
    return true;
}

}  // namespace

void parallel_hits(std::int16_t y, int x0, int count, Hit* hits) {
    const Tiles& g = tiles;
    const std::size_t tile_row = std::size_t(y / g.tile) * std::size_t(g.across);
    for (int j = 0; j < count; ++j) {
        const int x = x0 + j;
        const std::size_t tile = tile_row + std::size_t(x / g.tile);
        const std::uint32_t* begin = g.entries.data() + g.first[tile];
        const std::uint32_t* end = g.entries.data() + g.first[tile + 1];
        if (!bounded_hit(std::int16_t(x), y, begin, end, hits[j])) hits[j] = exact_hit(std::int16_t(x), y, begin, end);
    }
}

void trace_row_parallel(std::int16_t y, std::uint8_t* bytes, std::int32_t* spheres, std::int16_t* depths) {
    const int columns = image_extent(width);
    const IntPoint origin = {0, y, tiles.eye_z};
    const PixelBytes back = pixel_bytes(background);
    Hit hits[shade_batch];
    for (int x0 = 0; x0 < columns; x0 += shade_batch) {
        const int count = columns - x0 < shade_batch ? columns - x0 : shade_batch;
        parallel_hits(y, x0, count, hits);
        if (bytes == nullptr) {
            for (int j = 0; j < count; ++j) {
                if (spheres != nullptr) spheres[x0 + j] = hits[j].object;
                if (depths != nullptr) depths[x0 + j] = hits[j].point.z;
            }
            continue;
        }
        Hit shown[shade_batch];
        int at[shade_batch];
        int hit_count = 0;
        for (int j = 0; j < count; ++j) {
            if (hits[j].object == -1) {
                put_pixel_bytes(back, bytes + 3 * (x0 + j));
                continue;
            }
            at[hit_count] = j;
            shown[hit_count++] = hits[j];
        }
        Color colours[shade_batch];
        if (hit_count > 0) shade_new_points(origin, shown, hit_count, colours);
        for (int u = 0; u < hit_count; ++u) put_pixel_bytes(pixel_bytes(colours[u]), bytes + 3 * (x0 + at[u]));
        for (int j = 0; j < count; ++j) {
            if (spheres != nullptr) spheres[x0 + j] = hits[j].object;
            if (depths != nullptr) depths[x0 + j] = hits[j].point.z;
        }
        inted = hits[count - 1].object;
    }
}

}  // namespace molray
