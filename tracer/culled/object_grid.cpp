#include "tracer/culled/object_grid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "scene/split_work.h"
#include "tracer/culled/sure_miss.h"
#include "tracer/objects.h"

namespace molray {

// Why the grid finds what the exhaustive search finds (for spheres; a new
// kind of object gives object_bounds a cube that holds every point its test
// can return, rounding included, and has no first test in doubles until one
// is proven for it). Let object j give a
// value t > 0 (as object_root computes it, every rounding included) for a
// ray from O with direction d, and P = O + t d the real point there. For a
// sphere of centre C and radius r, with u = 2^-53: the computed a, l, b, c
// and disc are each within a few u of their real values, relative to
// L^2 = |l|^2 + r^2; the computed root is then an exact root of a quadratic
// within 4u L^2 + 4u L |t| of the computed one, which is within
// u (2 t^2 + 8 L |t| + 7 L^2) of the real one, |O + t d - C|^2 - r^2. So
// |P - C|^2 <= r^2 + 8u (|t| + L)^2. With every filed centre and radius
// within W of the origin on each axis (W at least 32768, where the ray's
// integer origin lies) and |d| between 1/2 and 2, a positive root whose
// point is that near the sphere has |t| <= 9W, and L <= 4W, so
// |P - C|^2 <= r^2 + kappa with kappa = 2^-38 W^2 (1352u W^2 with room to
// spare). Each object is filed in every cell that its cube of half side
// sqrt(r^2 + kappa) + eta meets; eta = 2^-30 W bounds how far the rounding
// of the walk below puts a point of the ray from the cells it visits
// (a few u W: each crossing is computed afresh from the cell's index).
//
// A ray's walk visits, in order along it, cells that hold every point of
// the ray from where it enters the grid to where the walk stops, but for
// eta. The nearest search stops after a cell whose exit lies at or beyond
// the best value found: an object j of a value t_j > 0 no greater has its
// point at a parameter up to that exit, so within eta of a visited cell,
// which its cube then meets: j was tested. Every object whose value could
// beat or tie the best was tested, and the tie rule (nearer) picks the
// same object in any order. The any-hit search walks the ray from `from`
// to `to` and stops at the first object counted. Objects beyond the
// proof's bounds (no finite centre or radius, or one beyond 2^20), or whose
// cube meets too many cells, are tested by every ray; a ray whose direction
// is not of a length near 1 tests every object.
namespace {

constexpr double largest = 0x1p20;  // filed centres and radii lie within it
constexpr std::int64_t most_cells_an_object = 64;
constexpr std::size_t thread_share = 4096;

// A filed sphere's values, beside each other for the walk's first test.
struct Ball {
    double x, y, z, r;
};

struct Grid {
    double lo[3] = {0, 0, 0};
    double hi[3] = {0, 0, 0};
    double cell = 1, inverse = 1;
    int n[3] = {0, 0, 0};
    std::vector<std::uint32_t> start;   // by cell, x fastest: entries start[k] .. start[k + 1] - 1
    std::vector<std::int32_t> entries;  // objects, ascending in each cell
    std::vector<std::int32_t> unfiled;  // objects every ray tests, ascending
    std::vector<Ball> balls;            // by object: the filed spheres' centres and radii
    std::int32_t objects = 0;
    double kappa = 0, eta = 0;
};
Grid grid;

// The cells an object's cube meets on one axis, clamped to the grid.
struct Span {
    int a, b;
};
Span span_of(double centre, double reach, int axis) {
    const double from = std::floor((centre - reach - grid.lo[axis]) * grid.inverse);
    const double to = std::floor((centre + reach - grid.lo[axis]) * grid.inverse);
    const int last = grid.n[axis] - 1;
    const int a = !(from > 0) ? 0 : from > last ? last : int(from);
    const int b = !(to > 0) ? 0 : to > last ? last : int(to);
    return {a, b};
}

// Whether an object's values are within the proof's bounds, and its cube.
struct Filing {
    bool filed;
    Vec3 centre;
    double reach;  // the radius before kappa and eta
};
Filing filing_of(std::int32_t object) {
    const ObjectBounds b = object_bounds(object);
    const double r = std::fabs(b.reach);
    const bool filed = std::isfinite(b.centre.x) && std::isfinite(b.centre.y) && std::isfinite(b.centre.z) &&
                       std::fabs(b.centre.x) <= largest && std::fabs(b.centre.y) <= largest &&
                       std::fabs(b.centre.z) <= largest && r <= largest;  // NaN fails
    return {filed, b.centre, r};
}

double filed_reach(double r) { return std::sqrt(r * r + grid.kappa) + grid.eta; }

struct Cells {
    Span s[3];
    std::int64_t count() const {
        return std::int64_t(s[0].b - s[0].a + 1) * (s[1].b - s[1].a + 1) * (s[2].b - s[2].a + 1);
    }
};
Cells cells_of(const Filing& f) {
    const double reach = filed_reach(f.reach) + grid.eta;
    return {{span_of(f.centre.x, reach, 0), span_of(f.centre.y, reach, 1), span_of(f.centre.z, reach, 2)}};
}

std::size_t cell_index(int x, int y, int z) {
    return (std::size_t(z) * std::size_t(grid.n[1]) + std::size_t(y)) * std::size_t(grid.n[0]) + std::size_t(x);
}

}  // namespace

void prepare_object_grid(int threads) {
    Grid& g = grid;
    const std::int32_t count = object_count();
    const std::size_t objects = count > 0 ? std::size_t(count) : 0;
    g.objects = count;
    std::mutex merging;

    // 1. How far the filed objects reach from the origin, and so kappa and eta.
    double w = 32768;
    split_work(objects, threads, thread_share, [&](std::size_t begin, std::size_t end) {
        double part = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const Filing f = filing_of(std::int32_t(i));
            if (!f.filed) continue;
            part = std::max({part, std::fabs(f.centre.x) + f.reach, std::fabs(f.centre.y) + f.reach,
                             std::fabs(f.centre.z) + f.reach});
        }
        const std::lock_guard<std::mutex> held(merging);
        w = std::max(w, part);
    });
    g.kappa = 0x1p-38 * w * w;
    g.eta = 0x1p-30 * w;

