#include "tracer/culled/bounded_shading.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tracer/camera.h"
#include "tracer/finite_within.h"
#include "tracer/fog.h"
#include "tracer/objects.h"
#include "tracer/shading.h"

namespace molray {

// Only the pixel bytes of a colour reach the image, and a byte changes only
// where 255 times the colour crosses a whole number. shade_hits rounds every
// step through the wide format, four normalisations and a power for each
// light; plain doubles, a reciprocal root for each normalisation and the
// power by squaring, land within a bound of it, and where the whole interval
// gives one byte for each component that byte is the exact one.
//
// This is the Phong sum of shading.cpp in a second shape, for speed; the
// tests BoundedShading.RandomHitsHaveTheExactBytes and
// BoundedShading.ColoursOnTheEdgeOfAByteAreLeftToTheExactShading
// (tests/bounded_test.cpp) pin every byte it settles to the exact one's.
//
// The bound. With u = 2^-53: each unit vector of either computation is
// within 7u of the exact unit vector of its input (the normal is the hit's,
// shared; toward the eye exact integers; toward a light one rounding apart),
// so the two diffuse cosines are within 30u of each other; the mirror
// directions, 2 ct N - L of exact length 1 (with the clamped cosine too),
// within 100u, and the exact one's normalisation moves it by 100u more; the
// specular cosines within 210u, so their n-th powers, n at most 1024 and
// cosines at most 1 + 210u, within 250 n u with the rounding of the
// squarings and of pow (a power taken as 0 is below 2^-64, far less).
// The sums add a few roundings of their largest terms. Each component is then
// within 250 u M of the other's, M being its ambient term plus, for each
// light, its weight times (ks (n + 2) + kd + 1); the bound takes 2^-38 M,
// 2^15 u M, and the square roots of vectors of no tiny or huge length.
namespace {

constexpr double slack = 0x1p-38;
constexpr double shortest = 0x1p-900, longest = 0x1p900;  // squared lengths, far from under- and overflow
constexpr double place_limit = 0x1p24;
constexpr double material_limit = 1e6;
constexpr double highest_power = 1024;
constexpr double fog_widening = 255 * 4e-13;

struct Light {
    Vec3 place;
    Color weight;  // ff times the intensity
};
std::array<Light, max_lights> lights_in_use{};
int num_in_use = 0;

struct Material {
    Color kd;
    double ks;
    int power;            // the exponent, a whole number
    Color bound;          // how far the two colours can differ
    Color size;           // the sum the bound is a share of (see margin)
    bool never_negative;  // its lit colour is never below 0
    bool served;
};
// A molecule has few materials, however many spheres: each different one is
// kept once, and each sphere has the index of its own, in a byte. Past the
// last index, every further material shares one that is never served, whose
// hits the exact shading colours.
std::vector<Material> materials;
std::vector<std::uint8_t> material_index;  // one a sphere
constexpr std::size_t shared_material = 255;

// What a material is made of, bit for bit: a sphere's colour, specular
// coefficient and exponent.
struct MaterialKey {
    std::uint64_t bits[5];
    bool operator==(const MaterialKey&) const = default;
};
MaterialKey key_of(const Color& kd, double ks_s, double n_s) {
    return {{std::bit_cast<std::uint64_t>(kd.r), std::bit_cast<std::uint64_t>(kd.g), std::bit_cast<std::uint64_t>(kd.b),
             std::bit_cast<std::uint64_t>(ks_s), std::bit_cast<std::uint64_t>(n_s)}};
}
std::size_t hash_of(const MaterialKey& key) {
    std::uint64_t h = 0;
    for (const std::uint64_t b : key.bits) h = (h ^ b) * 0x9E3779B97F4A7C15u;
    return std::size_t(h ^ (h >> 29));
}

// Replaces v by its unit vector, with the reciprocal of its length within
// a few roundings; false for a length too near 0 or infinity.
bool to_unit(Vec3& v, double& inverse) {
    const double square = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(square >= shortest && square <= longest)) return false;
    inverse = 1.0 / std::sqrt(square);
    v = {v.x * inverse, v.y * inverse, v.z * inverse};
    return true;
}
bool to_unit(Vec3& v) {
    double inverse = 0;
    return to_unit(v, inverse);
}

double plain_dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

double power_of(double x, int power) {
    double result = 1.0;
    for (; power > 0; power >>= 1) {
        if (power & 1) result *= x;
        x *= x;
    }
    return result;
}

// The byte of a product p of 255 and a component, as component_byte gives
// it: 0 below 1, 255 from 255 on, else p truncated. It never decreases as p
// grows.
int byte_of_product(double p) { return p < 1 ? 0 : p >= 255 ? 255 : int(p); }

// Whether every component within `bound` of c gives c's byte. The ends of
// the interval, widened by a bound far above their own rounding, enclose 255
// times each of those components, so where the two ends give one byte, so
// does every component between them.
bool byte_settled(double c, double bound) {
    const double lo = (c - 2 * bound) * 255, hi = (c + 2 * bound) * 255;
    return lo <= hi && byte_of_product(lo) == byte_of_product(hi);
}

// The lesser and the greater of a and b, b where either is not a number.
[[gnu::always_inline]] inline double lesser(double a, double b) { return a < b ? a : b; }
[[gnu::always_inline]] inline double greater(double a, double b) { return a > b ? a : b; }

// The same for a fogged component, given as 255 times it: t g' + b' f with
// t = min(c, 1), g' = 255 (1 - f) and b' = 255 b, f and 1 - f within a few
// units in the last place of 1 from the definition's (Fog::plain_share).
// Fogging never decreases as c grows and moves by at most 1 - f <= 1 times
// as much, so every component within `bound` of c fogs to within bound of
// the fogged c. A hit's `reach` is 255 (2 bound + 4e-13): 4e-13 lies
// far above the roundings of f, 1 - f, the fogging and the 255s, 1e-13 of
// |t| + |b| + 1 (some 450 units in their last place), as long as |t| <= 1,
// for a colour never below 0, and |b| <= 2.
[[gnu::always_inline]] inline bool fogged_byte_settled(double product, double reach) {
    const double p_lo = product - reach, p_hi = product + reach;
    return p_lo <= p_hi && byte_of_product(p_lo) == byte_of_product(p_hi);
}

double margin_size(double ambient_c, double kd_c, double specular, double power, double Color::*part) {
    double m = std::fabs(ambient_c * kd_c);
    for (int k = 0; k < num_in_use; ++k) {
        const double weight = std::fabs(lights_in_use[std::size_t(k)].weight.*part);
        m += weight * (std::fabs(specular) * (power + 2) + std::fabs(kd_c) + 1);
    }
    return m;
}

double margin(double size) { return slack * size + shortest; }

// The lit colour of a hit of material m, its ambient term weighed by the
// share of the sky `a` (1 without one: a product by 1 is exact), from the
// sum of its lights. The share, from 0 to 1, moves the ambient term by a
// rounding or two of its own size, well within the bound.
[[gnu::always_inline]] inline Color lit_colour(const Color& ambient, const Material& m, double a, const Color& sum) {
    return {ambient.r * m.kd.r * a + sum.r, ambient.g * m.kd.g * a + sum.g, ambient.b * m.kd.b * a + sum.b};
}

// The end of bounded_colours in a fogged image: the lit colours, fogged
// where the bound settles the fogged bytes.
void fogged_colours(const Hit* hits, int count, const Material* const* of, const Color* bound, Color* colours,
                    bool* settled, const double* sky, const Color* sum) {
    const Fog& fog = image_fog();
    if (!fog.plain_share ||
        !(std::fabs(background.r) <= 2 && std::fabs(background.g) <= 2 && std::fabs(background.b) <= 2)) {
        for (int u = 0; u < count; ++u) settled[u] = false;
        return;
    }
    // What every hit shares, read once: the stores of the loop might
    // otherwise be taken to change it.
    const double front = fog.front, per_depth = fog.per_depth;
    const Color back = {255 * background.r, 255 * background.g, 255 * background.b};
    const Color ambient = ambient_l;
    // The fogged products for every hit first, settled or not (the others'
    // numbers go unused): without a branch, the hits' steps overlap.
    Color product[shade_batch];
    for (int u = 0; u < count; ++u) {
        const Material& m = *of[u];
        const Color c = lit_colour(ambient, m, sky != nullptr ? sky[u] : 1.0, sum[u]);
        // The share of the background at this depth: not a number, or
        // below 0, is 0.
        double f = (front - double(hits[u].point.z)) * per_depth;
        f = lesser(greater(f, 0), 1);
        const double g255 = 255 * (1 - f);
        product[u] = {lesser(c.r, 1) * g255 + back.r * f, lesser(c.g, 1) * g255 + back.g * f,
                      lesser(c.b, 1) * g255 + back.b * f};
        settled[u] = settled[u] & m.never_negative;
    }
    for (int u = 0; u < count; ++u) {
        if (!settled[u]) continue;
        const Color& p = product[u];
        const Color reach = {510 * bound[u].r + fog_widening, 510 * bound[u].g + fog_widening,
                             510 * bound[u].b + fog_widening};
        settled[u] =
            fogged_byte_settled(p.r, reach.r) && fogged_byte_settled(p.g, reach.g) && fogged_byte_settled(p.b, reach.b);
        // Every colour whose product lies within the reach gives the bytes;
        // p times 1/255 lies a rounding or two from p / 255, far inside it.
        if (settled[u]) colours[u] = {p.r * (1.0 / 255), p.g * (1.0 / 255), p.b * (1.0 / 255)};
    }
}

}  // namespace

