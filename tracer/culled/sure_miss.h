// A test in plain doubles that proves, for most objects a ray passes near,
// that the exact test would not count them: the any-ray searches then skip
// the exact test's wide arithmetic.
#pragma once

#include <cmath>
#include <cstdint>

#include "scene/scene.h"
#include "tracer/objects.h"

namespace molray {

/// True only when object_root(object, terms) is surely not strictly between
/// `from` (at least 0) and `to`: the ray's line misses the sphere by a
/// margin, or its smaller root lies at or below `from`, or at or beyond
/// `to`, by a margin. False, and the exact test decides, near those edges
/// and for any kind but a sphere.
///
/// Why it holds. With L^2 = |l|^2 + r^2 (l = origin - centre), each of the
/// plain values l, b = l.d, c = l.l - r^2 and disc = b^2 - a c lies within a
/// few units of 2^-53 L^2 (a at most 4) of the real value of its formula,
/// and so does each of object_root's, rounded as it rounds them: the two
/// discs differ by less than 2^-44 L^2, a tenth of `margin`. A plain disc
/// below -margin is then a negative disc there (a root of -1). Above
/// 4 margin, both roots of the discs lie above 2^-21 L, so their square
/// roots differ by less than 2^-23 L, and the two roots, divided by a of at
/// least 1/4, by less than 2^-20 L: within `slack`.
inline bool surely_not_counted(std::int32_t object, const RayTerms& terms, double from, double to) {
    if (object_kind(object) != ObjectKind::sphere || !(from >= 0) || !(terms.a >= 0.25 && terms.a <= 4)) {
        return false;
    }
    const std::size_t i = std::size_t(object);
    const Vec3& centre = *sph_cptr[i];
    const double r = sph_radius[i];
    const Vec3& d = terms.ray.dir;
    const double lx = double(terms.ray.origin.x) - centre.x;
    const double ly = double(terms.ray.origin.y) - centre.y;
    const double lz = double(terms.ray.origin.z) - centre.z;
    const double ll = lx * lx + ly * ly + lz * lz;
    const double square = ll + r * r;
    // Not finite, or so large or small that the margins could underflow or
    // overflow: the exact test.
    if (!(square >= 0x1p-100 && square <= 0x1p200)) return false;
    const double margin = 0x1p-40 * square;
    const double b = lx * d.x + ly * d.y + lz * d.z;
    const double disc = b * b - terms.a * (ll - r * r);
    if (disc < -margin) return true;
    if (!(disc > 4 * margin)) return false;
    const double slack = 0x1p-16 * std::sqrt(square);
    const double root = (-b - std::sqrt(disc)) / terms.a;
    return root + slack <= from || root - slack >= to;
}

}  // namespace molray
