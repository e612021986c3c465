/*
 * Checks the path from molecule coordinates to image coordinates: get_multk derives one scale
 * constant from the farthest atom, mov_spheres applies it and shifts the centres, and rotate_point
 * and do_ctm transform single points. The scene is global state, so the placement tests reload the
 * defaults before adding atoms. get_multk has to come before mov_spheres, which works with the
 * multk left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dice.h"
#include "placement/rotation.h"
#include "placement/scaling.h"
#include "scene/numeric.h"
#include "scene/scene.h"
#include "test_support.h"

namespace molray {
namespace {

using testing::captured_stdout;

struct Placement : ::testing::Test {
    void SetUp() override { load_scene_defaults(); }
    // The count and both lists grow together, so index i means the same atom in each.
    void add(Vec3 center, double radius) {
        ++num_spheres;
        spherray.push_back({6, center, {0, 0, 0}});
        sph_radius.push_back(radius);
    }
    void expect_center(std::size_t i, double x, double y, double z) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sph_cptr[i], &spherray[i].center);
        EXPECT_EQ(sph_cptr[i]->x, x);
        EXPECT_EQ(sph_cptr[i]->y, y);
        EXPECT_EQ(sph_cptr[i]->z, z);
    }
};

TEST_F(Placement, ScalesAboutTheOriginAndCentres) {
    add({1, 0, 0}, 1);
    add({0, 2, 0}, 1);
    add({0, 0, -1}, 0.5);
    Fit fit = Fit::no_atoms;
    // The constant is printed by the driver, not by placement.
    EXPECT_EQ(captured_stdout([&] { fit = get_multk(); }), "");
    ASSERT_EQ(fit, Fit::fitted);
    // The farthest atom lies 2 from the origin and half the default side of 400 is 200, so 200 / 2
    // = 100.
    EXPECT_EQ(multk, 100);
    mov_spheres();
    // x and y move by half the image size, z by minus inscreen: atom 0 gets 1 * 100 + 200 = 300,
    // atom 2 gets -1 * 100 - 700 = -800.
    expect_center(0, 300, 200, -700);
    expect_center(1, 200, 400, -700);
    expect_center(2, 200, 200, -800);
    EXPECT_EQ(sph_radius[0], 100);
    EXPECT_EQ(sph_radius[2], 50);
}

TEST_F(Placement, OffCentreAtomStaysOffCentre) {
    // The origin, not the middle of the molecule, goes to the image centre: 10 * 20 + 200 = 400.
    add({10, 0, 0}, 1);
    inscreen = 500;
    captured_stdout([] { EXPECT_EQ(get_multk(), Fit::fitted); });
    EXPECT_EQ(multk, 20);
    mov_spheres();
    expect_center(0, 400, 200, -500);
}

TEST_F(Placement, SmallerSideAndFirstFarthest) {
    struct Case {
        const char* name;
        double w, h, multk;
    };
    // Half the smaller side over the distance 3: 240 / 3 = 80 either way round, 150 / 3 = 50.
    const Case cases[] = {{"landscape", 640, 480, 80}, {"portrait", 480, 640, 80}, {"square", 300, 300, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_scene_defaults();
        width = c.w;
        height = c.h;
        add({3, 0, 0}, 1);
        add({0, -3, 0}, 1);
        captured_stdout([] { EXPECT_EQ(get_multk(), Fit::fitted); });
        EXPECT_EQ(multk, c.multk);
    }
}

TEST_F(Placement, NothingToScaleBy) {
    Fit fit = Fit::fitted;
    EXPECT_EQ(captured_stdout([&] { fit = get_multk(); }), "");
    EXPECT_EQ(fit, Fit::no_atoms);
    add({0, 0, 0}, 1);
    add({0, 0, 0}, 1);
    EXPECT_EQ(captured_stdout([&] { fit = get_multk(); }), "");
    EXPECT_EQ(fit, Fit::at_origin);
    // 200 * 200 / 1e400 is 4e-396, below the smallest double.
    add({1e200, 0, 0}, 1);  // the constant would underflow to 0
    EXPECT_EQ(captured_stdout([&] { fit = get_multk(); }), "");
    EXPECT_EQ(fit, Fit::too_far);
}

// A large molecule is scaled and placed in parts side by side. Its two
// farthest atoms lie in different parts at one distance as a double, though
// the wide squares that the constant is taken from differ: the first of them
// must decide, as one thread decides, and every atom be placed once.
TEST_F(Placement, PartsSideBySideGiveTheResultOfOne) {
    // Two centres, one the other's coordinates in another order, whose
    // distances round to one double while their wide squares differ.
    testing::Dice dice(3);
    Vec3 first{}, second{};
    for (;;) {
        first = {dice.range(50, 60), dice.range(50, 60), dice.range(50, 60)};
        second = {first.z, first.x, first.y};
        const wide a = wide(first.x) * first.x + wide(first.y) * first.y + wide(first.z) * first.z;
        const wide b = wide(second.x) * second.x + wide(second.y) * second.y + wide(second.z) * second.z;
        // The distances must tie while the constants differ, or the result could not tell which
        // atom was chosen.
        if (a != b && std::sqrt(double(a)) == std::sqrt(double(b)) &&
            std::sqrt(double(wide(200) * 200 / a)) != std::sqrt(double(wide(200) * 200 / b))) {
            break;
        }
    }
    std::vector<Vec3> centres(5 * 16384 + 17);
    // These reach at most about 69.3 from the origin, while the pair above lies at least 86 away
    // and so stays farthest.
    for (Vec3& c : centres) c = {dice.range(-40, 40), dice.range(-40, 40), dice.range(-40, 40)};
    // Fifths of the 81937 atoms hold about 16387 each, so these indices fall in the second and
    // third.
    centres[20000] = first;
    centres[40000] = second;
    std::vector<Vec3> placed[2];
    double constants[2] = {0, 0};
    for (const int run : {0, 1}) {
        load_scene_defaults();
        xyz_rotation = {10, 20, 30};
        for (const Vec3& c : centres) add(c, 1);
        const int threads = run == 0 ? 1 : 5;
        ASSERT_EQ(get_multk(threads), Fit::fitted);
        mov_spheres(threads);
        constants[run] = multk;
        // Copied by value, since the next run reloads the scene.
        for (std::size_t i = 0; i < centres.size(); ++i) placed[run].push_back(*sph_cptr[i]);
    }
    const wide a = wide(first.x) * first.x + wide(first.y) * first.y + wide(first.z) * first.z;
    EXPECT_EQ(constants[0], std::sqrt(double(wide(200) * 200 / a)));  // the first of the two
    EXPECT_EQ(constants[1], constants[0]);
    ASSERT_EQ(placed[1].size(), placed[0].size());
    EXPECT_EQ(std::memcmp(placed[1].data(), placed[0].data(), placed[0].size() * sizeof(Vec3)), 0);
}

TEST(RotatePoint, TurnsAboutXThenYThenZ) {
    struct Case {
        const char* name;
        std::array<std::int16_t, 3> angles;
        Vec3 in;
        Vec3 out;
        double tolerance;
    };
    // Turns of 90 degrees leave 0.0000463 instead of 0 because the expected values take pi as
    // 3.1415. In x90_then_z90 the x turn leaves the point alone and the z turn carries it to y;
    // the other order would end near z = 100.
    const Case cases[] = {
        {"none", {0, 0, 0}, {1.5, -2.5, 3.25}, {1.5, -2.5, 3.25}, 0},
        {"x90", {90, 0, 0}, {0, 1, 0}, {0, 0.00004632679487995776, 0.999999998926914}, 0},
        {"y90", {0, 90, 0}, {1, 0, 0}, {0.00004632679487995776, 0, -0.999999998926914}, 0},
        {"z90", {0, 0, 90}, {1, 0, 0}, {0.00004632679487995776, 0.999999998926914, 0}, 0},
        {"z_minus_90", {0, 0, -90}, {1, 0, 0}, {0.00004632679487995776, -0.999999998926914, 0}, 0},
        {"x90_then_z90", {90, 0, 90}, {100, 0, 0}, {0.004632679487995776, 99.9999998926914, 0}, 1e-13},
        {"y30", {0, 30, 0}, {0, 0, 1}, {0.49998662654663256, 0, 0.8660331248136633}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_scene_defaults();
        xyz_rotation = c.angles;
        Sphere s{8, c.in, {0.1, 0.2, 0.3}};
        // Source and result are one record, so old coordinates must be read before they are
        // overwritten.
        rotate_point(s, s);
        EXPECT_NEAR(s.center.x, c.out.x, c.tolerance);
        EXPECT_NEAR(s.center.y, c.out.y, c.tolerance);
        EXPECT_NEAR(s.center.z, c.out.z, c.tolerance);
        EXPECT_EQ(s.code, 8);  // the rest of the record comes along unchanged
        EXPECT_EQ(s.color.g, 0.2);
    }
}

TEST(DoCtm, EveryComponentFromTheOldPoint) {
    HomPoint p = {1, 2, 3, 1};
    // Rows: a permutation plus a translation in w.
    const Matrix4 m = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 5, 0, 0, 0, 1};
    // z becomes old x + 5 * w = 6; using the x already replaced by 2 would give 7.
    do_ctm(p, m);
    EXPECT_EQ(p, (HomPoint{2, 3, 6, 1}));
}

}  // namespace
}  // namespace molray
