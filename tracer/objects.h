// The objects a ray can meet, each by one index and a kind: every search and
// the shading reach an object's surface through these, so that a new kind is
// a new case here, not a new path through the tracer.
#pragma once

#include <cmath>
#include <cstdint>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "tracer/cylinder.h"
#include "tracer/intersection.h"

namespace molray {

/// What an object is, and so whose tables hold it. The objects are indexed
/// 0 .. object_count() - 1 in one index, kind after kind (the spheres first,
/// object i being sphere i), so that the tie rule, the highest index, is one
/// rule across the kinds.
/// A bond's stick is object num_spheres + k for bond k.
enum class ObjectKind : std::uint8_t { sphere, cylinder };

/// The number of objects a ray can meet: the spheres and the bonds' sticks.
inline std::int32_t object_count() { return num_spheres + std::int32_t(bonds.size()); }

/// The kind of object i (0 .. object_count() - 1).
inline ObjectKind object_kind(std::int32_t object) {
    return object < num_spheres ? ObjectKind::sphere : ObjectKind::cylinder;
}

/// The bond whose stick object i (a cylinder) is.
inline const Bond& bond_of(std::int32_t object) { return bonds[std::size_t(object - num_spheres)]; }

/// The stick's root for a ray, with where along the bond it lies.
inline StickRoot object_stick_root(std::int32_t object, const Ray& ray) {
    const Bond& bond = bond_of(object);
    return stick_root(*sph_cptr[std::size_t(bond.i)], *sph_cptr[std::size_t(bond.j)], bond_radius, ray.origin, ray.dir);
}

/// What every object's test takes of a ray, worked out once a ray: the ray
/// and a = D.D as check_sphere_intersection stores it.
struct RayTerms {
    Ray ray;
    double a;
};
inline RayTerms ray_terms(const Ray& ray) { return {ray, direction_square(ray.dir)}; }

/// The value of object i's test for the ray, as every search compares it:
/// the sphere's smaller root whatever its sign, the stick's root ahead of
/// the origin within the bond, -1.0 for a miss. The
/// nearest object is the one of the smallest strictly positive value, of
/// equal values the highest index.
inline double object_root(std::int32_t object, const RayTerms& ray) {
    switch (object_kind(object)) {
        case ObjectKind::sphere: {
            const std::size_t i = std::size_t(object);
            const SphereTerms terms = sphere_terms(*sph_cptr[i], sph_radius[i], ray.ray.origin);
            return sphere_root(ray.a, terms.to_origin, terms.c, ray.ray.dir);
        }
        case ObjectKind::cylinder: return object_stick_root(object, ray.ray).tt;
    }
    return -1.0;
}
inline double object_root(std::int32_t object, const Ray& ray) { return object_root(object, ray_terms(ray)); }

/// The hit record of `ray` on object i at value tt: the integer point and
/// the normal its kind defines. A stick's normal comes from the exact point
/// on the ray, and it takes the material of the bond's first atom up to
/// the middle (s <= 0.5), of its second beyond.
/// The hit of `ray` on the stick of object i (a cylinder) at its root.
inline Hit stick_hit(Ray ray, std::int32_t object, StickRoot root) {
    const Bond& bond = bond_of(object);
    const Vec3& a = *sph_cptr[std::size_t(bond.i)];
    const Vec3& b = *sph_cptr[std::size_t(bond.j)];
    const double tt = root.tt;
    const IntPoint point = {trunc_i16(wide(ray.origin.x) + wide(tt) * ray.dir.x),
                            trunc_i16(wide(ray.origin.y) + wide(tt) * ray.dir.y),
                            trunc_i16(wide(ray.origin.z) + wide(tt) * ray.dir.z)};
    return {point, stick_normal(a, b, ray.origin, ray.dir, tt, root.s), object, root.s <= 0.5 ? bond.i : bond.j};
}

inline Hit object_hit(Ray ray, std::int32_t object, double tt) {
    if (object == -1 || object_kind(object) == ObjectKind::sphere) return get_intersect_info_at(ray, object, tt);
    // The same root again, for its place along the bond.
    return stick_hit(ray, object, {tt, object_stick_root(object, ray).s});
}

/// The sphere whose colour, exponent and specular coefficient a hit takes:
/// a sphere's own, a stick's that of the atom at its end.
inline std::int32_t material_of(const Hit& hit) { return hit.material >= 0 ? hit.material : hit.object; }

/// A box that holds every point where `ray` can meet object i, as the
/// searches' structures file it: a sphere's centre and radius. False when
/// its values are not finite.
struct ObjectBounds {
    Vec3 centre;
    double reach;  // half the side of the cube around the centre
};
inline ObjectBounds object_bounds(std::int32_t object) {
    if (object_kind(object) == ObjectKind::cylinder) {
        // The cube about the bond's middle that holds both ends, and rc more.
        const Bond& bond = bond_of(object);
        const Vec3& a = *sph_cptr[std::size_t(bond.i)];
        const Vec3& b = *sph_cptr[std::size_t(bond.j)];
        const Vec3 middle = {double((wide(a.x) + b.x) / 2), double((wide(a.y) + b.y) / 2),
                             double((wide(a.z) + b.z) / 2)};
        const double longest = std::fmax(std::fabs(b.x - a.x), std::fmax(std::fabs(b.y - a.y), std::fabs(b.z - a.z)));
        // A little over, for the rounding of the middle, and for the root's:
        // its arithmetic sees a ray's distance from the axis to within a few
        // units in the last place of the squared distances from the ray's
        // origin (within 2^16 of the scene's on each axis), which its terms
        // have before they cancel.
        const double far =
            std::fmax(std::fmax(std::fabs(a.x), std::fabs(a.y)),
                      std::fmax(std::fmax(std::fabs(a.z), std::fabs(b.x)), std::fmax(std::fabs(b.y), std::fabs(b.z))));
        return {middle, double(wide(longest) / 2 + bond_radius) * (1 + 1e-12) + 0x1p-18 * (65536 + far)};
    }
    const std::size_t i = std::size_t(object);
    return {*sph_cptr[i], sph_radius[i]};
}

}  // namespace molray
