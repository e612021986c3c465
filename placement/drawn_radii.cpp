#include "placement/drawn_radii.h"

#include <vector>

#include "placement/scaling.h"
#include "scene/numeric.h"
#include "scene/scene.h"

namespace molray {

void draw_radii() {
    if (style == Style::spacefill) return;
    const double m = placement_factor();
    const double rc = double(wide(style == Style::sticks ? 0.25 : 0.15) * m);
    bond_radius = rc;
    std::vector<bool> joined;
    if (style == Style::sticks) {
        joined.assign(std::size_t(num_spheres), false);
        for (const Bond& b : bonds) joined[std::size_t(b.i)] = joined[std::size_t(b.j)] = true;
    }
    for (std::size_t i = 0; i < std::size_t(num_spheres); ++i) {
        // A stick ends in a ball of its own radius, so that it shows no rim.
        if (!joined.empty() && joined[i]) {
            sph_radius[i] = rc;
            continue;
        }
        const double quarter = double(wide(0.25) * sph_radius[i]);
        sph_radius[i] = quarter < rc ? rc : quarter;
    }
}

}  // namespace molray
