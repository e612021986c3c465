#include "tracer/culled/lit_hits.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "scene/numeric.h"
#include "tracer/camera.h"
#include "tracer/culled/bounded_shading.h"
#include "tracer/culled/light_cells.h"
#include "tracer/culled/object_grid.h"
#include "tracer/culled/sky_cells.h"
#include "tracer/culled/sure_miss.h"
#include "tracer/fog.h"
#include "tracer/lit_shading.h"
#include "tracer/objects.h"
#include "tracer/scene_search.h"
#include "tracer/shading.h"
#include "tracer/sky_directions.h"
#include "tracer/vector_ops.h"

namespace molray {

namespace {

constexpr double near_limit = 2.0;  // as the definition's shadow test

// The spheres that a ray from a hit point most often meets first: those
// that closed a direction of the points shaded just before on this thread,
// then those of the point's own cell of the grid, each with the parts of
// its plain test that are the same for every direction from the point.
struct Near {
    std::int32_t object;
    Vec3 l;  // origin - centre
    double c, square;
};
constexpr int most_near = 64;
constexpr int most_recent = 24;
thread_local std::int32_t recent_closers[most_recent] = {};
thread_local unsigned next_closer = 0;

Near near_of(std::int32_t j, IntPoint point) {
    const Vec3& centre = *sph_cptr[std::size_t(j)];
    const double r = sph_radius[std::size_t(j)];
    const Vec3 l = {double(point.x) - centre.x, double(point.y) - centre.y, double(point.z) - centre.z};
    const double ll = l.x * l.x + l.y * l.y + l.z * l.z;
    return {j, l, ll - r * r, ll + r * r};
}

// Keeps, of the near spheres, those that may close a direction above the
// surface, in the order given: the recent closers first. Leaving a sphere
// out, or trying it later, changes no value: a direction that no sphere here
// closes goes to the search. (Ranking them by their share of the sky saved
// fewer tests than the ranking cost, once each direction tries its own
// closer of the point before first.)
int useful_near(Near* near, int nears, const Vec3& normal) {
    int kept = 0;
    for (int m = 0; m < nears; ++m) {
        const Near& s = near[m];
        // Inside the sphere (c <= 0 and so a disc of at least b^2) the
        // smaller root is at most 0, never beyond the near limit; wholly
        // below the tangent plane, no direction above it comes near.
        if (!(s.c > 0)) continue;
        const double below = s.l.x * normal.x + s.l.y * normal.y + s.l.z * normal.z;
        if (below > 0 && below * below > 0.5 * (s.square - s.c) + 1e-6 * s.square) continue;
        near[kept++] = s;
    }
    return kept;
}

// What each direction met at the point shaded before on this thread, most
// often the pixel beside: the sphere that closed it, plus one; walked_open
// when the search found it open; 0 when not known. Neighbouring points see
// much the same sky, so that sphere most often closes the direction again,
// and a direction found open by the walk most often needs the walk again.
constexpr std::int32_t walked_open = -1;
thread_local std::int32_t closed_before[max_ao_samples] = {};

// Whether sphere j surely gives the ray from the point along d (a = d.d)
// a root above the near limit: sure_count's proof, as for the near spheres.
bool surely_closes(std::int32_t j, const Hit& hit, const Excluded& skip, const Vec3& d, double a) {
    if (j < 0 || j >= object_count() || skip.excludes(j) || object_kind(j) != ObjectKind::sphere) return false;
    const Near s = near_of(j, hit.point);
    return sure_count_from(s.l, s.c, s.square, d, a, near_limit, std::numeric_limits<double>::infinity()) ==
           Sure::counted;
}

// sky_share's value, with the directions that the sky's cells prove open
// taken as open, and those that a near sphere surely closes (sure_count's
// proof, its parts worked out once) as closed, without a search. Which
// spheres are tried first, and whether they are tried before the search,
// changes no value: each answer is the exact test's or a proof of it.
// Its sum is sky_share's, step for step; SkyCells.* and
// CulledSearch.ShadowsAndTheOpenSky* (tests/lit_shading_test.cpp,
// tests/culling_test.cpp) hold the two equal.
double culled_sky_share(const Hit& hit) {
    const Excluded skip = excluded_by(hit);
    Vec3 normal = hit.normal;
    normalize(normal);
    // The cosines first, and the cells of the directions above the surface
    // asked for side by side. The shading's dot product lies within a few
    // units of 2^-53 of the plain one (both vectors of a length near 1, or
    // the normal 0): a plain one below -2^-40 is surely not above 0, and its
    // direction takes no part.
    const std::int32_t directions = count_sky_directions();
    const Vec3* toward = sky_directions();
    double cosine[max_ao_samples];
    SkyCell cells[max_ao_samples];
    for (std::int32_t k = 0; k < directions; ++k) {
        const Vec3& d = toward[k];
        const double plain = d.x * normal.x + d.y * normal.y + d.z * normal.z;
        cosine[k] = plain < -0x1p-40 ? plain : dot(d, normal);
        if (cosine[k] > 0 && closed_before[k] <= 0) cells[k] = sky_cell(k, hit.point);
    }
    // The near spheres, gathered when a direction first needs them.
    Near near[most_near + most_recent];
    int nears = -1;
    const auto gather = [&] {
        nears = 0;
        const std::int32_t objects = object_count();
        for (const std::int32_t j : recent_closers) {
            if (j >= 0 && j < objects && !skip.excludes(j) && object_kind(j) == ObjectKind::sphere) {
                near[nears++] = near_of(j, hit.point);
            }
        }
        const int recent = nears;
        const GridObjects cell = grid_objects_at(hit.point);
        for (int m = 0; m < cell.count && nears < most_near; ++m) {
            const std::int32_t j = cell.objects[m];
            if (skip.excludes(j) || object_kind(j) != ObjectKind::sphere) continue;
            bool known = false;
            for (int q = 0; q < recent && !known; ++q) known = near[q].object == j;
            if (!known) near[nears++] = near_of(j, hit.point);
        }
        nears = useful_near(near, nears, normal);
    };
    double open = 0;
    double all = 0;
    for (std::int32_t k = 0; k < directions; ++k) {
        const Vec3& d = toward[k];
        const double c = cosine[k];
        if (!(c > 0)) continue;
        all = double(wide(all) + c);
        const double a = d.x * d.x + d.y * d.y + d.z * d.z;
        std::int32_t& before = closed_before[k];
        if (before > 0) {
            if (surely_closes(before - 1, hit, skip, d, a)) continue;
            cells[k] = sky_cell(k, hit.point);
        }
        if (sky_surely_open(cells[k])) {
            open = double(wide(open) + c);
            before = 0;
            continue;
        }
        if (before != walked_open) {
            if (nears < 0) gather();
            int m = 0;
            while (m < nears && sure_count_from(near[m].l, near[m].c, near[m].square, d, a, near_limit,
                                                std::numeric_limits<double>::infinity()) != Sure::counted) {
                ++m;
            }
            if (m < nears) {
                before = near[m].object + 1;
                continue;
            }
        }
        std::int32_t closer = -1;
        // No root beyond the sky's bound: the walk may stop there.
        const double to = sky_root_bound(cells[k]);
        if (!grid_any_hit({hit.point, d}, near_limit, to, skip, &closer)) {
            open = double(wide(open) + c);
            before = walked_open;
        } else if (closer >= 0 && object_kind(closer) == ObjectKind::sphere) {
            before = closer + 1;
            // Tried first from here on, for this point and the next.
            bool known = false;
            for (int q = 0; q < nears && !known; ++q) known = near[q].object == closer;
            if (nears >= 0 && !known && nears < most_near + most_recent) near[nears++] = near_of(closer, hit.point);
            recent_closers[next_closer++ % most_recent] = closer;
        } else {
            before = 0;
        }
    }
    return all == 0 ? 1.0 : double(wide(open) / all);
}

}  // namespace

void prepare_lit_hits(bool culled, int threads) {
    clear_light_cells();
    clear_sky_cells();
    if (culled && cast_shadows) prepare_light_cells(threads);
    if (culled && ao_samples > 0) prepare_sky_cells(threads);
}

void shade_lit_hits(Ray ray, const Hit* hits, int count, Color* colours, const double* sky) {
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
        const double a = sky != nullptr ? sky[h] : ao_samples > 0 ? culled_sky_share(hits[h]) : 1.0;
        colours[h] = {double(wide(ambient_l.r) * kd.r * a + sum.r), double(wide(ambient_l.g) * kd.g * a + sum.g),
                      double(wide(ambient_l.b) * kd.b * a + sum.b)};
    }
}

