// The parallel rays of --ortho: the ray of a pixel, and the tiled search
// against the exhaustive one, pixel by pixel, on scenes made to be hard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dice.h"
#include "scene/scene.h"
#include "scene_builder.h"
#include "tracer/camera.h"
#include "tracer/culled/depth_order.h"
#include "tracer/culled/parallel_search.h"
#include "tracer/intersection.h"
#include "tracer/objects.h"
#include "tracer/scene_search.h"

namespace molray {
namespace {

TEST(ParallelRay, StartsAtThePixelAndRunsStraightIn) {
    testing::new_scene(401, 300);
    place_eye(3000.75);
    const Ray ray = parallel_ray(17, 250);
    EXPECT_EQ(ray.origin.x, 17);
    EXPECT_EQ(ray.origin.y, 250);
    EXPECT_EQ(ray.origin.z, 3000);
    EXPECT_EQ(ray.dir.x, 0);
    EXPECT_EQ(ray.dir.y, 0);
    EXPECT_EQ(ray.dir.z, -1);
    // A sphere below pixel (17, 250) at depth -700, radius 5: the ray meets
    // it at z = -695, 3695 from its start.
    testing::add_sphere({17, 250, -700}, 5);
    EXPECT_EQ(check_sphere_intersection(*sph_cptr[0], sph_radius[0], ray), 3695);
    const Hit hit = get_closest_intersection(ray);
    EXPECT_EQ(hit.object, 0);
    EXPECT_EQ(hit.point.z, -695);
    load_scene_defaults();
}

// The buckets' order is the one std::sort gives, on keys made to trip them:
// equal bounds, neighbouring doubles, infinities, a range wider than the
// largest double, one below the smallest normal, and all alike.
TEST(DepthOrder, BucketsGiveTheOrderOfOneSort) {
    testing::Dice dice(5);
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> pools = {
        {-3.5, 0, 2, 2, 7.25, 1e-300, -1e-300},
        {-inf, inf, 1, 2, 3, 3},
        {-1e308, 1e308, 0, 5},
        {0x1p-1070, 0x1p-1072, 0, 0x1p-1074},
        {42},
        {1000, std::nextafter(1000.0, 2000.0), std::nextafter(1000.0, 0.0), 999, 1001},
    };
    for (const std::vector<double>& pool : pools) {
        for (const int count : {0, 1, 2, 9, 1000}) {
            std::vector<DepthKey> keys;
            for (int i = 0; i < count; ++i) {
                // Most from the pool, some at random between its members.
                const double a = pool[std::size_t(dice.pick(int(pool.size())))];
                const double b = pool[std::size_t(dice.pick(int(pool.size())))];
                const double nearest = dice.chance(0.7) || !std::isfinite(a - b) ? a : a + (b - a) * dice.range(0, 1);
                keys.push_back({nearest, std::int32_t(dice.pick(1 << 30))});
            }
            std::vector<DepthKey> expected = keys;
            std::sort(expected.begin(), expected.end());
            order_keys(keys, 4);
            ASSERT_EQ(keys.size(), expected.size());
            for (std::size_t k = 0; k < keys.size(); ++k) {
                ASSERT_EQ(keys[k].nearest, expected[k].nearest) << count << " keys, at " << k;
                ASSERT_EQ(keys[k].sphere, expected[k].sphere);
            }
        }
    }
}

// Every pixel's hit, sphere and point, as the exhaustive search gives it,
// with the tiles built on `threads` threads.
void expect_exhaustive_hits(int threads = 1) {
    prepare_parallel_search(threads);
    const int columns = image_extent(width), rows = image_extent(height);
    std::vector<Hit> hits(static_cast<std::size_t>(columns));
    int shown = 0;
    for (int y = 0; y < rows; ++y) {
        // In pieces, as the rows take them.
        for (int x0 = 0; x0 < columns; x0 += 7)
            parallel_hits(std::int16_t(y), x0, std::min(7, columns - x0), hits.data() + x0);
        for (int x = 0; x < columns; ++x) {
            const Hit expected = get_closest_intersection(parallel_ray(std::int16_t(x), std::int16_t(y)));
            const Hit& got = hits[std::size_t(x)];
            ASSERT_EQ(got.object, expected.object) << "pixel " << x << ", " << y;
            if (expected.object == -1) continue;
            ++shown;
            ASSERT_EQ(got.point.x, expected.point.x);
            ASSERT_EQ(got.point.y, expected.point.y);
            ASSERT_EQ(got.point.z, expected.point.z) << "pixel " << x << ", " << y;
            ASSERT_EQ(got.normal.z, expected.normal.z);
            // A stick's normal comes from the exact point, and its material
            // from the end nearer the hit.
            if (expected.object >= num_spheres) {
                ASSERT_EQ(got.normal.x, expected.normal.x) << "pixel " << x << ", " << y;
                ASSERT_EQ(got.normal.y, expected.normal.y);
                ASSERT_EQ(got.material, expected.material);
            }
        }
    }
    EXPECT_GT(shown, 0);
}

TEST(ParallelSearch, RandomScenesGiveTheHitsOfTheExhaustiveSearch) {
    testing::Dice dice(30);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const double w = 20 + dice.pick(100), h = 20 + dice.pick(100);
        testing::new_scene(w, h);
        if (dice.chance(0.3)) place_eye(dice.range(-50, 3000));
        const int count = 1 + dice.pick(120);
        for (int i = 0; i < count; ++i) {
            const bool whole = dice.chance(0.3);  // on the pixel grid: grazes and ties of roots
            Vec3 c = {dice.range(-10, w + 10), dice.range(-10, h + 10), dice.range(-900, 1200)};
            double r = dice.chance(0.1) ? 0 : dice.range(0.2, 25);
            if (whole) {
                c = {std::floor(c.x), std::floor(c.y), std::floor(c.z)};
                r = std::floor(r);
            }
            testing::add_sphere(c, r);
            // The same sphere again: equal roots, the higher index wins.
            if (dice.chance(0.1)) testing::add_sphere(c, r);
        }
        expect_exhaustive_hits();
    }
    load_scene_defaults();
}

// Hit points whose z lies within a few units in the last place of a whole
// number: radius 13 seen 3 and 4 pixels off its centre meets the ray 12
// in front of the centre, then every centre moved by a few units of 2^-40.
// Plain doubles and the exact arithmetic part on which side of the whole
// number such a point lies.
TEST(ParallelSearch, HitPointsAtAWholeDepthTruncateAsTheExactOnes) {
    testing::Dice dice(7);
    testing::new_scene(400, 400);
    for (int gy = 0; gy < 13; ++gy) {
        for (int gx = 0; gx < 13; ++gx) {
            const double e = 0x1p-40;
            const Vec3 c = {30.0 * gx + 13 + 3 + e * (dice.pick(9) - 4), 30.0 * gy + 13 + 4 + e * (dice.pick(9) - 4),
                            -700 + 0x1p-33 * (dice.pick(9) - 4)};
            testing::add_sphere(c, 13 + e * (dice.pick(9) - 4));
        }
    }
    expect_exhaustive_hits();
    load_scene_defaults();
}

// Spheres across the rays' start and behind it, a packed crowd of equal
// spheres, and large ones covering many tiles.
TEST(ParallelSearch, CrowdsAndSpheresAcrossTheStart) {
    testing::new_scene(300, 200);
    for (int i = 0; i < 30; ++i) {
        for (int j = 0; j < 20; ++j) testing::add_sphere({10.0 * i, 10.0 * j, -700.0 + (i + j) % 3}, 6);
    }
    testing::add_sphere({150, 100, 1000}, 40);  // around the rays' start
    testing::add_sphere({50, 50, 1100}, 30);    // behind it
    testing::add_sphere({200, 60, -400}, 120);  // across many tiles
    expect_exhaustive_hits();
    load_scene_defaults();
}

// Enough spheres that the set-up splits every step among threads (the
// discs, the depth order's sort and merges, the rows of tiles), crowded so
// that each tile's list runs deep: the lists must come out nearest front
// first whatever the parts, and equal fronts must not stop a pixel early.
// Spheres across the image's edges and its rays' start, tiny and large
// radii, whole centres and radii (rays tangent to a sphere), the same
// sphere twice, and pairs at one depth mirrored about a column, whose roots
// there are equal.
TEST(ParallelSearch, CrowdsSetUpOnSeveralThreadsGiveTheHitsOfTheExhaustiveSearch) {
    testing::Dice dice(11);
    const double w = 47, h = 40;
    testing::new_scene(w, h);
    constexpr std::int32_t count = 13000;
    testing::size_sphere_tables(count);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t k = std::size_t(i);
        Vec3 c = {dice.range(-12, w + 12), dice.range(-12, h + 12), dice.range(-900, 1100)};
        double r = dice.chance(0.1)    ? dice.range(0.01, 0.5)
                   : dice.chance(0.01) ? dice.range(30, 90)
                                       : dice.range(0.5, 7);
        if (dice.chance(0.2)) {
            c = {std::floor(c.x), std::floor(c.y), std::floor(c.z)};
            r = std::ceil(r);
        }
        if (i > 0 && dice.chance(0.1)) {
            const std::size_t before = std::size_t(dice.pick(i));
            c = spherray[before].center;
            r = sph_radius[before];
            // Or mirrored about the nearest column on the other side, at
            // the same depth.
            if (dice.chance(0.5)) c.x = 2 * std::round(c.x) - c.x;
        }
        spherray[k].center = c;
        spherray[k].color = {1, 0, 0};
        sph_radius[k] = r;
        n[k] = 100.0;
        ks[k] = 0.9;
    }
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        expect_exhaustive_hits(threads);
    }
    load_scene_defaults();
}

