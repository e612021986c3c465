#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "dice.h"
#include "scene/pixel_byte.h"
#include "scene/scene.h"
#include "tracer/camera.h"
#include "tracer/intersection.h"
#include "tracer/ray_trace.h"
#include "tracer/rows/trace_row.h"
#include "tracer/scene_search.h"
#include "tracer/shading.h"
#include "tracer/vector_ops.h"

#include "scene_builder.h"

namespace molray {
namespace {

using testing::add_sphere;
using testing::new_scene;

void expect_vec(const Vec3& v, double x, double y, double z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

TEST(VectorOps, NormalizeAndDot) {
    Vec3 v{3, 0, 4};
    normalize(v);
    expect_vec(v, 0.6, 0, 0.8);

    Vec3 zero{0, 0, 0};
    normalize(zero);  // a light on the hit point: stays zero, no NaN
    expect_vec(zero, 0, 0, 0);

    const Vec3 a{1, 2, 3}, b{4, 5, 6};
    EXPECT_EQ(dot(a, b), 32.0);
}

TEST(GetRay, PrimaryRays) {
    struct Case {
        const char* name;
        Vec3 eye;
        std::int16_t x, y;
        IntPoint origin;
        Vec3 dir;
    };
    const double len_odd = std::sqrt(200.5 * 200.5 + 200.0 * 200 + 1000.0 * 1000);
    const Case cases[] = {
        {"corner_of_default_image",
         {200, 200, 1000},
         0,
         0,
         {200, 200, 1000},
         {-0.19245008972987526, -0.19245008972987526, -0.9622504486493763}},
        {"centre_straight_down", {200, 200, 1000}, 200, 200, {200, 200, 1000}, {0, 0, -1}},
        // Width 401: the origin is truncated, the direction aimed from 200.5.
        {"odd_width", {200.5, 200, 1000}, 0, 0, {200, 200, 1000}, {-200.5 / len_odd, -200 / len_odd, -1000 / len_odd}},
        {"negative_eye_truncates_toward_zero",
         {-0.5, -1.5, 1000},
         0,
         0,
         {0, -1, 1000},
         {0.5 / std::sqrt(0.25 + 2.25 + 1e6), 1.5 / std::sqrt(0.25 + 2.25 + 1e6),
          -1000 / std::sqrt(0.25 + 2.25 + 1e6)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_scene_defaults();
        viewer = c.eye;
        const Ray r = get_ray(c.x, c.y, 0);
        EXPECT_EQ(r.origin.x, c.origin.x);
        EXPECT_EQ(r.origin.y, c.origin.y);
        EXPECT_EQ(r.origin.z, c.origin.z);
        EXPECT_NEAR(r.dir.x, c.dir.x, 1e-16);
        EXPECT_NEAR(r.dir.y, c.dir.y, 1e-16);
        EXPECT_NEAR(r.dir.z, c.dir.z, 1e-16);
    }
    // The worked example is exact to the last digit.
    viewer = {200, 200, 1000};
    const Ray corner = get_ray(0, 0, 0);
    expect_vec(corner.dir, -0.19245008972987526, -0.19245008972987526, -0.9622504486493763);
}

TEST(CheckSphereIntersection, Roots) {
    struct Case {
        const char* name;
        Vec3 dir;
        Vec3 center;
        double radius;
        double root;
    };
    const Case cases[] = {
        {"in_front", {0, 0, 1}, {0, 0, 10}, 2, 8},
        {"behind_gives_negative_root", {0, 0, 1}, {0, 0, -10}, 2, -12},
        {"origin_inside_gives_smaller_root", {1, 0, 0}, {0, 0, 0}, 5, -5},
        {"origin_on_surface_gives_zero", {0, 0, 1}, {0, 0, 5}, 5, 0},
        {"grazing_single_root", {0, 0, 1}, {0, 2, 10}, 2, 10},
        {"miss", {0, 0, 1}, {0, 3, 10}, 2, -1},
        {"radius_zero_on_the_line", {0, 0, 1}, {0, 0, 10}, 0, 10},
    };
    const Ray base{{0, 0, 0}, {0, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ray r = base;
        r.dir = c.dir;
        EXPECT_EQ(check_sphere_intersection(c.center, c.radius, r), c.root);
    }
}

// A scene of spheres given directly through the tables.
struct SphereScene : ::testing::Test {
    void SetUp() override { new_scene(400, 400); }
};

TEST_F(SphereScene, NearestHitAndItsRecord) {
    const Ray up{{0, 0, 0}, {0, 0, 1}};
    Hit h = get_closest_intersection(up);  // no spheres at all
    EXPECT_EQ(h.object, -1);

    add_sphere({0, 0, -10}, 2);  // behind
    add_sphere({0, 0, 0}, 5);    // contains the origin
    add_sphere({0, 0, 30}, 2);   // farther
    add_sphere({0, 0, 10}, 2);   // nearest
    h = get_closest_intersection(up);
    EXPECT_EQ(h.object, 3);
    EXPECT_EQ(h.point.x, 0);
    EXPECT_EQ(h.point.y, 0);
    EXPECT_EQ(h.point.z, 8);
    expect_vec(h.normal, 0, 0, -2);
    EXPECT_EQ(t[0], -12.0);
    EXPECT_EQ(t[1], -5.0);
}

TEST_F(SphereScene, OnlySpheresBehindOrAroundMiss) {
    add_sphere({0, 0, -10}, 2);
    add_sphere({0, 0, 5}, 5);  // the origin lies on its surface: root 0 is not ahead
    EXPECT_EQ(get_closest_intersection({{0, 0, 0}, {0, 0, 1}}).object, -1);
}

TEST_F(SphereScene, GrazingHit) {
    add_sphere({0, 2, 10}, 2);
    const Hit h = get_closest_intersection({{0, 0, 0}, {0, 0, 1}});
    EXPECT_EQ(h.object, 0);
    EXPECT_EQ(h.point.z, 10);
    expect_vec(h.normal, 0, -2, 0);
}

TEST_F(SphereScene, EqualParametersPickTheHighestIndex) {
    add_sphere({0, 0, 10}, 2);
    add_sphere({0, 0, 10}, 2);
    add_sphere({0, 0, 40}, 2);
    add_sphere({0, 0, 12}, 4);  // the same near root 8 from another sphere
    add_sphere({0, 0, 50}, 1);
    EXPECT_EQ(get_closest_intersection({{0, 0, 0}, {0, 0, 1}}).object, 3);
}

TEST_F(SphereScene, HitPointIsTruncatedAndNormalUsesIt) {
    add_sphere({1, 1, 1}, 1);
    t[0] = 10;
    const Hit h = get_intersect_info({{0, 0, 0}, {0.37, -0.24, 0.5}}, 0);  // at (3.7, -2.4, 5.0)
    EXPECT_EQ(h.point.x, 3);
    EXPECT_EQ(h.point.y, -2);
    EXPECT_EQ(h.point.z, 5);
    expect_vec(h.normal, 2, -3, 4);
}

// One carbon sphere shaded at point (0, 0, 0) with normal (0, 0, 5), seen from (0, 0, 1000).
struct CarbonShading : ::testing::Test {
    void SetUp() override {
        new_scene(400, 400);
        add_sphere({0, 0, -5}, 5, c_color);
        inted = 0;
    }
    Color shade() const { return get_local_cont(ray, hit); }
    Ray ray{{0, 0, 1000}, {0, 0, -1}};
    Hit hit{{0, 0, 0}, {0, 0, 5}, 0};
};

struct ShadeCase {
    const char* name;
    Vec3 light;
    double ct, cp;
    Color colour;
    int red, green, blue;
};

TEST_F(CarbonShading, FirstLightAtThreePlaces) {
    const ShadeCase cases[] = {
        {"light_in_front", {0, 0, 1000}, 1, 1, {1.195, 0.495, 0.495}, 255, 126, 126},
        {"light_at_45_degrees",
         {1000, 0, 1000},
         0.7071067811865475,
         0.7071067811865476,
         {0.5389087296526015, 4.4e-16, 4.4e-16},
         137,
         0,
         0},
        // Behind the surface: no diffuse term, yet the full highlight.
        {"light_straight_behind", {0, 0, -1000}, 0, 1, {0.645, 0.495, 0.495}, 164, 126, 126},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        light_s1 = c.light;
        const Color col = shade();
        EXPECT_EQ(cos_theta[0], c.ct);
        EXPECT_EQ(cos_phi[0], c.cp);
        EXPECT_NEAR(col.r, c.colour.r, 1e-15);
        EXPECT_NEAR(col.g, c.colour.g, 1e-16);
        EXPECT_NEAR(col.b, c.colour.b, 1e-16);
        EXPECT_EQ(component_byte(col.r), c.red);
        EXPECT_EQ(component_byte(col.g), c.green);
        EXPECT_EQ(component_byte(col.b), c.blue);
    }
}

TEST_F(CarbonShading, DarkLightsAndWeights) {
    // Lights 2 to 5 have weight 0 by default: moving them changes nothing.
    const Color before = shade();
    light_s2 = {0, 0, 1000};
    light_s5 = {3, -7, 20};
    const Color after = shade();
    EXPECT_EQ(before.r, after.r);
    EXPECT_EQ(before.g, after.g);

    ff = {0, 0, 0, 0, 0};
    const Color ambient_only = shade();
    EXPECT_NEAR(ambient_only.r, 0.15, 1e-17);
    EXPECT_EQ(ambient_only.g, 0);
    EXPECT_EQ(ambient_only.b, 0);
}

TEST_F(CarbonShading, BlackSphereShowsOnlyItsHighlight) {
    spherray[0].color = {0, 0, 0};
    const Color col = shade();
    EXPECT_NEAR(col.r, 0.495, 1e-16);
    EXPECT_NEAR(col.g, 0.495, 1e-16);
    EXPECT_NEAR(col.b, 0.495, 1e-16);
}

TEST_F(CarbonShading, MirrorDirectionAwayFromTheEyeAddsNoHighlight) {
    // Seen from low on the right, (1000, 0, -1000): the light straight above
    // mirrors to R = (0, 0, 1), and R . V = -0.7071 is clamped to 0. With the
    // exponent 1 an unclamped cosine would take 0.9 * 0.7071 * 0.55 off red.
    ray.origin = {1000, 0, -1000};
    n[0] = 1.0;
    const Color col = shade();
    EXPECT_EQ(cos_theta[0], 1.0);
    EXPECT_EQ(cos_phi[0], 0.0);
    // 0.15 + 0.55 * (1 + 0.9 * 0) = 0.7 -> 178; no highlight in green or blue.
    EXPECT_NEAR(col.r, 0.7, 1e-15);
    EXPECT_EQ(component_byte(col.r), 178);
    EXPECT_EQ(col.g, 0.0);
    EXPECT_EQ(col.b, 0.0);
    // The shading of the pixel loop, which shares work between lights, too.
    prepare_shading();
    Color fast;
    shade_hits(ray, &hit, 1, &fast);
    EXPECT_EQ(cos_phi[0], 0.0);
    EXPECT_EQ(fast.r, col.r);
    EXPECT_EQ(fast.g, 0.0);
}

TEST_F(CarbonShading, HighlightTakesTheLightsColour) {
    light_i1 = {0, 0, 1};
    const Color col = shade();
    EXPECT_NEAR(col.r, 0.15, 1e-17);   // ambient only: the light has no red
    EXPECT_NEAR(col.b, 0.495, 1e-16);  // the highlight in the light's blue
}

TEST_F(CarbonShading, LightOnTheHitPointStaysFinite) {
    light_s1 = {0, 0, 0};
    const Color col = shade();
    EXPECT_TRUE(std::isfinite(col.r));
    EXPECT_TRUE(std::isfinite(col.g));
}

TEST_F(SphereScene, RayTraceMissAndHit) {
    background = {0.25, 0.5, 0.75};
    const Ray down{{0, 0, 1000}, {0, 0, -1}};
    Color c = ray_trace(down);
    EXPECT_EQ(inted, -1);
    EXPECT_EQ(c.r, 0.25);
    EXPECT_EQ(c.b, 0.75);
    EXPECT_EQ(component_byte(c.b), 191);
    EXPECT_EQ(component_byte(c.g), 127);
    EXPECT_EQ(component_byte(c.r), 63);

    add_sphere({0, 0, -5}, 5, c_color);  // front surface at the origin, normal (0, 0, 5)
    c = ray_trace(down);
    EXPECT_EQ(inted, 0);
    EXPECT_NEAR(c.r, 1.195, 1e-15);
    EXPECT_NEAR(c.g, 0.495, 1e-16);
}

// Hits shaded side by side give, to the bit, the colour each gives when
// shaded alone by the plain formula: random points, normals and lights, with
// zero vectors, points on the light or the eye, and values that are not
// numbers or infinite among them.
TEST(ShadeHits, SideBySideAsEachAlone) {
    new_scene(400, 400);
    testing::Dice engine(13);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto any = [&](double scale) {
        switch (engine() % 16) {
            case 0: return 0.0;
            case 1: return nan;
            case 2: return engine() % 2 == 0 ? inf : -inf;
            case 3: return double(std::int16_t(engine()));
            default: return (engine.unit() - 0.5) * scale;
        }
    };
    auto same = [](const Color& a, const Color& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    constexpr int spheres = 4;
    testing::size_sphere_tables(spheres);
    for (int round = 0; round < 400; ++round) {
        for (std::size_t s = 0; s < spheres; ++s) {
            spherray[s].color = {any(2), any(2), any(2)};
            kd_ptr[s] = &spherray[s].color;
            spherray[s].center = {any(2000), any(2000), any(2000)};
            sph_cptr[s] = &spherray[s].center;
            n[s] = engine() % 4 == 0 ? any(300) : double(engine() % 120);
            ks[s] = any(2);
        }
        for (std::size_t i = 0; i < max_lights; ++i) {
            *const_cast<Vec3*>(light_sptr[i]) = {any(3000), any(3000), any(3000)};
            *const_cast<Color*>(light_iptr[i]) = {any(2), any(2), any(2)};
            ff[i] = engine() % 3 == 0 ? 0.0 : any(2);
        }
        num_lights = std::int16_t(engine() % (max_lights + 1));
        prepare_shading();
        const Ray ray{{std::int16_t(engine() % 2000), std::int16_t(engine() % 2000), 1000}, {0, 0, -1}};
        Hit hits[shade_batch];
        const int count = 1 + int(engine() % shade_batch);
        for (int h = 0; h < count; ++h) {
            const std::int16_t s = std::int16_t(engine() % spheres);
            const bool on_light = engine() % 8 == 0, on_eye = engine() % 8 == 0;
            IntPoint p{std::int16_t(engine()), std::int16_t(engine()), std::int16_t(engine())};
            if (engine() % 2 == 0) p = {std::int16_t(engine() % 2000), std::int16_t(engine() % 2000), 0};
            if (on_light) {
                light_s1 = {double(p.x), double(p.y), double(p.z)};
            }
            if (on_eye) p = ray.origin;
            const Vec3 normal = engine() % 8 == 0 ? Vec3{0, 0, 0} : Vec3{any(500), any(500), any(500)};
            hits[h] = {p, normal, s};
        }
        Color side_by_side[shade_batch];
        shade_hits(ray, hits, count, side_by_side);
        for (int h = 0; h < count; ++h) {
            inted = hits[h].object;
            const Color alone = get_local_cont(ray, hits[h]);
            ASSERT_TRUE(same(side_by_side[h], alone)) << "round " << round << ", hit " << h;
        }
    }
}

// Two spheres side by side above the image plane, where neighbouring rays
// lie half a unit apart: pixel (20, 20) meets the left one and pixel (21, 20)
// the right one at the same integer point (20, 20, 504). Their indices lie
// 65,536 apart and above 32,767, so a sphere kept in 16 bits anywhere on the
// way (the hit, the shaded-point memo's key) gives one the other's colour or
// no sphere at all. The spheres between them lie behind the eye.
TEST(TraceRow, SpheresFarApartInIndexKeepTheirOwnColours) {
    new_scene(40, 40);
    constexpr std::int32_t left = 40000, right = left + 65536;
    molray::testing::size_sphere_tables(right + 1);
    for (std::int32_t i = 0; i <= right; ++i) {
        Sphere& s = spherray[std::size_t(i)];
        s = {6, {20, 20, 2000}, {1, 1, 1}};
        sph_radius[std::size_t(i)] = 0.5;
        n[std::size_t(i)] = 100.0;
        ks[std::size_t(i)] = 0.9;
    }
    spherray[left] = {6, {19.6, 20, 500}, {1, 0, 0}};
    spherray[right] = {6, {20.6, 20, 500}, {0, 0, 1}};
    sph_radius[left] = sph_radius[right] = 5;
    prepare_image();
    const std::size_t columns = static_cast<std::size_t>(row_length());
    std::vector<std::uint8_t> row(3 * columns);
    std::vector<std::int32_t> shown(columns);
    trace_row(20, row.data(), shown.data());
    EXPECT_EQ(shown[20], left);
    EXPECT_EQ(shown[21], right);
    const std::uint8_t* red = &row[3 * 20];  // bytes blue, green, red
    const std::uint8_t* blue = &row[3 * 21];
    EXPECT_GT(red[2], red[0]);
    EXPECT_GT(blue[0], blue[2]);
    for (std::int16_t x = 18; x <= 23; ++x) {
        SCOPED_TRACE(x);
        const PixelBytes exact = pixel_bytes(ray_trace(get_ray(x, 20, 0)));
        EXPECT_EQ(shown[std::size_t(x)], inted);
        EXPECT_EQ(row[3 * std::size_t(x)], exact.b);
        EXPECT_EQ(row[3 * std::size_t(x) + 1], exact.g);
        EXPECT_EQ(row[3 * std::size_t(x) + 2], exact.r);
    }
}

}  // namespace
}  // namespace molray
