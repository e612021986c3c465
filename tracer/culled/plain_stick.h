// A stick's root and hit for an eye's ray in plain doubles, with a bound on
// how far each lies from the exact one's (stick_root_from and stick_hit in
// tracer/cylinder.h and tracer/objects.h), so that the search and the
// shading take the exact wide-format evaluation only where the plain value
// lies within its bound of a decision.
//
// The bound. With U = 2^-53 and the exact root's stored parts (u, w, uu,
// wu, qc) shared: each step below is a handful of roundings in either
// computation (of U in plain doubles, of 2^-64 in the wide format and U for
// the double each named value is stored as) of at most the size of its
// terms, and the parts that differ enter each step through the first-order
// terms written out and their product. du, dw and dd, dot products of three
// terms, differ by at most 4.1 U of the sum of their terms' magnitudes
// (taken as 6 U). qa = uu dd - du du, qb = uu dw - du wu and disc = qb qb -
// qa qc each add 4 U of their terms' magnitudes to what their inputs carry.
// The square root of disc moves by at most the difference of the discs over
// its root, with one rounding each. tt = (-qb - root) / qa, one rounding of
// the difference and one of the quotient in each, moves by the difference of
// the numerators and of qa over qa less its bound. s = (wu + tt du) / uu and
// the points on the ray and on the axis likewise. Each bound is then taken
// twice over, far above the roundings of the bounds themselves. Every value
// is kept in 2^-400 .. 2^400 or the exact evaluation decides, so that
// nothing underflows where the bound counts on relative roundings.
#pragma once

#include <cmath>
#include <cstdint>

#include "scene/scene.h"
#include "tracer/cylinder.h"
#include "tracer/intersection.h"

