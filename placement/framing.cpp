#include "placement/framing.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "placement/rotation.h"
#include "scene/numeric.h"
#include "scene/scene.h"
#include "scene/split_work.h"

namespace molray {

namespace {

double smaller_side() { return width < height ? width : height; }

// Below this many atoms a part is not worth a thread of its own.
constexpr std::size_t atoms_per_part = 16384;

// The centre of the box on one axis: a value replaces the least or the
// greatest only when strictly beyond it, so a NaN never does.
double box_centre(double Vec3::*axis) {
    double least = spherray[0].center.*axis;
    double greatest = least;
    for (std::int32_t i = 1; i < num_spheres; ++i) {
        const double v = spherray[std::size_t(i)].center.*axis;
        if (v < least) least = v;
        if (v > greatest) greatest = v;
    }
    const double sum = double(wide(least) + greatest);
    return double(wide(sum) / 2);
}

}  // namespace

void centre_molecule() {
    if (num_spheres <= 0) return;
    const double cx = box_centre(&Vec3::x);
    const double cy = box_centre(&Vec3::y);
    const double cz = box_centre(&Vec3::z);
    for (std::int32_t i = 0; i < num_spheres; ++i) {
        Vec3& c = spherray[std::size_t(i)].center;
        c = {double(wide(c.x) - cx), double(wide(c.y) - cy), double(wide(c.z) - cz)};
    }
}

double depth_factor() {
    const double eye = viewer.z;
    if (!(wide(eye) + inscreen > 0)) return 1.0;
    return double(wide(eye) / (wide(eye) + inscreen));
}

Fit fit_spheres(int threads) {
    if (num_spheres == 0) return Fit::no_atoms;
    const Turn turn = get_turn();
    // The largest reach; a reach that is not a number never wins, and of
    // equal ones any gives the same constant. A centre beyond the double
    // range has no finite reach: no constant can fit it. Parts of the atoms
    // side by side, each its largest.
    std::vector<double> largest;
    std::vector<bool> finite;
    std::mutex parts_lock;
    split_work(std::size_t(num_spheres), threads, atoms_per_part, [&](std::size_t begin, std::size_t end) {
        double reach = 0.0;
        bool all_finite = true;
        for (std::size_t i = begin; i < end; ++i) {
            Sphere turned;
            rotate_point(turned, spherray[i], turn);
            const Vec3& c = turned.center;
            const double dist = std::sqrt(double(wide(c.x) * c.x + wide(c.y) * c.y));
            const double reach_i = double(wide(dist) + sph_radius[i]);
            if (!std::isfinite(reach_i)) all_finite = false;
            if (reach_i > reach) reach = reach_i;
        }
        const std::lock_guard<std::mutex> held(parts_lock);
        largest.push_back(reach);
        finite.push_back(all_finite);
    });
    double reach = 0.0;
    for (std::size_t k = 0; k < largest.size(); ++k) {
        if (!finite[k]) return Fit::too_far;
        if (largest[k] > reach) reach = largest[k];
    }
    if (!(reach > 0.0)) {
        // Today's end where every centre lies at the origin, as without --fit.
        for (std::int32_t i = 0; i < num_spheres; ++i) {
            const Vec3& c = spherray[std::size_t(i)].center;
            if (c.x != 0 || c.y != 0 || c.z != 0) return Fit::on_axis;
        }
        return Fit::at_origin;
    }
    const double half = double(wide(smaller_side()) / 2);
    const double den = double(wide(reach) * depth_factor());
    const double k = double(wide(half) / den);
    // As for the centres' rule: an infinite constant would put every atom
    // at infinity, one of 0 every atom on one point. An image without a side
    // has no pixels to put them in either way.
    if (std::isinf(k)) return Fit::on_axis;
    if (!(k > 0.0) && smaller_side() > 0) return Fit::too_far;
    multk = k;
    return Fit::fitted;
}

void zoom_multk(std::int32_t percent) { multk = double(wide(multk) * percent / 100); }

}  // namespace molray
