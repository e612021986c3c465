#include "tracer/culled/bounded_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "scene/split_work.h"
#include "tracer/camera.h"
#include "tracer/culled/culling.h"
#include "tracer/culled/culling_tables.h"
#include "tracer/finite_within.h"
#include "tracer/shading.h"

namespace molray {

// The exact search rounds through the wide format at every step; its sphere
// and integer point depend on those roundings only where a root or a
// coordinate lies within rounding of a decision: a tie, the edge of a
// sphere, a whole number. Away from them plain doubles decide the same, with
// a square root and one division per ray instead of two roots and four wide
// divisions.
//
// The bound. With u = 2^-53, both searches start from the same direction
// D = (x - eye.x, dy, dz), exact (the eye lies on half pixels), and the same
// |D|^2, exact, and both take the same l = origin - centre and c = l.l - r^2
// from prepare_culling. Each unit direction is within 6u of D/|D| (the
// exact: a root and a division twice rounded; this: a root, a reciprocal and
// a product), so the two are within 8u of each other, and a = d.d is within
// 5u of 1. Then for each sphere, with L2 = |l|^2 + r^2 (at least |c| and b^2):
//   b = l.d      the two within 8u |l| + roundings 4u |l|;
//   disc         within 2 |b| 12u |l| + 5u |c| + roundings 8u L2 <= 40u L2;
//   sqrt(disc)   within 40u L2 / sqrt(disc) + 2u sqrt(disc) for disc above
//                that difference (the root's slope), and
//   t            within all of that plus 7u |t| (the division by a).
// A coordinate of the point, origin + t d, is then within the difference
// of the roots times |d| <= 1 + 8u, plus |t| 8u plus its roundings. The
// bounds below take 2^-42 (2048u) for each of those multiples of u, so
// every one holds with room to spare, and a decision stands only when the
// whole interval around this search's value leads to it.
namespace {

constexpr double slack = 0x1p-42;
// Below any value whose rounding could be lost to the subnormal range.
constexpr double floor_term = 0x1p-900;
// Beyond it a sphere is left to the exact search: its squares would lose
// the headroom the bound assumes.
constexpr double largest = 0x1p24;

// This search's bounds on a sphere's root terms, floats rounded up: a
// larger bound only leaves more pixels to the exact search. One bound serves
// for both b and disc, the larger of the two, kept in the culling's RootTerms
// beside the terms; the root's part, by depth rank, in a table of 4 bytes a
// sphere. A sphere the bound does not cover has an infinite one, which
// leaves every pixel that tests it undecided.
struct Bounds {
    float bound;      // how far the two b, and the two disc, can differ
    float root_term;  // bounds the root's part where root * root_term >= 2 bound (1 + slack)
};
std::vector<float> root_term_of;
IntPoint origin{0, 0, 0};
double origin_bound[3] = {0, 0, 0};
// Where a root and its bound together stay below it, the point and its
// bound lie inside the 16-bit range on every axis: |d| is within 2^-40 of 1,
// and the origin's coordinates are the most it starts from.
double inside_roots = 0;
bool eye_on_half_pixels = false;

// Whether 2v is a whole number of at most 2^20, so that v, the
// differences x - v of the pixel loop and their squares are exact doubles.
bool on_half_steps(double v) { return std::fabs(v) <= 0x1p20 && std::trunc(2 * v) == 2 * v; }

// Whether the exact search's coordinate origin + root d, within `bound` of
// this one's, o + root d, truncates as this one does, inside the 16-bit range; sets
// `whole` to it. A part of the direction that is 0 is 0 in both, and leaves
// the origin's whole coordinate as it is. `Inside`: the caller knows that
// the coordinate and its bound lie well inside the range.
template <bool Inside>
bool truncates_alike(std::int16_t o, double root, double d, double bound, std::int16_t& whole) {
    if (d == 0) {
        whole = o;
        return true;
    }
    const double v = double(o) + root * d;
    const double lo = v - bound, hi = v + bound;
    if (!Inside && !(lo > -32767.0 && hi < 32767.0)) return false;
    const int a = int(lo), b = int(hi);
    whole = std::int16_t(a);
    return a == b;
}

// The same for the three coordinates of the point at `root`, within `reach`
// but for the origin's own part.
template <bool Inside>
bool point_alike(double root, const Vec3& d, double reach, IntPoint& point) {
    return truncates_alike<Inside>(origin.x, root, d.x, reach + origin_bound[0], point.x) &&
           truncates_alike<Inside>(origin.y, root, d.y, reach + origin_bound[1], point.y) &&
           truncates_alike<Inside>(origin.z, root, d.z, reach + origin_bound[2], point.z);
}

// One candidate's b, disc and the root of disc (0 where disc is not
// positive) for the unit direction d.
struct PlainRoot {
    double b, disc, root;
};
PlainRoot plain_root(const RootTerms& s, const Vec3& d) {
    const double b = s.to_origin.x * d.x + s.to_origin.y * d.y + s.to_origin.z * d.z;
    const double disc = b * b - s.c;
    return {b, disc, std::sqrt(disc > 0 ? disc : 0.0)};
}

// The nearest sphere of a ray so far, and whether the exact search surely
// agrees: of each candidate so far, that it finds its root farther, or not
// ahead of the eye.
struct Nearest {
    std::int32_t best = -1;             // a depth rank
    double best_t = 0, best_bound = 0;  // best's root and its bound
    bool sure = true;

