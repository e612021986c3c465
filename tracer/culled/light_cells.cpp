#include "tracer/culled/light_cells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "scene/split_work.h"
#include "tracer/culled/plain_frame.h"
#include "tracer/culled/sure_miss.h"
#include "tracer/finite_within.h"
#include "tracer/objects.h"
#include "tracer/scene_search.h"

namespace molray {

// Seen from a light, every point of the way from a hit point to it has the
// same central projection onto a plane in front of the light: the hit
// point's own. A sphere that the way meets therefore covers that projection,
// and a box around each sphere's projection, in cells of a grid, tells which
// spheres a hit point's way may meet. The exact sphere test decides among
// those; the table only leaves out spheres that it proves cannot give a root
// between 2 and the light's distance.
//
// The proof's margins. A root t that the exact test finds, rounded as it is
// computed, lies on the line of the ray within 2^-25 |l| of the sphere, |l|
// the distance from the ray's origin to the centre: a disc of b^2 - a c,
// each term a few roundings from the exact, is 0 no further out. Both |l|
// and the light's distance are at most twice `reach`, the farthest any
// sphere's point lies from the light, so every radius is taken 2^-20 reach
// larger. The ray's direction is the unit vector to the light within a few
// roundings, which moves its points by far less. The projection's own
// roundings, a few units of 2^-53 of each coordinate, are covered by
// widening each box by 2^-40 of its coordinates.
namespace {

constexpr double near_limit = 2.0;           // roots at or below it are the surface's neighbourhood
constexpr double coordinate_limit = 0x1p24;  // lights, centres and radii the table takes
// Every sphere's nearest point lies this far in front of the light's plane,
// so that every hit point does too: a hit point lies within sqrt 3 of its
// sphere.
constexpr double in_front = 8.0;
constexpr double box_slack = 0x1p-40;

struct Entry {
    float nearest;  // no point of the sphere lies nearer the light; rounded down
    std::int32_t sphere;
};

struct Cells {
    bool built = false;
    Vec3 place{}, w{}, e1{}, e2{};  // the light; the plane's normal and two directions in it
    double pad = 0;                 // added to every radius and distance
    double u0 = 0, v0 = 0, per_u = 0, per_v = 0;
    int nu = 0, nv = 0;
    std::vector<std::uint32_t> first;  // cell c's entries are first[c] .. first[c + 1] - 1
    std::vector<Entry> entries;
    // By sphere: whether a hit on it may have another sphere between it and
    // the light (0 only where the proof below says none can).
    std::vector<std::uint8_t> shadowed;
};
std::array<Cells, max_lights> light_cells{};

struct Box {
    double u_lo, u_hi, v_lo, v_hi;
    float nearest;
};

// The box around sphere j's projection, and its nearest distance to the
// light; false when the sphere does not lie well in front of the plane.
bool box_of(const Cells& cells, std::int32_t j, Box& box, double grow = 0) {
    const Vec3& centre = *sph_cptr[std::size_t(j)];
    const Vec3 c = {centre.x - cells.place.x, centre.y - cells.place.y, centre.z - cells.place.z};
    const double r = std::fabs(sph_radius[std::size_t(j)]) * (1 + 0x1p-40) + cells.pad + grow;
    const double cw = dot3(c, cells.w), c1 = dot3(c, cells.e1), c2 = dot3(c, cells.e2);
    const double near_w = cw - r, far_w = cw + r;
    if (!(near_w > in_front)) return false;
    // Over the sphere's points x.e1 lies within r of c1 and x.w between
    // near_w and far_w, all positive: the ratio's ends are among these.
    const auto low = [&](double a) {
        const double q = std::min((a - r) / near_w, (a - r) / far_w);
        return q - box_slack * (1 + std::fabs(q));
    };
    const auto high = [&](double a) {
        const double q = std::max((a + r) / near_w, (a + r) / far_w);
        return q + box_slack * (1 + std::fabs(q));
    };
    box.u_lo = low(c1);
    box.u_hi = high(c1);
    box.v_lo = low(c2);
    box.v_hi = high(c2);
    const double nearest = std::sqrt(dot3(c, c)) * (1 - 0x1p-40) - r;
    box.nearest = std::nextafter(float(nearest), -INFINITY);
    return true;
}

int cell_index(double q, double q0, double per, int n) {
    const double f = (q - q0) * per;
    if (!(f > 0)) return 0;
    if (f >= n) return n - 1;
    return int(f);
}

// Set-up steps over the spheres run in this many parts, whatever the
// threads, so that their sums are added in one order.
constexpr std::size_t parts = 64;

struct Span {
    std::uint16_t u0, u1, v0, v1;  // the cells a box meets
};

// The table of one light at `place`, or none, on up to `threads` threads.
void build(Cells& cells, const Vec3& place, int threads) {
    cells = Cells{};
    const std::size_t count = std::size_t(num_spheres);
    // The cells hold spheres alone: a scene of other objects too goes by
    // any_hit.
    if (count == 0 || object_count() != num_spheres || !finite_within(place, coordinate_limit)) return;
    const auto part_begin = [count](std::size_t p) { return count * p / parts; };
    // 1. The plane faces the spheres' mean centre; every sphere must lie in
    //    front of it, and no coordinate be too large for the margins.
    struct Sums {
        Vec3 centres{0, 0, 0};
        double reach = 0;
        bool finite = true;
        double u_min = INFINITY, u_max = -INFINITY, v_min = INFINITY, v_max = -INFINITY, size_u = 0, size_v = 0;
        bool in_front = true;
    };
    std::vector<Sums> sums(parts);
    split_work(parts, threads, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end; ++p) {
            Sums& part = sums[p];
            for (std::size_t j = part_begin(p); j < part_begin(p + 1); ++j) {
                const Vec3& c = *sph_cptr[j];
                const double r = sph_radius[j];
                part.finite = part.finite && finite_within(c, coordinate_limit) && finite_within(r, coordinate_limit);
                part.centres = {part.centres.x + c.x, part.centres.y + c.y, part.centres.z + c.z};
                const Vec3 d = {c.x - place.x, c.y - place.y, c.z - place.z};
                part.reach = std::max(part.reach, std::sqrt(dot3(d, d)) + std::fabs(r));
            }
        }
    });
    Vec3 mean = {0, 0, 0};
    double reach = 0;
    for (const Sums& part : sums) {
        if (!part.finite) return;
        mean = {mean.x + part.centres.x, mean.y + part.centres.y, mean.z + part.centres.z};
        reach = std::max(reach, part.reach);
    }
    const double n = double(count);
    const Vec3 toward_mean = {mean.x / n - place.x, mean.y / n - place.y, mean.z / n - place.z};
    if (!(dot3(toward_mean, toward_mean) > 1)) return;
    cells.place = place;
    cells.w = unit(toward_mean);
    frame_around(cells.w, cells.e1, cells.e2);
    cells.pad = 0x1p-20 * (2 * reach + 16) + 0x1p-20;
    // 2. The extent of all boxes and their mean size.
    split_work(parts, threads, 1, [&](std::size_t begin, std::size_t end) {
        Box box;
        for (std::size_t p = begin; p < end; ++p) {
            Sums& part = sums[p];
            for (std::size_t j = part_begin(p); j < part_begin(p + 1); ++j) {
                if (!box_of(cells, std::int32_t(j), box)) {
                    part.in_front = false;
                    break;
                }
                part.u_min = std::min(part.u_min, box.u_lo);
                part.u_max = std::max(part.u_max, box.u_hi);
                part.v_min = std::min(part.v_min, box.v_lo);
                part.v_max = std::max(part.v_max, box.v_hi);
                part.size_u += box.u_hi - box.u_lo;
                part.size_v += box.v_hi - box.v_lo;
            }
        }
    });
    double u_min = INFINITY, u_max = -INFINITY, v_min = INFINITY, v_max = -INFINITY, sum_u = 0, sum_v = 0;
    for (const Sums& part : sums) {
        if (!part.in_front) return;
        u_min = std::min(u_min, part.u_min);
        u_max = std::max(u_max, part.u_max);
        v_min = std::min(v_min, part.v_min);
        v_max = std::max(v_max, part.v_max);
        sum_u += part.size_u;
        sum_v += part.size_v;
    }
    // 3. Cells of 0.6 times a mean box, so that a point's cell lists few
    //    spheres its way does not meet, or 1.5 times from 200,000 spheres
    //    on, where memory counts more; no more than four a sphere and 4000
    //    a side. The last cell's column or row holds the
    //    highest end of every box, so a point beyond it is beyond them all.
    const double span_u = u_max - u_min, span_v = v_max - v_min;
    const double fraction = n < 200000 ? 0.6 : 1.5;
    double cell_u = std::max(fraction * sum_u / n, span_u / 4000),
           cell_v = std::max(fraction * sum_v / n, span_v / 4000);
    const double most = 4 * n + 64;
    const double wanted = (span_u / cell_u + 1) * (span_v / cell_v + 1);
    if (wanted > most) {
        const double grow = std::sqrt(wanted / most);
        cell_u *= grow;
        cell_v *= grow;
    }
    if (!(cell_u > 0 && cell_v > 0)) return;
    cells.u0 = u_min;
    cells.v0 = v_min;
    cells.per_u = 1 / cell_u;
    cells.per_v = 1 / cell_v;
    if (!(span_u * cells.per_u < 4096 && span_v * cells.per_v < 4096)) return;
    cells.nu = int(span_u * cells.per_u) + 1;
    cells.nv = int(span_v * cells.per_v) + 1;
    // 4. The cells each box meets, and how many spheres each cell lists.
    std::vector<Span> spans(count);
    std::vector<float> nearest(count);
    split_work(count, threads, 4096, [&](std::size_t begin, std::size_t end) {
        Box box;
        for (std::size_t j = begin; j < end; ++j) {
            box_of(cells, std::int32_t(j), box);
            nearest[j] = box.nearest;
            spans[j] = {std::uint16_t(cell_index(box.u_lo, cells.u0, cells.per_u, cells.nu)),
                        std::uint16_t(cell_index(box.u_hi, cells.u0, cells.per_u, cells.nu)),
                        std::uint16_t(cell_index(box.v_lo, cells.v0, cells.per_v, cells.nv)),
                        std::uint16_t(cell_index(box.v_hi, cells.v0, cells.per_v, cells.nv))};
        }
    });
    const std::size_t nu = std::size_t(cells.nu);
    std::vector<std::uint32_t> first(nu * std::size_t(cells.nv) + 1, 0);
    std::size_t total = 0;
    for (const Span& span : spans) {
        total += std::size_t(span.u1 - span.u0 + 1) * std::size_t(span.v1 - span.v0 + 1);
        // Spheres so near the light that each covers much of the view would
        // make the table larger than the molecule is worth: no table.
        if (total > 16 * count + 4096) return;
        for (std::size_t iv = span.v0; iv <= span.v1; ++iv) {
            for (std::size_t iu = span.u0; iu <= span.u1; ++iu) ++first[iv * nu + iu + 1];
        }
    }
    for (std::size_t c = 1; c < first.size(); ++c) first[c] += first[c - 1];
    // 5. The entries, then each cell's nearest to the light first.
    cells.entries.resize(total);
    {
        std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
        for (std::size_t j = 0; j < count; ++j) {
            const Span& span = spans[j];
            for (std::size_t iv = span.v0; iv <= span.v1; ++iv) {
                for (std::size_t iu = span.u0; iu <= span.u1; ++iu) {
                    cells.entries[next[iv * nu + iu]++] = {nearest[j], std::int32_t(j)};
                }
            }
        }
    }
    split_work(first.size() - 1, threads, 4096, [&](std::size_t begin, std::size_t end) {
        for (std::size_t c = begin; c < end; ++c) {
            std::sort(cells.entries.begin() + first[c], cells.entries.begin() + first[c + 1],
                      [](const Entry& a, const Entry& b) {
                          return a.nearest < b.nearest || (a.nearest == b.nearest && a.sphere < b.sphere);
                      });
        }
    });
    // 6. The spheres whose hits no other sphere can shadow: a hit point lies
    //    within sqrt 3 of its sphere, so within the sphere grown by 2, and
    //    its way to the light is listed in its cell, nearer than the point
    //    (whose distance is at most the grown sphere's farthest); where no
    //    cell of the grown box lists another sphere that near, none can.
    cells.shadowed.assign(count, 1);
    split_work(count, threads, 4096, [&](std::size_t begin, std::size_t end) {
        Box grown;
        for (std::size_t j = begin; j < end; ++j) {
            if (!box_of(cells, std::int32_t(j), grown, 2)) continue;
            const Vec3& centre = *sph_cptr[j];
            const Vec3 c = {centre.x - place.x, centre.y - place.y, centre.z - place.z};
            const double farthest =
                std::sqrt(dot3(c, c)) * (1 + 0x1p-40) + std::fabs(sph_radius[j]) + 2 + 2 * cells.pad;
            const int iu0 = cell_index(grown.u_lo, cells.u0, cells.per_u, cells.nu);
            const int iu1 = cell_index(grown.u_hi, cells.u0, cells.per_u, cells.nu);
            const int iv0 = cell_index(grown.v_lo, cells.v0, cells.per_v, cells.nv);
            const int iv1 = cell_index(grown.v_hi, cells.v0, cells.per_v, cells.nv);
            bool other = false;
            for (int iv = iv0; iv <= iv1 && !other; ++iv) {
                for (int iu = iu0; iu <= iu1 && !other; ++iu) {
                    const std::size_t cell = std::size_t(iv) * nu + std::size_t(iu);
                    for (std::uint32_t k = first[cell]; k < first[cell + 1]; ++k) {
                        const Entry& e = cells.entries[k];
                        if (e.nearest > farthest) break;
                        if (e.sphere != std::int32_t(j)) {
                            other = true;
                            break;
                        }
                    }
                }
            }
            cells.shadowed[j] = other ? 1 : 0;
        }
    });
    cells.first = std::move(first);
    cells.built = true;
}

}  // namespace

