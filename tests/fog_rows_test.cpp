// Fog and parallel rays through the rows' shortcuts (the culled and the
// parallel search, the bounded shading of the fogged colour) against the
// exhaustive search and the exact shading, pixel by pixel, on random scenes
// with random lights, materials and backgrounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bounded_support.h"
#include "dice.h"
#include "scene/pixel_byte.h"
#include "scene/scene.h"
#include "scene_builder.h"
#include "tracer/culled/bounded_shading.h"
#include "tracer/fog.h"
#include "tracer/intersection.h"
#include "tracer/rows/trace_row.h"
#include "tracer/shading.h"

namespace molray {
namespace {

std::vector<std::uint8_t> image_by(Search search) {
    prepare_image(1, search);
    prepare_tracing_thread();
    const int rows = image_extent(height);
    const std::size_t row_bytes = 3 * std::size_t(row_length());
    std::vector<std::uint8_t> bytes(std::size_t(rows) * row_bytes);
    for (int y = 0; y < rows; ++y) trace_row(std::int16_t(y), bytes.data() + std::size_t(y) * row_bytes);
    return bytes;
}

// count spheres of random colours and highlights across a w x h image,
// their centres from depth z0 to z1 and their radii from r0 to r1; most
// exponents whole, the only ones the bounded shading takes.
void add_shaded_spheres(testing::Dice& dice, int count, double w, double h, double z0, double z1, double r0,
                        double r1) {
    for (int i = 0; i < count; ++i) {
        const std::int32_t s = testing::add_sphere({dice.range(0, w), dice.range(0, h), dice.range(z0, z1)},
                                                   dice.range(r0, r1), {dice.unit(), dice.unit(), dice.unit()});
        n[std::size_t(s)] = dice.chance(0.8) ? double(dice.pick(80)) : dice.range(1, 80);
        ks[std::size_t(s)] = dice.range(0, 1);
    }
}

TEST(FogRows, ShortcutsGiveTheBytesOfTheDefinition) {
    testing::Dice dice(29);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const double w = 40 + dice.pick(120), h = 40 + dice.pick(120);
        testing::new_scene(w, h);
        parallel_view = dice.chance(0.5);
        fog_percent = 1 + dice.pick(100);
        background = {dice.unit(), dice.unit(), dice.chance(0.2) ? 1.0 : dice.unit()};
        ambient_l = {dice.range(0, 0.5), dice.range(0, 0.5), dice.range(0, 0.5)};
        light_s1 = {dice.range(-500, w + 500), dice.range(-500, h + 500), dice.range(0, 2000)};
        ff[0] = dice.range(0.2, 1.2);  // highlights above 1 too
        const int count = 1 + dice.pick(150);
        add_shaded_spheres(dice, count, w, h, -1000, -300, 1, 20);
        EXPECT_TRUE(image_by(Search::culled) == image_by(Search::exhaustive));
    }
    load_scene_defaults();
}

// The same through the lit shading's shortcuts, whose bounded colours,
// with hidden lights and a share of the sky, are fogged the same way.
TEST(FogRows, ShadowsAndTheSkyGiveTheBytesOfTheDefinition) {
    testing::Dice dice(37);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const double w = 40 + dice.pick(60), h = 40 + dice.pick(60);
        testing::new_scene(w, h);
        parallel_view = dice.chance(0.5);
        cast_shadows = dice.chance(0.7);
        ao_samples = cast_shadows && dice.chance(0.5) ? 0 : 1 + dice.pick(6);
        fog_percent = 1 + dice.pick(100);
        background = {dice.unit(), dice.unit(), dice.unit()};
        ambient_l = {dice.range(0.2, 0.8), dice.range(0.2, 0.8), dice.range(0.2, 0.8)};
        num_lights = 2;
        light_s1 = {dice.range(-500, w + 500), dice.range(-500, h + 500), dice.range(0, 2000)};
        light_s2 = {dice.range(-500, w + 500), dice.range(-500, h + 500), dice.range(0, 2000)};
        ff[0] = dice.range(0.2, 1.2);
        ff[1] = dice.range(0.2, 1.2);
        const int count = 20 + dice.pick(60);  // packed, so that they hide the sky
        add_shaded_spheres(dice, count, w, h, -400, -300, 4, 20);
        EXPECT_TRUE(image_by(Search::culled) == image_by(Search::exhaustive));
    }
    load_scene_defaults();
}

