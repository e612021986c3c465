#include "input/element_binding.h"

#include "scene/elements.h"
#include "scene/scene.h"

namespace molray {

namespace {

// The element of a code, or null for a code the program does not know.
const Element* element_of(std::int16_t code) {
    for (const Element& e : elements) {
        if (e.code == code) return &e;
    }
    return nullptr;
}

}  // namespace

void load_pointers() {
    std::size_t i = 0;
    for (; i < max_spheres && spherray[i].code != 0; ++i) {
        // The element table wins for every element it lists; an element it
        // does not list, and one the program does not know at all, keep what
        // they would have without it: the colour (0, 0, 0) and radius 0 it
        // started with, for an unknown one.
        const std::int16_t code = spherray[i].code;
        if (code > 0 && static_cast<std::size_t>(code) <= max_element_code && element_table[static_cast<std::size_t>(code)].listed) {
            spherray[i].color = element_table[static_cast<std::size_t>(code)].color;
            sph_radius[i] = element_table[static_cast<std::size_t>(code)].radius;
        } else if (const Element* e = element_of(code)) {
            spherray[i].color = e->color;
            sph_radius[i] = e->radius;
        }
        kd_ptr[i] = &spherray[i].color;
        // These replace whatever the attribute data file gave.
        n[i] = 100.0;
        ks[i] = 0.9;
    }
    num_spheres = static_cast<std::int16_t>(i);
}

}  // namespace molray