namespace {

constexpr double shortest = 0x1p-900, longest = 0x1p900;  // squared lengths, far from under- and overflow
// The plain diffuse cosine lies within some 30 units of 2^-53 of the exact
// one (see bounded_shading.cpp): beyond this either side, its sign is the
// exact one's.
constexpr double sure_cosine = 0x1p-40;

double plain_dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Whether each light that prepare_shading kept is hidden at `hit`, bit k
// for the k-th, found in plain doubles; false when that is not sure for
// every light.
bool plain_hidden(const Hit& hit, std::uint8_t& mask) {
    mask = 0;
    if (!cast_shadows) return true;
    Vec3 normal = hit.normal;
    double square = plain_dot(normal, normal);
    if (!(square >= shortest && square <= longest)) return false;
    double inverse = 1 / std::sqrt(square);
    normal = {normal.x * inverse, normal.y * inverse, normal.z * inverse};
    const IntPoint& point = hit.point;
    for (std::int16_t k = 0; k < count_active_lights(); ++k) {
        const std::int16_t i = active_light(k);
        if (ff[std::size_t(i)] == 0) continue;
        const Vec3& light = *light_sptr[std::size_t(i)];
        Vec3 toward = {light.x - point.x, light.y - point.y, light.z - point.z};
        square = plain_dot(toward, toward);
        if (!(square >= shortest && square <= longest)) return false;
        const double dist = std::sqrt(square);
        inverse = 1 / dist;
        toward = {toward.x * inverse, toward.y * inverse, toward.z * inverse};
        const double ct = plain_dot(toward, normal);
        if (ct < -sure_cosine) {
            mask = std::uint8_t(mask | (1u << k));
            continue;
        }
        if (!(ct > sure_cosine)) return false;
        const Blocked blocked = light_plain_blocked(i, point, toward, dist, excluded_by(hit));
        if (blocked == Blocked::unknown) return false;
        if (blocked == Blocked::yes) mask = std::uint8_t(mask | (1u << k));
    }
    return true;
}

}  // namespace