// Backgrounds chosen so that a hit's exact fogged red, min(c, 1) g + b f,
// lands on the edge of a byte, k / 255: there the last bits of the lit
// colour decide the byte, and the bounded shading must leave the point to
// the exact one, or give its bytes.
TEST(FogRows, FoggedColoursOnTheEdgeOfAByteAreLeftToTheExactShading) {
    testing::Dice dice(5);
    long decided = 0, undecided = 0;
    for (int round = 0; round < 3000; ++round) {
        testing::new_scene(400, 400);
        testing::add_sphere({200, 200, -300}, 150, {dice.unit(), dice.unit(), dice.unit()});
        n[0] = double(dice.pick(60));
        ks[0] = dice.unit();
        num_lights = 2;
        light_s1 = {dice.range(-1000, 1000), dice.range(-1000, 1000), dice.range(0, 2000)};
        light_s2 = {dice.range(-1000, 1000), dice.range(-1000, 1000), dice.range(0, 2000)};
        ff[0] = dice.unit();
        ff[1] = dice.unit();
        fog_percent = 1 + dice.pick(100);
        prepare_shading();
        prepare_fog();
        const IntPoint origin = {200, 200, 1000};
        const IntPoint p = {std::int16_t(200 + dice.pick(200) - 100), std::int16_t(200 + dice.pick(200) - 100),
                            std::int16_t(-150 - dice.pick(300))};
        const Hit hit = hit_at(0, p);
        Color lit;
        shade_hits({origin, {0, 0, 0}}, &hit, 1, &lit);
        const double f = fog_share(image_fog(), p.z);
        if (!(f > 0)) continue;
        const double g = 1 - f;
        const double k = 1 + dice.pick(254);
        background = {(k / 255 - (lit.r < 1 ? lit.r : 1) * g) / f, dice.unit(), dice.unit()};
        prepare_bounded_shading();
        const std::optional<Color> fast = testing::settled_colour(origin, hit);
        if (!fast) {
            ++undecided;
            continue;
        }
        ++decided;
        const Color exact = fogged(image_fog(), lit, p.z);
        const PixelBytes a = pixel_bytes(*fast), b = pixel_bytes(exact);
        ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << "round " << round;
    }
    EXPECT_GT(undecided, 100);
    load_scene_defaults();
}

// Sticks under parallel rays through the rows: the tiled search's stick
// hits shaded as the perspective rows shade them, with fog, shadows and
// the open sky, against the exhaustive search and the exact shading.
TEST(FogRows, ParallelSticksGiveTheBytesOfTheDefinition) {
    testing::Dice dice(31);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const double w = 30 + dice.pick(90), h = 30 + dice.pick(90);
        testing::new_scene(w, h);
        parallel_view = true;
        fog_percent = dice.chance(0.5) ? 1 + dice.pick(100) : 0;
        cast_shadows = dice.chance(0.4);
        ao_samples = dice.chance(0.3) ? 1 + dice.pick(12) : 0;
        background = {dice.unit(), dice.unit(), dice.unit()};
        light_s1 = {dice.range(-500, w + 500), dice.range(-500, h + 500), dice.range(0, 2000)};
        const int count = 2 + dice.pick(60);
        add_shaded_spheres(dice, count, w, h, -600, -300, 0.5, 8);
        style = dice.chance(0.5) ? Style::ball_and_stick : Style::sticks;
        bond_radius = dice.range(0.3, 4);
        bonds.clear();
        for (int k = 0; k < count; ++k) {
            const std::int32_t i = dice.pick(count), j = (i + 1 + dice.pick(count - 1)) % count;
            bonds.push_back({std::min(i, j), std::max(i, j)});
        }
        size_work_tables();
        EXPECT_TRUE(image_by(Search::culled) == image_by(Search::exhaustive));
    }
    load_scene_defaults();
}

