// Scenes for the tracer's tests, set straight into the scene tables: the
// image, eye and light tables as main leaves them before the molecule, and
// spheres already in scene space.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scene/scene.h"
#include "scene/view.h"

namespace molray::testing {

/// The default tables, an image of the given size, the eye placed for it and
/// the light tables pointed at the lights.
inline void new_scene(double image_width, double image_height) {
    load_scene_defaults();
    width = image_width;
    height = image_height;
    place_eye();
    point_light_tables();
}

/// Sizes every per-sphere table and this thread's work tables for `count`
/// spheres, all zero, with their references pointed at their own records,
/// for a test that fills the tables itself.
inline void size_sphere_tables(std::int32_t count) {
    const std::size_t size = std::size_t(count);
    num_spheres = count;
    spherray.assign(size, Sphere{0, {0, 0, 0}, {0, 0, 0}});
    sph_radius.assign(size, 0.0);
    n.assign(size > 0 ? size : 1, 0.0);
    ks.assign(size > 0 ? size : 1, 0.0);
    sph_cptr.resize(size);
    kd_ptr.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        sph_cptr[i] = &spherray[i].center;
        kd_ptr[i] = &spherray[i].color;
    }
    size_work_tables();
}

/// Appends a carbon sphere of the given colour with the material the
/// element binding gives every sphere; returns its index. Sizes this
/// thread's work tables for it, as the binding does.
inline std::int32_t add_sphere(const Vec3& centre, double radius, const Color& colour = {1, 0, 0}) {
    const std::int32_t index = num_spheres++;
    spherray.push_back({6, centre, colour});
    sph_radius.push_back(radius);
    n.resize(spherray.size());
    ks.resize(spherray.size());
    n.back() = 100.0;
    ks.back() = 0.9;
    // The table may have moved: every reference into it again.
    sph_cptr.resize(spherray.size());
    kd_ptr.resize(spherray.size());
    for (std::size_t i = 0; i < spherray.size(); ++i) {
        sph_cptr[i] = &spherray[i].center;
        kd_ptr[i] = &spherray[i].color;
    }
    size_work_tables();
    return index;
}

}  // namespace molray::testing
