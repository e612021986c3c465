#include "input/element_binding.h"

#include "input/element_table.h"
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
    std::size_t count = 0;
    while (count < spherray.size() && spherray[count].code != 0) ++count;
    // Every table sized for the spheres in use.
    sph_radius.assign(count, 0.0);
    sph_cptr.assign(count, nullptr);
    kd_ptr.resize(count);
    n.resize(count > 0 ? count : 1);
    ks.resize(count > 0 ? count : 1);
    // Only a style that draws bonds needs the covalent radii.
    const bool bonded = style != Style::spacefill;
    sph_covalent.assign(bonded ? count : 0, no_covalent_radius);
    for (std::size_t i = 0; i < count; ++i) {
        // The element table wins for every element it lists; an element it
        // does not list keeps what it would have without it, and an unknown
        // one the colour (0, 0, 0) and radius 0 it started with.
        const auto code = static_cast<std::size_t>(spherray[i].code);
        if (spherray[i].code > 0 && code < element_table.size() && element_table[code].listed) {
            spherray[i].color = element_table[code].color;
            sph_radius[i] = element_table[code].radius;
        } else if (const Element* e = element_of(spherray[i].code)) {
            spherray[i].color = e->color;
            sph_radius[i] = e->radius;
        }
        if (bonded) {
            // A code of the standard table has its covalent radius whatever
            // gave the atom its radius and colour, unless the element table
            // gives another.
            const bool listed = spherray[i].code > 0 && code < element_table.size() && element_table[code].listed;
            sph_covalent[i] =
                listed ? element_table[code].covalent : standard_covalent_radius(spherray[i].code > 0 ? code : 0);
        }
        kd_ptr[i] = &spherray[i].color;
        // These replace whatever the attribute data file gave.
        n[i] = 100.0;
        ks[i] = 0.9;
    }
    num_spheres = static_cast<std::int32_t>(count);
}

}  // namespace molray
