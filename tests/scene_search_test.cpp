// The searches for any ray: what any_hit counts, worked out by hand, and the
// image's search (nearest_hit, any_hit) against the exhaustive one on rays
// from hit points in every direction.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "dice.h"
#include "scene/scene.h"
#include "tracer/camera.h"
#include "tracer/rows/trace_row.h"
#include "tracer/scene_search.h"

#include "scene_builder.h"

namespace molray {
namespace {

using testing::add_sphere;
using testing::new_scene;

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
        for (const Search search : {Search::culled, Search::exhaustive}) {
            prepare_image(1, search);
            EXPECT_EQ(exhaustive_any_hit(up, c.from, c.to, skip), c.blocked);
            EXPECT_EQ(any_hit(up, c.from, c.to, skip), c.blocked);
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

}  // namespace
}  // namespace molray
