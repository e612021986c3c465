#include "placement/scaling.h"

#include <cmath>
#include <optional>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "placement/rotation.h"

namespace molray {

namespace {

wide squared_length(const Vec3& v) { return wide(v.x) * v.x + wide(v.y) * v.y + wide(v.z) * v.z; }

double smaller_side() { return width < height ? width : height; }

// Steps 1 to 3 of get_multk: the constant; 0.0 when an atom lies too far out
// for one (a coordinate beyond the double range, or one so far away, beyond
// about 1e164 for a 400-pixel image, that the constant underflows); nothing
// when no atom lies away from the origin.
std::optional<double> fit_constant() {
    // 1. The atom farthest from the origin; the first of equals stays.
    double farthest = 0.0;
    std::int32_t far_atom = 0;
    for (std::int32_t i = 0; i < num_spheres; ++i) {
        const wide squared = squared_length(spherray[i].center);
        // Only an infinite coordinate gives an infinite wide square; scaled
        // by any constant it would stay infinite, or become NaN at 0.
        if (std::isinf(squared)) return 0.0;
        const double distance = std::sqrt(double(squared));
        if (distance > farthest) {
            farthest = distance;
            far_atom = i;
        }
    }
    // 2. No atom away from the origin leaves nothing to scale by.
    if (!(farthest > 0.0)) return std::nullopt;
    // 3. Half the smaller side over that distance.
    const double side = smaller_side();
    return std::sqrt(double((wide(side) / 2) * (wide(side) / 2) / squared_length(spherray[far_atom].center)));
}

}  // namespace

Fit get_multk() {
    if (num_spheres == 0) return Fit::no_atoms;
    const std::optional<double> k = fit_constant();
    // An infinite constant (centres within about 1e-154 of the origin) would
    // put every atom at infinity, and one of 0 every atom on one point. An
    // image without a side is the exception: it has no pixels to put them in.
    if (!k || std::isinf(*k)) return Fit::at_origin;
    if (!(*k > 0.0) && smaller_side() > 0) return *k == 0.0 ? Fit::too_far : Fit::at_origin;
    multk = *k;
    return Fit::fitted;
}

void mov_spheres() {
    sph_cptr.resize(std::size_t(num_spheres));
    const Turn turn = get_turn();  // the same for every atom
    for (std::int32_t i = 0; i < num_spheres; ++i) {
        Vec3& c = spherray[i].center;
        // Scale, then turn about the molecule's own origin, then move.
        c = {double(wide(c.x) * multk), double(wide(c.y) * multk), double(wide(c.z) * multk)};
        rotate_point(spherray[i], spherray[i], turn);
        c = {double(wide(c.x) + wide(width) / 2), double(wide(c.y) + wide(height) / 2),
             double(wide(c.z) - inscreen)};
        sph_cptr[i] = &c;
        sph_radius[i] = double(wide(sph_radius[i]) * multk);
    }
}

}  // namespace molray
