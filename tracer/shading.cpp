#include "tracer/shading.h"

#include <cmath>

#include "driver/numeric.h"
#include "tracer/vector_ops.h"

namespace molray {

void get_costp(std::int16_t i, const Vec3& light, Ray ray, Hit hit) {
    // 1. Toward the light, and the normal, both of unit length.
    Vec3 l = {double(wide(light.x) - hit.point.x), double(wide(light.y) - hit.point.y),
              double(wide(light.z) - hit.point.z)};
    Vec3 nn = hit.normal;
    normalize(l);
    normalize(nn);
    // 2. Diffuse cosine, clamped at 0.
    double ct = dot(l, nn);
    if (ct < 0) ct = 0;
    // 3. Mirror direction formed with the clamped cosine: a light behind the
    //    surface gives R = -L and may still add its highlight.
    const double k = double(wide(2) * ct);
    Vec3 r = {double(wide(k) * nn.x - l.x), double(wide(k) * nn.y - l.y), double(wide(k) * nn.z - l.z)};
    normalize(r);
    // 4. Toward the ray's start, in integer arithmetic.
    Vec3 v = {double(int(ray.origin.x) - int(hit.point.x)), double(int(ray.origin.y) - int(hit.point.y)),
              double(int(ray.origin.z) - int(hit.point.z))};
    normalize(v);
    // 5. Specular cosine, clamped at 0.
    double cp = dot(r, v);
    if (cp < 0) cp = 0;
    cos_theta[i] = ct;
    cos_phi[i] = cp;
}

Color get_intensities(const Color& kd) {
    const std::int16_t s = inted;
    Color sum = {0, 0, 0};
    for (std::int16_t i = 0; i < num_lights; ++i) {
        const Color& intensity = *light_iptr[i];
        // The same power serves the three channels; it carries no sphere colour.
        const double highlight = std::pow(cos_phi[i], n[s]);
        const double term_r = double(wide(ks[s]) * highlight + wide(cos_theta[i]) * kd.r);
        sum.r = double(wide(sum.r) + wide(term_r) * (wide(ff[i]) * intensity.r));
        const double term_g = double(wide(ks[s]) * highlight + wide(cos_theta[i]) * kd.g);
        sum.g = double(wide(sum.g) + wide(term_g) * (wide(ff[i]) * intensity.g));
        const double term_b = double(wide(ks[s]) * highlight + wide(cos_theta[i]) * kd.b);
        sum.b = double(wide(sum.b) + wide(term_b) * (wide(ff[i]) * intensity.b));
    }
    return {double(wide(ambient_l.r) * kd.r + sum.r), double(wide(ambient_l.g) * kd.g + sum.g),
            double(wide(ambient_l.b) * kd.b + sum.b)};
}

Color get_local_cont(Ray ray, Hit hit) {
    // No shadow test: every light counts at every hit point.
    for (std::int16_t i = 0; i < num_lights; ++i) {
        get_costp(i, *light_sptr[i], ray, hit);
    }
    return get_intensities(*kd_ptr[inted]);
}

}  // namespace molray