// Sticks among spheres, between random pairs of them: seen end-on (the
// axis along the rays) or nearly, parallel to the image, on whole
// coordinates with a whole radius (rays that graze the side, and roots tied
// with a sphere's), the same bond twice (equal roots, the higher index
// wins), across the image's edges, the rays' start and behind it, thin and
// thick, and joined to the balls at their ends.
void random_sticks(testing::Dice& dice, double w, double h) {
    const int count = 2 + dice.pick(60);
    const bool whole = dice.chance(0.4);
    for (int i = 0; i < count; ++i) {
        Vec3 c = {dice.range(-10, w + 10), dice.range(-10, h + 10), dice.range(-900, 1200)};
        double r = dice.chance(0.1) ? 0 : dice.range(0.2, 12);
        if (whole) {
            c = {std::floor(c.x), std::floor(c.y), std::floor(c.z)};
            r = std::floor(r);
        }
        testing::add_sphere(c, r);
    }
    constexpr double radii[] = {0.01, 0.5, 1.0, 2.0, 5.0, 30.0};
    bond_radius = dice.chance(0.8) ? radii[dice.pick(6)] : dice.range(0.1, 12);
    style = dice.chance(0.5) ? Style::ball_and_stick : Style::sticks;
    bonds.clear();
    const int sticks = 1 + dice.pick(2 * count);
    for (int k = 0; k < sticks; ++k) {
        std::int32_t i = dice.pick(count), j = dice.pick(count);
        if (i == j) j = (i + 1) % count;
        if (j < i) std::swap(i, j);
        Vec3& a = spherray[std::size_t(i)].center;
        Vec3& b = spherray[std::size_t(j)].center;
        switch (dice.pick(5)) {
            case 0: b.x = a.x, b.y = a.y; break;  // end-on
            case 1:                               // nearly end-on
                b.x = a.x + dice.range(-1e-6, 1e-6);
                b.y = a.y + 0x1p-30 * (dice.pick(9) - 4);
                break;
            case 2: b.z = a.z; break;             // parallel to the image
            case 3: b.y = a.y, b.z = a.z; break;  // along a row
            default: break;
        }
        bonds.push_back({i, j});
        if (dice.chance(0.1)) bonds.push_back({i, j});
    }
    size_work_tables();
}

