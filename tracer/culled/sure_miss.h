// A test in plain doubles that proves, for most objects a ray passes near,
// that the exact test would not count them: the any-ray searches then skip
// the exact test's wide arithmetic.
#pragma once

#include <cmath>
#include <cstdint>

#include "scene/scene.h"
#include "tracer/objects.h"

namespace molray {

/// Whether object_root(object, terms) is surely not strictly between `from`
/// (at least 0) and `to`: the ray's line misses the sphere by a margin, or
/// its smaller root lies at or below `from`, or at or beyond `to`, by a
/// margin; or surely is: a disc above the margin and the root strictly
/// inside by the slack. Unsure, and the exact test decides, near those
/// edges and for any kind but a sphere.
///
/// Why it holds. With L^2 = |l|^2 + r^2 (l = origin - centre), each of the
/// plain values l, b = l.d, c = l.l - r^2 and disc = b^2 - a c lies within a
/// few units of 2^-53 L^2 (a at most 4) of the real value of its formula,
/// and so does each of object_root's, rounded as it rounds them: the two
/// discs differ by less than 2^-44 L^2, a tenth of `margin`. A plain disc
/// below -margin is then a negative disc there (a root of -1). Above
/// 4 margin, both roots of the discs lie above 2^-21 L, so their square
/// roots differ by less than 2^-23 L, and the two roots, divided by a of at
/// least 1/4, by less than 2^-20 L: within `slack`; and a plain disc above
/// 4 margin is a positive one there.
/// What the plain test is sure of: the exact value is not counted, or is
/// (strictly between `from` and `to`), or neither is sure.
enum class Sure { not_counted, counted, unsure };

/// sure_count's test from its parts: l = origin - centre and c = l.l - r^2
/// and square = l.l + r^2 as plain doubles form them, the direction d and
/// a = d.d; for a sphere only.
inline Sure sure_count_from(const Vec3& l, double c, double square, const Vec3& d, double a, double from, double to) {
    if (!(from >= 0) || !(a >= 0.25 && a <= 4)) return Sure::unsure;
    // Not finite, or so large or small that the margins could underflow or
    // overflow: the exact test.
    if (!(square >= 0x1p-100 && square <= 0x1p200)) return Sure::unsure;
    const double margin = 0x1p-40 * square;
    const double b = l.x * d.x + l.y * d.y + l.z * d.z;
    const double disc = b * b - a * c;
    if (disc < -margin) return Sure::not_counted;
    if (!(disc > 4 * margin)) return Sure::unsure;
    const double slack = 0x1p-16 * std::sqrt(square);
    const double root = (-b - std::sqrt(disc)) / a;
    if (root + slack <= from || root - slack >= to) return Sure::not_counted;
    return root - slack > from && root + slack < to ? Sure::counted : Sure::unsure;
}

inline Sure sure_count(std::int32_t object, const RayTerms& terms, double from, double to) {
    if (object_kind(object) != ObjectKind::sphere) return Sure::unsure;
    const std::size_t i = std::size_t(object);
    const Vec3& centre = *sph_cptr[i];
    const double r = sph_radius[i];
    const Vec3 l = {double(terms.ray.origin.x) - centre.x, double(terms.ray.origin.y) - centre.y,
                    double(terms.ray.origin.z) - centre.z};
    const double ll = l.x * l.x + l.y * l.y + l.z * l.z;
    return sure_count_from(l, ll - r * r, ll + r * r, terms.ray.dir, terms.a, from, to);
}

inline bool surely_not_counted(std::int32_t object, const RayTerms& terms, double from, double to) {
    return sure_count(object, terms, from, to) == Sure::not_counted;
}

}  // namespace molray
