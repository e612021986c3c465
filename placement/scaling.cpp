#include "placement/scaling.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "placement/framing.h"
#include "placement/rotation.h"
#include "scene/numeric.h"
#include "scene/scene.h"
#include "scene/split_work.h"

namespace molray {

namespace {

wide squared_length(const Vec3& v) { return wide(v.x) * v.x + wide(v.y) * v.y + wide(v.z) * v.z; }

double smaller_side() { return width < height ? width : height; }

// Below this many atoms a part is not worth a thread of its own.
constexpr std::size_t atoms_per_part = 16384;

// The farthest atom of atoms begin .. end - 1: the first of equals, or
// `infinite` for a centre whose square is infinite.
struct Farthest {
    std::size_t begin;
    double distance = 0.0;
    std::int32_t atom = 0;
    bool infinite = false;
};
Farthest farthest_of(std::size_t begin, std::size_t end) {
    Farthest far{begin};
    for (std::size_t i = begin; i < end; ++i) {
        const wide squared = squared_length(spherray[i].center);
        // Only an infinite coordinate gives an infinite wide square; scaled
        // by any constant it would stay infinite, or become NaN at 0.
        if (std::isinf(squared)) {
            far.infinite = true;
            return far;
        }
        const double distance = std::sqrt(double(squared));
        if (distance > far.distance) {
            far.distance = distance;
            far.atom = std::int32_t(i);
        }
    }
    return far;
}

// Steps 1 to 3 of get_multk: the constant; 0.0 when an atom lies too far out
// for one (a coordinate beyond the double range, or one so far away, beyond
// about 1e164 for a 400-pixel image, that the constant underflows); nothing
// when no atom lies away from the origin.
std::optional<double> fit_constant(int threads) {
    // 1. The atom farthest from the origin; the first of equals stays. Parts
    //    of the atoms side by side, then their farthest in the atoms' order,
    //    so that a later part's equal one does not take the place either.
    std::vector<Farthest> parts;
    std::mutex parts_lock;
    split_work(std::size_t(num_spheres), threads, atoms_per_part, [&](std::size_t begin, std::size_t end) {
        const Farthest far = farthest_of(begin, end);
        const std::lock_guard<std::mutex> held(parts_lock);
        parts.push_back(far);
    });
    std::sort(parts.begin(), parts.end(), [](const Farthest& a, const Farthest& b) { return a.begin < b.begin; });
    double farthest = 0.0;
    std::int32_t far_atom = 0;
    for (const Farthest& part : parts) {
        if (part.infinite) return 0.0;
        if (part.distance > farthest) {
            farthest = part.distance;
            far_atom = part.atom;
        }
    }
    // 2. No atom away from the origin leaves nothing to scale by.
    if (!(farthest > 0.0)) return std::nullopt;
    // 3. Half the smaller side over that distance.
    const double side = smaller_side();
    return std::sqrt(double((wide(side) / 2) * (wide(side) / 2) / squared_length(spherray[far_atom].center)));
}

}  // namespace

Fit get_multk(int threads) {
    if (num_spheres == 0) return Fit::no_atoms;
    const std::optional<double> k = fit_constant(threads);
    // An infinite constant (centres within about 1e-154 of the origin) would
    // put every atom at infinity, and one of 0 every atom on one point. An
    // image without a side is the exception: it has no pixels to put them in.
    if (!k || std::isinf(*k)) return Fit::at_origin;
    if (!(*k > 0.0) && smaller_side() > 0) return *k == 0.0 ? Fit::too_far : Fit::at_origin;
    multk = *k;
    return Fit::fitted;
}

// A parallel view keeps the size the perspective gives the molecule at the
// depth of its origin.
double placement_factor() { return parallel_view ? double(wide(multk) * depth_factor()) : multk; }

void mov_spheres(int threads) {
    sph_cptr.resize(std::size_t(num_spheres));
    const Turn turn = get_turn();  // the same for every atom
    const double m = placement_factor();
    // Each atom on its own, so parts of them side by side.
    split_work(std::size_t(num_spheres), threads, atoms_per_part, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            Vec3& c = spherray[i].center;
            // Scale, then turn about the molecule's own origin, then move.
            c = {double(wide(c.x) * m), double(wide(c.y) * m), double(wide(c.z) * m)};
            rotate_point(spherray[i], spherray[i], turn);
            c = {double(wide(c.x) + wide(width) / 2), double(wide(c.y) + wide(height) / 2),
                 double(wide(c.z) - inscreen)};
            sph_cptr[i] = &c;
            sph_radius[i] = double(wide(sph_radius[i]) * m);
        }
    });
}

}  // namespace molray