void prepare_bounded_shading() {
    num_in_use = count_active_lights();
    bool lights_bounded = finite_within(ambient_l, material_limit);
    bool lights_never_negative = !(ambient_l.r < 0 || ambient_l.g < 0 || ambient_l.b < 0);
    for (int k = 0; k < num_in_use; ++k) {
        const std::size_t i = std::size_t(active_light(std::int16_t(k)));
        const Color& intensity = *light_iptr[i];
        Light& light = lights_in_use[std::size_t(k)];
        light.place = *light_sptr[i];
        light.weight = {ff[i] * intensity.r, ff[i] * intensity.g, ff[i] * intensity.b};
        lights_bounded = lights_bounded && finite_within(light.place, place_limit) &&
                         finite_within(intensity, material_limit) && finite_within(ff[i], material_limit);
        lights_never_negative =
            lights_never_negative && !(light.weight.r < 0 || light.weight.g < 0 || light.weight.b < 0);
    }
    // Each sphere's material, found among those made so far by its key in an
    // open hash table of at least twice their number of slots.
    materials.clear();
    material_index.resize(std::size_t(num_spheres));
    std::vector<MaterialKey> keys;
    std::vector<std::int32_t> slots(64, -1);
    for (std::int32_t s = 0; s < num_spheres; ++s) {
        const std::size_t i = std::size_t(s);
        const MaterialKey key = key_of(*kd_ptr[i], ks[i], n[i]);
        if (s > 0 && keys[material_index[i - 1]] == key) {  // most often the sphere before's
            material_index[i] = material_index[i - 1];
            continue;
        }
        std::size_t slot = hash_of(key) & (slots.size() - 1);
        while (slots[slot] != -1 && !(keys[std::size_t(slots[slot])] == key)) slot = (slot + 1) & (slots.size() - 1);
        if (slots[slot] != -1) {
            material_index[i] = std::uint8_t(slots[slot]);
            continue;
        }
        if (materials.size() == shared_material + 1) {
            material_index[i] = std::uint8_t(shared_material);
            continue;
        }
        material_index[i] = std::uint8_t(materials.size());
        slots[slot] = std::int32_t(materials.size());
        keys.push_back(key);
        Material& m = materials.emplace_back();
        const double exponent = n[i];
        m.kd = *kd_ptr[i];
        m.ks = ks[i];
        m.served = materials.size() <= shared_material && lights_bounded && finite_within(m.kd, material_limit) &&
                   finite_within(m.ks, material_limit) && exponent >= 0 && exponent <= highest_power &&
                   std::trunc(exponent) == exponent;
        if (m.served) {
            m.power = int(exponent);
            m.size = {margin_size(ambient_l.r, m.kd.r, m.ks, exponent, &Color::r),
                      margin_size(ambient_l.g, m.kd.g, m.ks, exponent, &Color::g),
                      margin_size(ambient_l.b, m.kd.b, m.ks, exponent, &Color::b)};
            m.bound = {margin(m.size.r), margin(m.size.g), margin(m.size.b)};
            m.never_negative = lights_never_negative && !(m.kd.r < 0 || m.kd.g < 0 || m.kd.b < 0 || m.ks < 0);
        }
        if (2 * materials.size() > slots.size()) {
            // Twice the slots, each material in its place again.
            slots.assign(2 * slots.size(), -1);
            for (std::size_t k = 0; k < keys.size(); ++k) {
                std::size_t at = hash_of(keys[k]) & (slots.size() - 1);
                while (slots[at] != -1) at = (at + 1) & (slots.size() - 1);
                slots[at] = std::int32_t(k);
            }
        }
    }
}