    void consider(const RootTerms& s, float root_term_s, std::int32_t rank, const PlainRoot& parts) {
        const auto [b, disc, root] = parts;
        const double disc_bound = s.bound;
        if (disc < -disc_bound) return;  // both miss it
        if (!(disc > 2 * disc_bound)) {
            sure = false;
            return;
        }
        const double along = -b - root;
        // The root's part, 2 disc_bound / root, needs a division; where
        // root_term is at least that by the products, rounded, it serves.
        const double root_term = root_term_s;
        const double from_root = root * root_term >= 2 * disc_bound * (1 + slack) ? root_term : 2 * disc_bound / root;
        const double along_bound = disc_bound + from_root + slack * (std::fabs(along) + root);
        if (!(along - along_bound > 0)) {
            sure = along + along_bound < 0;  // behind the eye either way
            return;
        }
        if (best == -1 || along + along_bound < best_t - best_bound) {
            best = rank;
            best_t = along;
            best_bound = along_bound;
        } else if (!(along - along_bound > best_t + best_bound)) {
            sure = false;  // too near the best to tell, a tie among them
        }
    }
};

}  // namespace

namespace {

// The smallest float at least v (+inf for not a number).
float float_above(double v) {
    if (std::isnan(v)) return std::numeric_limits<float>::infinity();
    const float f = float(v);
    return double(f) >= v ? f : std::nextafter(f, std::numeric_limits<float>::infinity());
}

Bounds bounds_for(const RootTerms& s, double r) {
    const bool usable = finite_within(s.to_origin, largest) && finite_within(r, largest) && std::isfinite(s.c) &&
                        !std::isnan(s.nearest);
    if (!usable) return {std::numeric_limits<float>::infinity(), 0};
    const Vec3& l = s.to_origin;
    const double l2 = l.x * l.x + l.y * l.y + l.z * l.z;
    // b's bound is slack |l|, disc's slack (|l|^2 + r^2): the first is the
    // less unless |l| < 1, and then at most slack.
    Bounds b;
    b.bound = float_above(std::max(slack * (l2 + r * r), slack * std::sqrt(l2)) + floor_term);
    // Where the half chord is at least 1/64 of the radius, the root's part
    // at that chord, a little larger than at any longer one.
    const double steep = double(float_above(r * r / 4096));
    b.root_term = float_above(2 * double(b.bound) / std::sqrt(steep) * (1 + slack));
    return b;
}

}  // namespace

void prepare_bounded_search(int threads) {
    eye_on_half_pixels =
        on_half_steps(camera_eye().x) && on_half_steps(camera_eye().y) && on_half_steps(camera_eye().z);
    origin = get_ray_origin();
    origin_bound[0] = slack * (std::fabs(double(origin.x)) + 1);
    origin_bound[1] = slack * (std::fabs(double(origin.y)) + 1);
    origin_bound[2] = slack * (std::fabs(double(origin.z)) + 1);
    inside_roots =
        32000.0 - std::max({std::fabs(double(origin.x)), std::fabs(double(origin.y)), std::fabs(double(origin.z))});
    CullingTables& tables = culling_tables;
    const std::size_t ranks = tables.sphere_of.size();
    root_term_of.assign(ranks, 0.0f);
    split_work(ranks, threads, 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const Bounds b = bounds_for(tables.root_terms[k], sph_radius[std::size_t(tables.sphere_of[k])]);
            tables.root_terms[k].bound = b.bound;
            root_term_of[k] = b.root_term;
        }
    });
}

