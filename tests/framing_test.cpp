// The framing options' placement (the bounding box's centre, the spheres'
// reach, the zoom, the parallel view's factor), the depth range and the fog,
// each against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "placement/framing.h"
#include "placement/scaling.h"
#include "scene/numeric.h"
#include "scene/scene.h"
#include "scene/view.h"
#include "tracer/depth_range.h"
#include "tracer/fog.h"

namespace molray {
namespace {

struct Framing : ::testing::Test {
    void SetUp() override {
        load_scene_defaults();
        place_eye();
    }
    void TearDown() override { load_scene_defaults(); }
    void add(Vec3 center, double radius) {
        ++num_spheres;
        spherray.push_back({6, center, {0, 0, 0}});
        sph_radius.push_back(radius);
    }
};

// Two atoms whose box has the centre (10, 20, 31): the box's centre is the
// halved sum of the least and the greatest on each axis, not the mean.
TEST_F(Framing, CentreMovesTheBoxCentreToTheOrigin) {
    add({13, 24, 30}, 2);
    add({7, 16, 32}, 1);
    add({10, 20, 31.5}, 1);
    centre_molecule();
    const Vec3 expected[] = {{3, 4, -1}, {-3, -4, 1}, {0, 0, 0.5}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spherray[i].center.x, expected[i].x);
        EXPECT_EQ(spherray[i].center.y, expected[i].y);
        EXPECT_EQ(spherray[i].center.z, expected[i].z);
    }
}

// E = 1000: q = E / (E + inscreen), and 1 once E + inscreen is not above 0.
TEST_F(Framing, DepthFactorOfTheEyeAndTheDepth) {
    const struct {
        std::int16_t inscreen;
        double q;
    } cases[] = {{1000, 0.5}, {3000, 0.25}, {0, 1}, {-500, 2}, {-1000, 1}, {-1500, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inscreen);
        inscreen = c.inscreen;
        EXPECT_EQ(depth_factor(), c.q);
    }
}

// Centres (3, 4, -1) and (-3, -4, 1), each 5 from the line of sight through
// the origin; the reach is 5 + r. With inscreen 1000, q = 0.5, and in a
// 400 x 400 image multk = 200 / (R 0.5) = 400 / R.
TEST_F(Framing, FitTakesTheLargestReachOfTheSpheres) {
    const struct {
        double r0, r1, multk;
    } cases[] = {
        {2, 1, 400.0 / 7},    // the first reaches farther: 7
        {1, 2.5, 400 / 7.5},  // the second: 7.5
        {2, 2, 400.0 / 7},    // equal
        {0, 0, 80},           // radii 0: the centres alone, 5
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r1);
        load_scene_defaults();
        place_eye();
        inscreen = 1000;
        add({3, 4, -1}, c.r0);
        add({-3, -4, 1}, c.r1);
        ASSERT_EQ(fit_spheres(), Fit::fitted);
        EXPECT_EQ(multk, c.multk);
    }
}

// The reach is that of the turned centre: /X90 turns (0, 0, 5) onto about
// (0, -5, 0), 5 from the line of sight, where unturned it lies on it.
TEST_F(Framing, FitTurnsTheCentresFirst) {
    inscreen = 1000;
    add({0, 0, 5}, 1);
    ASSERT_EQ(fit_spheres(), Fit::fitted);
    EXPECT_EQ(multk, 400);  // reach 1
    xyz_rotation = {90, 0, 0};
    ASSERT_EQ(fit_spheres(), Fit::fitted);
    EXPECT_NEAR(multk, 400.0 / 6, 1e-6);
    EXPECT_NE(multk, 400.0 / 6);  // sin(90 x 3.1415 / 180) is a little below 1
}

TEST_F(Framing, FitWithNothingToReachFitsNothing) {
    EXPECT_EQ(fit_spheres(), Fit::no_atoms);
    add({0, 0, 0}, 0);
    EXPECT_EQ(fit_spheres(), Fit::at_origin);
    add({0, 0, 3}, 0);
    add({0, 0, -2}, 0);
    multk = 7;
    EXPECT_EQ(fit_spheres(), Fit::on_axis);
    EXPECT_EQ(multk, 7);
    add({std::numeric_limits<double>::infinity(), 0, 0}, 1);
    EXPECT_EQ(fit_spheres(), Fit::too_far);
}

// A large molecule's reach is found in parts side by side: the constant of
// one thread, with the largest reach in a later part.
TEST_F(Framing, FitOnSeveralThreadsFitsAsOne) {
    for (int i = 0; i < 5 * 16384 + 17; ++i) add({double(i % 97) / 10, double(i % 89) / 10, double(i % 83)}, 1);
    spherray[70000].center = {40, 30, 0};  // reach 51
    xyz_rotation = {10, 20, 30};
    ASSERT_EQ(fit_spheres(1), Fit::fitted);
    const double one = multk;
    multk = 0;
    ASSERT_EQ(fit_spheres(5), Fit::fitted);
    EXPECT_EQ(multk, one);
    xyz_rotation = {0, 0, 0};
    ASSERT_EQ(fit_spheres(5), Fit::fitted);
    EXPECT_EQ(multk, double(wide(200) / double(wide(51) * depth_factor())));
}

