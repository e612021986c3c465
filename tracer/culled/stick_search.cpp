#include "tracer/culled/stick_search.h"

#include <cmath>
#include <span>

#include "tracer/camera.h"
#include "tracer/culled/stick_tiles.h"
#include "tracer/objects.h"
#include "tracer/scene_search.h"

namespace molray {

int nearer_sticks(std::int16_t y, int x0, int count, Hit* hits, Hit* sticks) {
    int found = 0;
    for (int j = 0; j < count; ++j) {
        sticks[j].object = -1;
        const int x = x0 + j;
        Ray ray{};
        bool built = false;
        // The direction in plain doubles, for the quick test.
        Vec3 d = {double(x) - viewer.x, double(y) - viewer.y, -viewer.z};
        const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        d = {d.x / length, d.y / length, d.z / length};
        double best = -1.0;
        std::int32_t index = -1;
        const auto consider = [&](std::span<const std::int32_t> listed) {
            for (const std::int32_t k : listed) {
                const StickBox& box = stick_box(k);
                if (x < box.x0 || x > box.x1 || y < box.y0 || y > box.y1) continue;
                if (!stick_may_meet(stick_terms(k), d)) continue;
                if (!built) {
                    ray = primary_ray(std::int16_t(x), y);
                    built = true;
                }
                const std::int32_t object = num_spheres + k;
                const double value = object_root(object, ray);
                if (nearer(value, object, best, index)) {
                    best = value;
                    index = object;
                }
            }
        };
        consider(sticks_near(x, y));
        consider(sticks_everywhere());
        if (index == -1) continue;
        // The sphere's own value, as the definition compares it: the stick,
        // of the higher index, wins a tie.
        const std::int32_t sphere = hits[j].object;
        if (sphere != -1 && !nearer(best, index, object_root(sphere, ray), sphere)) continue;
        sticks[j] = object_hit(ray, index, best);
        hits[j].object = -1;
        ++found;
    }
    return found;
}

}  // namespace molray