void bounded_colours(IntPoint origin, const Hit* hits, int count, Color* colours, bool* settled,
                     const std::uint8_t* hidden, const double* sky, const double* normal_error) {
    // Step by step for all the hits, each step for every hit before the
    // next: the roots and divisions of different hits then overlap. A hit
    // that fails a step goes on with numbers that are not used.
    if (count > shade_batch) count = shade_batch;
    const Material* of[shade_batch];
    Vec3 normal[shade_batch], to_eye[shade_batch];
    Color sum[shade_batch];
    double turn[shade_batch];  // how far the unit normal may lie from the exact hit's
    for (int u = 0; u < count; ++u) {
        of[u] = &materials[material_index[std::size_t(material_of(hits[u]))]];
        normal[u] = hits[u].normal;
        double inverse = 0;
        settled[u] = of[u]->served && to_unit(normal[u], inverse);
        // Two vectors e apart, the first of length l, have unit vectors
        // within 2 e / l of each other.
        turn[u] = normal_error != nullptr ? 2.02 * normal_error[u] * inverse : 0.0;
        if (!(turn[u] <= 0x1p-20)) settled[u] = false;
    }
    // A power of 0 is 1 whatever the specular cosine, so then neither it nor
    // the way to the eye is needed.
    for (int u = 0; u < count; ++u) {
        const IntPoint& point = hits[u].point;
        to_eye[u] = view_vector(origin, point);
        if (of[u]->power != 0 && !to_unit(to_eye[u])) settled[u] = false;
        sum[u] = {0, 0, 0};
    }
    for (int k = 0; k < num_in_use; ++k) {
        const Light& light = lights_in_use[std::size_t(k)];
        for (int u = 0; u < count; ++u) {
            // A hidden light adds nothing in either shading, so the bound
            // of the rest holds.
            if (hidden != nullptr && ((hidden[u] >> k) & 1) != 0) continue;
            const Material& m = *of[u];
            const IntPoint& point = hits[u].point;
            Vec3 to_light = {light.place.x - point.x, light.place.y - point.y, light.place.z - point.z};
            if (!to_unit(to_light)) settled[u] = false;
            double ct = plain_dot(to_light, normal[u]);
            if (ct < 0) ct = 0;
            double highlight = 1.0;
            if (m.power != 0) {
                // The mirror direction has length 1 but for roundings, so it
                // is taken as it is; and a cosine of at most 1/2 to a power of
                // 64 or more is below 2^-64, which the bound covers as 0.
                const double twice = 2 * ct;
                const Vec3 mirror = {twice * normal[u].x - to_light.x, twice * normal[u].y - to_light.y,
                                     twice * normal[u].z - to_light.z};
                double cp = plain_dot(mirror, to_eye[u]);
                if (cp < 0) cp = 0;
                highlight = cp <= 0.5 && m.power >= 64 ? 0.0 : power_of(cp, m.power);
            }
            const double specular = m.ks * highlight;
            sum[u].r += (specular + ct * m.kd.r) * light.weight.r;
            sum[u].g += (specular + ct * m.kd.g) * light.weight.g;
            sum[u].b += (specular + ct * m.kd.b) * light.weight.b;
        }
    }
    // A normal whose unit vector lies within e of the exact one's moves
    // each diffuse cosine by e, the mirror direction and so each specular
    // cosine by 4 e (and its square), and the power of n by 4.1 n e, for e
    // at most 2^-20: the colour by less than 8 e of the sum the bound is a
    // share of.
    Color bound[shade_batch];
    for (int u = 0; u < count; ++u) {
        const Material& m = *of[u];
        bound[u] = m.bound;
        if (turn[u] > 0) {
            const double e = 8 * turn[u];
            bound[u] = {m.bound.r + e * m.size.r, m.bound.g + e * m.size.g, m.bound.b + e * m.size.b};
        }
    }
    if (fog_on()) {
        fogged_colours(hits, count, of, bound, colours, settled, sky, sum);
        return;
    }
    for (int u = 0; u < count; ++u) {
        if (!settled[u]) continue;
        const Color c = lit_colour(ambient_l, *of[u], sky != nullptr ? sky[u] : 1.0, sum[u]);
        const Color& b = bound[u];
        settled[u] = byte_settled(c.r, b.r) && byte_settled(c.g, b.g) && byte_settled(c.b, b.b);
        if (settled[u]) colours[u] = c;
    }
}

}  // namespace molray
