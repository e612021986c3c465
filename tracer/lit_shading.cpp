#include "tracer/lit_shading.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "scene/numeric.h"
#include "tracer/objects.h"
#include "tracer/scene_search.h"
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

void prepare_lit_shading() { prepare_sky_directions(ao_samples); }

bool light_hidden(Hit hit, const Vec3& toward, double dist, double ct) {
    // The surface itself faces away from the light, or lies edge on to it.
    if (ct == 0) return true;
    return any_hit({hit.point, toward}, near_limit, dist, excluded_by(hit));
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
        if (!any_hit({hit.point, d}, near_limit, no_distance_limit, excluded_by(hit))) open = double(wide(open) + c);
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
    const std::int32_t s = material_of(hit);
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

}  // namespace molray
