#include "tracer/culled/stick_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <type_traits>

#include "tracer/camera.h"
#include "tracer/culled/plain_stick.h"
#include "tracer/culled/stick_tiles.h"
#include "tracer/cylinder.h"
#include "tracer/objects.h"
#include "tracer/scene_search.h"
#include "tracer/shading.h"

namespace molray {

namespace {

// What one pixel of the batch knows of its ray, each part worked out when a
// stick first needs it: the exact ray, the direction in plain doubles for
// the quick test, where the sphere the search found lies along the ray, and
// the nearest stick so far: its exact root (`exact`), or the plain one,
// whose exact tt lies in [best_lo, best_hi].
struct PixelRay {
    Ray ray;
    Vec3 d;
    bool built, placed, exact;
    double sphere_near, sphere_far;
    double best, best_s, best_lo, best_hi;
    PlainStickRoot plain;
    std::int32_t index;
};

// std::ceil and std::floor of a value within the 16-bit range and a bit,
// by the conversion, which truncates.
int ceiling(double v) {
    const int whole = int(v);
    return whole < v ? whole + 1 : whole;
}
int flooring(double v) {
    const int whole = int(v);
    return whole > v ? whole - 1 : whole;
}

// The pixel's exact ray: primary_ray's.
void build_ray(PixelRay& p, int x, std::int16_t y) {
    if (p.built) return;
    p.ray = get_ray(std::int16_t(x), y, 0);
    p.built = true;
}

// The exact root of stick `object` for the pixel's ray (built) in place of
// the plain one, which bounds it.
void make_exact(PixelRay& p) {
    const StickRoot root = object_stick_root(p.index, p.ray);
    p.best = p.best_lo = p.best_hi = root.tt;
    p.best_s = root.s;
    p.exact = true;
}

// Its integer point is within a unit of the real one on each axis, but says
// nothing when held at the 16-bit limits.
void place_sphere(PixelRay& p, const Hit& hit, IntPoint origin) {
    p.placed = true;
    if (hit.object == -1) return;
    const auto held = [](std::int16_t v) { return v == INT16_MAX || v == INT16_MIN; };
    if (held(hit.point.x) || held(hit.point.y) || held(hit.point.z)) {
        p.sphere_near = 0;
        return;
    }
    const double px = double(hit.point.x) - origin.x, py = double(hit.point.y) - origin.y,
                 pz = double(hit.point.z) - origin.z;
    const double reach = std::sqrt(px * px + py * py + pz * pz);
    p.sphere_near = reach - 1.75;
    p.sphere_far = reach * (1 + 1e-9) + 1.75;
}

// The columns of row y whose ray can meet the stick, narrowed from
// [from, to] to where the line of the ray comes within `reach` of the axis.
//
// Why that holds every exact hit: box_of (stick_tiles.cpp) bounds the
// exact root's ray within rc + 4 blur of the axis, and `reach` is at least
// that. The ray of column x runs from the truncated eye o along D(x) = (x -
// v.x, y - v.y, -v.z), v the eye (the exact direction is D over its length,
// rounded: a turn of a few units in the last place, far inside the 1e-6
// that reach adds). Its line comes within reach of the axis exactly where
// F(x) = qb^2 - qa qr >= 0, with qa = uu D.D - (D.u)^2 >= 0, qb = uu D.w -
// (D.u) wu, qr = uu (w.w - reach^2) - wu^2 (the root's discriminant for
// radius reach; it is homogeneous in D, so the length does not matter).
// F is a quadratic in x whose leading coefficient is L = B^2 - (uu - u.x^2)
// qr, B = uu w.x - u.x wu, the slope of qb. Where L < 0, F is concave and
// lies below each of its tangents: at a column p with F(p) < 0 and F'(p) >=
// 0, F < 0 at every x < p, and at q with F(q) < 0 and F'(q) <= 0, at every
// x > q. The columns p and q come from F's roots in plain doubles, and are
// trusted only where the signs hold with the slack of their rounding: each
// value, of at most a dozen roundings, lies within a dozen units in the last
// place of its size, the same expression taken of its terms' magnitudes
// (the sizes below), and 1e-10 of that is ten thousand times more. The
// rounding of u, w and D moves the line and the axis by a few units in the
// last place of |w| (below 2^24 where box_of trusts the bound), far inside
// the 1e-6 of reach.
//
// The terms of F that are the stick's alone are worked out once (reach_terms),
// those of the row at each row.
struct ReachTerms {
    Vec3 u, w;
    double uu, wu, wu_size, qr, mr, slope_b, size_b, lead;
    bool narrows;  // F concave by far more than its rounding: the columns can be narrowed
};

ReachTerms reach_terms(const Vec3& u, const Vec3& w, double reach) {
    ReachTerms t{};
    t.u = u;
    t.w = w;
    t.narrows = false;
    if (!(reach < 0x1p30)) return t;
    const double uu = u.x * u.x + u.y * u.y + u.z * u.z;
    const double wu = w.x * u.x + w.y * u.y + w.z * u.z;
    const double wu_size = std::fabs(w.x * u.x) + std::fabs(w.y * u.y) + std::fabs(w.z * u.z);
    const double ww = w.x * w.x + w.y * w.y + w.z * w.z;
    const double rr = reach * reach;
    const double qr = uu * (ww - rr) - wu * wu;
    const double mr = uu * (ww + rr) + wu_size * wu_size;
    const double slope_b = uu * w.x - u.x * wu;
    const double size_b = std::fabs(uu * w.x) + std::fabs(u.x) * wu_size;
    const double lead = slope_b * slope_b - (uu - u.x * u.x) * qr;
    const double lead_size = size_b * size_b + (uu + u.x * u.x) * mr;
    t = {u, w, uu, wu, wu_size, qr, mr, slope_b, size_b, lead, lead < -1e-10 * lead_size && qr > 0};
    return t;
}

// What narrowing the columns finds of row y (of offset dy, dz from the
// eye): columns lo and hi, and whether F is surely below 0 beyond each.
struct RowReach {
    double lo, hi;
    bool before_lo, after_hi;
};

RowReach row_reach(const ReachTerms& t, double dy, double dz) {
    RowReach row = {0, 0, false, false};
    if (!t.narrows) return row;
    const Vec3& u = t.u;
    const Vec3& w = t.w;
    const double uu = t.uu, wu = t.wu, wu_size = t.wu_size, qr = t.qr, mr = t.mr, slope_b = t.slope_b,
                 size_b = t.size_b, lead = t.lead;
    const double vx = viewer.x;
    // F and F' at column x, with the sizes of their terms.
    const auto at = [&](double x, double& f, double& f_size, double& slope, double& slope_size) {
        const double dx = x - vx;
        const double dd = dx * dx + dy * dy + dz * dz;
        const double du = dx * u.x + dy * u.y + dz * u.z;
        const double du_size = std::fabs(dx * u.x) + std::fabs(dy * u.y) + std::fabs(dz * u.z);
        const double dw = dx * w.x + dy * w.y + dz * w.z;
        const double dw_size = std::fabs(dx * w.x) + std::fabs(dy * w.y) + std::fabs(dz * w.z);
        const double qa = uu * dd - du * du;
        const double ma = uu * dd + du_size * du_size;
        const double qb = uu * dw - du * wu;
        const double mb = uu * dw_size + du_size * wu_size;
        f = qb * qb - qa * qr;
        f_size = mb * mb + ma * mr;
        // qa' = 2 (uu dx - du u.x), qb' = slope_b.
        const double qa_slope = 2 * (uu * dx - du * u.x);
        const double qa_slope_size = 2 * (uu * std::fabs(dx) + du_size * std::fabs(u.x));
        slope = 2 * qb * slope_b - qa_slope * qr;
        slope_size = 2 * mb * size_b + qa_slope_size * mr;
    };
    // F's roots from its coefficients at x = 0: F(0), F'(0) and L.
    double f0 = 0, f0_size = 0, f1 = 0, f1_size = 0;
    at(0.0, f0, f0_size, f1, f1_size);
    const double disc = f1 * f1 - 4 * lead * f0;
    double lo = 0, hi = 0;
    if (disc > 0) {
        const double root = std::sqrt(disc);
        const double x1 = (-f1 + root) / (2 * lead), x2 = (-f1 - root) / (2 * lead);
        lo = std::floor(std::min(x1, x2)) - 1;
        hi = std::ceil(std::max(x1, x2)) + 1;
    } else {
        lo = std::floor(-f1 / (2 * lead));
        hi = lo + 1;
    }
    const auto outside = [&](double x, double side) {
        double f = 0, f_size = 0, slope = 0, slope_size = 0;
        at(x, f, f_size, slope, slope_size);
        return f < -1e-10 * f_size && side * slope > 1e-10 * slope_size;
    };
    row = {lo, hi, outside(lo, 1.0), outside(hi, -1.0)};
    return row;
}

// The columns from .. to narrowed by the row's reach.
void narrow_to_reach(const RowReach& row, int& from, int& to) {
    // Beyond the columns there is nothing to narrow; a column past 2^16 is
    // not trusted to convert.
    if (from > to) return;
    if (row.before_lo && row.lo >= from && row.lo < 0x1p16) from = std::max(from, int(row.lo) + 1);
    if (row.after_hi && row.hi <= to && row.hi > -0x1p16) to = std::min(to, int(row.hi) - 1);
}

// What the search takes of a stick that is the same for every eye's ray:
// its reach's terms, the exact root's parts and 1 / uu.
struct StickConstants {
    std::int32_t k;
    unsigned image;
    ReachTerms reach;
    int row;  // the row whose reach is kept, or -1
    RowReach row_reach;
    StickParts exact;
    double inverse_uu;
    PlainStickBounds bounds;
};

StickConstants make_constants(std::int32_t k, IntPoint origin) {
    const Bond& bond = bonds[std::size_t(k)];
    const Vec3& a = *sph_cptr[std::size_t(bond.i)];
    const Vec3& b = *sph_cptr[std::size_t(bond.j)];
    const Vec3 u = {b.x - a.x, b.y - a.y, b.z - a.z};
    const Vec3 w = {double(origin.x) - a.x, double(origin.y) - a.y, double(origin.z) - a.z};
    // At least box_of's bound on how far from the axis an exact hit's ray
    // may pass; none where box_of trusts none.
    const Vec3 wb = {w.x - u.x, w.y - u.y, w.z - u.z};
    const double blur = std::sqrt(64 * 0x1p-53 * (std::max(dot(w, w), dot(wb, wb)) + bond_radius * bond_radius));
    const double largest =
        std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x), std::fabs(b.y), std::fabs(b.z)});
    const double reach =
        !(blur <= 1.0)
            ? INFINITY
            : (std::fabs(bond_radius) + 4 * blur + 1e-6 * (std::fabs(bond_radius) + 2 * largest + 1)) * (1 + 1e-6);
    StickConstants c{};
    c.k = k;
    c.row = -1;
    c.reach = reach_terms(u, w, reach);
    c.exact = stick_parts(a, b, bond_radius, origin);
    c.inverse_uu = 1 / c.exact.uu;
    c.bounds = plain_stick_bounds(c.exact, plain_direction_error);
    return c;
}