void prepare_light_cells(int threads) {
    for (std::size_t i = 0; i < max_lights; ++i) {
        if (std::int16_t(i) < num_lights && ff[i] != 0) {
            build(light_cells[i], *light_sptr[i], threads);
        } else {
            light_cells[i] = Cells{};
        }
    }
}

void clear_light_cells() {
    for (Cells& cells : light_cells) cells = Cells{};
}

bool every_light_has_cells() {
    for (std::size_t i = 0; i < max_lights; ++i) {
        if (std::int16_t(i) < num_lights && ff[i] != 0 && !light_cells[i].built) return false;
    }
    return true;
}

namespace {

// The cell of the point's projection, or: beyond every box (`outside`), or
// no cell to trust (-1).
constexpr std::ptrdiff_t no_cell = -1, outside = -2;
std::ptrdiff_t cell_of_point(const Cells& cells, IntPoint point) {
    if (!cells.built) return no_cell;
    // A point not well in front of the plane is no hit point the table was
    // made for.
    const Vec3 h = {point.x - cells.place.x, point.y - cells.place.y, point.z - cells.place.z};
    const double hw = dot3(h, cells.w);
    if (!(hw > 1)) return no_cell;
    const double fu = (dot3(h, cells.e1) / hw - cells.u0) * cells.per_u;
    const double fv = (dot3(h, cells.e2) / hw - cells.v0) * cells.per_v;
    if (!(fu == fu && fv == fv)) return no_cell;
    if (fu < 0 || fv < 0 || fu >= cells.nu || fv >= cells.nv) return outside;
    return std::ptrdiff_t(int(fv)) * cells.nu + int(fu);
}

// Whether a hit on `object` may lie in the shadow of another sphere at all.
bool may_be_shadowed(const Cells& cells, std::int32_t object) {
    return object < 0 || std::size_t(object) >= cells.shadowed.size() || cells.shadowed[std::size_t(object)] != 0;
}

}  // namespace

