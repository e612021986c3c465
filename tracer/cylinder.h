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

/// The nearer root of the ray from `origin` along `d` with the cylinder of
/// radius `rc` about the segment from `a` to `b`, each value stored as it is
/// named: a miss when the ray runs parallel to the axis (or the segment has
/// no length), when its line passes the cylinder, when that root is not
/// ahead of the origin (a ray that starts inside never sees the stick, as
/// with a sphere), or when it lies beyond either end.
inline StickRoot stick_root(const Vec3& a, const Vec3& b, double rc, IntPoint origin, const Vec3& d) {
    constexpr StickRoot miss = {-1.0, 0.0};
    const Vec3 u = {double(wide(b.x) - a.x), double(wide(b.y) - a.y), double(wide(b.z) - a.z)};
    const double uu = dot(u, u);
    const Vec3 w = {double(wide(origin.x) - a.x), double(wide(origin.y) - a.y), double(wide(origin.z) - a.z)};
    const double du = dot(d, u);
    const double wu = dot(w, u);
    const double qa = double(wide(uu) * dot(d, d) - wide(du) * du);
    const double qb = double(wide(uu) * dot(d, w) - wide(du) * wu);
    const double qc = double(wide(uu) * (wide(dot(w, w)) - wide(rc) * rc) - wide(wu) * wu);
    if (!(qa > 0)) return miss;
    const double disc = double(wide(qb) * qb - wide(qa) * qc);
    if (disc < 0) return miss;
    const double tt = double((wide(-qb) - std::sqrt(disc)) / qa);
    if (!(tt > 0)) return miss;
    const double s = double((wide(wu) + wide(tt) * du) / uu);
    if (s < 0 || s > 1) return miss;
    return {tt, s};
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