// Each thread keeps the constants of the sticks it met last, a slot a
// stick by its index: the rows of a band meet the same few sticks batch
// after batch. Made once, before the thread's first row, of zeros that
// no image's number matches (image 0 is none), so that a small image
// touches only the slots it uses; a thread without them works the
// constants out at each use.
constexpr std::size_t constant_slots = 512;
static_assert(std::is_trivially_copyable_v<StickConstants> &&
              std::is_trivially_default_constructible_v<StickConstants>);
thread_local constinit StickConstants* constants_kept = nullptr;
thread_local constinit StickConstants constants_now{};
unsigned stick_image = 0;

StickConstants& stick_constants(std::int32_t k, IntPoint origin) {
    if (constants_kept == nullptr) {
        constants_now = make_constants(k, origin);
        return constants_now;
    }
    StickConstants& slot = constants_kept[std::size_t(k) % constant_slots];
    if (slot.k != k || slot.image != stick_image) {
        slot = make_constants(k, origin);
        slot.image = stick_image;
    }
    return slot;
}

}  // namespace

void prepare_stick_search() {
    if (++stick_image == 0) ++stick_image;
}

void prepare_stick_thread() {
    if (constants_kept != nullptr) return;
    constants_kept = static_cast<StickConstants*>(std::calloc(constant_slots, sizeof(StickConstants)));
}

