#include "placement/scaling.h"

#include <cmath>
#include <cstdio>

#include "driver/numeric.h"
#include "driver/scene.h"
#include "placement/rotation.h"

namespace molray {

namespace {

wide squared_length(const Vec3& v) { return wide(v.x) * v.x + wide(v.y) * v.y + wide(v.z) * v.z; }

}  // namespace

bool get_multk() {
    // 1. The atom farthest from the origin; the first of equals stays.
    double farthest = 0.0;
    std::int16_t far_atom = 0;
    for (std::int16_t i = 0; i < num_spheres; ++i) {
        const double distance = std::sqrt(double(squared_length(spherray[i].center)));
        if (distance > farthest) {
            farthest = distance;
            far_atom = i;
        }
    }
    // 2. No atom away from the origin leaves nothing to scale by.
    if (!(farthest > 0.0)) return false;
    // 3. Half the smaller side over that distance.
    const double side = width < height ? width : height;
    multk = std::sqrt(double((wide(side) / 2) * (wide(side) / 2) / squared_length(spherray[far_atom].center)));
    std::printf("The image scaling constant is calculated to be %f\n", multk);
    return true;
}

void mov_spheres() {
    for (std::int16_t i = 0; i < num_spheres; ++i) {
        Vec3& c = spherray[i].center;
        // Scale, then turn about the molecule's own origin, then move.
        c = {double(wide(c.x) * multk), double(wide(c.y) * multk), double(wide(c.z) * multk)};
        rotate_point(spherray[i], spherray[i]);
        c = {double(wide(c.x) + wide(width) / 2), double(wide(c.y) + wide(height) / 2),
             double(wide(c.z) - inscreen)};
        sph_cptr[i] = &c;
        sph_radius[i] = double(wide(sph_radius[i]) * multk);
    }
}

}  // namespace molray
