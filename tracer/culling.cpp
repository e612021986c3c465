#include "tracer/culling.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "scene/numeric.h"
#include "scene/view.h"
#include "tracer/intersection.h"
#include "tracer/primary_ray.h"
#include "tracer/shading.h"
#include "tracer/vector_ops.h"

namespace molray {

namespace {

// Up to 64 x 64 tiles whatever the image size, so the tables below take the
// same memory for a 400 and a 32767 pixel image; they grow with the spheres
// only.
constexpr int grid_max = 64;

// Beyond this magnitude a centre, radius or eye coordinate is not trusted to
// give a sound box (the margin below is worked out for values up to it), and
// the sphere is tested at every pixel instead.
constexpr wide trusted_limit = 16777216.0L;  // 2^24

enum class Seen { in_box, by_tile, everywhere, nowhere };

// A sphere shifted by V - O, as the lines through the eye V see it.
struct ShiftedSphere {
    wide cx, cy, cz;  // centre
    wide reach;       // radius and rounding margin
    wide gap;         // how far behind the eye a line must meet it to be safe
};

struct Box {
    int x0, x1, y0, y1;  // inclusive pixel range; empty when x0 > x1
};

// One entry a sphere.
std::vector<Box> boxes;
std::vector<FromEye> from_eye_of;
IntPoint origin{0, 0, 0};
std::vector<Seen> seen_as;
std::vector<ShiftedSphere> shifted_as;
// For a sphere tried tile by tile: per tile row, the columns from its first
// listed tile to the end of its last (empty when none is listed). Only such
// spheres have them, few as they are: entry tile_columns_of[i] is sphere i's.
struct Columns {
    int x0, x1;  // inclusive; empty when x0 > x1
};
std::vector<std::array<Columns, grid_max>> tile_columns;
std::vector<std::int32_t> tile_columns_of;  // -1: none
// The spheres that some pixel may test, in index order.
std::vector<std::int32_t> live;
int num_live = 0;
int extent_x = 0, extent_y = 0;  // pixels 0 .. extent - 1 are served by the grid
int shift_x = 0, shift_y = 0;    // tile side is 1 << shift
int tiles_x = 0, tiles_y = 0;
CullingSummary summary{};

bool trusted(wide v) { return std::isfinite(v) && std::fabs(v) <= trusted_limit; }

int shift_for(int extent) {
    int shift = 0;
    while (((extent + (1 << shift) - 1) >> shift) > grid_max) ++shift;
    return shift;
}

// The whole pixels 0 .. extent - 1 from p1 to p2, widened outwards to whole
// pixels; lo > hi when none lies between them. False when either end
// overflowed, so that the caller can fall back to testing everywhere.
bool pixel_span(wide p1, wide p2, int extent, int& lo, int& hi) {
    if (!std::isfinite(p1) || !std::isfinite(p2)) return false;
    if (p2 < 0 || p1 > wide(extent - 1)) {
        lo = 1;
        hi = 0;
        return true;
    }
    lo = p1 <= 0 ? 0 : int(std::floor(p1));
    hi = p2 >= wide(extent - 1) ? extent - 1 : int(std::ceil(p2));
    return true;
}

// The pixel coordinates p on one axis for which the line from the eye (at v
// on this axis, eye_z above the image plane) through p can pass within reach
// of a centre at cc, depth h below the eye: the tangents of the circle of
// radius reach seen from the eye in the plane of this axis and z. A line that
// meets the sphere meets that circle, so the span holds every such pixel.
// False when the arithmetic overflows.
bool axis_span(wide v, wide eye_z, wide cc, wide h, wide reach, int extent, int& lo, int& hi) {
    const wide d = cc - v;
    const wide den = h * h - reach * reach;  // >= 3/4 h * h, as |h| >= 2 reach
    const wide root = std::sqrt(h * h + d * d - reach * reach);
    const wide u1 = (h * d - reach * root) / den;
    const wide u2 = (h * d + reach * root) / den;
    // One more pixel each side for the rounding of this arithmetic itself.
    const wide p1 = v + u1 * eye_z - 1;
    const wide p2 = v + u2 * eye_z + 1;
    return pixel_span(p1, p2, extent, lo, hi);
}

// Whether the shifted sphere lies wholly beyond one of the four planes through
// the eye and the edges of the tile's pixels, widened by a pixel. Every line
// through the eye and a pixel of the tile runs forward inside all four planes
// and backward outside them, so it then comes within reach of the sphere only
// behind the eye, by more than the gap: there b = l . D > 0, as for a sphere
// wholly behind the eye, and the root is negative.
bool beyond_tile_sides(const ShiftedSphere& shifted, int x0, int x1, int y0, int y1) {
    const wide vx = viewer.x, vy = viewer.y, vz = viewer.z;
    const wide dx = shifted.cx - vx, dy = shifted.cy - vy, dz = shifted.cz - vz;
    const wide limit = shifted.reach + shifted.gap;
    // The plane through the eye and the image line at `edge` - v from the eye
    // on one axis; `outward` is +1 where the tile lies below the line, -1 above.
    auto beyond = [&](wide d, wide edge, wide outward) {
        return outward * (vz * d + edge * dz) / std::sqrt(vz * vz + edge * edge) > limit;
    };
    return beyond(dx, wide(x0) - 1 - vx, -1) || beyond(dx, wide(x1) + 1 - vx, 1) ||
           beyond(dy, wide(y0) - 1 - vy, -1) || beyond(dy, wide(y1) + 1 - vy, 1);
}

// Where the primary rays can see sphere i: in `box`, tile by tile (`shifted`),
// nowhere, or anywhere.
//
// The ray of pixel p starts at the truncated eye O and runs along p - V from
// the untruncated eye V, so it is the line through V and p moved by O - V:
// it meets the sphere exactly when the line through V and p meets the sphere
// shifted by V - O. The root is computed from rounded values, though. With
// u = 2^-53, the stored l, c, b and disc are each within a few u of their
// exact values for the stored direction D, so a disc >= 0 means that D's line
// passes within sqrt(r^2 + 32u(|l|^2 + r^2)) of the stored centre; the rounding
// of l, and the few-u turn of D away from p - V, move that line by under
// 8u(|l| + r) more. So the reach 2e-7 (|l| + r) + 1e-3 beyond r is at least
// three times what rounding can add, for any sphere and eye within 2^24.
Seen sphere_seen(std::int32_t i, bool view_trusted, double c, Box& box, ShiftedSphere& shifted) {
    const Vec3& centre = *sph_cptr[std::size_t(i)];
    const double radius = sph_radius[std::size_t(i)];
    if (!view_trusted || !trusted(centre.x) || !trusted(centre.y) || !trusted(centre.z) ||
        !trusted(radius)) {
        return Seen::everywhere;
    }
    const wide lx = wide(origin.x) - centre.x;
    const wide ly = wide(origin.y) - centre.y;
    const wide lz = wide(origin.z) - centre.z;
    const wide l2 = lx * lx + ly * ly + lz * lz;
    const wide r = std::fabs(wide(radius));
    const wide reach = r + (std::sqrt(l2) + r) * 2e-7L + 1e-3L;

    // A sphere that clearly holds the rays' origin: c < 0 by more than 2^-30
    // of |l|^2 makes disc exceed b * b by more than rounding can take away, so
    // s > |b| and the root (-b - s) / a is negative for every ray.
    if (c < 0 && -wide(c) >= l2 * 0x1p-30L) return Seen::nowhere;
    // A sphere wholly behind the origin's plane, by a gap g beyond its reach:
    // every line from the origin that comes within reach of it does so behind
    // the origin, where b = l . D >= g |D|, far above b's rounding, so
    // b > 0 and the root is negative again.
    const wide gap = std::sqrt(l2) * 1e-6L + 1e-3L;
    if (wide(centre.z) - reach - origin.z > gap) return Seen::nowhere;

    const wide cx = wide(centre.x) + (wide(viewer.x) - origin.x);
    const wide cy = wide(centre.y) + (wide(viewer.y) - origin.y);
    const wide cz = wide(centre.z) + (wide(viewer.z) - origin.z);
    const wide h = wide(viewer.z) - cz;
    // A sphere that reaches across the eye's own plane is seen in no bounded
    // part of the image; each tile is tried against it instead.
    shifted = {cx, cy, cz, reach, gap};
    if (std::fabs(h) < 2 * reach) return Seen::by_tile;
    if (!axis_span(viewer.x, viewer.z, cx, h, reach, extent_x, box.x0, box.x1) ||
        !axis_span(viewer.y, viewer.z, cy, h, reach, extent_y, box.y0, box.y1)) {
        return Seen::everywhere;
    }
    return Seen::in_box;
}

// The columns of row y whose rays can meet a sphere wholly below the eye's
// plane (h >= 2 reach): the plane through the eye and the row cuts the
// shifted sphere's ball of radius reach in a circle, and within that plane the
// row's pixels are seen from the eye as the pixels of one image axis are, so
// axis_span finds the tangents. reach is at least three times the distance
// that rounding can move a ray's line, so a ray that rounding lets meet the
// sphere runs within reach - 6e-4 of its centre; the circle of the computed
// plane is thus wider than that by far more than this arithmetic's own
// rounding, and axis_span widens the result by a pixel each side besides.
// False when the plane's arithmetic cannot be trusted; the box holds then.
bool plane_span(const ShiftedSphere& shifted, std::int16_t y, int& lo, int& hi) {
    const wide vy = viewer.y, vz = viewer.z;
    const wide ey = wide(y) - vy, ez = -vz;  // the row's direction from the eye, but for x
    const wide e = std::sqrt(ey * ey + ez * ez);
    const wide wy = shifted.cy - vy, wz = shifted.cz - vz;
    const wide depth = (ey * wy + ez * wz) / e;  // along the plane, away from the eye
    const wide off = (ey * wz - ez * wy) / e;    // across it
    const wide rho2 = shifted.reach * shifted.reach - off * off;
    if (!std::isfinite(rho2) || !std::isfinite(depth)) return false;
    if (rho2 <= 0) {
        lo = 1;
        hi = 0;
        return true;
    }
    const wide rho = std::sqrt(rho2);
    if (!(depth >= 2 * rho)) return false;
    return axis_span(viewer.x, e, shifted.cx, depth, rho, extent_x, lo, hi);
}

// The columns of row y whose lines from the eye pass within reach of a
// sphere that may reach across the eye's plane, where the plane of the row
// need not cut it in front of the eye. For u = x - eye.x, the line toward
// (x, y, 0) has direction d = (u, ey, ez), and with w = centre - eye it
// passes within R of the centre when f(u) = (|w|^2 - R^2)(u^2 + ey^2 + ez^2)
// - (w . d)^2 <= 0, a quadratic a u^2 + b u + c. Lines are taken both ways,
// so the span holds more than the rays ahead can see. R is reach plus 1e-3:
// where a line passes within reach, that lowers f by at least 2e-3 reach
// |d|^2, far beyond the rounding of the coefficients, so the computed roots
// enclose every such column; a pixel more each side covers their own
// rounding. Only for a > 0 (the row's span is one interval) and well away
// from 0; false otherwise, and the tiles' columns hold.
bool across_plane_span(const ShiftedSphere& shifted, std::int16_t y, int& lo, int& hi) {
    const wide vx = viewer.x, vy = viewer.y, vz = viewer.z;
    const wide ey = wide(y) - vy, ez = -vz;
    const wide wx = shifted.cx - vx, wy = shifted.cy - vy, wz = shifted.cz - vz;
    const wide big_r = shifted.reach + 1e-3L;
    const wide w2r = wx * wx + wy * wy + wz * wz - big_r * big_r;
    const wide k = wy * ey + wz * ez;
    const wide a = wy * wy + wz * wz - big_r * big_r;
    const wide b = -2 * wx * k;
    const wide c = w2r * (ey * ey + ez * ez) - k * k;
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return false;
    if (!(a > 1e-6L * (wy * wy + wz * wz + big_r * big_r))) return false;
    const wide disc = b * b - 4 * a * c;
    if (disc < 0) {
        lo = 1;
        hi = 0;
        return true;
    }
    const wide root = std::sqrt(disc);
    // The root of the larger magnitude first, the other from the product,
    // so that neither loses its digits to a difference.
    const wide q = b >= 0 ? -(b + root) / 2 : (root - b) / 2;
    if (q == 0) return false;
    wide u1 = q / a, u2 = c / q;
    if (u1 > u2) std::swap(u1, u2);
    const wide p1 = vx + u1 - 1, p2 = vx + u2 + 1;
    return pixel_span(p1, p2, extent_x, lo, hi);
}

// The columns of row y whose rays can meet a sphere ahead of the eye, for a
// sphere that may reach across the eye's plane: a line from the eye outside
// a ball meets it on one side of the eye only, so where the ray runs away
// from the centre it can meet the sphere only behind. With w = centre - eye
// and d = (u, ey, ez) as in across_plane_span, a ray with w . d < -gap |d|
// has b = l . d / |d| above the gap, far beyond b's rounding, so b > 0 and
// its root (-b - s) / a is negative or -1.0 whatever the sphere. That holds
// where w . d < -gap dmax, dmax the longest d of the row, which is linear in
// u: wx u < -gap dmax - k. A pixel more on the kept side covers this
// arithmetic's rounding. False when it overflows or wx is 0; the other spans
// hold then.
bool ahead_span(const ShiftedSphere& shifted, std::int16_t y, int& lo, int& hi) {
    const wide vx = viewer.x, vy = viewer.y, vz = viewer.z;
    const wide ey = wide(y) - vy, ez = -vz;
    const wide wx = shifted.cx - vx, wy = shifted.cy - vy, wz = shifted.cz - vz;
    const wide umax = std::max(std::fabs(vx), std::fabs(wide(extent_x - 1) - vx));
    const wide dmax = std::sqrt(umax * umax + ey * ey + ez * ez);
    const wide limit = -shifted.gap * dmax - (wy * ey + wz * ez);
    if (wx == 0 || !std::isfinite(limit)) return false;
    const wide edge = vx + limit / wx;  // the kept columns: from it upwards for wx > 0, else downwards
    if (wx > 0) return pixel_span(edge - 1, wide(extent_x), extent_x, lo, hi);
    return pixel_span(wide(-1), edge + 1, extent_x, lo, hi);
}

// The columns of row y whose rays sphere i may be tested with; every other
// column's ray has a root of -1.0 or a negative one there.
Columns row_columns(std::int32_t i, std::int16_t y) {
    const std::size_t s = std::size_t(i);
    const Box& box = boxes[s];
    if (y < box.y0 || y > box.y1) return {1, 0};
    switch (seen_as[s]) {
        case Seen::nowhere: return {1, 0};
        case Seen::everywhere: return {box.x0, box.x1};
        case Seen::by_tile: {
            Columns tiled = tile_columns[std::size_t(tile_columns_of[s])][std::size_t(y >> shift_y)];
            int lo = 0, hi = 0;
            if (tiled.x0 <= tiled.x1 && across_plane_span(shifted_as[s], y, lo, hi)) {
                tiled = {std::max(lo, tiled.x0), std::min(hi, tiled.x1)};
            }
            if (tiled.x0 <= tiled.x1 && ahead_span(shifted_as[s], y, lo, hi)) {
                tiled = {std::max(lo, tiled.x0), std::min(hi, tiled.x1)};
            }
            return tiled;
        }
        case Seen::in_box: break;
    }
    const ShiftedSphere& shifted = shifted_as[s];
    int lo = 0, hi = 0;
    if (wide(viewer.z) - shifted.cz <= 0 || !plane_span(shifted, y, lo, hi)) return {box.x0, box.x1};
    return {lo > box.x0 ? lo : box.x0, hi < box.x1 ? hi : box.x1};
}

// A bound below every positive root that sphere_root can give for a ray from
// the origin with a unit direction. The exact smaller root of a ray that
// meets the sphere is at least |l| - r, the distance to its nearest point.
// The computed one may be less by the rounding of s = sqrt(disc), at most
// sqrt(10u) (|l| + r) with u = 2^-53, the rounding of b and a, far less, and
// for a ray that only rounding lets meet it, the distance its line may lie
// beyond r, under 2e-7 (|l| + r) + 1e-3 (see sphere_seen). The margin is
// more than all of them together.
double nearest_root(const Vec3& centre, double radius, bool view_trusted) {
    if (!view_trusted || !trusted(centre.x) || !trusted(centre.y) || !trusted(centre.z) || !trusted(radius)) {
        return -std::numeric_limits<double>::infinity();
    }
    const wide lx = wide(origin.x) - centre.x;
    const wide ly = wide(origin.y) - centre.y;
    const wide lz = wide(origin.z) - centre.z;
    const wide l = std::sqrt(lx * lx + ly * ly + lz * lz);
    const wide r = std::fabs(wide(radius));
    return double(l - r - (l + r) * 1e-6L - 1e-2L);
}

}  // namespace

void prepare_culling() {
    // 1. The grid: at most grid_max tiles a side, each a power of two wide.
    origin = get_ray_origin();
    extent_x = image_extent(width);
    extent_y = image_extent(height);
    shift_x = shift_for(extent_x);
    shift_y = shift_for(extent_y);
    tiles_x = (extent_x + (1 << shift_x) - 1) >> shift_x;
    tiles_y = (extent_y + (1 << shift_y) - 1) >> shift_y;
    summary = {tiles_x, tiles_y, 1 << shift_x, 1 << shift_y, 0, 0, 0, 0};
    num_live = 0;
    const std::size_t spheres = std::size_t(num_spheres);
    boxes.resize(spheres);
    from_eye_of.resize(spheres);
    seen_as.resize(spheres);
    shifted_as.resize(spheres);
    tile_columns.clear();
    tile_columns_of.assign(spheres, -1);
    live.resize(spheres);

    const bool view_trusted = trusted(viewer.x) && trusted(viewer.y) && trusted(viewer.z) && viewer.z > 0;
    for (std::int32_t i = 0; i < num_spheres; ++i) {
        // 2. The ray-independent parts of the root, stored as the root stores them.
        const std::size_t s = std::size_t(i);
        const Vec3& centre = *sph_cptr[s];
        FromEye& terms = from_eye_of[s];
        terms.to_origin = {double(wide(origin.x) - centre.x), double(wide(origin.y) - centre.y),
                           double(wide(origin.z) - centre.z)};
        terms.c = double(wide(dot(terms.to_origin, terms.to_origin)) - wide(sph_radius[s]) * sph_radius[s]);
        terms.nearest = nearest_root(centre, sph_radius[s], view_trusted);

        // 3. The box, every pixel, or none.
        Box box{};
        ShiftedSphere shifted{};
        const Seen seen = sphere_seen(i, view_trusted, terms.c, box, shifted);
        if (seen == Seen::everywhere || seen == Seen::by_tile) {
            box = {0, extent_x - 1, 0, extent_y - 1};
            ++(seen == Seen::everywhere ? summary.everywhere : summary.by_tile);
        } else if (seen == Seen::nowhere) {
            box = {1, 0, 1, 0};
        }
        seen_as[s] = seen;
        shifted_as[s] = shifted;
        boxes[s] = box;
        if (box.x0 > box.x1 || box.y0 > box.y1) {
            seen_as[s] = Seen::nowhere;
            ++summary.nowhere;
            continue;
        }
        live[std::size_t(num_live++)] = i;

        // 4. Tile by tile: in each tile row, the columns from the first tile
        //    that can see the sphere to the end of the last.
        if (seen != Seen::by_tile) {
            summary.tile_entries += (long long)((box.x1 >> shift_x) - (box.x0 >> shift_x) + 1) *
                                    ((box.y1 >> shift_y) - (box.y0 >> shift_y) + 1);
            continue;
        }
        tile_columns_of[s] = std::int32_t(tile_columns.size());
        tile_columns.emplace_back();
        for (int ty = 0; ty < tiles_y; ++ty) {
            Columns columns{1, 0};
            for (int tx = 0; tx < tiles_x; ++tx) {
                const int x0 = tx << shift_x, x1 = ((tx + 1) << shift_x) - 1;
                if (beyond_tile_sides(shifted, x0, x1, ty << shift_y, ((ty + 1) << shift_y) - 1)) continue;
                if (columns.x0 > columns.x1) columns.x0 = x0;
                columns.x1 = x1 < extent_x - 1 ? x1 : extent_x - 1;
                ++summary.tile_entries;
            }
            tile_columns.back()[std::size_t(ty)] = columns;
        }
    }
}

void size_row_scan(RowScan& scan) {
    scan.events.resize(2 * std::size_t(num_live));
    scan.active.resize((std::size_t(num_spheres) + 63) / 64);
}

void start_row_scan(std::int16_t y, RowScan& scan) {
    // Each sphere the row may see gives the column where its span starts and
    // the one after its end; between two such columns the candidates stay.
    scan.count = 0;
    scan.next = 0;
    scan.x = 0;
    std::fill(scan.active.begin(), scan.active.end(), 0);
    for (int k = 0; k < num_live; ++k) {
        const std::int32_t i = live[std::size_t(k)];
        const Columns columns = row_columns(i, y);
        if (columns.x0 > columns.x1) continue;
        scan.events[std::size_t(scan.count++)] = {columns.x0, i};
        scan.events[std::size_t(scan.count++)] = {columns.x1 + 1, -1 - i};
    }
    std::sort(scan.events.begin(), scan.events.begin() + scan.count,
              [](const RowScan::Event& a, const RowScan::Event& b) { return a.x < b.x; });
}

bool next_row_segment(RowScan& scan, int& x0, int& x1, std::int32_t* candidates, int& count) {
    if (scan.x >= extent_x) return false;
    // 1. The events at this column change the candidates from here on.
    while (scan.next < scan.count && scan.events[std::size_t(scan.next)].x <= scan.x) {
        const RowScan::Event& e = scan.events[std::size_t(scan.next++)];
        const int i = e.sphere >= 0 ? e.sphere : -1 - e.sphere;
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        if (e.sphere >= 0) {
            scan.active[std::size_t(i / 64)] |= bit;
        } else {
            scan.active[std::size_t(i / 64)] &= ~bit;
        }
    }
    // 2. They hold up to the next event, or the row's end.
    x0 = scan.x;
    x1 = scan.next < scan.count && scan.events[std::size_t(scan.next)].x < extent_x
             ? scan.events[std::size_t(scan.next)].x
             : extent_x;
    scan.x = x1;
    // 3. The candidates, nearest first: the search may stop at the first
    //    that cannot come nearer than its best hit.
    count = 0;
    for (std::size_t w = 0; w < scan.active.size(); ++w) {
        for (std::uint64_t bits = scan.active[w]; bits != 0; bits &= bits - 1) {
            const std::int32_t i = std::int32_t(w * 64 + std::size_t(std::countr_zero(bits)));
            int k = count++;
            const double nearest_i = from_eye_of[std::size_t(i)].nearest;
            for (; k > 0 && from_eye_of[std::size_t(candidates[k - 1])].nearest > nearest_i; --k) {
                candidates[k] = candidates[k - 1];
            }
            candidates[k] = i;
        }
    }
    return true;
}

void get_candidate_intersections(const Ray* rays, const double* as, int m, const std::int32_t* candidates,
                                 int count, Hit* hits) {
    // The same sphere as the two passes of the exhaustive search: the
    // smallest positive t, and of equals the highest index, whatever order
    // the candidates come in. Once a candidate's bound exceeds the best t,
    // it and every later one have roots above it: none of them could be
    // chosen, not even by a tie. The first candidate, which every ray tests
    // and which is most often the only one, for all rays at once: their
    // roots, independent of each other, then overlap. The rest ray by ray;
    // t ends as the rays one by one leave it.
    if (m <= 0) return;
    if (m > shade_batch) m = shade_batch;
    if (count == 0) {
        for (int j = 0; j < m; ++j) hits[j] = get_intersect_info_at(rays[j], -1, -1.0);
        return;
    }
    double* const roots = t.data();
    const std::size_t first = std::size_t(candidates[0]);
    const FromEye& first_terms = from_eye_of[first];
    double best[shade_batch] = {};
    for (int j = 0; j < m; ++j) best[j] = sphere_root(as[j], first_terms.to_origin, first_terms.c, rays[j].dir);
    roots[first] = best[m - 1];
    for (int j = 0; j < m; ++j) {
        std::int32_t index = best[j] > 0 ? std::int32_t(first) : -1;
        double nearest_t = index == -1 ? -1.0 : best[j];
        for (int k = 1; k < count; ++k) {
            const std::size_t i = std::size_t(candidates[k]);
            const FromEye& terms = from_eye_of[i];
            if (index != -1 && terms.nearest > nearest_t) break;
            const double ti = sphere_root(as[j], terms.to_origin, terms.c, rays[j].dir);
            roots[i] = ti;
            if (ti > 0 && (index == -1 || ti < nearest_t || (ti == nearest_t && std::int32_t(i) > index))) {
                nearest_t = ti;
                index = std::int32_t(i);
            }
        }
        hits[j] = get_intersect_info_at(rays[j], index, nearest_t);
    }
}

bool culled_search_tests(std::int32_t sphere, std::int16_t x, std::int16_t y) {
    if (x < 0 || y < 0 || x >= extent_x || y >= extent_y) return true;
    const Columns columns = row_columns(sphere, y);
    return x >= columns.x0 && x <= columns.x1;
}

int culled_columns() { return extent_x; }

const FromEye& from_eye(std::int32_t sphere) { return from_eye_of[std::size_t(sphere)]; }

CullingSummary culling_summary() { return summary; }

}  // namespace molray