Blocked light_cells_blocked(std::int16_t i, IntPoint point, const Vec3& toward, double dist, const Excluded& skip) {
    const Cells& cells = light_cells[std::size_t(i)];
    const std::ptrdiff_t cell = cell_of_point(cells, point);
    if (cell == no_cell) return Blocked::unknown;
    if (cell == outside || !may_be_shadowed(cells, skip.object)) return Blocked::no;
    // The listed spheres nearer the light than the point, by the exact test.
    const double limit = dist + cells.pad;
    const RayTerms ray = ray_terms({point, toward});
    for (std::uint32_t k = cells.first[std::size_t(cell)]; k < cells.first[std::size_t(cell) + 1]; ++k) {
        const Entry& e = cells.entries[k];
        if (e.nearest > limit) break;
        if (skip.excludes(e.sphere) || surely_not_counted(e.sphere, ray, near_limit, dist)) continue;
        const double root = object_root(e.sphere, ray);
        if (root > near_limit && root < dist) return Blocked::yes;
    }
    return Blocked::no;
}

Blocked light_plain_blocked(std::int16_t i, IntPoint point, const Vec3& toward, double dist, const Excluded& skip) {
    const Cells& cells = light_cells[std::size_t(i)];
    const std::ptrdiff_t cell = cell_of_point(cells, point);
    if (cell == no_cell) return Blocked::unknown;
    if (cell == outside || !may_be_shadowed(cells, skip.object)) return Blocked::no;
    // surely_not_counted's margins hold for a direction and a distance a few
    // roundings from the shading's too: they move disc by some 2^-50 L^2 and
    // the roots by some 2^-50 L, far within them.
    const double limit = dist + cells.pad;
    const RayTerms ray = {{point, toward}, dot3(toward, toward)};
    bool unsure = false;
    for (std::uint32_t k = cells.first[std::size_t(cell)]; k < cells.first[std::size_t(cell) + 1]; ++k) {
        const Entry& e = cells.entries[k];
        if (e.nearest > limit) break;
        if (skip.excludes(e.sphere)) continue;
        // One sure blocker decides; an unsure one leaves it to the exact test
        // unless a sure one follows.
        const Sure sure = sure_count(e.sphere, ray, near_limit, dist);
        if (sure == Sure::counted) return Blocked::yes;
        if (sure == Sure::unsure) unsure = true;
    }
    return unsure ? Blocked::unknown : Blocked::no;
}

LightCellsSummary light_cells_summary(std::int16_t i) {
    const Cells& cells = light_cells[std::size_t(i)];
    return {cells.built, cells.nu, cells.nv, static_cast<long long>(cells.entries.size())};
}

}  // namespace molray
