#include "tracer/lit_shading.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "scene/numeric.h"
#include "tracer/intersection.h"
#include "tracer/light_cells.h"
#include "tracer/shading.h"
#include "tracer/sky_directions.h"
#include "tracer/vector_ops.h"

namespace molray {

namespace {

// Nearer than this a root is the surface's own neighbourhood: the integer
// hit point lies up to sqrt 3 from the true surface.
constexpr double near_limit = 2.0;
constexpr double no_distance_limit = std::numeric_limits<double>::infinity();

}  // namespace

bool lit_shading_on() { return cast_shadows || ao_samples > 0; }

void prepare_lit_shading() {
    prepare_sky_directions(ao_samples);
    if (cast_shadows) prepare_light_cells();
}

bool any_hit_exhaustive(Ray ray, double from, double to, std::int32_t skip) {
    for (std::int32_t j = 0; j < num_spheres; ++j) {
        if (j == skip) continue;
        const double tj = check_sphere_intersection(*sph_cptr[std::size_t(j)], sph_radius[std::size_t(j)], ray);
        if (tj > from && (tj < to || to == no_distance_limit)) return true;
    }
    return false;
}

bool light_hidden(Hit hit, const Vec3& toward, double dist, double ct) {
    // The surface itself faces away from the light, or lies edge on to it.
    if (ct == 0) return true;
    return any_hit_exhaustive({hit.point, toward}, near_limit, dist, hit.sphere);
}

double sky_share(Hit hit) {
    Vec3 normal = hit.normal;
    normalize(normal);
    double open = 0;
    double all = 0;
    for (std::int32_t k = 0; k < count_sky_directions(); ++k) {
        const Vec3& d = sky_direction(k);
        const double c = dot(d, normal);
        if (!(c > 0)) continue;
        all = double(wide(all) + c);
        if (!any_hit_exhaustive({hit.point, d}, near_limit, no_distance_limit, hit.sphere))
            open = double(wide(open) + c);
    }
    return all == 0 ? 1.0 : double(wide(open) / all);
}

Color get_lit_cont(Ray ray, Hit hit) {
    // 1. The cosines of every light, as get_local_cont has them, and whether
    //    the light is hidden. A light of weight 0 is never hidden.
    std::array<bool, max_lights> hidden{};
    for (std::int16_t i = 0; i < num_lights; ++i) {
        const Vec3& light = *light_sptr[std::size_t(i)];
        get_costp(i, light, ray, hit);
        if (!cast_shadows || ff[std::size_t(i)] == 0) continue;
        Vec3 toward = {double(wide(light.x) - hit.point.x), double(wide(light.y) - hit.point.y),
                       double(wide(light.z) - hit.point.z)};
        const double dist =
            std::sqrt(double(wide(toward.x) * toward.x + wide(toward.y) * toward.y + wide(toward.z) * toward.z));
        normalize(toward);
        hidden[std::size_t(i)] = light_hidden(hit, toward, dist, cos_theta[std::size_t(i)]);
    }
    // 2. The Phong sum over the lights not hidden, in index order.
    const std::int32_t s = inted;
    const Color& kd = *kd_ptr[std::size_t(s)];
    Color sum = {0, 0, 0};
    for (std::int16_t i = 0; i < num_lights; ++i) {
        const std::size_t li = std::size_t(i);
        if (hidden[li]) continue;
        const Color& intensity = *light_iptr[li];
        const double highlight = std::pow(cos_phi[li], n[std::size_t(s)]);
        const double term_r = double(wide(ks[std::size_t(s)]) * highlight + wide(cos_theta[li]) * kd.r);
        sum.r = double(wide(sum.r) + wide(term_r) * (wide(ff[li]) * intensity.r));
        const double term_g = double(wide(ks[std::size_t(s)]) * highlight + wide(cos_theta[li]) * kd.g);
        sum.g = double(wide(sum.g) + wide(term_g) * (wide(ff[li]) * intensity.g));
        const double term_b = double(wide(ks[std::size_t(s)]) * highlight + wide(cos_theta[li]) * kd.b);
        sum.b = double(wide(sum.b) + wide(term_b) * (wide(ff[li]) * intensity.b));
    }
    // 3. The ambient term, weighed by the open sky.
    const double a = ao_samples > 0 ? sky_share(hit) : 1.0;
    return {double(wide(ambient_l.r) * kd.r * a + sum.r), double(wide(ambient_l.g) * kd.g * a + sum.g),
            double(wide(ambient_l.b) * kd.b * a + sum.b)};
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
        v[h] = {double(int(ray.origin.x) - int(hit.point.x)), double(int(ray.origin.y) - int(hit.point.y)),
                double(int(ray.origin.z) - int(hit.point.z))};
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
                    const Blocked b = light_cells_blocked(i, point, l[h], dist, hit.sphere);
                    out = b == Blocked::unknown ? any_hit_exhaustive({point, l[h]}, near_limit, dist, hit.sphere)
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
            const double power = n[std::size_t(hits[h].sphere)];
            // +0 to any positive power is +0.
            highlight[h][li] = c == 0 && !std::signbit(c) && power > 0 ? 0.0 : std::pow(c, power);
        }
    }
    for (int h = 0; h < count; ++h) {
        const std::int32_t s = hits[h].sphere;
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