// The bounded fog at the ends of the range and past them (f 0, P / 100, the
// share held to 0 and 1), on the edge of a byte wherever f > 0, with
// colours that may fall below 0 and backgrounds outside 0 .. 1: every byte
// it settles is the exact one's. The sphere spans the range: front -150,
// back -450.
TEST(FogRows, BoundedFogAtTheEndsOfTheRange) {
    testing::Dice dice(31);
    const std::int16_t depths[] = {-150, -151, -300, -449, -450, -149, -451, -900};
    long decided = 0;
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE(round);
        testing::new_scene(400, 400);
        const bool dark = dice.chance(0.1);  // a colour below 0 can come
        testing::add_sphere({200, 200, -300}, 150, {dark ? -dice.unit() : dice.unit(), dice.unit(), dice.unit()});
        n[0] = double(dice.pick(60));
        ks[0] = dice.unit();
        light_s1 = {dice.range(-1000, 1000), dice.range(-1000, 1000), dice.range(0, 2000)};
        ff[0] = dice.range(0.2, 1.5);
        fog_percent = dice.chance(0.3) ? 100 : 1 + dice.pick(100);
        prepare_shading();
        prepare_fog();
        const IntPoint origin = {200, 200, 1000};
        const IntPoint p = {std::int16_t(200 + dice.pick(200) - 100), std::int16_t(200 + dice.pick(200) - 100),
                            depths[dice.pick(int(std::size(depths)))]};
        const Hit hit = hit_at(0, p);
        Color lit;
        shade_hits({origin, {0, 0, 0}}, &hit, 1, &lit);
        const double f = fog_share(image_fog(), p.z);
        const double g = 1 - f;
        const double k = double(dice.pick(256));
        background = {dice.range(-0.5, 3), dice.unit(), dice.unit()};
        if (f > 0 && dice.chance(0.7)) background.r = (k / 255 - (lit.r < 1 ? lit.r : 1) * g) / f;
        prepare_bounded_shading();
        const std::optional<Color> fast = testing::settled_colour(origin, hit);
        if (!fast) continue;
        ++decided;
        const PixelBytes a = pixel_bytes(*fast), b = pixel_bytes(fogged(image_fog(), lit, p.z));
        ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b);
    }
    EXPECT_GT(decided, 1000);
    load_scene_defaults();
}

// A depth range so small that percent / (100 range) overflows: the share
// of a point between the front and the back is still the definition's
// (here 1/4: depth 5e-311, num 2.5e-309, den 1e-308), not the 1 that the
// overflowed quotient gives, so the bounded fog leaves the point alone or
// gives its bytes.
TEST(FogRows, ARangeNearTheEndOfTheFormatKeepsTheDefinitionsShare) {
    testing::new_scene(400, 400);
    testing::add_sphere({200, 200, 0}, 5e-311, {0.5, 0.5, 0.5});
    fog_percent = 50;
    background = {0, 0, 0};
    prepare_shading();
    prepare_fog();
    ASSERT_EQ(fog_share(image_fog(), 0), 0.25);
    prepare_bounded_shading();
    const IntPoint origin = {200, 200, 1000};
    const Hit hit = hit_at(0, {201, 200, 0});
    Color lit;
    shade_hits({origin, {0, 0, 0}}, &hit, 1, &lit);
    const std::optional<Color> fast = testing::settled_colour(origin, hit);
    if (fast) {
        const PixelBytes a = pixel_bytes(*fast), b = pixel_bytes(fogged(image_fog(), lit, 0));
        EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b);
    }
    load_scene_defaults();
}

}  // namespace
}  // namespace molray
