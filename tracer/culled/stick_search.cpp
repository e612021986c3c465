#include "tracer/culled/stick_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "tracer/camera.h"
#include "tracer/culled/stick_tiles.h"
#include "tracer/cylinder.h"
#include "tracer/objects.h"
#include "tracer/scene_search.h"
#include "tracer/shading.h"

namespace molray {

namespace {

// What one pixel of the batch knows of its ray, each part worked out when a
// stick first needs it: the exact ray, the direction in plain doubles for
// the quick test, where the sphere the search found lies along the ray, and
// the nearest stick so far.
struct PixelRay {
    Ray ray;
    Vec3 d;
    bool built, aimed, placed;
    double sphere_near, sphere_far;
    double best, best_s;
    std::int32_t index;
};

// Its integer point is within a unit of the real one on each axis, but says
// nothing when held at the 16-bit limits.
void place_sphere(PixelRay& p, const Hit& hit, IntPoint origin) {
    p.placed = true;
    if (hit.object == -1) return;
    const auto held = [](std::int16_t v) { return v == INT16_MAX || v == INT16_MIN; };
    if (held(hit.point.x) || held(hit.point.y) || held(hit.point.z)) {
        p.sphere_near = 0;
        return;
    }
    const double px = double(hit.point.x) - origin.x, py = double(hit.point.y) - origin.y,
                 pz = double(hit.point.z) - origin.z;
    const double reach = std::sqrt(px * px + py * py + pz * pz);
    p.sphere_near = reach - 1.75;
    p.sphere_far = reach * (1 + 1e-9) + 1.75;
}

}  // namespace

int nearer_sticks(std::int16_t y, int x0, int count, Hit* hits, Hit* sticks) {
    const IntPoint origin = get_ray_origin();
    // Only what says that nothing is known yet is set.
    PixelRay pixels[shade_batch];
    for (int j = 0; j < count; ++j) {
        PixelRay& p = pixels[j];
        p.built = p.aimed = p.placed = false;
        p.sphere_near = p.sphere_far = INFINITY;
        p.best = -1.0;
        p.index = -1;
    }
    const RowAim aim = row_aim(y);
    const int x1 = x0 + count - 1;
    // Stick by stick over the pixels it may show: a batch lies in one or
    // two tiles, whose lists are merged in ascending order, and the sticks
    // every pixel tests.
    const auto test = [&](std::int32_t k) {
        const StickBox& box = stick_box(k);
        if (y < box.y0 || y > box.y1) return;
        const StickTerms& terms = stick_terms(k);
        const Bond& bond = bonds[std::size_t(k)];
        const Vec3& a = *sph_cptr[std::size_t(bond.i)];
        const Vec3& b = *sph_cptr[std::size_t(bond.j)];
        const Vec3 u = {b.x - a.x, b.y - a.y, b.z - a.z};
        const Vec3 w = {double(origin.x) - a.x, double(origin.y) - a.y, double(origin.z) - a.z};
        // The exact root's parts, once a ray of the batch needs them.
        StickParts exact{};
        bool parted = false;
        double first = 0, last = 0;
        stick_columns(terms, y, first, last);
        const int from = std::max({x0, int(box.x0), first > x0 ? int(std::ceil(std::min(first, 32768.0))) : x0});
        const int to = std::min({x1, int(box.x1), last < x1 ? int(std::floor(std::max(last, -32769.0))) : x1});
        const std::int32_t object = num_spheres + k;
        for (int x = from; x <= to; ++x) {
            PixelRay& p = pixels[x - x0];
            if (!p.placed) place_sphere(p, hits[x - x0], origin);
            // Surely behind the sphere, or behind a stick already found,
            // wherever the ray meets it.
            if (terms.closest > p.sphere_far || (p.index != -1 && terms.closest > p.best)) continue;
            if (!p.aimed) {
                p.d = {double(x) - viewer.x, double(y) - viewer.y, -viewer.z};
                const double length = std::sqrt(p.d.x * p.d.x + p.d.y * p.d.y + p.d.z * p.d.z);
                p.d = {p.d.x / length, p.d.y / length, p.d.z / length};
                p.aimed = true;
            }
            double near = 0, far = 0;
            if (!stick_may_meet(terms, u, w, p.d, near, far)) continue;
            if (near > p.sphere_far || (p.index != -1 && near > p.best)) continue;
            if (!p.built) {
                // primary_ray's, with the row's shared parts.
                p.ray = {origin, aimed_direction(std::int16_t(x), aim)};
                p.built = true;
            }
            if (!parted) {
                exact = stick_parts(a, b, bond_radius, origin);
                parted = true;
            }
            const StickRoot root = stick_root_from(exact, p.ray.dir);
            if (nearer(root.tt, object, p.best, p.index)) {
                p.best = root.tt;
                p.best_s = root.s;
                p.index = object;
            }
        }
    };
    const std::span<const std::int32_t> a = sticks_near(x0, y);
    const std::span<const std::int32_t> b = sticks_near(x1, y);
    // One tile, unless the lists differ: an empty list may begin where the
    // next tile's does.
    if (a.data() == b.data() && a.size() == b.size()) {
        for (const std::int32_t k : a) test(k);
    } else {
        std::size_t i = 0, j = 0;
        while (i < a.size() || j < b.size()) {
            if (j == b.size() || (i < a.size() && a[i] < b[j])) {
                test(a[i++]);
            } else if (i == a.size() || b[j] < a[i]) {
                test(b[j++]);
            } else {
                test(a[i++]);
                ++j;
            }
        }
    }
    for (const std::int32_t k : sticks_everywhere()) test(k);
    int found = 0;
    for (int j = 0; j < count; ++j) {
        sticks[j].object = -1;
        PixelRay& p = pixels[j];
        if (p.index == -1) continue;
        // The sphere's own value, as the definition compares it, unless the
        // stick is surely nearer: the stick, of the higher index, wins a tie.
        const std::int32_t sphere = hits[j].object;
        if (sphere != -1 && !(p.best < p.sphere_near) && !nearer(p.best, p.index, object_root(sphere, p.ray), sphere)) {
            continue;
        }
        sticks[j] = stick_hit(p.ray, p.index, {p.best, p.best_s});
        hits[j].object = -1;
        ++found;
    }
    return found;
}

}  // namespace molray
