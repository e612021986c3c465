// The objects a ray can meet, each by one index and a kind: every search and
// the shading reach an object's surface through these, so that a new kind is
// a new case here, not a new path through the tracer.
#pragma once

#include <cstdint>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "tracer/intersection.h"

namespace molray {

/// What an object is, and so whose tables hold it. The objects are indexed
/// 0 .. object_count() - 1 in one index, kind after kind (the spheres first,
/// object i being sphere i), so that the tie rule, the highest index, is one
/// rule across the kinds.
enum class ObjectKind : std::uint8_t { sphere };

/// The number of objects a ray can meet.
inline std::int32_t object_count() { return num_spheres; }

/// The kind of object i (0 .. object_count() - 1).
inline ObjectKind object_kind(std::int32_t /*object*/) { return ObjectKind::sphere; }

/// What every object's test takes of a ray, worked out once a ray: the ray
/// and a = D.D as check_sphere_intersection stores it.
struct RayTerms {
    Ray ray;
    double a;
};
inline RayTerms ray_terms(const Ray& ray) { return {ray, direction_square(ray.dir)}; }

/// The value of object i's test for the ray, as every search compares it:
/// the sphere's smaller root whatever its sign, -1.0 for a miss. The
/// nearest object is the one of the smallest strictly positive value, of
/// equal values the highest index.
inline double object_root(std::int32_t object, const RayTerms& ray) {
    switch (object_kind(object)) {
        case ObjectKind::sphere: {
            const std::size_t i = std::size_t(object);
            const SphereTerms terms = sphere_terms(*sph_cptr[i], sph_radius[i], ray.ray.origin);
            return sphere_root(ray.a, terms.to_origin, terms.c, ray.ray.dir);
        }
    }
    return -1.0;
}
inline double object_root(std::int32_t object, const Ray& ray) { return object_root(object, ray_terms(ray)); }

/// The hit record of `ray` on object i at value tt: the integer point and
/// the normal its kind defines.
inline Hit object_hit(Ray ray, std::int32_t object, double tt) { return get_intersect_info_at(ray, object, tt); }

/// The object whose colour, exponent and specular coefficient a hit takes:
/// a sphere's own.
inline std::int32_t material_of(const Hit& hit) { return hit.object; }

/// A box that holds every point where `ray` can meet object i, as the
/// searches' structures file it: a sphere's centre and radius. False when
/// its values are not finite.
struct ObjectBounds {
    Vec3 centre;
    double reach;  // half the side of the cube around the centre
};
inline ObjectBounds object_bounds(std::int32_t object) {
    const std::size_t i = std::size_t(object);
    return {*sph_cptr[i], sph_radius[i]};
}

}  // namespace molray
