#include "input/element_binding.h"

#include "scene/scene.h"

namespace molray {

namespace {

struct Element {
    double* radius;
    Color* color;
};

// The element of a code, or nulls for a code the program does not know.
Element element_of(std::int16_t code) {
    switch (code) {
        case 1: return {&hydrogen_radius, &h_color};
        case 6: return {&carbon_radius, &c_color};
        case 7: return {&nitrogen_radius, &n_color};
        case 8: return {&oxygen_radius, &o_color};
        case 15: return {&phosphorus_radius, &p_color};
        case 16: return {&sulfur_radius, &s_color};
        default: return {nullptr, nullptr};
    }
}

}  // namespace

void load_pointers() {
    std::size_t i = 0;
    for (; i < max_spheres && spherray[i].code != 0; ++i) {
        // An unknown element keeps the colour (0, 0, 0) and radius 0 it started with.
        const Element e = element_of(spherray[i].code);
        if (e.radius != nullptr) {
            spherray[i].color = *e.color;
            sph_radius[i] = *e.radius;
        }
        kd_ptr[i] = &spherray[i].color;
        // These replace whatever the attribute data file gave.
        n[i] = 100.0;
        ks[i] = 0.9;
    }
    num_spheres = static_cast<std::int16_t>(i);
}

}  // namespace molray
