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
        // An unknown element keeps the colour (0, 0, 0) and radius 0 it started with.
        if (const Element* e = element_of(spherray[i].code)) {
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
