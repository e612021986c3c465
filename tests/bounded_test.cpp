// The searches and shading in plain doubles against the exact ones: whatever
// they decide must be what the exact arithmetic gives, above all where the
// real-number answer lies on a whole coordinate or on the edge of a byte, and
// they must decide nearly everything elsewhere.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "bounded_support.h"
#include "dice.h"
#include "scene/numeric.h"
#include "scene/pixel_byte.h"
#include "scene/scene.h"
#include "tracer/camera.h"
#include "tracer/culled/bounded_search.h"
#include "tracer/culled/bounded_shading.h"
#include "tracer/culled/culling.h"
#include "tracer/culled/row_scan.h"
#include "tracer/intersection.h"
#include "tracer/rows/trace_row.h"
#include "tracer/scene_search.h"
#include "tracer/shading.h"

#include "scene_builder.h"

namespace molray {
namespace {

using testing::add_sphere;
using testing::new_scene;

struct Tally {
    long decided = 0, undecided = 0;
};

// Every pixel of row y that the bounded search decides, against the
// exhaustive search of its primary ray: the same sphere and integer point.
void check_row(std::int16_t y, Tally& tally, const std::string& what) {
    RowScan scan;
    size_row_scan(scan);
    const std::int32_t* candidates = nullptr;
    int x0 = 0, x1 = 0, count = 0;
    start_row_scan(y, scan);
    while (next_row_segment(scan, x0, x1, candidates, count)) {
        for (int xb = x0; xb < x1; xb += shade_batch) {
            const int m = x1 - xb < shade_batch ? x1 - xb : shade_batch;
            Hit hits[shade_batch];
            bool decided[shade_batch];
            bounded_intersections(row_directions(y), xb, m, candidates, count, hits, decided);
            for (int j = 0; j < m; ++j) {
                if (!decided[j]) {
                    ++tally.undecided;
                    continue;
                }
                ++tally.decided;
                const Hit exact = get_closest_intersection(get_ray(std::int16_t(xb + j), y, 0));
                ASSERT_EQ(hits[j].object, exact.object) << what << " pixel (" << xb + j << ", " << y << ")";
                if (exact.object == -1) continue;
                ASSERT_EQ(hits[j].point.x, exact.point.x) << what << " pixel (" << xb + j << ", " << y << ")";
                ASSERT_EQ(hits[j].point.y, exact.point.y) << what << " pixel (" << xb + j << ", " << y << ")";
                ASSERT_EQ(hits[j].point.z, exact.point.z) << what << " pixel (" << xb + j << ", " << y << ")";
            }
        }
    }
}

// Spheres through a whole point of a pixel's ray, entered there: on the ray
// toward (x, y, 0) from the eye at (200, 200, 1000), P = eye + D / 2 has whole
// coordinates for even x and y, and a sphere of radius 13 k centred at
// P + k (3, 4, 12) passes through it with its outward normal toward the eye.
// Rounding puts the exact search's point a little to one side of the whole
// number or the other, and only the exact arithmetic knows which.
TEST(BoundedSearch, WholePointsOnTheRayAreLeftToTheExactSearch) {
    Tally tally;
    for (int k = 1; k <= 6; ++k) {
        for (int x = 150; x <= 260; x += 10) {
            for (int y = 140; y <= 250; y += 22) {
                new_scene(400, 400);
                const Vec3 p = {200 + (x - 200) / 2.0, 200 + (y - 200) / 2.0, 500};
                add_sphere({p.x + 3.0 * k, p.y + 4.0 * k, p.z + 12.0 * k}, 13.0 * k, {1, 0, 0});
                prepare_image();
                check_row(std::int16_t(y), tally,
                          "k " + std::to_string(k) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
                if (HasFatalFailure()) return;
            }
        }
    }
    EXPECT_GT(tally.decided, 50 * tally.undecided);
}

// Spheres tangent to a pixel's ray at a whole point P = eye + D / 2: with
// (dx, dy) a multiple of a Pythagorean pair, the centre P + k (dy, -dx, 0) / s
// lies at exactly the radius k from the ray's line. The exact discriminant is
// then 0 or a rounding either side of it, and a ray that grazes at 0 hits;
// some of the radii below put the exact one on the other side of this one's.
TEST(BoundedSearch, GrazingRaysAreLeftToTheExactSearch) {
    Tally tally;
    const struct {
        int dx, dy, s;  // s = |(dx, dy)|
    } rays[] = {{30, 40, 50}, {-40, 30, 50}, {50, 120, 130}, {-120, -50, 130}, {80, -60, 100}, {16, 30, 34}};
    for (const auto& ray : rays) {
        for (int k = 1; k <= 300; k += 1) {
            new_scene(400, 400);
            const Vec3 p = {200 + ray.dx / 2.0, 200 + ray.dy / 2.0, 500};
            const double kx = double(k) * ray.dy / ray.s, ky = -double(k) * ray.dx / ray.s;
            add_sphere({p.x + kx, p.y + ky, p.z}, k, {1, 0, 0});
            prepare_image();
            check_row(std::int16_t(200 + ray.dy), tally,
                      "pair (" + std::to_string(ray.dx) + ", " + std::to_string(ray.dy) + ") k " + std::to_string(k));
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(tally.decided, 50 * tally.undecided);
}

// Two spheres whose roots on many rays are equal, or equal but for rounding:
// the same sphere twice, one inside the other touching it at the front, and
// a slightly smaller copy; the exact search's tie rule decides those.
TEST(BoundedSearch, TiesAreLeftToTheExactSearch) {
    Tally tally;
    const struct {
        Vec3 second_centre;
        double second_radius;
    } cases[] = {{{200, 200, 0}, 40}, {{200, 200, -1e-12}, 40}, {{200, 200, -10}, 30}, {{200, 200, 0}, 40 - 1e-13}};
    for (const auto& c : cases) {
        new_scene(400, 400);
        add_sphere({200, 200, 0}, 40, {1, 0, 0});
        add_sphere(c.second_centre, c.second_radius, {0, 0, 1});
        prepare_image();
        for (int y = 150; y < 250; y += 7) {
            check_row(std::int16_t(y), tally, "second radius " + std::to_string(c.second_radius));
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(tally.decided, 0);
}

// Spheres so far behind the image that their points lie beyond the 16-bit
// range, where the exact search saturates the coordinate, or straddle its
// edge: only the exact search may decide those points.
TEST(BoundedSearch, PointsBeyondTheSixteenBitRangeAreLeftToTheExactSearch) {
    Tally tally;
    const struct { double z, radius; } cases[] = {{-60000, 25000}, {-33500, 3000}, {-32000, 1500}};
    for (const auto& c : cases) {
        new_scene(400, 400);
        add_sphere({200, 200, c.z}, c.radius, {1, 0, 0});
        prepare_image();
        for (int y = 0; y < 400; y += 5) {
            check_row(std::int16_t(y), tally, "sphere at z " + std::to_string(c.z));
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(tally.undecided, 0);
    EXPECT_GT(tally.decided, 0);
}

// A molecule-like crowd, spheres behind each other and across the eye's
// plane: almost every pixel is decided, each as the exact search decides.
TEST(BoundedSearch, CrowdedScenesAreDecidedAsTheExactSearch) {
    testing::Dice engine(7);
    auto unit = [&] { return engine.unit(); };
    Tally tally;
    for (int scene = 0; scene < 6; ++scene) {
        const double side = scene < 4 ? 120 : 700;
        new_scene(side, side);
        const int spheres = 20 + scene * 30;
        for (int i = 0; i < spheres; ++i) {
            const double z = scene == 5 ? 1000 + (unit() - 0.5) * 200 : (unit() - 0.5) * 300;
            add_sphere({unit() * width, unit() * height, z}, 2 + unit() * 25, {unit(), unit(), unit()});
        }
        prepare_image();
        for (int y = 0; y < int(height); y += scene < 4 ? 1 : 9) {
            check_row(std::int16_t(y), tally, "scene " + std::to_string(scene));
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(tally.decided, 200 * tally.undecided) << tally.undecided << " undecided";
}

// The bytes of a colour as the exact shading gives it.
bool same_bytes(const Color& a, const Color& b) {
    return component_byte(a.r) == component_byte(b.r) && component_byte(a.g) == component_byte(b.g) &&
           component_byte(a.b) == component_byte(b.b);
}

Color exact_colour(IntPoint origin, const Hit& hit) {
    Color colour;
    shade_hits({origin, {0, 0, 0}}, &hit, 1, &colour);
    return colour;
}

// Points lit head on, normal and light along one line, and points whose
// mirror direction runs straight to the eye: there the real-number colour
// with kd = 1, ks = 1, one light of weight 1 and no ambient light is exactly
// 1 (or 2 with the highlight), on the edge of byte 255, and rounding alone
// puts each computation's colour on one side of it.
TEST(BoundedShading, ColoursOnTheEdgeOfAByteAreLeftToTheExactShading) {
    long decided = 0, undecided = 0;
    const IntPoint eye = {0, 0, 1000};
    for (int a = 1; a <= 9; ++a) {
        for (int b = 0; b <= 9; ++b) {
            for (int c = 1; c <= 9; ++c) {
                for (const bool highlight : {false, true}) {
                    new_scene(400, 400);
                    ambient_l = {0, 0, 0};
                    ff[0] = 1;
                    light_i1 = {1, 1, 1};
                    add_sphere({0, 0, 0}, 1, {1, 1, 1});
                    ks[0] = highlight ? 1 : 0;
                    n[0] = highlight ? 7 : 0;
                    // The point P = (a, b, c) k on the sphere's surface, the light
                    // straight out along the normal, and for the highlight the
                    // eye there too.
                    const int k = 1 + (a + b + c) % 3;
                    const IntPoint p = {std::int16_t(a * k), std::int16_t(b * k), std::int16_t(c * k)};
                    light_s1 = {double(a * 40), double(b * 40), double(c * 40)};
                    const IntPoint origin =
                        highlight ? IntPoint{std::int16_t(a * 50), std::int16_t(b * 50), std::int16_t(c * 50)} : eye;
                    num_lights = 1;
                    prepare_shading();
                    prepare_bounded_shading();
                    const Hit hit = hit_at(0, p);
                    const std::optional<Color> fast = testing::settled_colour(origin, hit);
                    if (!fast) {
                        ++undecided;
                        continue;
                    }
                    ++decided;
                    const Color exact = exact_colour(origin, hit);
                    ASSERT_TRUE(same_bytes(*fast, exact)) << "(" << a << ", " << b << ", " << c << ") k " << k << ": "
                                                          << fast->r << " against " << exact.r;
                }
            }
        }
    }
    EXPECT_GT(undecided, 0);
}

// Random points, normals, materials and lights, shaded in batches, a few of
// them out of the bound's reach (a point on the light or the eye, a zero
// normal, an exponent that is no whole number, a light far beyond the
// scene): what is decided has the exact bytes, whatever its neighbours in
// the batch, and nearly everything is decided.
TEST(BoundedShading, RandomHitsHaveTheExactBytes) {
    testing::Dice engine(11);
    auto unit = [&] { return engine.unit(); };
    long decided = 0, undecided = 0;
    for (int round = 0; round < 4000; ++round) {
        new_scene(400, 400);
        const int spheres = 1 + int(engine() % 4);
        for (int s = 0; s < spheres; ++s) {
            add_sphere({unit() * 400, unit() * 400, unit() * 200}, 10, {unit(), unit(), unit()});
            n[std::size_t(s)] = engine() % 16 == 0 ? 2.5 : double(engine() % 200);
            ks[std::size_t(s)] = unit();
        }
        num_lights = std::int16_t(1 + engine() % max_lights);
        for (std::size_t i = 0; i < max_lights; ++i) {
            *const_cast<Vec3*>(light_sptr[i]) = {unit() * 2000 - 1000, unit() * 2000 - 1000, unit() * 2000};
            *const_cast<Color*>(light_iptr[i]) = {unit(), unit(), unit()};
            ff[i] = engine() % 3 == 0 ? 0.0 : unit();
        }
        if (engine() % 32 == 0) light_s2 = {1e30, 0, 0};
        const IntPoint origin = {std::int16_t(engine() % 400), std::int16_t(engine() % 400), 1000};
        // A batch of hits side by side, one of them perhaps on the light.
        const int count = 1 + int(engine() % shade_batch);
        const int on_light = engine() % 4 == 0 ? int(engine() % std::uint64_t(count)) : -1;
        IntPoint points[shade_batch];
        for (int u = 0; u < count; ++u) {
            points[u] = {std::int16_t(engine() % 400), std::int16_t(engine() % 400), std::int16_t(engine() % 200)};
            if (engine() % 32 == 0) points[u] = origin;
            if (u == on_light) light_s1 = {double(points[u].x), double(points[u].y), double(points[u].z)};
        }
        prepare_shading();
        prepare_bounded_shading();
        Hit hits[shade_batch];
        for (int u = 0; u < count; ++u) {
            hits[u] = hit_at(std::int16_t(engine() % std::uint64_t(spheres)), points[u]);
            if (engine() % 32 == 0) hits[u].normal = {0, 0, 0};
        }
        Color fast[shade_batch];
        bool settled[shade_batch];
        bounded_colours(origin, hits, count, fast, settled);
        for (int u = 0; u < count; ++u) {
            if (!settled[u]) {
                ++undecided;
                continue;
            }
            ++decided;
            ASSERT_TRUE(same_bytes(fast[u], exact_colour(origin, hits[u]))) << "round " << round << " hit " << u;
        }
    }
    EXPECT_GT(decided, 3 * undecided);
}

// More materials than a sphere's material index can tell apart: a sphere
// of each colour, hit once. The first 255 colours are served in doubles;
// every later one shares a material that is never served, so its hits are
// left to the exact shading instead of taking another sphere's colour.
TEST(BoundedShading, MaterialsBeyondTheIndexAreLeftToTheExactShading) {
    new_scene(400, 400);
    const int spheres = 300;
    for (int s = 0; s < spheres; ++s) {
        add_sphere({double(s), 200, 100}, 10, {s / 300.0, 1 - s / 300.0, 0.5});
    }
    prepare_shading();
    prepare_bounded_shading();
    const IntPoint origin = {200, 200, 1000};
    for (int s = 0; s < spheres; ++s) {
        const Hit hit = hit_at(std::int16_t(s), {std::int16_t(s), 200, 110});
        const std::optional<Color> fast = testing::settled_colour(origin, hit);
        EXPECT_EQ(fast.has_value(), s < 255) << "sphere " << s;
        if (fast) {
            EXPECT_TRUE(same_bytes(*fast, exact_colour(origin, hit))) << "sphere " << s;
        }
    }
}

}  // namespace
}  // namespace molray