    // 2. The box of the filed cubes.
    constexpr double inf = std::numeric_limits<double>::infinity();
    double lo[3] = {inf, inf, inf}, hi[3] = {-inf, -inf, -inf};
    std::size_t filed = 0;
    split_work(objects, threads, thread_share, [&](std::size_t begin, std::size_t end) {
        double plo[3] = {inf, inf, inf}, phi[3] = {-inf, -inf, -inf};
        std::size_t pfiled = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const Filing f = filing_of(std::int32_t(i));
            if (!f.filed) continue;
            ++pfiled;
            const double reach = filed_reach(f.reach) + g.eta;
            const double c[3] = {f.centre.x, f.centre.y, f.centre.z};
            for (int a = 0; a < 3; ++a) {
                plo[a] = std::min(plo[a], c[a] - reach);
                phi[a] = std::max(phi[a], c[a] + reach);
            }
        }
        const std::lock_guard<std::mutex> held(merging);
        filed += pfiled;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], plo[a]);
            hi[a] = std::max(hi[a], phi[a]);
        }
    });

    // 3. About one cell for two objects (fewer cells, each with more objects,
    //    measured as fast and smaller: bench/README.md), cubes, none thinner than the box's
    //    longest side over 1024.
    if (filed == 0) {
        for (int a = 0; a < 3; ++a) lo[a] = hi[a] = 0;
    }
    const double extent[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    const double longest = std::max({extent[0], extent[1], extent[2], 1e-3});
    double cell = std::cbrt(std::max(extent[0], longest / 1024) * std::max(extent[1], longest / 1024) *
                            std::max(extent[2], longest / 1024) / (0.5 * double(filed > 0 ? filed : 1)));
    cell = std::max(cell, longest / 1024);
    const double most_cells = double(filed) + 64;
    for (;;) {
        double total = 1;
        for (int a = 0; a < 3; ++a) total *= std::floor(extent[a] / cell) + 1;
        if (total <= most_cells) break;
        cell *= 1.25;
    }
    g.cell = cell;
    g.inverse = 1 / cell;
    for (int a = 0; a < 3; ++a) {
        g.lo[a] = lo[a];
        g.n[a] = int(std::floor(extent[a] / cell)) + 1;
        g.hi[a] = lo[a] + g.n[a] * cell;
    }
    const std::size_t cells = std::size_t(g.n[0]) * std::size_t(g.n[1]) * std::size_t(g.n[2]);

    // 4. Each cell's count, then where its entries start.
    std::vector<std::atomic<std::uint32_t>> counts(cells + 1);
    std::vector<std::int32_t> unfiled;
    g.balls.resize(objects);
    split_work(objects, threads, thread_share, [&](std::size_t begin, std::size_t end) {
        std::vector<std::int32_t> own;
        for (std::size_t i = begin; i < end; ++i) {
            const Filing f = filing_of(std::int32_t(i));
            const Cells c = f.filed ? cells_of(f) : Cells{};
            if (!f.filed || c.count() > most_cells_an_object) {
                own.push_back(std::int32_t(i));
                continue;
            }
            g.balls[i] = {f.centre.x, f.centre.y, f.centre.z, f.reach};
            for (int z = c.s[2].a; z <= c.s[2].b; ++z) {
                for (int y = c.s[1].a; y <= c.s[1].b; ++y) {
                    for (int x = c.s[0].a; x <= c.s[0].b; ++x) {
                        counts[cell_index(x, y, z)].fetch_add(1, std::memory_order_relaxed);
                    }
                }
            }
        }
        const std::lock_guard<std::mutex> held(merging);
        unfiled.insert(unfiled.end(), own.begin(), own.end());
    });
    std::sort(unfiled.begin(), unfiled.end());
    g.unfiled.swap(unfiled);
    g.start.assign(cells + 1, 0);
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < cells; ++k) {
        g.start[k] = sum;
        sum += counts[k].load(std::memory_order_relaxed);
        counts[k].store(g.start[k], std::memory_order_relaxed);
    }
    g.start[cells] = sum;

    // 5. The entries, then each cell's in ascending order.
    g.entries.assign(sum, 0);
    split_work(objects, threads, thread_share, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const Filing f = filing_of(std::int32_t(i));
            if (!f.filed) continue;
            const Cells c = cells_of(f);
            if (c.count() > most_cells_an_object) continue;
            for (int z = c.s[2].a; z <= c.s[2].b; ++z) {
                for (int y = c.s[1].a; y <= c.s[1].b; ++y) {
                    for (int x = c.s[0].a; x <= c.s[0].b; ++x) {
                        const std::uint32_t at = counts[cell_index(x, y, z)].fetch_add(1, std::memory_order_relaxed);
                        g.entries[at] = std::int32_t(i);
                    }
                }
            }
        }
    });
    split_work(cells, threads, thread_share, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            std::sort(g.entries.begin() + std::ptrdiff_t(g.start[k]),
                      g.entries.begin() + std::ptrdiff_t(g.start[k + 1]));
        }
    });
}

