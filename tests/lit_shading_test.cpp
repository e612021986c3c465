// Shadows and the open sky worked out by hand: which lights a hit point
// sees, the directions ambient occlusion looks in, and the share of them
// that leave the point unhindered.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "tracer/culled/light_cells.h"
#include "tracer/culled/sky_cells.h"
#include "tracer/culled/sure_miss.h"
#include "tracer/intersection.h"
#include "tracer/lit_shading.h"
#include "tracer/rows/trace_row.h"
#include "tracer/scene_search.h"
#include "tracer/shading.h"
#include "tracer/sky_directions.h"
#include "tracer/vector_ops.h"

#include "dice.h"
#include "scene_builder.h"

namespace {

using namespace molray;
using namespace molray::testing;  // the scenes' builders

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Blocker {
    Vec3 centre;
    double radius;
};

// The colour of `hit` as the program shades it, inted set as ray_trace sets it.
Color lit_colour(Ray ray, Hit hit) {
    inted = hit.object;
    return get_lit_cont(ray, hit);
}

// Hand values carry the last digits of a decimal; 1e-15 is far below a
// byte's 1/255.
void expect_colour(const Color& got, const Color& want) {
    EXPECT_NEAR(got.r, want.r, 1e-15);
    EXPECT_NEAR(got.g, want.g, 1e-15);
    EXPECT_NEAR(got.b, want.b, 1e-15);
}

TEST(SkyDirections, FourDirectionsWorkedOutByHand) {
    // z = 1 - (2k + 1) / 4 = 0.75, 0.25, -0.25, -0.75; rho = sqrt(1 - z z),
    // sqrt(7/16) and sqrt(15/16); phi = k G, and cos and sin of it.
    prepare_sky_directions(4);
    ASSERT_EQ(count_sky_directions(), 4);
    const Vec3 want[] = {
        {std::sqrt(0.4375), 0.0, 0.75},
        {-0.713954346202245, 0.6540406650499073, 0.25},
        {0.08464959396472493, -0.9645384628108966, -0.25},
        {0.402444478534368, 0.5249175570479622, -0.75},
    };
    for (std::int32_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_DOUBLE_EQ(sky_direction(k).x, want[k].x);
        EXPECT_DOUBLE_EQ(sky_direction(k).y, want[k].y);
        EXPECT_EQ(sky_direction(k).z, want[k].z);
    }
    EXPECT_EQ(sky_direction(0).y, 0.0);
    // One direction: z = 0, rho = 1, phi = 0, the x axis.
    prepare_sky_directions(1);
    ASSERT_EQ(count_sky_directions(), 1);
    EXPECT_EQ(sky_direction(0).x, 1.0);
    EXPECT_EQ(sky_direction(0).y, 0.0);
    EXPECT_EQ(sky_direction(0).z, 0.0);
    // The most: 1024, the last one next to the south pole.
    prepare_sky_directions(max_ao_samples);
    ASSERT_EQ(count_sky_directions(), 1024);
    EXPECT_EQ(sky_direction(1023).z, 1 - 2047.0 / 1024);
    for (std::int32_t none : {0, -1, 1025}) {
        prepare_sky_directions(none);
        EXPECT_EQ(count_sky_directions(), 0) << none;
    }
}

TEST(Shadows, EachLightIsHiddenOnlyBySurfaceOrASphereBetween) {
    // The hit point (0, 0, 0) on a carbon sphere at (0, 0, -5), radius 5,
    // seen from the eye at (0, 0, 1000); the first light stands on the eye.
    // Lit it is (1.195, 0.495, 0.495), the ambient 0.15 times kd (1, 0, 0)
    // plus 0.55 times diffuse 1 and highlight 0.9; hidden, the ambient alone.
    const Color lit = {1.195, 0.495, 0.495};
    const Color hidden = {0.15, 0, 0};
    struct Case {
        std::string what;
        Vec3 light;
        std::vector<Blocker> blockers;
        Color want;
    };
    const Case cases[] = {
        {"nothing in the way", {0, 0, 1000}, {}, lit},
        {"a sphere halfway, first root 490", {0, 0, 1000}, {{{0, 0, 500}, 10}}, hidden},
        {"a sphere beside the way", {0, 0, 1000}, {{{30, 0, 500}, 10}}, lit},
        {"a sphere beyond the light, first root 1090", {0, 0, 1000}, {{{0, 0, 1100}, 10}}, lit},
        {"a sphere around the hit point, first root -2", {0, 0, 1000}, {{{0, 0, 1}, 3}}, lit},
        {"a sphere nearer than 2, first root 1.5", {0, 0, 1000}, {{{0, 0, 2.5}, 1}}, lit},
        {"a sphere at 2 exactly", {0, 0, 1000}, {{{0, 0, 3}, 1}}, lit},
        {"a sphere just past 2, first root 2.5", {0, 0, 1000}, {{{0, 0, 3.5}, 1}}, hidden},
        // Straight behind: no diffuse light, and the highlight of R = -L,
        // which a light in front of the eye would add, is left out too.
        {"the light behind the surface", {0, 0, -1000}, {}, hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        new_scene(400, 400);
        light_s1 = c.light;
        const std::int32_t s = add_sphere({0, 0, -5}, 5);
        for (const Blocker& b : c.blockers) add_sphere(b.centre, b.radius, {0, 1, 0});
        cast_shadows = true;
        prepare_image();
        const Ray ray = {{0, 0, 1000}, {0, 0, -1}};
        const Hit hit = hit_at(s, {0, 0, 0});
        expect_colour(lit_colour(ray, hit), c.want);
        // Without the option every light counts.
        cast_shadows = false;
        inted = s;
        const Color plain = get_local_cont(ray, hit);
        const Color same = lit_colour(ray, hit);
        EXPECT_EQ(same.r, plain.r);
        EXPECT_EQ(same.g, plain.g);
        EXPECT_EQ(same.b, plain.b);
    }
}

TEST(Shadows, TwoSpheresSideBySideHideTheLightBeyondEachOther) {
    // Spheres at x = -20 and x = 20, radius 10; a light far on each side,
    // weight 0.5. The point of each that faces the other has one light
    // behind its surface and the other behind the other sphere (first root
    // 20): the ambient alone. Without the other sphere that light's diffuse
    // 0.5 is back, and its highlight, cp = 10 / |(10, 0, 1100)|, to the
    // power 100, is below 1e-200.
    for (int side : {-1, 1}) {
        for (bool both : {true, false}) {
            SCOPED_TRACE(std::to_string(side) + (both ? " both" : " alone"));
            new_scene(400, 400);
            light_s1 = {1000, 0, -100};
            light_s2 = {-1000, 0, -100};
            ff = {0.5, 0.5, 0, 0, 0};
            const std::int32_t s = add_sphere({20.0 * side, 0, -100}, 10);
            if (both) add_sphere({-20.0 * side, 0, -100}, 10);
            cast_shadows = true;
            prepare_image();
            const Hit hit = hit_at(s, {std::int16_t(10 * side), 0, -100});
            expect_colour(lit_colour({{0, 0, 1000}, {0, 0, -1}}, hit), both ? Color{0.15, 0, 0} : Color{0.65, 0, 0});
        }
    }
}

TEST(Shadows, OnlyTheSpheresTheHitDoesNotExcludeHide) {
    // A hit on sphere 1 whose way to the light runs through sphere 0 at
    // first root 10: hidden; the same point and normal as a hit on sphere 0
    // is not, as a hit never tests its own sphere.
    new_scene(400, 400);
    add_sphere({0, 0, -5}, 5);
    add_sphere({300, 300, -500}, 1);
    cast_shadows = true;
    prepare_image();
    const Ray ray = {{0, 0, 1000}, {0, 0, -1}};
    for (std::int32_t s : {0, 1}) {
        SCOPED_TRACE(s);
        inted = s;
        const Color c = get_lit_cont(ray, {{0, 0, -20}, {0, 0, 1}, s});
        EXPECT_NEAR(c.g, s == 0 ? 0.495 : 0.0, 1e-15);
    }
}

TEST(Shadows, OnlyLightsOfWeightOtherThanZeroAreEverHidden) {
    // A light that the sphere halfway hides adds nothing, whatever its
    // weight; a light of weight 0 is never hidden, so an intensity of
    // infinity times its weight, NaN, reaches the colour. A weight of NaN is
    // not 0: hidden, its NaN stays out.
    struct Case {
        double weight;
        Color intensity;
        bool blocked;
        bool nan_colour;
    };
    const Case cases[] = {
        {0.0, {inf, inf, inf}, true, true}, {0.0, {inf, inf, inf}, false, true}, {1e-300, {inf, inf, inf}, true, false},
        {nan, {1, 1, 1}, true, false},      {nan, {1, 1, 1}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.weight) + (c.blocked ? " blocked" : " open"));
        new_scene(400, 400);
        ff[0] = c.weight;
        light_i1 = c.intensity;
        const std::int32_t s = add_sphere({0, 0, -5}, 5);
        if (c.blocked) add_sphere({0, 0, 500}, 10);
        cast_shadows = true;
        prepare_image();
        const Color got = lit_colour({{0, 0, 1000}, {0, 0, -1}}, hit_at(s, {0, 0, 0}));
        EXPECT_EQ(std::isnan(got.r), c.nan_colour);
        if (!c.nan_colour) expect_colour(got, {0.15, 0, 0});
    }
}

TEST(AmbientOcclusion, ShareOfTheOpenSkyWorkedOutByHand) {
    // The top (0, 0, 10) of a sphere of radius 10 at the origin, normal
    // (0, 0, 10), with the four directions above: d0 and d1 face up with
    // c = 0.75 and 0.25 (their z), d2 and d3 face down and take no part.
    // A blocker of radius 3 twenty units along a direction closes it alone.
    prepare_sky_directions(4);
    const Vec3 d0 = sky_direction(0), d1 = sky_direction(1), d2 = sky_direction(2);
    const auto along = [](const Vec3& d, double at) { return Vec3{at * d.x, at * d.y, 10 + at * d.z}; };
    struct Case {
        std::string what;
        std::vector<Blocker> blockers;
        double share;
    };
    const Case cases[] = {
        {"open", {}, 1.0},
        {"d1 closed", {{along(d1, 20), 3}}, 0.75},
        {"d0 closed", {{along(d0, 20), 3}}, 0.25},
        {"both closed", {{along(d0, 20), 3}, {along(d1, 20), 3}}, 0.0},
        {"d1 closed far away: no distance limit", {{along(d1, 20000), 3}}, 0.75},
        {"below the horizon", {{along(d2, 20), 3}}, 1.0},
        {"nearer than 2", {{along(d1, 1.5), 1}}, 1.0},
        {"around the point", {{along(d1, 1), 3}}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        new_scene(400, 400);
        ff = {0, 0, 0, 0, 0};
        ao_samples = 4;
        const std::int32_t s = add_sphere({0, 0, 0}, 10);
        for (const Blocker& b : c.blockers) add_sphere(b.centre, b.radius, {0, 1, 0});
        prepare_image();
        const Hit hit = hit_at(s, {0, 0, 10});
        EXPECT_EQ(sky_share(hit), c.share);
        // The ambient 0.15 of kd (1, 0, 0) times the share, and no light.
        expect_colour(lit_colour({{0, 0, 1000}, {0, 0, -1}}, hit), {0.15 * c.share, 0, 0});
    }
}

TEST(AmbientOcclusion, NoDirectionAboveTheSurfaceLeavesTheAmbientWhole) {
    // One direction, the x axis, behind a point whose normal points the
    // other way: nothing takes part, A = 1, though a sphere lies along it.
    new_scene(400, 400);
    ao_samples = 1;
    const std::int32_t s = add_sphere({10, 0, 0}, 10);
    add_sphere({40, 0, 0}, 5);
    prepare_image();
    EXPECT_EQ(sky_share(hit_at(s, {0, 0, 0})), 1.0);
    // And the point facing it sees none of its sky.
    EXPECT_EQ(sky_share(hit_at(s, {20, 0, 0})), 0.0);
}

namespace light_cells_checks {

using molray::testing::Dice;

// A unit vector, as the shading forms the way to a light, and the distance.
void way_to(const Vec3& light, IntPoint point, Vec3& toward, double& dist) {
    toward = {double(wide(light.x) - point.x), double(wide(light.y) - point.y), double(wide(light.z) - point.z)};
    dist = std::sqrt(double(wide(toward.x) * toward.x + wide(toward.y) * toward.y + wide(toward.z) * toward.z));
    normalize(toward);
}

// A new 400 x 400 scene of 1 to `most` overlapping spheres about (200, 200,
// -700), up to `near` or `far` off it each way, of radii up to `largest`,
// some of them tiny or of radius 0; returns how far off they may be.
double new_crowd(Dice& dice, int most, double near, double far, double largest) {
    new_scene(400, 400);
    const int count = 1 + dice.pick(most);
    const double spread = dice.chance(0.5) ? near : far;
    for (int j = 0; j < count; ++j) {
        const Vec3 c = {200 + dice.range(-spread, spread), 200 + dice.range(-spread, spread),
                        -700 + dice.range(-spread, spread)};
        const double r = dice.chance(0.1) ? 0.0 : dice.chance(0.1) ? 1e-3 : dice.range(0.5, largest);
        add_sphere(c, r);
    }
    return spread;
}

// A point of sphere `s`'s surface, in a random direction, truncated.
IntPoint surface_point(Dice& dice, std::int32_t s) {
    const Vec3& c = *sph_cptr[std::size_t(s)];
    const double r = sph_radius[std::size_t(s)];
    Vec3 d = {dice.range(-1, 1), dice.range(-1, 1), dice.range(-1, 1)};
    normalize(d);
    return {trunc_i16(c.x + r * d.x), trunc_i16(c.y + r * d.y), trunc_i16(c.z + r * d.z)};
}

TEST(LightCells, EverySphereLeftOutCannotHideTheLight) {
    // Crowds of overlapping spheres, tiny and zero radii, spheres centred on
    // a point's way to the light, and lights far off, near and among them:
    // wherever the table decides, it says what the test of every sphere says.
    long long decided = 0, asked = 0, hidden = 0, plain_decided = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        Dice dice(7000 + seed);
        const double spread = new_crowd(dice, 300, 30, 200, 12);
        Vec3* places[] = {&light_s1, &light_s2, &light_s3};
        for (int i = 0; i < 3; ++i) {
            ff[std::size_t(i)] = 0.5;
            switch (dice.pick(4)) {
                case 0: *places[i] = {0, 0, 1000}; break;
                case 1: *places[i] = {dice.range(-3000, 3000), dice.range(-3000, 3000), dice.range(0, 3000)}; break;
                case 2: *places[i] = {200, 200, -700 + spread + 40}; break;
                default: *places[i] = {200 + dice.range(-50, 50), 200, -700}; break;  // among the spheres
            }
        }
        // A sphere of radius 0 halfway along the way from an integer point
        // on sphere 0 to the first light, which lies on an even grid point.
        light_s1 = {std::round(light_s1.x / 2) * 2, std::round(light_s1.y / 2) * 2, std::round(light_s1.z / 2) * 2};
        const Vec3 c0 = *sph_cptr[0];
        const IntPoint on_axis = {std::int16_t(c0.x), std::int16_t(c0.y), std::int16_t(c0.z + sph_radius[0])};
        add_sphere({(on_axis.x + light_s1.x) / 2, (on_axis.y + light_s1.y) / 2, (on_axis.z + light_s1.z) / 2}, 0.0);
        cast_shadows = true;
        prepare_light_cells(1 + int(seed % 4));
        for (int q = 0; q < 400; ++q) {
            // A hit point: a sphere's surface point, truncated.
            const std::int32_t s = q == 0 ? 0 : dice.pick(num_spheres);
            const IntPoint on_surface = surface_point(dice, s);
            const IntPoint point = q == 0 ? on_axis : on_surface;
            for (std::int16_t i = 0; i < 3; ++i) {
                Vec3 toward;
                double dist;
                way_to(*light_sptr[std::size_t(i)], point, toward, dist);
                const Blocked b = light_cells_blocked(i, point, toward, dist, Excluded{s});
                // The same in plain doubles, where they are sure.
                const Vec3& light = *light_sptr[std::size_t(i)];
                Vec3 plain = {light.x - point.x, light.y - point.y, light.z - point.z};
                const double plain_dist = std::sqrt(plain.x * plain.x + plain.y * plain.y + plain.z * plain.z);
                plain = {plain.x / plain_dist, plain.y / plain_dist, plain.z / plain_dist};
                const Blocked p = light_plain_blocked(i, point, plain, plain_dist, Excluded{s});
                if (p != Blocked::unknown) {
                    ++plain_decided;
                    ASSERT_EQ(p == Blocked::yes, exhaustive_any_hit({point, toward}, 2.0, dist, Excluded{s}));
                }
                ++asked;
                if (b == Blocked::unknown) continue;
                ++decided;
                hidden += b == Blocked::yes;
                ASSERT_EQ(b == Blocked::yes, exhaustive_any_hit({point, toward}, 2.0, dist, Excluded{s}))
                    << "light " << i << " point " << point.x << " " << point.y << " " << point.z;
            }
        }
    }
    // The lights outside the crowd have tables.
    EXPECT_GT(decided, asked / 3);
    EXPECT_GT(hidden, decided / 10);
    EXPECT_GT(plain_decided, decided / 2);
    EXPECT_LT(hidden, decided * 9 / 10);
}

TEST(LightCells, NoTableWhereASphereIsNotWellInFrontOfTheLight) {
    struct Case {
        std::string what;
        Vec3 light;
        double weight;
        bool built;
    };
    const Case cases[] = {
        {"far in front", {0, 0, 1000}, 0.55, true},    {"weight 0", {0, 0, 1000}, 0.0, false},
        {"inside a sphere", {0, 0, 0}, 0.55, false},   {"beside the spheres", {100, 0, 0}, 0.55, false},
        {"not a number", {nan, 0, 1000}, 0.55, false}, {"infinitely far", {0, 0, inf}, 0.55, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        new_scene(400, 400);
        add_sphere({0, 0, 0}, 10);
        add_sphere({-100, 0, 0}, 10);
        add_sphere({100, 0, 0}, 10);
        light_s1 = c.light;
        ff[0] = c.weight;
        prepare_light_cells();
        EXPECT_EQ(light_cells_summary(0).built, c.built);
        if (!c.built) {
            EXPECT_EQ(light_cells_blocked(0, {0, 0, 10}, {0, 0, 1}, 990, Excluded{0}), Blocked::unknown);
        }
    }
}

TEST(SkyCells, EveryDirectionTheyProveOpenIsOpen) {
    // Crowds of overlapping spheres, tiny and zero radii, hit points on
    // their surfaces: a direction the cells call open has no sphere but the
    // hit's own above 2 along it, by the test of every sphere.
    long long proven = 0, open = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        Dice dice(9000 + seed);
        new_crowd(dice, 400, 20, 150, 15);
        prepare_sky_directions(1 + dice.pick(200));
        prepare_sky_cells(1 + int(seed % 3));
        for (int q = 0; q < 120; ++q) {
            const std::int32_t s = dice.pick(num_spheres);
            const IntPoint point = surface_point(dice, s);
            for (std::int32_t k = 0; k < count_sky_directions(); ++k) {
                const bool is_open = !exhaustive_any_hit({point, sky_direction(k)}, 2.0, inf, Excluded{s});
                open += is_open;
                if (!sky_surely_open(k, point)) continue;
                ++proven;
                ASSERT_TRUE(is_open) << "direction " << k << " point " << point.x << " " << point.y << " " << point.z;
            }
        }
    }
    // Most open directions are proven so.
    EXPECT_GT(proven, open / 4);
}

TEST(SkyCells, EveryRootAboveTwoLiesBelowTheirBound) {
    // Crowds as above, and spheres of radius 0 put on the ray's line far
    // beyond the point, the last of their column, where the root comes
    // nearest to the bound: every root above 2 lies below it.
    long long bounded = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        Dice dice(9500 + seed);
        new_crowd(dice, 300, 20, 150, 15);
        const std::int32_t directions = 1 + dice.pick(100);
        const std::int32_t s = dice.pick(num_spheres);
        const IntPoint point = surface_point(dice, s);
        prepare_sky_directions(directions);
        for (int q = 0; q < 4; ++q) {
            const Vec3& d = sky_direction(dice.pick(directions));
            const double t = dice.chance(0.5) ? dice.range(2, 600) : 300 + q;
            add_sphere({point.x + t * d.x, point.y + t * d.y, point.z + t * d.z}, dice.chance(0.5) ? 0.0 : 1e-3);
        }
        prepare_sky_cells(1 + int(seed % 3));
        for (int u = 0; u < 40; ++u) {
            const std::int32_t from = u == 0 ? s : dice.pick(num_spheres);
            const IntPoint p = u == 0 ? point : surface_point(dice, from);
            for (std::int32_t k = 0; k < count_sky_directions(); ++k) {
                const double bound = sky_root_bound(k, p);
                bounded += bound < inf;
                for (std::int32_t j = 0; j < num_spheres; ++j) {
                    if (j == from) continue;
                    const double root = object_root(j, Ray{p, sky_direction(k)});
                    if (root > 2) {
                        ASSERT_LT(root, bound) << "direction " << k << " sphere " << j;
                    }
                }
            }
        }
    }
    EXPECT_GT(bounded, 0);
}

TEST(SkyCells, ARayThatGrazesASphereAheadIsNeverProvenOpen) {
    // Spheres whose surface the ray from a hit point along a direction just
    // touches, a little short of it or a little beyond, at every angle
    // around the ray (the cells are square, the spheres' shadows round), near
    // and far ahead, small and large: where the cells prove a direction open,
    // the test of every sphere finds it open.
    long long touched = 0, proven = 0;
    for (unsigned seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(seed);
        Dice dice(9700 + seed);
        new_crowd(dice, 200, 150, 300, 10);
        const std::int32_t s = dice.pick(num_spheres);
        const IntPoint point = surface_point(dice, s);
        prepare_sky_directions(1 + dice.pick(128));
        for (int g = 0; g < 12; ++g) {
            const Vec3& d = sky_direction(dice.pick(count_sky_directions()));
            Vec3 across = {dice.range(-1, 1), dice.range(-1, 1), dice.range(-1, 1)};
            const double along = dot(across, d);
            across = {across.x - along * d.x, across.y - along * d.y, across.z - along * d.z};
            normalize(across);
            const double t = dice.chance(0.5) ? dice.range(3, 40) : dice.range(40, 400);
            const double r = dice.chance(0.7) ? dice.range(0.5, 5) : dice.range(5, 40);
            const double off = r * (1 + (dice.chance(0.5) ? -1 : 1) * dice.range(0, 1e-6));
            add_sphere({point.x + t * d.x + off * across.x, point.y + t * d.y + off * across.y,
                        point.z + t * d.z + off * across.z},
                       r);
        }
        prepare_sky_cells(1 + int(seed % 3));
        for (std::int32_t k = 0; k < count_sky_directions(); ++k) {
            const bool is_open = !exhaustive_any_hit({point, sky_direction(k)}, 2.0, inf, Excluded{s});
            touched += !is_open;
            if (!sky_surely_open(k, point)) continue;
            ++proven;
            ASSERT_TRUE(is_open) << "direction " << k;
        }
    }
    EXPECT_GT(touched, 0);
    EXPECT_GT(proven, 0);
}

TEST(SureMiss, NeverLeavesOutAnObjectTheExactTestCounts) {
    // Spheres set on the ray's line at a root of about 2 or of about `to`,
    // tangent to it, and anywhere, of radii from 0 to large: wherever the
    // plain test is sure, the exact value is strictly between or not as it
    // says.
    long long left_out = 0, counted = 0, cases = 0;
    Dice dice(99);
    new_scene(400, 400);
    for (int q = 0; q < 200000; ++q) {
        const IntPoint origin = {std::int16_t(dice.pick(4000) - 2000), std::int16_t(dice.pick(4000) - 2000),
                                 std::int16_t(dice.pick(4000) - 2000)};
        Vec3 d = {dice.range(-1, 1), dice.range(-1, 1), dice.range(-1, 1)};
        normalize(d);
        const double r = dice.chance(0.1) ? 0.0 : dice.chance(0.5) ? dice.range(0.1, 3) : dice.range(3, 300);
        const double to = dice.chance(0.3) ? inf : dice.range(3, 5000);
        double along = dice.range(-10, 6000);
        if (dice.chance(0.3)) along = 2 + r + dice.range(-1e-9, 1e-9) * (1 + along);       // first root near 2
        if (dice.chance(0.2) && to != inf) along = to + r + dice.range(-1e-9, 1e-9) * to;  // near `to`
        // Off the line by about the radius: tangent, or nearly.
        Vec3 side = {d.y, -d.x, 0};
        normalize(side);
        const double off = dice.chance(0.4) ? r * (1 + dice.range(-1e-12, 1e-12)) : dice.range(0, 2 * r + 1);
        const Vec3 centre = {origin.x + along * d.x + off * side.x, origin.y + along * d.y + off * side.y,
                             origin.z + along * d.z + off * side.z};
        size_sphere_tables(1);
        spherray[0].center = centre;
        sph_radius[0] = r;
        const RayTerms terms = ray_terms({origin, d});
        ++cases;
        const Sure sure = sure_count(0, terms, 2.0, to);
        if (sure == Sure::unsure) continue;
        const double value = object_root(0, terms);
        if (sure == Sure::not_counted) {
            ++left_out;
            ASSERT_FALSE(2.0 < value && value < to) << q;
        } else {
            ++counted;
            ASSERT_TRUE(2.0 < value && value < to) << q;
        }
    }
    // It decides most: it is worth its time.
    EXPECT_GT(left_out, cases / 3);
    EXPECT_GT(counted, cases / 20);
}

}  // namespace light_cells_checks

}  // namespace