namespace molray {

/// A stick's root for a ray, in plain doubles: the exact tt lies within
/// tt_error of tt, the exact s within s_error of s.
struct PlainStickRoot {
    double tt, tt_error;
    double s, s_error;
};

/// What the plain evaluation shows of the exact one: a miss, a hit within
/// the bounds, or neither (the exact evaluation decides).
enum class PlainVerdict : std::uint8_t { miss, hit, unsure };

namespace plain_stick_detail {

constexpr double unit = 0x1p-53;
constexpr double low = 0x1p-400, high = 0x1p400;

inline bool in_range(double v) { return v >= low && v <= high; }

}  // namespace plain_stick_detail

/// The bound on each component of the unit direction of the primary ray of
/// pixel (x, y) taken in plain doubles as (x - v.x, y - v.y, -v.z) times the
/// reciprocal of its length, v the eye, from aimed_direction's: each part
/// of the offset is one rounding apart (two in the wide format's), the
/// length a few, the quotient two: within 10 U of the component's share of
/// the length, at most 1.
inline constexpr double plain_direction_error = 16 * plain_stick_detail::unit;

/// That direction, for the eye `eye`.
inline Vec3 plain_direction(const Vec3& eye, int x, int y) {
    const Vec3 d = {double(x) - eye.x, double(y) - eye.y, -eye.z};
    const double inverse = 1 / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return {d.x * inverse, d.y * inverse, d.z * inverse};
}

/// The same for the `count` pixels of row y from column x0, side by side:
/// the same doubles, their roots and divisions two at a time.
inline void plain_directions(const Vec3& eye, int x0, int y, int count, double* x, double* y_part, double* z) {
    const double dy = double(y) - eye.y, dz = -eye.z;
    for (int j = 0; j < count; ++j) {
        const double dx = double(x0 + j) - eye.x;
        const double inverse = 1 / std::sqrt(dx * dx + dy * dy + dz * dz);
        x[j] = dx * inverse;
        y_part[j] = dy * inverse;
        z[j] = dz * inverse;
    }
}

/// The bounds of a stick's first steps that hold for every direction of
/// components at most 1 (up to roundings) within `d_error` of an exact one:
/// the sizes of du and dw, |du| and dd taken at their largest.
struct PlainStickBounds {
    double du_error, qa_error, qb_error;
};
inline PlainStickBounds plain_stick_bounds(const StickParts& k, double d_error) {
    using namespace plain_stick_detail;
    const double most = 1 + 1e-12;  // a component of d, its length
    const double u_sum = std::fabs(k.u.x) + std::fabs(k.u.y) + std::fabs(k.u.z);
    const double w_sum = std::fabs(k.w.x) + std::fabs(k.w.y) + std::fabs(k.w.z);
    const double u_length = std::sqrt(k.uu) * most;
    const double du_error = (6 * unit * most + d_error) * u_sum;
    const double dw_error = (6 * unit * most + d_error) * w_sum;
    const double dd_error = 6 * unit * most * most + (2 * 1.7321 * most + 3 * d_error) * d_error;
    const double uu = k.uu, wu = std::fabs(k.wu);
    PlainStickBounds bounds{};
    bounds.du_error = du_error;
    bounds.qa_error = uu * dd_error + (2 * u_length * most + du_error) * du_error + 8 * unit * uu * most * most;
    bounds.qb_error = uu * dw_error + wu * du_error + 4 * unit * most * (uu * w_sum + u_sum * wu);
    return bounds;
}

/// The most directions plain_stick_roots takes at once.
inline constexpr int plain_stick_lanes = 16;

/// What stick_root_from(k, d_exact) gives for `count` (at most
/// plain_stick_lanes) directions side by side, d = (x[i], y[i], z[i])
/// within the d_error of `bounds` of d_exact on each component (d_exact of
/// unit length, but for roundings), with 1 / k.uu within a rounding:
/// verdicts[i] a miss, or a hit bounded by roots[i], or unsure. The
/// arithmetic first, for all of them, without a branch, so that their
/// square roots and divisions go two at a time; then the verdicts.
inline void plain_stick_roots(const StickParts& k, double inverse_uu, const PlainStickBounds& bounds, int count,
                              const double* x, const double* y, const double* z, PlainStickRoot* roots,
                              PlainVerdict* verdicts) {
    using namespace plain_stick_detail;
    const Vec3& u = k.u;
    const Vec3& w = k.w;
    const double du_error = bounds.du_error, qa_error = bounds.qa_error, qb_error = bounds.qb_error;
    const double uu = k.uu, wu = k.wu, qc = k.qc;
    double qas[plain_stick_lanes], discs[plain_stick_lanes], disc_errors[plain_stick_lanes];
    double tts[plain_stick_lanes], tt_errors[plain_stick_lanes], ss[plain_stick_lanes], s_errors[plain_stick_lanes];
    if (count > plain_stick_lanes) count = plain_stick_lanes;
    for (int i = 0; i < count; ++i) {
        const double du = x[i] * u.x + y[i] * u.y + z[i] * u.z;
        const double dw = x[i] * w.x + y[i] * w.y + z[i] * w.z;
        const double dd = x[i] * x[i] + y[i] * y[i] + z[i] * z[i];
        const double qa = uu * dd - du * du;
        const double qb = uu * dw - du * wu;
        const double disc = qb * qb - qa * qc;
        const double disc_error = (2 * std::fabs(qb) + qb_error) * qb_error + std::fabs(qc) * qa_error +
                                  4 * unit * (qb * qb + std::fabs(qa * qc));
        // Where disc and qa are at least 2^-400 (where the verdict counts on
        // them), 2^-1000 more is below half a unit in their last place:
        // the same doubles. Elsewhere anything positive serves.
        const double r = std::sqrt(std::fabs(disc) + 0x1p-1000);
        const double a = std::fabs(qa) + 0x1p-1000;
        // One division for both quotients: 1 / qa = r / (r qa), each a few
        // roundings from the quotient, and 1 / (qa - qa_error) < 4/3 of 1 / qa.
        const double inverse = 1 / (r * a);
        const double inverse_qa = r * inverse * (1 + 4 * unit);
        const double r_error = disc_error * inverse * a * 1.001 + 3 * unit * r;
        const double tt = (-qb - r) * (r * inverse);
        const double tt_error =
            2 * ((qb_error + r_error + std::fabs(tt) * qa_error) * inverse_qa * 1.34 + 6 * unit * std::fabs(tt));
        const double s = (wu + tt * du) * inverse_uu;
        const double s_error = 2 * ((std::fabs(du) * tt_error + (std::fabs(tt) + tt_error) * du_error +
                                     4 * unit * (std::fabs(wu) + std::fabs(tt * du))) *
                                        inverse_uu * (1 + 4 * unit) +
                                    6 * unit * std::fabs(s));
        qas[i] = qa;
        discs[i] = disc;
        disc_errors[i] = disc_error;
        tts[i] = tt;
        tt_errors[i] = tt_error;
        ss[i] = s;
        s_errors[i] = s_error;
    }
    for (int i = 0; i < count; ++i) {
        const double qa = qas[i], disc = discs[i], disc_error = disc_errors[i];
        const double tt = tts[i], tt_error = tt_errors[i], s = ss[i], s_error = s_errors[i];
        PlainVerdict& verdict = verdicts[i];
        verdict = PlainVerdict::unsure;
        // NaN fails every test, and is left to the exact evaluation.
        if (qa + qa_error <= 0 || disc + disc_error < 0) {
            verdict = PlainVerdict::miss;
            continue;
        }
        // qa surely positive and far from its bound; disc too, so that its
        // root moves by little.
        if (!(in_range(uu) && in_range(qa) && qa > 4 * qa_error && in_range(disc) && disc > 4 * disc_error)) continue;
        if (!(tt_error < high)) continue;
        if (tt + tt_error <= 0 || s + s_error < 0 || s - s_error > 1) {
            verdict = PlainVerdict::miss;
            continue;
        }
        if (!(tt - tt_error > 0 && s - s_error >= 0 && s + s_error <= 1)) continue;
        roots[i] = {tt, tt_error, s, s_error};
        verdict = PlainVerdict::hit;
    }
}

/// The same for one direction `d`.
inline PlainVerdict plain_stick_root(const StickParts& k, double inverse_uu, const PlainStickBounds& bounds,
                                     const Vec3& d, PlainStickRoot& root) {
    PlainVerdict verdict = PlainVerdict::unsure;
    plain_stick_roots(k, inverse_uu, bounds, 1, &d.x, &d.y, &d.z, &root, &verdict);
    return verdict;
}

/// The root that sphere_root(direction_square(d_exact), k.to_origin, k.c,
/// d_exact) gives, from `d` within `d_error` of d_exact on each component
/// (of unit length, but for roundings), where the ray surely meets the
/// sphere: within root_error of root. False where the exact root must be taken
/// (a miss, or a ray too near the sphere's edge). The same steps and bounds
/// as the stick's: b = l.d and a = d.d differ as du and dd do, disc = b b - a
/// c adds 4 U of its terms' magnitudes, and the root as tt does.
inline bool plain_sphere_root(const SphereTerms& k, const Vec3& d, double d_error, double& root, double& root_error) {
    using namespace plain_stick_detail;
    const Vec3& l = k.to_origin;
    const double b = l.x * d.x + l.y * d.y + l.z * d.z;
    const double l_sum = std::fabs(l.x) + std::fabs(l.y) + std::fabs(l.z);
    const double most = 1 + 1e-12;
    const double b_error = (6 * unit * most + d_error) * l_sum;
    const double a = d.x * d.x + d.y * d.y + d.z * d.z;
    const double a_error = 6 * unit * most * most + (2 * 1.7321 * most + 3 * d_error) * d_error;
    const double c = k.c;
    const double disc = b * b - a * c;
    const double disc_error =
        (2 * std::fabs(b) + b_error) * b_error + std::fabs(c) * a_error + 4 * unit * (b * b + std::fabs(a * c));
    if (!(in_range(a) && a > 4 * a_error && in_range(disc) && disc > 4 * disc_error)) return false;
    const double r = std::sqrt(disc);
    const double r_error = disc_error / r * 1.001 + 3 * unit * r;
    root = (-b - r) / a;
    root_error = 2 * ((b_error + r_error + std::fabs(root) * a_error) / (a - a_error) + 4 * unit * std::fabs(root));
    return root_error < high;
}

/// The hit of the eye's ray from `origin` along `d` (within `d_error` of
/// the exact direction on each component) on the stick from `a` to `b` at
/// the plain `root`, where it is sure: the integer point of the exact hit,
/// the side of the middle it lies on (`second`, s > 0.5), and a normal
/// within `normal_error` of the exact one (the distance of the two
/// vectors), less than 2^-21 of its length. False where the exact hit must
/// be made: a point near a whole number or the 16-bit limits, s near 0.5,
/// or a normal less sure.
inline bool plain_stick_hit(const Vec3& a, const Vec3& b, IntPoint origin, const Vec3& d, double d_error,
                            const PlainStickRoot& root, IntPoint& point, Vec3& normal, bool& second,
                            double& normal_error) {
    using namespace plain_stick_detail;
    if (!(std::fabs(root.s - 0.5) > root.s_error)) return false;
    second = root.s > 0.5;
    const double tt = root.tt, s = root.s;
    const double o[3] = {double(origin.x), double(origin.y), double(origin.z)};
    const double dir[3] = {d.x, d.y, d.z};
    const double from[3] = {a.x, a.y, a.z};
    const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const double tt_reach = root.tt_error + std::fabs(tt) * d_error;  // times a component of d, bounds its move
    double along[3], spread = 0;
    std::int16_t whole[3];
    for (int i = 0; i < 3; ++i) {
        const double on_ray = o[i] + tt * dir[i];
        const double ray_size = std::fabs(o[i]) + std::fabs(tt * dir[i]) + tt_reach * (std::fabs(dir[i]) + 1);
        const double ray_move = root.tt_error * std::fabs(dir[i]) + (std::fabs(tt) + root.tt_error) * d_error;
        const double ray_error = 2 * (ray_move + 3 * unit * ray_size);
        const double lo = on_ray - ray_error, hi = on_ray + ray_error;
        // Truncation (a conversion, in range) never decreases, so equal ends
        // give the whole interval's.
        if (!(lo > -32768.0 && hi < 32767.0 && int(lo) == int(hi))) return false;
        whole[i] = std::int16_t(int(on_ray));
        // The axis's point, from u (b - a rounded once here, in the exact
        // one rounded twice: two roundings apart).
        const double on_axis = from[i] + s * u[i];
        const double axis_size = std::fabs(from[i]) + std::fabs(s * u[i]) + root.s_error * std::fabs(u[i]);
        along[i] = on_ray - on_axis;
        spread += 2 * (ray_move + root.s_error * std::fabs(u[i]) + 4 * unit * (ray_size + axis_size + std::fabs(u[i])) +
                       3 * unit * std::fabs(along[i]));
    }
    const double length2 = along[0] * along[0] + along[1] * along[1] + along[2] * along[2];
    if (!(length2 >= low && length2 <= high && spread * spread <= 0x1p-42 * length2)) return false;
    point = {whole[0], whole[1], whole[2]};
    normal = {along[0], along[1], along[2]};
    normal_error = spread;
    return true;
}

}  // namespace molray