void shade_lit_points(IntPoint origin, const Hit* hits, int count, Color* colours) {
    if (count > shade_batch) count = shade_batch;
    // 1. The share of the sky of each, exactly; which lights each hides, in
    //    plain doubles where that is sure.
    double sky[shade_batch];
    std::uint8_t hidden[shade_batch];
    bool settled[shade_batch];
    Hit plain[shade_batch];
    int plain_of[shade_batch];
    int plains = 0;
    for (int u = 0; u < count; ++u) {
        sky[u] = ao_samples > 0 ? culled_sky_share(hits[u]) : 1.0;
        settled[u] = false;
        if (plain_hidden(hits[u], hidden[plains])) {
            plain[plains] = hits[u];
            plain_of[plains++] = u;
        }
    }
    // 2. Those in plain doubles where the bound settles every byte.
    if (plains > 0) {
        double plain_sky[shade_batch];
        Color found[shade_batch];
        bool done[shade_batch];
        for (int p = 0; p < plains; ++p) plain_sky[p] = sky[plain_of[p]];
        bounded_colours(origin, plain, plains, found, done, hidden, plain_sky);
        for (int p = 0; p < plains; ++p) {
            if (!done[p]) continue;
            colours[plain_of[p]] = found[p];
            settled[plain_of[p]] = true;
        }
    }
    // 3. The rest exactly, side by side.
    Hit exact[shade_batch];
    double exact_sky[shade_batch];
    int exact_of[shade_batch];
    int exacts = 0;
    for (int u = 0; u < count; ++u) {
        if (settled[u]) continue;
        exact[exacts] = hits[u];
        exact_sky[exacts] = sky[u];
        exact_of[exacts++] = u;
    }
    if (exacts == 0) return;
    Color found[shade_batch];
    shade_lit_hits({origin, {0, 0, 0}}, exact, exacts, found, exact_sky);
    // Fog comes after the light; the bounded colours above were fogged
    // already where they settled.
    const bool fog = fog_on();
    for (int e = 0; e < exacts; ++e) {
        colours[exact_of[e]] = fog ? fogged(image_fog(), found[e], exact[e].point.z) : found[e];
    }
}

}  // namespace molray
