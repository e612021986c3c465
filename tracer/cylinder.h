// The stick that draws a bond: the open cylinder of radius rc about the
// segment between two placed centres, without end discs, which lie inside
// the spheres at its ends.
#pragma once

#include <cmath>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "tracer/vector_ops.h"

namespace molray {

/// Where a ray meets a stick: the ray parameter, or -1.0 for a miss, and
/// where along the segment, 0 at its first end and 1 at its second.
struct StickRoot {
    double tt;
    double s;
};

/// The parts of a stick's root that depend on its ends, its radius and the
/// ray's origin alone, each stored as stick_root stores it: a search over
/// many rays from one origin may compute them once, for the same root.
struct StickParts {
    Vec3 u;     // b - a
    Vec3 w;     // origin - a
    double uu;  // dot(u, u)
    double wu;  // dot(w, u)
    double qc;  // uu (dot(w, w) - rc rc) - wu wu
};
inline StickParts stick_parts(const Vec3& a, const Vec3& b, double rc, IntPoint origin) {
    StickParts k;
    k.u = {double(wide(b.x) - a.x), double(wide(b.y) - a.y), double(wide(b.z) - a.z)};
    k.uu = dot(k.u, k.u);
    k.w = {double(wide(origin.x) - a.x), double(wide(origin.y) - a.y), double(wide(origin.z) - a.z)};
    k.wu = dot(k.w, k.u);
    k.qc = double(wide(k.uu) * (wide(dot(k.w, k.w)) - wide(rc) * rc) - wide(k.wu) * k.wu);
    return k;
}

/// stick_root from its parts for a ray along `d`.
inline StickRoot stick_root_from(const StickParts& k, const Vec3& d) {
    constexpr StickRoot miss = {-1.0, 0.0};
    const double du = dot(d, k.u);
    const double qa = double(wide(k.uu) * dot(d, d) - wide(du) * du);
    const double qb = double(wide(k.uu) * dot(d, k.w) - wide(du) * k.wu);
    if (!(qa > 0)) return miss;
    const double disc = double(wide(qb) * qb - wide(qa) * k.qc);
    if (disc < 0) return miss;
    const double tt = double((wide(-qb) - std::sqrt(disc)) / qa);
    if (!(tt > 0)) return miss;
    const double s = double((wide(k.wu) + wide(tt) * du) / k.uu);
    if (s < 0 || s > 1) return miss;
    return {tt, s};
}

/// The nearer root of the ray from `origin` along `d` with the cylinder of
/// radius `rc` about the segment from `a` to `b`, each value stored as it is
/// named (u = b - a, uu = dot(u, u), w = origin - a, du = dot(d, u), wu =
/// dot(w, u); a = uu dot(d, d) - du du, b = uu dot(d, w) - du wu, c = uu
/// (dot(w, w) - rc rc) - wu wu, disc = b b - a c, tt = (-b - sqrt(disc)) / a,
/// s = (wu + tt du) / uu): a miss when the ray runs parallel to the axis
/// (or the segment has no length, a <= 0), when its line passes the
/// cylinder (disc < 0), when that root is not ahead of the origin (a ray
/// that starts inside never sees the stick, as with a sphere), or when it
/// lies beyond either end (s outside 0 .. 1).
inline StickRoot stick_root(const Vec3& a, const Vec3& b, double rc, IntPoint origin, const Vec3& d) {
    return stick_root_from(stick_parts(a, b, rc, origin), d);
}

/// The normal of a stick's hit at parameter tt and segment position s: the
/// exact point on the ray less the point of the axis beside it. From the
/// exact point, not the truncated one: on a stick a few pixels wide the
/// truncation would turn the normal by degrees and break the highlight into
/// dots.
inline Vec3 stick_normal(const Vec3& a, const Vec3& b, IntPoint origin, const Vec3& d, double tt, double s) {
    const Vec3 u = {double(wide(b.x) - a.x), double(wide(b.y) - a.y), double(wide(b.z) - a.z)};
    const Vec3 p = {double(wide(origin.x) + wide(tt) * d.x), double(wide(origin.y) + wide(tt) * d.y),
                    double(wide(origin.z) + wide(tt) * d.z)};
    const Vec3 q = {double(wide(a.x) + wide(s) * u.x), double(wide(a.y) + wide(s) * u.y),
                    double(wide(a.z) + wide(s) * u.z)};
    return {double(wide(p.x) - q.x), double(wide(p.y) - q.y), double(wide(p.z) - q.z)};
}

}  // namespace molray