// (multk P) / 100 held wide: exact for these.
TEST_F(Framing, ZoomScalesTheConstant) {
    const struct {
        double multk;
        std::int32_t percent;
        double zoomed;
    } cases[] = {{400.0 / 7, 50, 200.0 / 7}, {400.0 / 7, 200, 800.0 / 7}, {200, 37, 74}, {80, 10000, 8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        multk = c.multk;
        zoom_multk(c.percent);
        EXPECT_EQ(multk, c.zoomed);
    }
}

// The parallel view scales by m = multk q: the fitted sphere's reach then
// is exactly half the smaller side, 200 pixels.
TEST_F(Framing, ParallelViewPlacesAtMultkTimesQ) {
    inscreen = 1000;
    add({3, 4, -1}, 2);
    add({-3, -4, 1}, 1);
    ASSERT_EQ(fit_spheres(), Fit::fitted);
    EXPECT_EQ(multk, 400.0 / 7);
    parallel_view = true;
    mov_spheres(1);
    const double m = 200.0 / 7;
    EXPECT_EQ(sph_radius[0], 2 * m);
    EXPECT_EQ(sph_radius[1], m);
    EXPECT_EQ(sph_cptr[0]->x, double(wide(3) * m + 200));
    EXPECT_EQ(sph_cptr[0]->y, double(wide(4) * m + 200));
    EXPECT_EQ(sph_cptr[0]->z, double(wide(-1) * m - 1000));
    const double dx = sph_cptr[0]->x - 200, dy = sph_cptr[0]->y - 200;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy) + sph_radius[0], 200, 1e-12);
}

// Placed spheres at z -700 r 100, -800 r 50 and -650 r 10: front -600,
// back -850. A NaN never wins.
TEST_F(Framing, DepthRangeOverThePlacedSpheres) {
    EXPECT_EQ(get_depth_range().range, 0);
    add({0, 0, 0}, 100);
    add({0, 0, 0}, 50);
    add({0, 0, 0}, std::numeric_limits<double>::quiet_NaN());
    add({0, 0, 0}, 10);
    spherray[0].center.z = -700;
    spherray[1].center.z = -800;
    spherray[2].center.z = -750;
    spherray[3].center.z = -650;
    sph_cptr = {&spherray[0].center, &spherray[1].center, &spherray[2].center, &spherray[3].center};
    const DepthRange depth = get_depth_range();
    EXPECT_EQ(depth.front, -600);
    EXPECT_EQ(depth.back, -850);
    EXPECT_EQ(depth.range, 250);
}

// Over the range from -600 to -850 (250): f = P (-600 - z) / 25000, held to
// 0 .. 1; a channel above 1 is 1 before it fades.
TEST(Fog, FadesTowardTheBackgroundWithDepth) {
    const Color back = {0.25, 0, 1};
    background = back;
    const DepthRange depth = {-600, -850, 250};
    const struct {
        const char* name;
        std::int32_t percent;
        std::int16_t z;
        Color in, out;
    } cases[] = {
        {"front", 50, -600, {0.75, 0.25, 0.5}, {0.75, 0.25, 0.5}},
        {"front highlight", 50, -600, {1.5, 0.25, 2}, {1, 0.25, 1}},
        {"back", 50, -850, {0.75, 0.25, 0.5}, {0.5, 0.125, 0.75}},
        {"back highlight", 50, -850, {0.75, 0.25, 2}, {0.5, 0.125, 1}},
        {"quarter", 25, -850, {0.75, 0.5, 0}, {0.625, 0.375, 0.25}},
        {"beyond the back", 100, -900, {0.75, 0.25, 0.5}, back},
        {"before the front", 100, -590, {0.75, 0.25, 0.5}, {0.75, 0.25, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Color out = fogged(make_fog(c.percent, depth), c.in, c.z);
        EXPECT_EQ(out.r, c.out.r);
        EXPECT_EQ(out.g, c.out.g);
        EXPECT_EQ(out.b, c.out.b);
    }
    EXPECT_EQ(fog_share(make_fog(100, depth), -850), 1);
    EXPECT_EQ(fog_share(make_fog(40, depth), -850), 0.4);
    // No depth to fade over: nothing fades.
    EXPECT_EQ(fog_share(make_fog(100, {-700, -700, 0}), -800), 0);
    load_scene_defaults();
}

}  // namespace
}  // namespace molray