GridObjects grid_objects_at(IntPoint point) {
    const Grid& g = grid;
    const double p[3] = {double(point.x), double(point.y), double(point.z)};
    int at[3];
    for (int a = 0; a < 3; ++a) {
        const double f = std::floor((p[a] - g.lo[a]) * g.inverse);
        if (!(f >= 0 && f < g.n[a])) return {nullptr, 0};
        at[a] = int(f);
    }
    if (g.start.empty()) return {nullptr, 0};
    const std::size_t k = cell_index(at[0], at[1], at[2]);
    return {g.entries.data() + g.start[k], int(g.start[k + 1] - g.start[k])};
}

ObjectGridSummary object_grid_summary() {
    return {grid.n[0],
            grid.n[1],
            grid.n[2],
            grid.cell,
            std::int64_t(grid.entries.size()),
            std::int32_t(grid.unfiled.size()),
            grid.objects - std::int32_t(grid.unfiled.size())};
}

namespace {

// Whether the walk's proof holds for the ray: a finite direction of a
// length between 1/2 and 2.
bool walkable(const RayTerms& terms) { return terms.a >= 0.25 && terms.a <= 4; }

// Visits the cells the ray passes from parameter t_from to t_to, in order,
// calling visit(objects, count, exit) with each cell's objects and the
// parameter where the ray leaves it, until visit returns true.
template <class Visit>
void walk(const RayTerms& terms, double t_from, double t_to, const Visit& visit) {
    const Grid& g = grid;
    const double o[3] = {double(terms.ray.origin.x), double(terms.ray.origin.y), double(terms.ray.origin.z)};
    const double d[3] = {terms.ray.dir.x, terms.ray.dir.y, terms.ray.dir.z};
    double t0 = t_from, t1 = t_to;
    for (int a = 0; a < 3; ++a) {
        if (d[a] == 0) {
            if (o[a] < g.lo[a] || o[a] > g.hi[a]) return;
            continue;
        }
        double ta = (g.lo[a] - o[a]) / d[a], tb = (g.hi[a] - o[a]) / d[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (!(t0 <= t1)) return;
    int at[3], step[3];
    double next[3];
    for (int a = 0; a < 3; ++a) {
        const double p = std::floor((o[a] + t0 * d[a] - g.lo[a]) * g.inverse);
        at[a] = !(p > 0) ? 0 : p > g.n[a] - 1 ? g.n[a] - 1 : int(p);
        step[a] = d[a] > 0 ? 1 : d[a] < 0 ? -1 : 0;
        next[a] = step[a] == 0 ? std::numeric_limits<double>::infinity()
                               : (g.lo[a] + double(at[a] + (step[a] > 0 ? 1 : 0)) * g.cell - o[a]) / d[a];
    }
    for (;;) {
        const int a = next[0] <= next[1] ? (next[0] <= next[2] ? 0 : 2) : (next[1] <= next[2] ? 1 : 2);
        const double exit = next[a];
        const std::size_t k = cell_index(at[0], at[1], at[2]);
        const std::uint32_t first = g.start[k], last = g.start[k + 1];
        if (visit(g.entries.data() + first, int(last - first), exit)) return;
        if (!(exit < t1)) return;
        at[a] += step[a];
        if (at[a] < 0 || at[a] >= g.n[a]) return;
        next[a] = (g.lo[a] + double(at[a] + (step[a] > 0 ? 1 : 0)) * g.cell - o[a]) / d[a];
    }
}

// What the tests of one ray share: its terms, and the objects whose exact
// test it made last, so that an object met again in the next cells is not
// tested again (its value would be the same).
struct Probe {
    RayTerms terms;
    double o[3], d[3];
    std::int32_t recent[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    unsigned next = 0;

    explicit Probe(const Ray& ray)
        : terms(ray_terms(ray)),
          o{double(ray.origin.x), double(ray.origin.y), double(ray.origin.z)},
          d{ray.dir.x, ray.dir.y, ray.dir.z} {}

    // Whether the line of the ray surely misses filed sphere i, so that its
    // exact test gives -1.0. In plain doubles, disc = b^2 - a (l.l - r^2)
    // lies within 2^-46 (|l|^2 + r^2) of the exact test's (a few roundings
    // of values at most 4 (|l|^2 + r^2) each, in both, for a <= 4, with no
    // overflow or underflow for values within 2^20): below -2^-36 times
    // that, the exact disc is negative too.
    bool surely_missed(std::int32_t i) const {
        const Ball& s = grid.balls[std::size_t(i)];
        const double lx = o[0] - s.x, ly = o[1] - s.y, lz = o[2] - s.z;
        const double b = lx * d[0] + ly * d[1] + lz * d[2];
        const double ll = lx * lx + ly * ly + lz * lz, rr = s.r * s.r;
        return b * b - terms.a * (ll - rr) < -0x1p-36 * (ll + rr);
    }

    // Whether object i's exact test was made for this ray already; if not,
    // it is remembered as made.
    bool seen(std::int32_t i) {
        for (const std::int32_t r : recent) {
            if (r == i) return true;
        }
        recent[next++ % 8] = i;
        return false;
    }
};

// The nearest of the objects given, into (index, best); `filed`: they lie
// in the grid's cells, so the plain test may rule them out first.
template <bool filed>
void nearest_of(const std::int32_t* objects, int count, Probe& probe, std::int32_t& index, double& best) {
    for (int k = 0; k < count; ++k) {
        const std::int32_t i = objects[k];
        if (filed && ((object_kind(i) == ObjectKind::sphere && probe.surely_missed(i)) || probe.seen(i))) continue;
        const double value = object_root(i, probe.terms);
        if (nearer(value, i, best, index)) {
            best = value;
            index = i;
        }
    }
}

// Whether one of the objects given counts for any_hit; the first that does
// into `which`.
template <bool filed>
bool counts_any(const std::int32_t* objects, int count, Probe& probe, double from, double to, const Excluded& skip,
                std::int32_t& which) {
    for (int k = 0; k < count; ++k) {
        const std::int32_t i = objects[k];
        if (skip.excludes(i)) continue;
        if (filed && ((object_kind(i) == ObjectKind::sphere && probe.surely_missed(i)) || probe.seen(i))) continue;
        // A root surely at or before `from`, or at or beyond `to`, counts
        // nothing either; one surely between them counts without the exact
        // test.
        const Sure sure = sure_count(i, probe.terms, from, to);
        if (sure == Sure::not_counted) continue;
        if (sure == Sure::counted) {
            which = i;
            return true;
        }
        const double value = object_root(i, probe.terms);
        if (from < value && value < to) {
            which = i;
            return true;
        }
    }
    return false;
}

}  // namespace

Hit grid_nearest_hit(const Ray& ray) {
    Probe probe(ray);
    std::int32_t index = -1;
    double best = -1.0;
    if (!walkable(probe.terms)) {
        for (std::int32_t i = 0; i < grid.objects; ++i) nearest_of<false>(&i, 1, probe, index, best);
        return object_hit(ray, index, best);
    }
    nearest_of<false>(grid.unfiled.data(), int(grid.unfiled.size()), probe, index, best);
    walk(probe.terms, 0.0, std::numeric_limits<double>::infinity(),
         [&](const std::int32_t* objects, int count, double exit) {
             nearest_of<true>(objects, count, probe, index, best);
             return index != -1 && best <= exit;
         });
    return object_hit(ray, index, best);
}

bool grid_any_hit(const Ray& ray, double from, double to, const Excluded& skip, std::int32_t* counted) {
    if (!(from < to)) return false;
    Probe probe(ray);
    std::int32_t which = -1;
    bool found = false;
    if (!walkable(probe.terms)) {
        for (std::int32_t i = 0; i < grid.objects && !found; ++i)
            found = counts_any<false>(&i, 1, probe, from, to, skip, which);
    } else {
        found = counts_any<false>(grid.unfiled.data(), int(grid.unfiled.size()), probe, from, to, skip, which);
        if (!found) {
            walk(probe.terms, from, to, [&](const std::int32_t* objects, int count, double) {
                found = counts_any<true>(objects, count, probe, from, to, skip, which);
                return found;
            });
        }
    }
    if (found && counted != nullptr) *counted = which;
    return found;
}

}  // namespace molray