void end_stick_thread() {
    std::free(constants_kept);
    constants_kept = nullptr;
}

static_assert(shade_batch <= plain_stick_lanes);

int nearer_sticks(std::int16_t y, int x0, int count, Hit* hits, Hit* sticks, double* normal_error) {
    const IntPoint origin = get_ray_origin();
    // Only what says that nothing is known yet is set.
    PixelRay pixels[shade_batch];
    for (int j = 0; j < count; ++j) {
        PixelRay& p = pixels[j];
        p.built = p.placed = false;
        p.exact = true;
        p.sphere_near = p.sphere_far = INFINITY;
        p.best = p.best_lo = p.best_hi = -1.0;
        p.index = -1;
    }
    const int x1 = x0 + count - 1;
    double aim_x[shade_batch], aim_y[shade_batch], aim_z[shade_batch];
    bool aimed = false;
    // Stick by stick over the pixels it may show: a batch lies in one or
    // two tiles, whose lists are merged in their order, and the sticks
    // every pixel tests.
    const auto test = [&](std::int32_t k) {
        const StickBox& box = stick_box(k);
        if (y < box.y0 || y > box.y1) return;
        // The columns of the box, then of the flat bound, before the
        // narrowing to the reach, which costs more.
        int from = std::max(x0, int(box.x0)), to = std::min(x1, int(box.x1));
        if (from > to) return;
        const StickTerms& terms = stick_terms(k);
        double first = 0, last = 0;
        stick_columns(terms, y, first, last);
        from = std::max(from, first > x0 ? ceiling(std::min(first, 32768.0)) : x0);
        to = std::min(to, last < x1 ? flooring(std::max(last, -32769.0)) : x1);
        if (from > to) return;
        StickConstants& c = stick_constants(k, origin);
        if (c.row != y) {
            c.row_reach = row_reach(c.reach, double(y) - viewer.y, -viewer.z);
            c.row = y;
        }
        narrow_to_reach(c.row_reach, from, to);
        if (from > to) return;
        // The pixels left, each aimed; then their plain roots one after
        // another, whose square roots and divisions overlap; then what each
        // shows.
        int listed[shade_batch];
        int left = 0;
        for (int x = from; x <= to; ++x) {
            PixelRay& p = pixels[x - x0];
            if (!p.placed) place_sphere(p, hits[x - x0], origin);
            // Surely behind the sphere, or behind a stick already found,
            // wherever the ray meets it.
            if (terms.closest > p.sphere_far || (p.index != -1 && terms.closest > p.best_hi)) continue;
            listed[left++] = x;
        }
        if (left == 0) return;
        if (!aimed) {
            // The batch's directions in plain doubles, within
            // plain_direction_error of the exact ones on each component, all
            // at once.
            plain_directions(viewer, x0, y, count, aim_x, aim_y, aim_z);
            for (int j = 0; j < count; ++j) pixels[j].d = {aim_x[j], aim_y[j], aim_z[j]};
            aimed = true;
        }
        const StickParts& exact = c.exact;
        const double inverse_uu = c.inverse_uu;
        PlainStickRoot plains[shade_batch];
        PlainVerdict verdicts[shade_batch];
        double along_x[shade_batch], along_y[shade_batch], along_z[shade_batch];
        for (int i = 0; i < left; ++i) {
            const int j = listed[i] - x0;
            along_x[i] = aim_x[j];
            along_y[i] = aim_y[j];
            along_z[i] = aim_z[j];
        }
        plain_stick_roots(exact, inverse_uu, c.bounds, left, along_x, along_y, along_z, plains, verdicts);
        const std::int32_t object = num_spheres + k;
        for (int i = 0; i < left; ++i) {
            const int x = listed[i];
            PixelRay& p = pixels[x - x0];
            // A sure miss or hit in plain doubles, a hit taken where its
            // bounds and those of the nearest so far settle which is nearer;
            // else exactly.
            const PlainVerdict verdict = verdicts[i];
            const PlainStickRoot& plain = plains[i];
            if (verdict == PlainVerdict::miss) continue;
            if (verdict == PlainVerdict::hit) {
                const double lo = plain.tt - plain.tt_error, hi = plain.tt + plain.tt_error;
                if (lo > p.sphere_far || (p.index != -1 && lo > p.best_hi)) continue;
                if (p.index == -1 || hi < p.best_lo) {
                    p.plain = plain;
                    p.best = plain.tt;
                    p.best_s = plain.s;
                    p.best_lo = lo;
                    p.best_hi = hi;
                    p.index = object;
                    p.exact = false;
                    continue;
                }
            }
            build_ray(p, x, y);
            const StickRoot root = stick_root_from(exact, p.ray.dir);
            if (!(root.tt > 0)) continue;
            if (!p.exact) {
                if (root.tt > p.best_hi) continue;
                if (!(root.tt < p.best_lo)) make_exact(p);
            }
            if (nearer(root.tt, object, p.best, p.index)) {
                p.best = p.best_lo = p.best_hi = root.tt;
                p.best_s = root.s;
                p.index = object;
                p.exact = true;
            }
        }
    };
    const std::span<const std::int32_t> a = sticks_near(x0, y);
    const std::span<const std::int32_t> b = sticks_near(x1, y);
    // One tile, unless the lists differ: an empty list may begin where the
    // next tile's does.
    if (a.data() == b.data() && a.size() == b.size()) {
        for (const std::int32_t k : a) test(k);
    } else {
        std::size_t i = 0, j = 0;
        while (i < a.size() || j < b.size()) {
            if (j == b.size() || (i < a.size() && stick_before(a[i], b[j]))) {
                test(a[i++]);
            } else if (i == a.size() || stick_before(b[j], a[i])) {
                test(b[j++]);
            } else {
                test(a[i++]);
                ++j;
            }
        }
    }
    for (const std::int32_t k : sticks_everywhere()) test(k);
    int found = 0;
    for (int j = 0; j < count; ++j) {
        sticks[j].object = -1;
        if (normal_error != nullptr) normal_error[j] = 0;
        PixelRay& p = pixels[j];
        if (p.index == -1) continue;
        // The sphere's own value, as the definition compares it, unless the
        // stick is surely nearer: the stick, of the higher index, wins a tie.
        // A plain root is made exact only where the sphere's lies within
        // its bounds.
        const std::int32_t sphere = hits[j].object;
        bool sphere_behind = sphere == -1 || p.best_hi < p.sphere_near;
        if (!sphere_behind && !p.exact) {
            // The sphere's root in plain doubles first, where it is sure.
            double value = 0, value_error = 0;
            const SphereTerms terms =
                sphere_terms(*sph_cptr[std::size_t(sphere)], sph_radius[std::size_t(sphere)], origin);
            if (plain_sphere_root(terms, p.d, plain_direction_error, value, value_error)) {
                if (p.best_lo > value + value_error) continue;
                sphere_behind = p.best_hi < value - value_error;
            }
            if (!sphere_behind) build_ray(p, x0 + j, y);
        }
        if (!sphere_behind) {
            const double value = object_root(sphere, p.ray);
            if (!p.exact && !(p.best_hi < value) && !(p.best_lo > value)) make_exact(p);
            if (p.exact ? !nearer(p.best, p.index, value, sphere) : p.best_lo > value) continue;
        }
        hits[j].object = -1;
        ++found;
        if (!p.exact && normal_error != nullptr) {
            const Bond& bond = bond_of(p.index);
            const Vec3& end_a = *sph_cptr[std::size_t(bond.i)];
            const Vec3& end_b = *sph_cptr[std::size_t(bond.j)];
            Hit& hit = sticks[j];
            bool second = false;
            if (plain_stick_hit(end_a, end_b, origin, p.d, plain_direction_error, p.plain, hit.point, hit.normal,
                                second, normal_error[j])) {
                hit.object = p.index;
                hit.material = second ? bond.j : bond.i;
                continue;
            }
            normal_error[j] = 0;
        }
        build_ray(p, x0 + j, y);
        if (!p.exact) make_exact(p);
        sticks[j] = stick_hit(p.ray, p.index, {p.best, p.best_s});
    }
    return found;
}

Hit exact_stick_hit(std::int16_t y, int x, std::int32_t object) {
    const Ray ray = get_ray(std::int16_t(x), y, 0);
    return stick_hit(ray, object, object_stick_root(object, ray));
}

}  // namespace molray
