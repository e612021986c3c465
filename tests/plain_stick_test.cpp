// A stick's root, hit and shading in plain doubles against the exact ones:
// whatever the plain evaluation calls sure must hold the exact value within
// its bound, above all where the exact answer lies on a decision (the
// silhouette, an end, the middle where the colour changes, a whole
// coordinate, the edge of a byte), and it must call nearly everything
// elsewhere.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "dice.h"
#include "scene/numeric.h"
#include "scene/pixel_byte.h"
#include "scene/scene.h"
#include "tracer/camera.h"
#include "tracer/culled/bounded_shading.h"
#include "tracer/culled/plain_stick.h"
#include "tracer/cylinder.h"
#include "tracer/intersection.h"
#include "tracer/objects.h"
#include "tracer/shading.h"

#include "scene_builder.h"

namespace molray {
namespace {

using testing::add_sphere;
using testing::Dice;
using testing::new_scene;
using testing::size_sphere_tables;

Vec3 plus(const Vec3& a, const Vec3& b, double k) { return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z}; }

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 unit_of(const Vec3& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

struct Tally {
    long sure = 0, unsure = 0, hits_made = 0, hits_left = 0;
};

// One stick and one eye's ray: whatever the plain evaluation calls sure,
// against stick_root_from and stick_hit.
void check_stick(const Vec3& a, const Vec3& b, double rc, int x, int y, Tally& tally, const std::string& what) {
    bonds.clear();
    size_sphere_tables(0);
    const std::int32_t i = add_sphere(a, rc * 0.5), j = add_sphere(b, rc * 0.5);
    bonds = {{i, j}};
    bond_radius = rc;
    const IntPoint origin = get_ray_origin();
    const Ray ray = {origin, aimed_direction(std::int16_t(x), row_aim(std::int16_t(y)))};
    const Vec3 d = plain_direction(viewer, x, y);
    const StickParts parts = stick_parts(a, b, rc, origin);
    const PlainStickBounds bounds = plain_stick_bounds(parts, plain_direction_error);
    const StickRoot exact = stick_root_from(parts, ray.dir);
    PlainStickRoot plain{};
    const PlainVerdict verdict = plain_stick_root(parts, 1 / parts.uu, bounds, d, plain);
    if (verdict == PlainVerdict::unsure) {
        ++tally.unsure;
        return;
    }
    ++tally.sure;
    if (verdict == PlainVerdict::miss) {
        ASSERT_EQ(exact.tt, -1.0) << what;
        return;
    }
    ASSERT_GT(exact.tt, 0) << what;
    ASSERT_LE(std::fabs(exact.tt - plain.tt), plain.tt_error) << what;
    ASSERT_LE(std::fabs(exact.s - plain.s), plain.s_error) << what;
    IntPoint point{};
    Vec3 normal{};
    bool second = false;
    double normal_error = 0;
    if (!plain_stick_hit(a, b, origin, d, plain_direction_error, plain, point, normal, second, normal_error)) {
        ++tally.hits_left;
        return;
    }
    ++tally.hits_made;
    const Hit hit = stick_hit(ray, num_spheres, exact);
    ASSERT_EQ(point.x, hit.point.x) << what;
    ASSERT_EQ(point.y, hit.point.y) << what;
    ASSERT_EQ(point.z, hit.point.z) << what;
    ASSERT_EQ(second ? j : i, hit.material) << what;
    const Vec3 off = {normal.x - hit.normal.x, normal.y - hit.normal.y, normal.z - hit.normal.z};
    ASSERT_LE(std::sqrt(off.x * off.x + off.y * off.y + off.z * off.z), normal_error) << what;
}

// Sticks placed on a pixel's ray: their axis crossing it at a distance of
// the radius times a factor at and about 1 (the silhouette), 0 (through the
// axis) and between, at any angle to it down to nearly along it (a stick
// seen end on); thin and thick, short and thousands long; the ray's hit at
// or about either end or the middle; and the hit's depth on a whole number.
TEST(PlainStick, SureRootsAndHitsHoldTheExactOnes) {
    Dice dice(41);
    Tally tally, edges;  // the cases away from a decision, and those on one
    constexpr double radii[] = {0.01, 0.6, 2.0, 5.0, 30.0};
    constexpr double across[] = {0.0, 0.5, 0.99, 1 - 1e-9, 1 - 1e-13, 1.0, 1 + 1e-13, 1 + 1e-9, 1.5};
    constexpr double at_s[] = {0.0, 1.0, 0.5, 1e-12, -1e-12, 1 - 1e-12, 1 + 1e-12, 0.5 + 1e-12, 0.5 - 1e-12};
    for (int round = 0; round < 100000; ++round) {
        const double side = double(1 + dice.pick(4000));
        new_scene(side, double(1 + dice.pick(4000)));
        if (dice.chance(0.2)) viewer.z = dice.range(5, 200);
        const int x = dice.pick(int(width)), y = dice.pick(int(height));
        const IntPoint origin = get_ray_origin();
        const Vec3 o = {double(origin.x), double(origin.y), double(origin.z)};
        const Vec3 ray = unit_of({x - viewer.x, y - viewer.y, -viewer.z});
        const double rc = dice.chance(0.8) ? radii[dice.pick(5)] : dice.range(0.05, 40);
        // The axis: anywhere, across the ray, or within a small angle of it.
        Vec3 axis = unit_of({dice.range(-1, 1), dice.range(-1, 1), dice.range(-1, 1)});
        if (dice.chance(0.2)) axis = unit_of(cross(ray, axis));
        if (dice.chance(0.15)) axis = unit_of(plus(ray, axis, std::pow(10.0, -dice.range(1, 8))));
        const Vec3 away = cross(ray, axis);
        const double away_length = std::sqrt(away.x * away.x + away.y * away.y + away.z * away.z);
        if (!(away_length > 1e-12)) continue;
        const double t = dice.range(0.1, 1.6) * viewer.z;
        Vec3 on_ray = plus(o, ray, t);
        const bool whole_depth = dice.chance(0.25);
        if (whole_depth) {
            // The front of a stick across the ray at a whole depth.
            const double depth = std::round(on_ray.z);
            on_ray = plus(o, ray, (depth - o.z) / ray.z + rc);
        }
        const bool at_edge = dice.chance(0.7);
        const double distance = rc * (at_edge ? across[dice.pick(9)] : dice.range(0, 0.95));
        const Vec3 centre = plus(on_ray, away, distance / away_length);
        const double length = dice.chance(0.2) ? dice.range(1000, 6000) : dice.range(0.5, 4 * rc + 40);
        const bool at_end = dice.chance(0.6);
        const double s = at_end ? at_s[dice.pick(9)] : dice.range(0.05, 0.45) + 0.5 * dice.pick(2);
        const Vec3 a = plus(centre, axis, -s * length);
        const Vec3 b = plus(a, axis, length);
        // A thin stick far off is ill-conditioned: its root moves by the
        // square of the distance over the radius times a rounding, so that
        // its normal is left to the exact hit more often.
        const bool thin = rc < 0.004 * viewer.z;
        check_stick(a, b, rc, x, y, whole_depth || at_edge || at_end || thin ? edges : tally,
                    "round " + std::to_string(round));
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(edges.unsure, 0);
    EXPECT_GT(edges.hits_left, 0);
    EXPECT_GT(tally.sure, 10 * tally.unsure) << tally.unsure << " unsure";
    EXPECT_GT(tally.hits_made, 10 * tally.hits_left) << tally.hits_left << " hits left";
    load_scene_defaults();
}

// Spheres on a pixel's ray, as the stick search weighs a sphere's root
// against a stick's: the ray through the centre, at its edge (a tangent,
// less or more by a few units in the last place) and between, small and
// large, near and far. Whatever the plain root calls sure holds the exact
// root within its bound, and every ray well inside a sphere is sure.
TEST(PlainStick, SureSphereRootsHoldTheExactOnes) {
    Dice dice(47);
    long sure = 0, inside = 0, inside_sure = 0;
    constexpr double across[] = {0.0, 0.5, 0.9, 1 - 1e-9, 1 - 1e-14, 1.0, 1 + 1e-14};
    for (int round = 0; round < 50000; ++round) {
        new_scene(double(1 + dice.pick(4000)), double(1 + dice.pick(4000)));
        if (dice.chance(0.2)) viewer.z = dice.range(5, 200);
        const int x = dice.pick(int(width)), y = dice.pick(int(height));
        const IntPoint origin = get_ray_origin();
        const Vec3 o = {double(origin.x), double(origin.y), double(origin.z)};
        const Vec3 ray = unit_of({x - viewer.x, y - viewer.y, -viewer.z});
        const double radius = dice.chance(0.5) ? dice.range(0.01, 2) : dice.range(2, 200);
        const double t = dice.range(0.1, 1.6) * viewer.z + radius;
        const Vec3 side = unit_of(cross(ray, {dice.range(-1, 1), dice.range(-1, 1), dice.range(-1, 1)}));
        const bool well_inside = dice.chance(0.3);
        const double distance = radius * (well_inside ? dice.range(0, 0.8) : across[dice.pick(7)]);
        const Vec3 centre = plus(plus(o, ray, t), side, distance);
        const Vec3 d_exact = aimed_direction(std::int16_t(x), row_aim(std::int16_t(y)));
        const SphereTerms terms = sphere_terms(centre, radius, origin);
        const double exact = sphere_root(direction_square(d_exact), terms.to_origin, terms.c, d_exact);
        double root = 0, root_error = 0;
        const bool is_sure =
            plain_sphere_root(terms, plain_direction(viewer, x, y), plain_direction_error, root, root_error);
        if (well_inside && radius >= 1 && radius * viewer.z >= 200) {
            ++inside;
            if (is_sure) ++inside_sure;
        }
        if (!is_sure) continue;
        ++sure;
        ASSERT_NE(exact, -1.0) << "round " << round;
        ASSERT_LE(std::fabs(exact - root), root_error) << "round " << round;
    }
    EXPECT_GT(sure, 0);
    EXPECT_GT(inside_sure, inside * 99 / 100) << inside_sure << " of " << inside;
    load_scene_defaults();
}

// Random normals of stick hits, each shaded from a plain normal as far off
// as nearer_sticks allows (a distance of up to 2^-21 of its length), or
// nearly as good: whatever the bounded shading settles with the widened
// bound has the bytes of the exact normal's exact shading. In a quarter of
// them the exact colour (kd 1, one light of weight 1, no ambient light or
// highlight: the diffuse cosine itself) lies just beside the edge of a
// byte, nearer to it than the plain normal's turn moves it, and the turn
// is toward the edge: only the widened bound keeps the wrong byte out.
TEST(BoundedShading, PlainNormalsWithinTheirErrorHaveTheExactBytes) {
    Dice dice(43);
    long settled_count = 0, left = 0, edges_settled = 0;
    for (int round = 0; round < 8000; ++round) {
        new_scene(400, 400);
        const bool edge = round % 4 == 0;
        const Vec3 centre = {dice.range(0, 400), dice.range(0, 400), dice.range(-200, 0)};
        add_sphere(centre, 10, edge ? Color{1, 1, 1} : Color{dice.unit(), dice.unit(), dice.unit()});
        n[0] = edge ? 0.0 : double(dice.pick(200));
        ks[0] = edge ? 0.0 : dice.unit();
        num_lights = 1;
        ff[0] = edge ? 1.0 : dice.range(0.2, 1.2);
        light_i1 = {1, 1, 1};
        if (edge) ambient_l = {0, 0, 0};
        const double length = dice.range(0.05, 40);
        const Vec3 normal = unit_of({dice.range(-1, 1), dice.range(-1, 1), dice.range(0.2, 1)});
        const IntPoint point = {std::int16_t(centre.x), std::int16_t(centre.y), std::int16_t(centre.z)};
        const Vec3 at = {double(point.x), double(point.y), double(point.z)};
        // The plain normal off by e, up to the limit.
        const double share = std::pow(2.0, -dice.range(21, 40));
        const double error = length * share;
        Vec3 turn = unit_of({dice.range(-1, 1), dice.range(-1, 1), dice.range(-1, 1)});
        if (edge) {
            // The light at cos = k / 255 -+ gap from the normal, the turn
            // toward the light's side (or away) in their plane, by more
            // than the gap.
            const Vec3 across = unit_of(cross(normal, turn));
            const double sine_part = dice.range(0.3, 0.95);
            const double side = dice.chance(0.5) ? 1.0 : -1.0;
            const double gap = dice.range(0.1, 0.9) * share * 0.999 * sine_part;
            const double cosine = (30 + dice.pick(200)) / 255.0 + side * gap;
            const double sine = std::sqrt(1 - cosine * cosine);
            const Vec3 to_light = plus({normal.x * cosine, normal.y * cosine, normal.z * cosine}, across, sine);
            light_s1 = plus(at, to_light, 500);
            turn = {-side * across.x, -side * across.y, -side * across.z};
        } else {
            light_s1 = {dice.range(-1000, 1400), dice.range(-1000, 1400), dice.range(0, 2000)};
        }
        prepare_shading();
        prepare_bounded_shading();
        const IntPoint origin = {200, 200, 1000};
        const Hit exact = {point, {normal.x * length, normal.y * length, normal.z * length}, 0};
        Hit plain = exact;
        plain.normal = plus(exact.normal, turn, error * 0.999);
        Color fast{};
        bool settled = false;
        bounded_colours(origin, &plain, 1, &fast, &settled, nullptr, nullptr, &error);
        if (!settled) {
            ++left;
            continue;
        }
        ++settled_count;
        if (edge) ++edges_settled;
        Color colour{};
        shade_hits({origin, {0, 0, 0}}, &exact, 1, &colour);
        ASSERT_EQ(pixel_bytes(fast).r, pixel_bytes(colour).r) << "round " << round;
        ASSERT_EQ(pixel_bytes(fast).g, pixel_bytes(colour).g) << "round " << round;
        ASSERT_EQ(pixel_bytes(fast).b, pixel_bytes(colour).b) << "round " << round;
    }
    EXPECT_GT(settled_count, 2 * left) << left << " left";
    EXPECT_EQ(edges_settled, 0);
    load_scene_defaults();
}

}  // namespace
}  // namespace molray