TEST(ParallelSearch, SticksGiveTheHitsOfTheExhaustiveSearch) {
    testing::Dice dice(41);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const double w = 20 + dice.pick(100), h = 20 + dice.pick(100);
        testing::new_scene(w, h);
        if (dice.chance(0.3)) place_eye(dice.range(-50, 3000));
        random_sticks(dice, w, h);
        expect_exhaustive_hits(round % 3 == 0 ? 1 : round % 3 == 1 ? 3 : 8);
    }
    load_scene_defaults();
}

// Sticks whose side a column's or a row's rays graze, at the radius from
// the axis and a few units in the last place either way, and sticks beyond
// any finite box, which every tile lists.
TEST(ParallelSearch, GrazedAndUnboundedSticksGiveTheHitsOfTheExhaustiveSearch) {
    testing::Dice dice(43);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        testing::new_scene(60, 50);
        bond_radius = round % 2 == 0 ? 3 : 2.5;
        style = Style::sticks;
        bonds.clear();
        constexpr double off[] = {0, 1e-15, -1e-15, 1e-9, -1e-9};
        for (int k = 0; k < 10; ++k) {
            const double x = 5 + dice.pick(50), y = 5 + dice.pick(40), z = -double(dice.pick(500));
            const double e = off[dice.pick(5)];
            // Along a row at the radius beside a row's rays, then along a
            // column beside a column's, each at a slant in depth or not.
            const double slant = dice.chance(0.5) ? 0 : dice.range(-20, 20);
            std::int32_t i = testing::add_sphere({x - 20, y + bond_radius + e, z}, 1);
            std::int32_t j = testing::add_sphere({x + 20, y + bond_radius + e, z + slant}, 1);
            bonds.push_back({i, j});
            i = testing::add_sphere({x + bond_radius + e, y - 20, z}, 1);
            j = testing::add_sphere({x + bond_radius + e, y + 20, z + slant}, 1);
            bonds.push_back({i, j});
        }
        if (round % 4 == 3) {
            const std::int32_t i = testing::add_sphere({30, 20, std::numeric_limits<double>::infinity()}, 1);
            const std::int32_t j = testing::add_sphere({30, 30, -100}, 1);
            bonds.push_back({i, j});
            const std::int32_t k = testing::add_sphere({0x1p21, 25, -100}, 1);
            bonds.push_back({j, k});
        }
        size_work_tables();
        expect_exhaustive_hits(round % 2 == 0 ? 1 : 8);
    }
    load_scene_defaults();
}

}  // namespace
}  // namespace molray
