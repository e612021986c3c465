// The searches for any ray: what any_hit counts, worked out by hand, and the
// image's search (nearest_hit, any_hit) against the exhaustive one on rays
// from hit points in every direction.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dice.h"
#include "placement/bonds.h"
#include "scene/scene.h"
#include "tracer/camera.h"
#include "tracer/culled/object_grid.h"
#include "tracer/objects.h"
#include "tracer/rows/trace_row.h"
#include "tracer/scene_search.h"
#include "tracer/vector_ops.h"

#include "scene_builder.h"

namespace molray {
namespace {

using testing::add_sphere;
using testing::Dice;
using testing::new_scene;
using testing::size_sphere_tables;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Along +z from the origin: sphere 0 at z = 10 of radius 2 (root 8), sphere
// 1 around the origin (root -5), sphere 2 behind (root -12), sphere 3 at
// z = 30 of radius 2 (root 28), sphere 4 of no number as radius (no root
// compares true).
TEST(AnyHit, CountsOnlyRootsStrictlyBetweenTheBoundsAndNotExcluded) {
    new_scene(400, 400);
    add_sphere({0, 0, 10}, 2);
    add_sphere({0, 0, 0}, 5);
    add_sphere({0, 0, -10}, 2);
    add_sphere({0, 0, 30}, 2);
    add_sphere({0, 0, 50}, nan);
    const Ray up{{0, 0, 0}, {0, 0, 1}};
    const struct {
        const char* name;
        double from, to;
        std::int32_t skip;
        bool blocked;
    } cases[] = {
        {"root 8 between 2 and 20", 2, 20, -1, true},
        {"root 8 is not below 8", 2, 8, -1, false},
        {"root 8 is not above 8", 8, 20, -1, false},
        {"root 8 just inside", std::nextafter(8.0, 0.0), std::nextafter(8.0, 9.0), -1, true},
        {"no distance limit", 2, inf, -1, true},
        {"the nearer one excluded, the farther counts", 2, inf, 0, true},
        {"the nearer one excluded, the farther beyond the light", 2, 20, 0, false},
        {"a sphere around the start has a negative root", 2, 7, -1, false},
        {"negative roots count where asked for", -6, 0, -1, true},
        {"nothing between", 9, 27, -1, false},
        {"no number as bound", nan, 20, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Excluded skip{c.skip};
        // The image's search as an image without the grid, one with it, and
        // the exhaustive one answer it.
        for (const Search search : {Search::culled, Search::exhaustive}) {
            for (const bool any_rays : {false, true}) {
                prepare_image(1, search);
                prepare_search(search, any_rays, 2);
                EXPECT_EQ(exhaustive_any_hit(up, c.from, c.to, skip), c.blocked);
                EXPECT_EQ(any_hit(up, c.from, c.to, skip), c.blocked);
                EXPECT_EQ(nearest_hit(up).object, 0);
            }
        }
    }
}

TEST(AnyHit, AHitExcludesTheObjectItHit) {
    new_scene(400, 400);
    add_sphere({0, 0, 10}, 2);
    prepare_image();
    const Hit hit = nearest_hit({{0, 0, 0}, {0, 0, 1}});
    ASSERT_EQ(hit.object, 0);
    EXPECT_TRUE(excluded_by(hit).excludes(0));
    EXPECT_FALSE(excluded_by(hit).excludes(1));
    EXPECT_FALSE(Excluded{}.excludes(0));
}

// A packed molecule of `atoms` atoms in scene space, as placement leaves a
// large one: a lattice ball of spacing 1.9 units, each atom moved by up to
// 0.25 in steps of 0.05 (so that many share a coordinate), radii of the six
// elements, `scale` pixels a unit, and the ties and oddities of real input:
// copies of earlier atoms (the same value on every ray, which the highest
// index wins), spheres of radius 0, a few spheres far larger than the
// rest, and a few of no number, which the grid cannot file.
void packed_molecule(Dice& dice, std::int32_t atoms, double scale) {
    size_sphere_tables(atoms);
    constexpr double radii[] = {1.2, 1.7, 1.55, 1.52, 1.8, 1.8};
    const int reach = int(std::ceil(std::cbrt(3.0 * atoms / (4 * 3.14159265)))) + 2;
    std::vector<Vec3> lattice;
    for (int i = -reach; i <= reach; ++i) {
        for (int j = -reach; j <= reach; ++j) {
            for (int k = -reach; k <= reach; ++k) {
                if (i * i + j * j + k * k <= reach * reach) lattice.push_back({double(i), double(j), double(k)});
            }
        }
    }
    for (std::size_t a = 0; a < std::size_t(atoms); ++a) {
        Sphere& sphere = spherray[a];
        sphere.code = 6;
        sphere.color = {dice.unit(), dice.unit(), dice.unit()};
        n[a] = 100.0;
        ks[a] = 0.9;
        const int kind = dice.pick(1000);
        if (a > 0 && kind < 60) {
            const std::size_t earlier = std::size_t(dice.pick(int(a)));
            sphere.center = spherray[earlier].center;
            sph_radius[a] = kind < 40 ? sph_radius[earlier] : sph_radius[earlier] * dice.range(0.5, 1.5);
            continue;
        }
        const Vec3& p = lattice[std::size_t(dice.pick(int(lattice.size())))];
        const auto jitter = [&] { return 0.05 * double(dice.pick(11) - 5); };
        sphere.center = {200 + scale * (1.9 * p.x + jitter()), 200 + scale * (1.9 * p.y + jitter()),
                         -300 + scale * (1.9 * p.z + jitter())};
        sph_radius[a] = kind < 65 ? 0.0 : kind < 67 ? nan : kind < 69 ? scale * 12 : scale * radii[dice.pick(6)];
    }
}

// A unit direction of every kind: random, along an axis, on a diagonal of
// the cells, and toward a light.
Vec3 any_direction(Dice& dice) {
    Vec3 d;
    switch (dice.pick(10)) {
        case 0: d = {0, 0, dice.chance(0.5) ? 1.0 : -1.0}; break;
        case 1: d = {dice.chance(0.5) ? 1.0 : -1.0, 0, 0}; break;
        case 2: d = {1, dice.chance(0.5) ? 1.0 : -1.0, 1}; break;
        case 3: d = {1000 - dice.range(0, 400), 1000 - dice.range(0, 400), 2000}; break;
        default: d = {dice.range(-1, 1), dice.range(-1, 1), dice.range(-1, 1)};
    }
    normalize(d);
    return d;
}

void expect_same_hit(const Hit& grid, const Hit& exhaustive, const std::string& what) {
    ASSERT_EQ(grid.object, exhaustive.object) << what;
    EXPECT_EQ(grid.point.x, exhaustive.point.x) << what;
    EXPECT_EQ(grid.point.y, exhaustive.point.y) << what;
    EXPECT_EQ(grid.point.z, exhaustive.point.z) << what;
    EXPECT_EQ(grid.normal.x, exhaustive.normal.x) << what;
    EXPECT_EQ(grid.normal.y, exhaustive.normal.y) << what;
    EXPECT_EQ(grid.normal.z, exhaustive.normal.z) << what;
}

// Rays from hit points: a ray from outside toward the molecule finds a hit;
// from its integer point, rays in every direction, each through both
// searches, and each any-hit question a shadow or an occlusion ray asks.
TEST(ObjectGrid, RaysFromHitPointsGiveTheAnswersOfTheExhaustiveSearch) {
    const struct {
        std::int32_t atoms;
        double scale;
        int hits, threads;
        bool sticks;  // drawn in ball-and-stick: small balls joined by sticks
    } cases[] = {{10000, 3, 300, 1, false},
                 {10000, 0.7, 100, 4, false},
                 {100000, 2, 60, 7, false},
                 {3000, 3, 120, 3, true},
                 {6000, 0.7, 50, 5, true}};
    unsigned seed = 4100;
    for (const auto& c : cases) {
        Dice dice(++seed);
        new_scene(400, 400);
        packed_molecule(dice, c.atoms, c.scale);
        if (c.sticks) {
            // Neighbours in the lattice joined, as the bonds of a run join
            // them, and the balls shrunk.
            style = Style::ball_and_stick;
            bond_radius = 0.15 * c.scale;
            sph_covalent.assign(std::size_t(c.atoms), 1.2 * c.scale);
            find_bonds(c.threads);
            for (double& r : sph_radius) r *= 0.25;
            size_work_tables();
            ASSERT_GT(bonds.size(), std::size_t(c.atoms));
        }
        prepare_object_grid(c.threads);
        const ObjectGridSummary summary = object_grid_summary();
        EXPECT_GT(summary.unfiled, 0);
        EXPECT_LT(summary.unfiled, c.atoms / 50);
        EXPECT_LE(std::int64_t(summary.cells_x) * summary.cells_y * summary.cells_z, std::int64_t(object_count()) + 64);
        int found = 0, blocked = 0;
        for (int h = 0; h < c.hits; ++h) {
            const std::string what = std::to_string(c.atoms) + " atoms, hit " + std::to_string(h);
            const IntPoint from = {std::int16_t(dice.pick(400)), std::int16_t(dice.pick(400)), 1000};
            const double aim = 0.6 * 1.9 * std::cbrt(3.0 * c.atoms / (4 * 3.14159265)) * c.scale;
            Vec3 toward = {200 + dice.range(-aim, aim) - from.x, 200 + dice.range(-aim, aim) - from.y, -300.0 - from.z};
            normalize(toward);
            const Ray primary = {from, toward};
            const Hit hit = get_closest_intersection(primary);
            expect_same_hit(grid_nearest_hit(primary), hit, what + " from outside");
            if (HasFailure()) return;
            if (hit.object == -1) continue;
            ++found;
            for (int r = 0; r < 12; ++r) {
                const Ray ray = {hit.point, any_direction(dice)};
                const std::string ray_what = what + " ray " + std::to_string(r);
                expect_same_hit(grid_nearest_hit(ray), get_closest_intersection(ray), ray_what);
                const Excluded skip = excluded_by(hit);
                const double tos[] = {inf, dice.range(2, 40), dice.range(40, 400)};
                for (const double to : tos) {
                    const bool exhaustive = exhaustive_any_hit(ray, 2, to, skip);
                    blocked += exhaustive ? 1 : 0;
                    std::int32_t counted = -1;
                    ASSERT_EQ(grid_any_hit(ray, 2, to, skip, &counted), exhaustive) << ray_what << " to " << to;
                    // The object it names counts: not excluded, its exact
                    // value strictly between the limits.
                    if (!exhaustive) continue;
                    ASSERT_GE(counted, 0) << ray_what;
                    EXPECT_FALSE(skip.excludes(counted)) << ray_what;
                    const double value = object_root(counted, ray);
                    EXPECT_TRUE(2 < value && value < to) << ray_what << " object " << counted << " value " << value;
                }
                // Any bounds, behind the start too, and nothing excluded.
                const double lo = dice.range(-30, 30), hi = lo + dice.range(0, 30);
                ASSERT_EQ(grid_any_hit(ray, lo, hi, {}), exhaustive_any_hit(ray, lo, hi, {})) << ray_what;
            }
        }
        // Most rays hit the molecule, and of the rays from its surface some
        // are blocked and some are not.
        EXPECT_GT(found, c.hits / 2);
        EXPECT_GT(blocked, found);
        EXPECT_LT(blocked, 36 * found);
    }
    load_scene_defaults();
}

// Touching spheres on a lattice, with copies that tie, and rays along the
// axes and diagonals that graze them (the line exactly a radius from a row
// of centres, where the discriminant is 0 or a rounding either side of it),
// run through their centres, or lie in the planes between them.
TEST(ObjectGrid, GrazingAndAxisRaysGiveTheAnswersOfTheExhaustiveSearch) {
    new_scene(400, 400);
    constexpr int side = 10;
    constexpr double spacing = 10, radius = 5;
    size_sphere_tables(side * side * side + 100);
    Dice dice(77);
    for (std::int32_t i = 0; i < num_spheres; ++i) {
        const std::size_t s = std::size_t(i);
        const int k = i < side * side * side ? i : dice.pick(side * side * side);
        spherray[s] = {6,
                       {100 + spacing * (k % side), 100 + spacing * (k / side % side), -50 + spacing * (k / 100)},
                       {dice.unit(), dice.unit(), dice.unit()}};
        sph_radius[s] = i < side * side * side ? radius : dice.chance(0.5) ? radius : 3;
        n[s] = 100;
        ks[s] = 0.9;
    }
    prepare_object_grid(3);
    const Vec3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 1, 0}, {1, 1, 1}, {-1, 1, -1}};
    const double offsets[] = {0, radius, -radius, spacing / 2, 0.5};
    int hits = 0;
    for (Vec3 d : directions) {
        normalize(d);
        for (const double u : offsets) {
            for (const double v : offsets) {
                for (int row = 0; row < side; row += 3) {
                    // From outside the lattice, and from a point inside it.
                    for (const double start : {-40.0, 35.0}) {
                        const IntPoint origin = {std::int16_t(100 + start + u), std::int16_t(100 + spacing * row + v),
                                                 std::int16_t(-50 + spacing * row + u)};
                        const Ray ray = {origin, d};
                        const std::string what = "direction (" + std::to_string(d.x) + ", " + std::to_string(d.y) +
                                                 ", " + std::to_string(d.z) + ") from (" + std::to_string(origin.x) +
                                                 ", " + std::to_string(origin.y) + ", " + std::to_string(origin.z) +
                                                 ")";
                        const Hit exhaustive = get_closest_intersection(ray);
                        hits += exhaustive.object != -1 ? 1 : 0;
                        expect_same_hit(grid_nearest_hit(ray), exhaustive, what);
                        for (const double to : {inf, 30.0}) {
                            ASSERT_EQ(grid_any_hit(ray, 2, to, excluded_by(exhaustive)),
                                      exhaustive_any_hit(ray, 2, to, excluded_by(exhaustive)))
                                << what;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(hits, 100);
}

}  // namespace
}  // namespace molray
