#include "tracer/shading.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "scene/numeric.h"
#include "tracer/camera.h"
#include "tracer/finite_within.h"
#include "tracer/lit_shading.h"
#include "tracer/objects.h"
#include "tracer/vector_ops.h"

namespace molray {

namespace {

// The steps of a light's two cosines at a hit, shared by get_costp and the
// batch of shade_hits, which takes them side by side for many hits.

// 1. Toward the light from the hit point, of unit length.
Vec3 toward_light(const Vec3& light, IntPoint point) {
    Vec3 l = {double(wide(light.x) - point.x), double(wide(light.y) - point.y), double(wide(light.z) - point.z)};
    normalize(l);
    return l;
}

// 2. The diffuse cosine, clamped at 0; nn is the unit normal.
double diffuse_cosine(const Vec3& l, const Vec3& nn) {
    const double ct = dot(l, nn);
    return ct < 0 ? 0 : ct;
}

// 3. The mirror direction, formed with the clamped cosine: a light behind
//    the surface gives R = -L and may still add its highlight.
Vec3 mirror_direction(double ct, const Vec3& nn, const Vec3& l) {
    const double k = double(wide(2) * ct);
    Vec3 r = {double(wide(k) * nn.x - l.x), double(wide(k) * nn.y - l.y), double(wide(k) * nn.z - l.z)};
    normalize(r);
    return r;
}

// 4. Toward the ray's start, in integer arithmetic, of unit length.
Vec3 toward_eye(IntPoint origin, IntPoint point) {
    Vec3 v = view_vector(origin, point);
    normalize(v);
    return v;
}

// 5. The specular cosine, clamped at 0.
double specular_cosine(const Vec3& r, const Vec3& v) {
    const double cp = dot(r, v);
    return cp < 0 ? 0 : cp;
}

}  // namespace

void get_costp(std::int16_t i, const Vec3& light, Ray ray, Hit hit) {
    const Vec3 l = toward_light(light, hit.point);
    Vec3 nn = hit.normal;
    normalize(nn);
    const double ct = diffuse_cosine(l, nn);
    cos_theta[i] = ct;
    cos_phi[i] = specular_cosine(mirror_direction(ct, nn, l), toward_eye(ray.origin, hit.point));
}

namespace {

// Lights that prepare_shading found to matter, in index order.
std::array<std::int16_t, max_lights> active_lights{};
std::int16_t num_active = 0;

// The highlight of a specular cosine on sphere s. The same power serves the
// three channels; it carries no sphere colour. +0 to any positive power is
// +0: no power where the mirror direction points away from the eye.
double highlight_of(std::int32_t s, double cp) {
    return cp == 0 && !std::signbit(cp) && n[s] > 0 ? 0.0 : std::pow(cp, n[s]);
}

// The Phong sum over the given lights, in the given order, for sphere s,
// with the diffuse cosine and the highlight of each light by its index.
Color sum_terms(std::int32_t s, const Color& kd, const std::int16_t* lights, std::int16_t count, const double* theta,
                const double* highlights) {
    Color sum = {0, 0, 0};
    for (std::int16_t k = 0; k < count; ++k) {
        const std::int16_t i = lights[k];
        const Color& intensity = *light_iptr[std::size_t(i)];
        const double highlight = highlights[i];
        const double term_r = double(wide(ks[s]) * highlight + wide(theta[i]) * kd.r);
        sum.r = double(wide(sum.r) + wide(term_r) * (wide(ff[i]) * intensity.r));
        const double term_g = double(wide(ks[s]) * highlight + wide(theta[i]) * kd.g);
        sum.g = double(wide(sum.g) + wide(term_g) * (wide(ff[i]) * intensity.g));
        const double term_b = double(wide(ks[s]) * highlight + wide(theta[i]) * kd.b);
        sum.b = double(wide(sum.b) + wide(term_b) * (wide(ff[i]) * intensity.b));
    }
    return {double(wide(ambient_l.r) * kd.r + sum.r), double(wide(ambient_l.g) * kd.g + sum.g),
            double(wide(ambient_l.b) * kd.b + sum.b)};
}

// The Phong sum with the specular cosine of each light by its index.
Color sum_lights(std::int32_t s, const Color& kd, const std::int16_t* lights, std::int16_t count, const double* theta,
                 const double* phi) {
    std::array<double, max_lights> highlights{};
    for (std::int16_t k = 0; k < count; ++k) {
        const std::size_t i = std::size_t(lights[k]);
        highlights[i] = highlight_of(s, phi[i]);
    }
    return sum_terms(s, kd, lights, count, theta, highlights.data());
}

}  // namespace

Color get_intensities(const Color& kd) {
    constexpr std::array<std::int16_t, max_lights> every = {0, 1, 2, 3, 4};
    return sum_lights(inted, kd, every.data(), num_lights, cos_theta.data(), cos_phi.data());
}

Color get_local_cont(Ray ray, Hit hit) {
    if (lit_shading_on()) return get_lit_cont(ray, hit);
    // No shadow test: every light counts at every hit point.
    for (std::int16_t i = 0; i < num_lights; ++i) {
        get_costp(i, *light_sptr[i], ray, hit);
    }
    return get_intensities(*kd_ptr[inted]);
}

void prepare_shading() {
    // 1. A light may be left out only if, at every hit, its term is finite and
    //    its weight times its intensity is a zero: then it adds +0 or -0 to a
    //    sum that starts at +0. Adding a zero leaves any other value as it is
    //    and a zero a zero, and a zero sum gives a zero or the same colour, so
    //    the pixel bytes stay the same. The term is finite at every hit when
    //    the light stands at a finite place (its cosines then lie within
    //    [0, 2]) and every sphere has a finite centre and a bounded material
    //    (cos_phi^n with 0 <= n <= 200 stays below 2^200).
    bool bounded = true;
    for (std::int32_t s = 0; s < num_spheres; ++s) {
        const Vec3& c = *sph_cptr[s];
        const Color& kd = *kd_ptr[s];
        bounded = bounded && finite_within(c, no_limit) && finite_within(kd, 1e6) && finite_within(ks[s], 1e6) &&
                  n[s] >= 0 && n[s] <= 200;
    }
    // 2. The lights that remain, in index order.
    num_active = 0;
    for (std::int16_t i = 0; i < num_lights && i < std::int16_t(max_lights); ++i) {
        const Vec3& place = *light_sptr[std::size_t(i)];
        const Color& intensity = *light_iptr[std::size_t(i)];
        const bool adds_zero =
            bounded && ff[std::size_t(i)] == 0 && finite_within(place, no_limit) && finite_within(intensity, no_limit);
        if (!adds_zero) active_lights[std::size_t(num_active++)] = i;
    }
}

std::int16_t count_active_lights() { return num_active; }

std::int16_t active_light(std::int16_t k) { return active_lights[std::size_t(k)]; }

void shade_hits(Ray ray, const Hit* hits, int count, Color* colours) {
    // get_costp for each light kept and each hit, step by step across the hits:
    // every hit's arithmetic is a long chain of wide divisions and square
    // roots, and the chains of different hits, side by side, overlap in the
    // processor where one after the other they would wait on each other.
    // The same operations on the same values, so the same colours.
    if (count > shade_batch) count = shade_batch;
    Vec3 nn[shade_batch], v[shade_batch], l[shade_batch];
    double ct[shade_batch][max_lights], cp[shade_batch][max_lights];
    for (int h = 0; h < count; ++h) {
        nn[h] = hits[h].normal;
        normalize(nn[h]);
        if (num_active > 0) v[h] = toward_eye(ray.origin, hits[h].point);
    }
    for (std::int16_t k = 0; k < num_active; ++k) {
        const std::int16_t i = active_lights[std::size_t(k)];
        const Vec3& light = *light_sptr[std::size_t(i)];
        for (int h = 0; h < count; ++h) {
            l[h] = toward_light(light, hits[h].point);
            ct[h][i] = diffuse_cosine(l[h], nn[h]);
        }
        for (int h = 0; h < count; ++h) cp[h][i] = specular_cosine(mirror_direction(ct[h][i], nn[h], l[h]), v[h]);
    }
    // Every power, then every sum.
    double highlight[shade_batch][max_lights];
    for (int h = 0; h < count; ++h) {
        for (std::int16_t k = 0; k < num_active; ++k) {
            const std::size_t i = std::size_t(active_lights[std::size_t(k)]);
            highlight[h][i] = highlight_of(material_of(hits[h]), cp[h][i]);
        }
    }
    for (int h = 0; h < count; ++h) {
        const std::int32_t s = material_of(hits[h]);
        colours[h] = sum_terms(s, *kd_ptr[s], active_lights.data(), num_active, ct[h], highlight[h]);
    }
}

}  // namespace molray