RowDirections row_directions(std::int16_t y) {
    const double dy = double(y) - camera_eye().y;
    const double dz = 0.0 - camera_eye().z;
    return {dy, dz, dy * dy + dz * dz, eye_on_half_pixels};
}

int bounded_intersections(const RowDirections& row, int x0, int m, const std::int32_t* candidates, int count, Hit* hits,
                          bool* decided) {
    if (m > shade_batch) m = shade_batch;
    if (!row.usable || count == 0) {
        for (int j = 0; j < m; ++j) {
            decided[j] = count == 0;  // nothing to hit
            hits[j] = {{0, 0, 0}, {0, 0, 0}, -1};
        }
        return count == 0 ? 0 : m;
    }
    // Step by step for all the rays, as far as no step depends on a
    // decision: the directions, and the first candidate's root, the only one
    // for most rays. Roots and divisions of different rays then overlap.
    // The direction is camera.h's aimed_direction in a second shape, plain
    // doubles, within the bound above of it; BoundedSearch.* and
    // CulledSearch.* pin every decision made with it to the exact search.
    Vec3 d[shade_batch];
    for (int j = 0; j < m; ++j) {
        const double dx = double(x0 + j) - camera_eye().x;
        const double inverse = 1.0 / std::sqrt(dx * dx + row.dyz2);
        d[j] = {dx * inverse, row.dy * inverse, row.dz * inverse};
    }
    const RootTerms* terms_of = culling_tables.root_terms.data();
    const float* root_term_bounds = root_term_of.data();
    const RootTerms& first = terms_of[candidates[0]];
    PlainRoot first_parts[shade_batch];
    for (int j = 0; j < m; ++j) first_parts[j] = plain_root(first, d[j]);
    int undecided = 0;
    for (int j = 0; j < m; ++j) {
        // The nearest sphere, and of each candidate whether the exact search
        // surely finds its root farther, or not ahead of the eye.
        Nearest near;
        near.consider(first, root_term_bounds[candidates[0]], candidates[0], first_parts[j]);
        for (int k = 1; k < count && near.sure; ++k) {
            const std::int32_t rank = candidates[k];
            const RootTerms& s = terms_of[rank];
            // Candidates come nearest first: past this one, none can be nearer.
            if (near.best != -1 && s.nearest > near.best_t + near.best_bound) break;
            near.consider(s, root_term_bounds[rank], rank, plain_root(s, d[j]));
        }
        const std::int32_t best = near.best;
        const double best_t = near.best_t, best_bound = near.best_bound;
        bool sure = near.sure;
        IntPoint point{0, 0, 0};
        if (sure && best != -1) {
            const double reach = best_bound * (1 + slack) + slack * std::fabs(best_t);
            sure = best_t + reach < inside_roots ? point_alike<true>(best_t, d[j], reach, point)
                                                 : point_alike<false>(best_t, d[j], reach, point);
        }
        decided[j] = sure;
        undecided += sure ? 0 : 1;
        hits[j] = {
            point, {0, 0, 0}, decltype(Hit::object)(best == -1 ? -1 : culling_tables.sphere_of[std::size_t(best)])};
    }
    return undecided;
}

}  // namespace molray
