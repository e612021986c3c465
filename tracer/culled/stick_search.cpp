#include "tracer/culled/stick_search.h"

#include <cmath>
#include <cstdint>
#include <span>

#include "tracer/camera.h"
#include "tracer/culled/stick_tiles.h"
#include "tracer/objects.h"
#include "tracer/scene_search.h"

namespace molray {

int nearer_sticks(std::int16_t y, int x0, int count, Hit* hits, Hit* sticks) {
    const IntPoint origin = get_ray_origin();
    const std::span<const std::int32_t> everywhere = sticks_everywhere();
    int found = 0;
    for (int j = 0; j < count; ++j) {
        sticks[j].object = -1;
        const int x = x0 + j;
        const std::span<const std::int32_t> near_here = sticks_near(x, y);
        if (near_here.empty() && everywhere.empty()) continue;
        // Each worked out when a stick first needs it: the exact ray, the
        // direction in plain doubles for the quick test, and where the
        // sphere the search found lies along the ray.
        Ray ray{};
        bool built = false;
        Vec3 d{};
        bool aimed = false;
        const std::int32_t sphere = hits[j].object;
        double sphere_near = INFINITY, sphere_far = INFINITY;
        bool placed = sphere == -1;
        const auto place_sphere = [&] {
            placed = true;
            // Its integer point is within a unit of the real one on each
            // axis, but says nothing when held at the 16-bit limits.
            const IntPoint& p = hits[j].point;
            const auto held = [](std::int16_t v) { return v == INT16_MAX || v == INT16_MIN; };
            if (held(p.x) || held(p.y) || held(p.z)) {
                sphere_near = 0;
                return;
            }
            const double px = double(p.x) - origin.x, py = double(p.y) - origin.y, pz = double(p.z) - origin.z;
            const double reach = std::sqrt(px * px + py * py + pz * pz);
            sphere_near = reach - 1.75;
            sphere_far = reach * (1 + 1e-9) + 1.75;
        };
        double best = -1.0;
        double best_s = 0.0;
        std::int32_t index = -1;
        const auto consider = [&](std::span<const std::int32_t> listed) {
            for (const std::int32_t k : listed) {
                const StickBox& box = stick_box(k);
                if (x < box.x0 || x > box.x1 || y < box.y0 || y > box.y1) continue;
                const StickTerms& terms = stick_terms(k);
                if (!placed) place_sphere();
                // Surely behind the sphere, or behind a stick already found,
                // wherever the ray meets it.
                if (terms.closest > sphere_far || (index != -1 && terms.closest > best)) continue;
                if (!stick_near_pixel(terms, x, y)) continue;
                if (!aimed) {
                    d = {double(x) - viewer.x, double(y) - viewer.y, -viewer.z};
                    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                    d = {d.x / length, d.y / length, d.z / length};
                    aimed = true;
                }
                double near = 0, far = 0;
                if (!stick_may_meet(terms, d, near, far)) continue;
                // Surely behind the sphere, or behind a stick already found.
                if (near > sphere_far || (index != -1 && near > best)) continue;
                if (!built) {
                    ray = primary_ray(std::int16_t(x), y);
                    built = true;
                }
                const std::int32_t object = num_spheres + k;
                const StickRoot root = object_stick_root(object, ray);
                if (nearer(root.tt, object, best, index)) {
                    best = root.tt;
                    best_s = root.s;
                    index = object;
                }
            }
        };
        consider(near_here);
        consider(everywhere);
        if (index == -1) continue;
        // The sphere's own value, as the definition compares it, unless the
        // stick is surely nearer: the stick, of the higher index, wins a tie.
        if (sphere != -1 && !(best < sphere_near) && !nearer(best, index, object_root(sphere, ray), sphere)) continue;
        sticks[j] = stick_hit(ray, index, {best, best_s});
        hits[j].object = -1;
        ++found;
    }
    return found;
}

}  // namespace molray
