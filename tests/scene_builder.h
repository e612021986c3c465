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

/// Appends a carbon sphere of the given colour with the material the
/// element binding gives every sphere; returns its index.
inline std::int16_t add_sphere(const Vec3& centre, double radius, const Color& colour = {1, 0, 0}) {
    const std::int16_t index = num_spheres++;
    const std::size_t i = std::size_t(index);
    spherray[i] = {6, centre, colour};
    sph_cptr[i] = &spherray[i].center;
    kd_ptr[i] = &spherray[i].color;
    sph_radius[i] = radius;
    n[i] = 100.0;
    ks[i] = 0.9;
    return index;
}

}  // namespace molray::testing
