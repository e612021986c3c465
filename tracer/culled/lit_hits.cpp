#include "tracer/culled/lit_hits.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "scene/numeric.h"
#include "tracer/camera.h"
#include "tracer/culled/light_cells.h"
#include "tracer/lit_shading.h"
#include "tracer/objects.h"
#include "tracer/scene_search.h"
#include "tracer/shading.h"
#include "tracer/vector_ops.h"

namespace molray {

namespace {

constexpr double near_limit = 2.0;  // as the definition's shadow test

}  // namespace

void prepare_lit_hits(bool culled, int threads) {
    clear_light_cells();
    if (culled && cast_shadows) prepare_light_cells(threads);
}

void shade_lit_hits(Ray ray, const Hit* hits, int count, Color* colours) {
    // shade_hits' steps, with the same operations on the same values, and
    // between them whether each light is hidden: where the light's table
    // decides, by it, else by the definition's own test.
    if (count > shade_batch) count = shade_batch;
    const std::int16_t lights = count_active_lights();
    Vec3 nn[shade_batch], v[shade_batch], l[shade_batch];
    double ct[shade_batch][max_lights], highlight[shade_batch][max_lights];
    bool hidden[shade_batch][max_lights];
    for (int h = 0; h < count; ++h) {
        const Hit& hit = hits[h];
        nn[h] = hit.normal;
        normalize(nn[h]);
        v[h] = view_vector(ray.origin, hit.point);
        if (lights > 0) normalize(v[h]);
    }
    for (std::int16_t k = 0; k < lights; ++k) {
        const std::int16_t i = active_light(k);
        const std::size_t li = std::size_t(i);
        const Vec3& light = *light_sptr[li];
        const bool shadowed = cast_shadows && ff[li] != 0;
        for (int h = 0; h < count; ++h) {
            const Hit& hit = hits[h];
            const IntPoint& point = hit.point;
            l[h] = {double(wide(light.x) - point.x), double(wide(light.y) - point.y), double(wide(light.z) - point.z)};
            const double dist =
                std::sqrt(double(wide(l[h].x) * l[h].x + wide(l[h].y) * l[h].y + wide(l[h].z) * l[h].z));
            normalize(l[h]);
            double c = dot(l[h], nn[h]);
            if (c < 0) c = 0;
            ct[h][li] = c;
            bool out = false;
            if (shadowed) {
                out = c == 0;
                if (!out) {
                    const Blocked b = light_cells_blocked(i, point, l[h], dist, excluded_by(hit));
                    out = b == Blocked::unknown ? any_hit({point, l[h]}, near_limit, dist, excluded_by(hit))
                                                : b == Blocked::yes;
                }
            }
            hidden[h][li] = out;
        }
        for (int h = 0; h < count; ++h) {
            if (hidden[h][li]) continue;
            const double twice = double(wide(2) * ct[h][li]);
            Vec3 r = {double(wide(twice) * nn[h].x - l[h].x), double(wide(twice) * nn[h].y - l[h].y),
                      double(wide(twice) * nn[h].z - l[h].z)};
            normalize(r);
            double c = dot(r, v[h]);
            if (c < 0) c = 0;
            const double power = n[std::size_t(material_of(hits[h]))];
            // +0 to any positive power is +0.
            highlight[h][li] = c == 0 && !std::signbit(c) && power > 0 ? 0.0 : std::pow(c, power);
        }
    }
    for (int h = 0; h < count; ++h) {
        const std::int32_t s = material_of(hits[h]);
        const std::size_t si = std::size_t(s);
        const Color& kd = *kd_ptr[si];
        Color sum = {0, 0, 0};
        for (std::int16_t k = 0; k < lights; ++k) {
            const std::size_t li = std::size_t(active_light(k));
            if (hidden[h][li]) continue;
            const Color& intensity = *light_iptr[li];
            const double term_r = double(wide(ks[si]) * highlight[h][li] + wide(ct[h][li]) * kd.r);
            sum.r = double(wide(sum.r) + wide(term_r) * (wide(ff[li]) * intensity.r));
            const double term_g = double(wide(ks[si]) * highlight[h][li] + wide(ct[h][li]) * kd.g);
            sum.g = double(wide(sum.g) + wide(term_g) * (wide(ff[li]) * intensity.g));
            const double term_b = double(wide(ks[si]) * highlight[h][li] + wide(ct[h][li]) * kd.b);
            sum.b = double(wide(sum.b) + wide(term_b) * (wide(ff[li]) * intensity.b));
        }
        const double a = ao_samples > 0 ? sky_share(hits[h]) : 1.0;
        colours[h] = {double(wide(ambient_l.r) * kd.r * a + sum.r), double(wide(ambient_l.g) * kd.g * a + sum.g),
                      double(wide(ambient_l.b) * kd.b * a + sum.b)};
    }
}

}  // namespace molray
