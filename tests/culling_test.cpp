// The culled search and the light shortcut against the exhaustive reference:
// every pixel of many seeded random scenes must give the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "dice.h"
#include "input/element_binding.h"
#include "placement/bonds.h"
#include "placement/drawn_radii.h"
#include "placement/scaling.h"
#include "scene/numeric.h"
#include "scene/pixel_byte.h"
#include "scene/scene.h"
#include "tracer/camera.h"
#include "tracer/culled/culling.h"
#include "tracer/culled/culling_tables.h"
#include "tracer/culled/row_spans.h"
#include "tracer/intersection.h"
#include "tracer/ray_trace.h"
#include "tracer/rows/search_choice.h"
#include "tracer/rows/trace_row.h"
#include "tracer/scene_search.h"
#include "tracer/shading.h"

#include "scene_builder.h"

namespace {

using namespace molray;
using namespace molray::testing;  // the scenes' builders

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using molray::testing::Dice;  // every seed gives the same scene everywhere

// Whether the culled search may test `sphere` at pixel (x, y), i.e. whether
// the band of row y lists it and the pixel's column lies in its span of the
// row; every sphere it does not test has a root of -1.0 there, or a
// negative one, or one beyond the root of a nearer sphere. From the
// culling's tables, as the row scan reads them.
bool culled_search_tests(std::int32_t sphere, int x, int y) {
    const CullingTables& tables = culling_tables;
    if (x < 0 || y < 0 || x >= tables.extent_x || y >= tables.extent_y) return true;
    if (sphere < 0 || sphere >= num_spheres) return true;
    // The ranks by sphere, made for the image when first asked: the tracer
    // keeps no such table.
    static std::vector<std::int32_t> rank_of;
    static unsigned ranked_image = 0;
    if (ranked_image != tables.image || rank_of.size() != std::size_t(num_spheres)) {
        rank_of.assign(std::size_t(num_spheres), -1);
        for (std::size_t k = 0; k < tables.sphere_of.size(); ++k) {
            rank_of[std::size_t(tables.sphere_of[k])] = std::int32_t(k);
        }
        ranked_image = tables.image;
    }
    const std::int32_t rank = rank_of[std::size_t(sphere)];
    if (rank < 0) return false;
    const std::size_t band = std::size_t(y >> band_shift);
    const auto first = tables.band_ranks.begin() + std::ptrdiff_t(tables.band_start[band]);
    const auto last = tables.band_ranks.begin() + std::ptrdiff_t(tables.band_start[band + 1]);
    if (!std::binary_search(first, last, rank)) return false;
    const Columns columns = row_columns(rank, row_frame(y));
    return x >= columns.x0 && x <= columns.x1;
}

// Radii from 0 to far beyond the scene, negative and not a number included.
double any_radius(Dice& dice) {
    switch (dice.pick(14)) {
        case 0: return 0.0;
        case 1: return 1e-3;
        case 2: return -dice.range(1, 15);
        case 3: return dice.range(200, 3000);
        case 4: return 1e9;
        case 5: return 1e200;
        case 6: return inf;
        case 7: return nan;
        default: return dice.range(0.5, 15);
    }
}

// Centres in front of the image, between the image and the eye, around and
// behind the eye, exactly on a primary ray, and a few that are no place at all.
Vec3 any_centre(Dice& dice) {
    const double x = dice.range(-20, width + 20);
    const double y = dice.range(-20, height + 20);
    const double eye = viewer.z, depth = viewer.z / 1000;
    switch (dice.pick(16)) {
        case 0: return {x, y, eye + dice.range(-100, 100) * depth};  // around the eye's plane
        case 1: return {x, y, eye + dice.range(100, 2000) * depth};  // behind the eye
        case 2: return {viewer.x, viewer.y, viewer.z};               // on the eye
        case 3: return {x, y, 1e30};
        case 4: return {nan, y, 0};
        case 5: return {x, -inf, 0};
        case 6: {
            // On the ray of a pixel, which starts at the truncated eye.
            const double k = dice.range(0.2, 1.5);
            const double px = dice.pick(int(width) + 1), py = dice.pick(int(height) + 1);
            return {double(std::trunc(viewer.x) + k * (px - viewer.x)),
                    double(std::trunc(viewer.y) + k * (py - viewer.y)), double(eye - k * eye)};
        }
        default: return {x, y, dice.range(-400, 600) * depth};
    }
}

Color any_colour(Dice& dice) {
    switch (dice.pick(12)) {
        case 0: return {0, 0, 0};
        case 1: return {-0.5, 2, 0.25};
        case 2: return {inf, 0, 0};
        case 3: return {0, nan, 1};
        default: return {dice.unit(), dice.unit(), dice.unit()};
    }
}

double any_weight(Dice& dice) {
    switch (dice.pick(8)) {
        case 0: return 0.55;
        case 1: return -0.0;
        case 2: return dice.range(-1, 2);
        case 3: return nan;
        default: return 0.0;  // most lights are off, as in the default tables
    }
}

// A whole scene in scene space: image, eye, spheres, materials and lights.
void random_scene(Dice& dice) {
    // Small images keep the test quick; a few are large enough for tiles of
    // several pixels a side.
    const bool large = dice.chance(0.15);
    const double image_width = double(1 + dice.pick(large ? 160 : 60));
    const double image_height = double(1 + dice.pick(large ? 120 : 60));
    new_scene(image_width, image_height);
    // An eye close to the image sees it under a wide angle, as a large image
    // does, so spheres beside the eye come into view.
    if (dice.chance(0.3)) viewer.z = dice.range(5, 80);
    molray::testing::size_sphere_tables(dice.pick((large ? 120 : 40) + 1));
    for (std::int32_t i = 0; i < num_spheres; ++i) {
        Sphere& sphere = spherray[std::size_t(i)];
        const std::size_t s = std::size_t(i);
        const std::size_t earlier = i > 0 ? std::size_t(dice.pick(i)) : 0;
        if (i > 0 && dice.chance(0.15)) {
            // Coincident with an earlier sphere: the same t, so a tie.
            sphere.center = spherray[earlier].center;
            sph_radius[s] = sph_radius[earlier];
        } else if (i > 0 && dice.chance(0.1)) {
            // Touching an earlier sphere.
            sph_radius[s] = dice.range(0.5, 10);
            const Vec3& c = spherray[earlier].center;
            sphere.center = {double(wide(c.x) + sph_radius[earlier] + sph_radius[s]), c.y, c.z};
        } else if (dice.chance(0.08)) {
            // Just inside, on, or just outside the rays' origin, the truncated eye.
            sph_radius[s] = dice.range(1, 30);
            constexpr double scale[] = {0.99, 1.0, 1.001, 1.05};
            const double k = sph_radius[s] * scale[dice.pick(4)];
            const double ux = dice.range(-1, 1), uy = dice.range(-1, 1), uz = dice.range(-1, 1);
            const double norm = std::sqrt(ux * ux + uy * uy + uz * uz) + 1e-9;
            sphere.center = {std::trunc(viewer.x) + k * ux / norm, std::trunc(viewer.y) + k * uy / norm,
                             std::trunc(viewer.z) + k * uz / norm};
        } else {
            sphere.center = any_centre(dice);
            sph_radius[s] = any_radius(dice);
        }
        sphere.code = 6;
        sphere.color = any_colour(dice);
        sph_cptr[s] = &sphere.center;
        kd_ptr[s] = &sphere.color;
        n[s] = dice.chance(0.9) ? 100.0 : dice.range(-2, 300);
        ks[s] = dice.chance(0.9) ? 0.9 : dice.range(-1, 3);
    }
    Vec3* places[] = {&light_s1, &light_s2, &light_s3, &light_s4, &light_s5};
    Color* intensities[] = {&light_i1, &light_i2, &light_i3, &light_i4, &light_i5};
    for (std::size_t i = 0; i < max_lights; ++i) {
        ff[i] = any_weight(dice);
        *places[i] = dice.chance(0.05)
                         ? Vec3{nan, 0, 0}
                         : Vec3{dice.range(-2000, 2000), dice.range(-2000, 2000), dice.range(-2000, 2000)};
        *intensities[i] = dice.chance(0.8) ? Color{1, 1, 1} : any_colour(dice);
    }
    if (dice.chance(0.3)) background = any_colour(dice);
    if (dice.chance(0.3)) ambient_l = any_colour(dice);
}

// Every pixel through both searches and both shadings, the fast one a row
// at a time as the program traces it; the first difference is reported with
// its place.
void expect_same_pixels(const std::string& scene) {
    prepare_image();
    size_work_tables();  // for the exhaustive search on this thread
    const std::size_t columns = static_cast<std::size_t>(row_length());
    std::vector<std::uint8_t> row(3 * columns);
    std::vector<std::int32_t> shown(columns);
    ASSERT_EQ(columns, std::size_t(std::ceil(width)));
    for (std::int16_t y = 0; y < std::int16_t(height); ++y) {
        trace_row(y, row.data(), shown.data());
        for (std::int16_t x = 0; x < std::int16_t(width); ++x) {
            const Ray ray = get_ray(x, y, 0);
            const Hit hit = get_closest_intersection(ray);
            const PixelBytes reference = pixel_bytes(colour_of_hit(ray, hit));
            const std::uint8_t* fast = &row[3 * std::size_t(x)];
            const bool same = fast[0] == reference.b && fast[1] == reference.g && fast[2] == reference.r &&
                              shown[std::size_t(x)] == hit.object;
            if (!same) {
                ADD_FAILURE() << scene << ": pixel (" << x << ", " << y << ") object " << shown[std::size_t(x)]
                              << " against " << hit.object;
                return;
            }
        }
    }
}

TEST(CulledSearch, RandomScenesGiveTheBytesOfTheExhaustiveSearch) {
    for (unsigned seed = 1; seed <= 250; ++seed) {
        Dice dice(seed);
        random_scene(dice);
        expect_same_pixels("seed " + std::to_string(seed));
    }
}

// A random scene with sticks between random spheres: thin and thick, of no
// length, along a pixel's ray, across and behind the eye's plane, and
// between centres of no number. False, without sticks, for a scene of fewer
// than two spheres.
bool random_stick_scene(Dice& dice) {
    random_scene(dice);
    if (num_spheres < 2) return false;
    style = dice.chance(0.5) ? Style::ball_and_stick : Style::sticks;
    constexpr double radii[] = {0.01, 0.6, 2.0, 5.0, 30.0};
    bond_radius = dice.chance(0.9) ? radii[dice.pick(5)] : dice.range(0.1, 12);
    bonds.clear();
    const int count = 1 + dice.pick(3 * num_spheres);
    for (int k = 0; k < count; ++k) {
        std::int32_t i = dice.pick(num_spheres), j = dice.pick(num_spheres);
        if (i == j) j = (i + 1) % num_spheres;
        if (j < i) std::swap(i, j);
        bonds.push_back({i, j});
        if (dice.chance(0.1)) {
            // Along the ray of a pixel, the far end on it too.
            const double px = dice.pick(int(width) + 1), py = dice.pick(int(height) + 1);
            for (const std::int32_t end : {i, j}) {
                const double k2 = dice.range(0.2, 1.8);
                spherray[std::size_t(end)].center = {std::trunc(viewer.x) + k2 * (px - viewer.x),
                                                     std::trunc(viewer.y) + k2 * (py - viewer.y),
                                                     viewer.z - k2 * viewer.z};
            }
        }
    }
    size_work_tables();
    return true;
}

TEST(CulledSearch, SticksGiveTheBytesOfTheExhaustiveSearch) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        Dice dice(5000 + seed);
        if (!random_stick_scene(dice)) continue;
        expect_same_pixels("sticks seed " + std::to_string(seed));
    }
    load_scene_defaults();
}

// The rows through the culled search, and then every pixel by the
// definition with every any-ray query answered by the exhaustive search.
void expect_same_lit_pixels(const std::string& scene) {
    prepare_image(1, Search::culled);
    const std::size_t columns = static_cast<std::size_t>(row_length());
    std::vector<std::uint8_t> rows(3 * columns * std::size_t(std::ceil(height)));
    for (std::int16_t y = 0; y < std::int16_t(height); ++y) trace_row(y, rows.data() + 3 * columns * std::size_t(y));
    prepare_image(1, Search::exhaustive);
    for (std::int16_t y = 0; y < std::int16_t(height); ++y) {
        for (std::int16_t x = 0; x < std::int16_t(width); ++x) {
            const PixelBytes reference = pixel_bytes(ray_trace(get_ray(x, y, 0)));
            const std::uint8_t* fast = &rows[3 * (columns * std::size_t(y) + std::size_t(x))];
            if (fast[0] != reference.b || fast[1] != reference.g || fast[2] != reference.r) {
                ADD_FAILURE() << scene << ": pixel (" << x << ", " << y << ")";
                return;
            }
        }
    }
}

TEST(CulledSearch, ShadowsAndTheOpenSkyGiveTheBytesOfTheExhaustiveSearch) {
    for (unsigned seed = 1; seed <= 120; ++seed) {
        Dice dice(5000 + seed);
        random_scene(dice);
        ao_samples = dice.chance(0.6) ? 1 + dice.pick(40) : 0;
        cast_shadows = ao_samples == 0 || dice.chance(0.5);
        expect_same_lit_pixels("lit seed " + std::to_string(seed));
    }
}

// A large sphere under a loose shell of small, tiny and zero-radius ones,
// near it and far above: the sky rays from its surface end their search
// where the sky's cells bound the roots, many with a sphere just short of
// that bound.
TEST(CulledSearch, TheOpenSkyAboveALooseShellGivesTheBytesOfTheExhaustiveSearch) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        Dice dice(7000 + seed);
        new_scene(60, 60);
        const Vec3 centre = {30, 30, -300};
        add_sphere(centre, 20 + dice.range(0, 10));
        const int shell = 20 + dice.pick(200);
        for (int m = 0; m < shell; ++m) {
            Vec3 u = {dice.range(-1, 1), dice.range(-1, 1), dice.range(0, 1)};
            normalize(u);
            const double t = dice.chance(0.5) ? dice.range(30, 60) : dice.range(60, 400);
            const double r = dice.chance(0.2) ? 0.0 : dice.chance(0.2) ? 1e-3 : dice.range(0.5, 4);
            add_sphere({centre.x + t * u.x, centre.y + t * u.y, centre.z + t * u.z}, r);
        }
        ao_samples = 1 + dice.pick(64);
        cast_shadows = dice.chance(0.3);
        expect_same_lit_pixels("shell seed " + std::to_string(seed));
    }
    load_scene_defaults();
}

// Shadow and sky rays from sticks, and blocked by them, skipping what each
// hit is joined to.
TEST(CulledSearch, ShadowsAndTheOpenSkyWithSticksGiveTheBytesOfTheExhaustiveSearch) {
    for (unsigned seed = 1; seed <= 80; ++seed) {
        Dice dice(9000 + seed);
        if (!random_stick_scene(dice)) continue;
        ao_samples = dice.chance(0.6) ? 1 + dice.pick(24) : 0;
        cast_shadows = ao_samples == 0 || dice.chance(0.5);
        expect_same_lit_pixels("lit sticks seed " + std::to_string(seed));
    }
    load_scene_defaults();
}

// A batch of pixels that starts in one tile (16 columns here) after a
// sphere's run of 20 or more, in a tile without sticks, and ends in the
// next, where a stick lies: both tiles' sticks are tested.
TEST(CulledSearch, AStickInTheSecondTileOfABatchIsTested) {
    for (int left = 8; left <= 18; ++left) {
        new_scene(80, 24);
        add_sphere({double(left), 12, -10}, 11);
        add_sphere({41, 12, -20}, 0.5);
        add_sphere({53, 12, -20}, 0.5);
        style = Style::sticks;
        bonds = {{1, 2}};
        bond_radius = 2;
        size_work_tables();
        expect_same_pixels("sphere at " + std::to_string(left));
    }
    load_scene_defaults();
}

// Whether the molecule fits the image, scaled as a run scales it, with the
// line that prints its constant swallowed.
bool fits_quietly() {
    ::testing::internal::CaptureStdout();
    const bool scaled = get_multk() == Fit::fitted;
    ::testing::internal::GetCapturedStdout();
    return scaled;
}

// Sticks whose silhouette passes through the middle of a pixel: its ray
// meets the axis at the stick's radius, or a few units in the last place
// nearer or farther, at every angle to the row and to the eye, near and far,
// thin ones narrower than a pixel, from a wide eye and a narrow one, and one
// whose axis passes the eye within its radius: where the culled search
// narrows a row to the columns that can meet a stick, the pixels at its
// edges must keep the exhaustive search's bytes.
TEST(CulledSearch, PixelsOnTheEdgeOfASticksSilhouetteGiveTheBytesOfTheExhaustiveSearch) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        Dice dice(11000 + seed);
        new_scene(double(40 + dice.pick(40)), double(30 + dice.pick(30)));
        if (seed % 3 == 0) viewer.z = dice.range(5, 40);
        style = Style::sticks;
        constexpr double radii[] = {0.05, 0.5, 3.0, 12.0};
        bond_radius = radii[seed % 4];
        const double rc = bond_radius;
        bonds.clear();
        for (int k = 0; k < 12; ++k) {
            const double px = dice.pick(int(width)), py = dice.pick(int(height));
            const Vec3 ray = {px - viewer.x, py - viewer.y, -viewer.z};
            const double along = dice.range(0.3, 2.5);
            const Vec3 on_ray = {std::trunc(viewer.x) + along * ray.x, std::trunc(viewer.y) + along * ray.y,
                                 std::trunc(viewer.z) + along * ray.z};
            // The axis: along a row, a column, the eye's axis, or anywhere.
            Vec3 u = {dice.range(-1, 1), dice.range(-1, 1), dice.range(-1, 1)};
            if (k % 4 == 0) u = {1, 0, 0};
            if (k % 4 == 1) u = {0, 1, dice.range(-0.1, 0.1)};
            // Across both the ray and the axis, at rc from the ray, less or
            // more by a few units in the last place.
            Vec3 side = {ray.y * u.z - ray.z * u.y, ray.z * u.x - ray.x * u.z, ray.x * u.y - ray.y * u.x};
            const double side_length = std::sqrt(side.x * side.x + side.y * side.y + side.z * side.z);
            if (!(side_length > 0)) continue;
            constexpr double off[] = {1.0, 1.0 - 1e-15, 1.0 + 1e-15, 1.0 - 1e-9, 1.0 + 1e-9};
            const double at = rc * off[dice.pick(5)] / side_length;
            side = {side.x * at, side.y * at, side.z * at};
            const double u_length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
            const double half = dice.range(rc, 40) / u_length;
            const Vec3 centre = {on_ray.x + side.x, on_ray.y + side.y, on_ray.z + side.z};
            const std::int32_t i =
                add_sphere({centre.x - half * u.x, centre.y - half * u.y, centre.z - half * u.z}, rc * 0.5);
            const std::int32_t j =
                add_sphere({centre.x + half * u.x, centre.y + half * u.y, centre.z + half * u.z}, rc * 0.5);
            bonds.push_back({i, j});
        }
        if (seed % 5 == 0) {
            // The eye within the stick's radius of its axis.
            const Vec3 eye = {std::trunc(viewer.x), std::trunc(viewer.y), std::trunc(viewer.z)};
            const std::int32_t i = add_sphere({eye.x - 30, eye.y + rc * 0.5, eye.z - 20}, rc * 0.5);
            const std::int32_t j = add_sphere({eye.x + 30, eye.y + rc * 0.5, eye.z + 20}, rc * 0.5);
            bonds.push_back({i, j});
        }
        if (num_spheres < 2) continue;
        size_work_tables();
        expect_same_pixels("edge seed " + std::to_string(seed));
    }
    load_scene_defaults();
}

// Where the sticks' roots and hits in plain doubles meet a decision: sticks
// across a pixel's ray whose front lies on a whole depth there, or whose
// middle (where the colour changes from one atom's to the other's) lies on
// it, joined to spheres of two colours; spheres entered by the ray where
// it meets a stick; long thin sticks and thick short ones; some seen end
// on; with fog in half the scenes, whose bytes take the depth too.
TEST(CulledSearch, SticksOnWholeDepthsAndOnTheirMiddlesGiveTheBytesOfTheExhaustiveSearch) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Dice dice(13000 + seed);
        new_scene(double(40 + dice.pick(60)), double(30 + dice.pick(50)));
        if (seed % 3 == 0) viewer.z = dice.range(20, 200);
        style = Style::ball_and_stick;
        if (seed % 2 == 0) fog_percent = 1 + dice.pick(100);
        constexpr double radii[] = {0.3, 1.5, 4.0, 9.0};
        bond_radius = radii[seed % 4];
        const double rc = bond_radius;
        const Vec3 eye = {std::trunc(viewer.x), std::trunc(viewer.y), std::trunc(viewer.z)};
        bonds.clear();
        for (int k = 0; k < 10; ++k) {
            const double px = dice.pick(int(width)), py = dice.pick(int(height));
            Vec3 ray = {px - viewer.x, py - viewer.y, -viewer.z};
            const double ray_length = std::sqrt(ray.x * ray.x + ray.y * ray.y + ray.z * ray.z);
            ray = {ray.x / ray_length, ray.y / ray_length, ray.z / ray_length};
            // Across the ray: along a row, along a column, or anywhere square to it.
            Vec3 u = k % 3 == 0 ? Vec3{1, 0, 0} : k % 3 == 1 ? Vec3{0, 1, 0} : Vec3{dice.range(-1, 1), 1, 0};
            const double along_ray = u.x * ray.x + u.y * ray.y + u.z * ray.z;
            u = {u.x - along_ray * ray.x, u.y - along_ray * ray.y, u.z - along_ray * ray.z};
            const double u_length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
            u = {u.x / u_length, u.y / u_length, u.z / u_length};
            if (k == 9) u = ray;  // end on
            // The front at a whole depth on the ray: the axis rc beyond it.
            const double depth = std::round(eye.z - dice.range(0.3, 1.5) * viewer.z);
            const double t = (depth - eye.z) / ray.z;
            const Vec3 centre = {eye.x + (t + rc) * ray.x, eye.y + (t + rc) * ray.y, eye.z + (t + rc) * ray.z};
            const double length = k % 4 == 0 ? dice.range(100, 400) : dice.range(2 * rc + 1, 6 * rc + 20);
            // The middle on the ray, or a little to either side.
            const double middle = k % 2 == 0 ? 0.5 : dice.range(0.2, 0.8);
            const Vec3 a = {centre.x - middle * length * u.x, centre.y - middle * length * u.y,
                            centre.z - middle * length * u.z};
            const Vec3 b = {a.x + length * u.x, a.y + length * u.y, a.z + length * u.z};
            const std::int32_t i = add_sphere(a, rc * dice.range(1.0, 2.5), {1, 0.2, 0.2});
            const std::int32_t j = add_sphere(b, rc * dice.range(1.0, 2.5), {0.2, 0.3, 1});
            bonds.push_back({i, j});
            if (k % 3 == 2) {
                // A sphere whose surface the ray enters where it meets the
                // stick: the two roots tie but for rounding.
                const Vec3 hit = {eye.x + t * ray.x, eye.y + t * ray.y, eye.z + t * ray.z};
                Vec3 m = {-ray.x + dice.range(-0.5, 0.5), -ray.y + dice.range(-0.5, 0.5), -ray.z};
                const double m_length = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
                const double radius = rc * dice.range(0.5, 3);
                m = {m.x / m_length * radius, m.y / m_length * radius, m.z / m_length * radius};
                add_sphere({hit.x - m.x, hit.y - m.y, hit.z - m.z}, radius, {0.3, 1, 0.3});
            }
        }
        size_work_tables();
        expect_same_pixels("whole seed " + std::to_string(seed));
    }
    load_scene_defaults();
}

// A pixel meets the sticks of its tile nearest first: crossing sticks, the
// nearer one listed first or last, and a bond listed twice, whose equal
// roots go to the higher index, each in both orders of the merged tiles.
TEST(CulledSearch, CrossingAndRepeatedSticksGiveTheBytesOfTheExhaustiveSearch) {
    for (int order = 0; order < 4; ++order) {
        new_scene(48, 40);
        const Vec3 eye = {std::trunc(viewer.x), std::trunc(viewer.y), std::trunc(viewer.z)};
        // Across the image at two depths, and one along the column between.
        add_sphere({eye.x - 30, eye.y, eye.z - 900}, 1);
        add_sphere({eye.x + 30, eye.y + 3, eye.z - 900}, 1);
        add_sphere({eye.x, eye.y - 25, eye.z - 1200}, 1);
        add_sphere({eye.x + 2, eye.y + 25, eye.z - 1150}, 1);
        style = Style::sticks;
        bond_radius = 2.5;
        const Bond near = {0, 1}, far = {2, 3};
        bonds = order % 2 == 0 ? std::vector<Bond>{near, far} : std::vector<Bond>{far, near};
        if (order >= 2) bonds.push_back(bonds.front());
        size_work_tables();
        expect_same_pixels("order " + std::to_string(order));
        // Both sticks show, and so does the repeated one, of the higher index.
        std::vector<int> seen(bonds.size(), 0);
        for (std::int16_t y = 0; y < std::int16_t(height); ++y) {
            for (std::int16_t x = 0; x < std::int16_t(width); ++x) {
                const std::int32_t object = get_closest_intersection(get_ray(x, y, 0)).object;
                if (object >= num_spheres) ++seen[std::size_t(object - num_spheres)];
            }
        }
        EXPECT_GT(seen[0] + (order >= 2 ? seen[2] : 0), 0) << order;
        EXPECT_GT(seen[1], 0) << order;
        if (order >= 2) {
            EXPECT_EQ(seen[0], 0) << order;
        }
    }
    load_scene_defaults();
}

TEST(CulledSearch, PlacedMoleculesGiveTheBytesOfTheExhaustiveSearch) {
    // Atoms in molecule units through binding, scaling, turning and moving,
    // at depths that put parts of the molecule around and behind the eye.
    constexpr std::int16_t codes[] = {1, 6, 7, 8, 15, 16};
    constexpr std::int16_t depths[] = {700, 0, -900, 1500, 3000};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Dice dice(1000 + seed);
        const double image_width = double(8 + dice.pick(90));
        const double image_height = double(8 + dice.pick(90));
        new_scene(image_width, image_height);
        xyz_rotation = {std::int16_t(dice.pick(721) - 360), std::int16_t(dice.pick(721) - 360),
                        std::int16_t(dice.pick(721) - 360)};
        inscreen = depths[dice.pick(5)];
        const int atoms = 1 + dice.pick(200);
        spherray.assign(std::size_t(atoms), {});
        for (Sphere& atom : spherray) {
            atom.code = codes[dice.pick(6)];
            atom.center = {dice.range(-8, 8), dice.range(-8, 8), dice.range(-8, 8)};
        }
        if (seed % 4 == 0) ff = {0.55, 0.3, 0, 0.2, 0};
        load_pointers();
        ASSERT_TRUE(fits_quietly());
        mov_spheres();
        expect_same_pixels("placed seed " + std::to_string(seed));
    }
}

// Molecules as a run draws them in ball-and-stick and sticks: the bonds
// found, the radii drawn, at depths that put parts around and behind the eye.
TEST(CulledSearch, PlacedMoleculesWithBondsGiveTheBytesOfTheExhaustiveSearch) {
    constexpr std::int16_t codes[] = {1, 6, 6, 7, 8, 15, 16};
    constexpr std::int16_t depths[] = {700, 0, -900, 1500};
    int bonded_scenes = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Dice dice(7000 + seed);
        new_scene(double(8 + dice.pick(120)), double(8 + dice.pick(120)));
        xyz_rotation = {std::int16_t(dice.pick(721) - 360), std::int16_t(dice.pick(721) - 360),
                        std::int16_t(dice.pick(721) - 360)};
        inscreen = depths[dice.pick(4)];
        style = seed % 2 == 0 ? Style::ball_and_stick : Style::sticks;
        const int atoms = 2 + dice.pick(150);
        // A lattice of spacing 1.4, jittered: most neighbours bonded.
        spherray.assign(std::size_t(atoms), {});
        for (std::size_t a = 0; a < spherray.size(); ++a) {
            spherray[a].code = codes[dice.pick(7)];
            spherray[a].center = {1.4 * double(a % 6) - 3.5 + dice.range(-0.2, 0.2),
                                  1.4 * double(a / 6 % 6) - 3.5 + dice.range(-0.2, 0.2),
                                  1.4 * double(a / 36) - 3.5 + dice.range(-0.2, 0.2)};
        }
        load_pointers();
        find_bonds();
        ASSERT_TRUE(fits_quietly());
        mov_spheres();
        draw_radii();
        size_work_tables();
        bonded_scenes += bonds.empty() ? 0 : 1;
        expect_same_pixels("bonded seed " + std::to_string(seed));
    }
    EXPECT_GT(bonded_scenes, 20);  // of 40
    load_scene_defaults();
}

// Writes sphere i of a table sized by size_sphere_tables: a carbon of the
// given colour with the material the element binding gives every sphere.
void set_sphere(std::size_t i, const Vec3& centre, double radius, const Color& colour) {
    spherray[i] = {6, centre, colour};
    sph_radius[i] = radius;
    n[i] = 100.0;
    ks[i] = 0.9;
}

// A crowd of `atoms` atoms of a few pixels, packed in front of the image,
// and the ties a large molecule brings: copies of an earlier atom in another
// colour (the same root on every ray, which the highest index must win),
// copies with another radius, twins centred on one pixel's ray (where the
// root is the distance less the radius but for rounding, so that a bound
// below the roots with no margin would let the search stop before the twin
// of the higher index), and a few atoms across or behind the eye's plane.
void packed_crowd(Dice& dice, std::int32_t atoms) {
    size_sphere_tables(atoms);
    const double eye = viewer.z;
    for (std::size_t i = 0; i < std::size_t(atoms); ++i) {
        const Color colour = {dice.unit(), dice.unit(), dice.unit()};
        const std::size_t earlier = i > 0 ? std::size_t(dice.pick(int(i))) : 0;
        const int kind = dice.pick(100);
        if (i > 0 && kind < 15) {
            set_sphere(i, spherray[earlier].center, sph_radius[earlier], colour);
        } else if (i > 0 && kind < 20) {
            set_sphere(i, spherray[earlier].center, sph_radius[earlier] * dice.range(0.5, 1.5), colour);
        } else if (kind < 30) {
            const double k = dice.range(0.3, 1.2);
            const double px = dice.pick(int(width)), py = dice.pick(int(height));
            const Vec3 centre = {std::trunc(viewer.x) + k * (px - viewer.x), std::trunc(viewer.y) + k * (py - viewer.y),
                                 std::trunc(eye) - k * eye};
            const double radius = dice.range(0.5, 3);
            set_sphere(i, centre, radius, colour);
            if (i + 1 < std::size_t(atoms)) {
                ++i;
                set_sphere(i, centre, dice.chance(0.5) ? radius : dice.range(0.5, 3), {dice.unit(), 0, 1});
            }
        } else if (kind < 31) {
            // Across the eye's plane, or just behind it.
            set_sphere(i, {dice.range(0, width), dice.range(0, height), eye + dice.range(-15, 40)}, dice.range(1, 30),
                       colour);
        } else {
            set_sphere(i, {dice.range(-4, width + 4), dice.range(-4, height + 4), dice.range(-300, 500)},
                       dice.range(0.5, 3), colour);
        }
    }
}

TEST(CulledSearch, LargePackedCrowdsGiveTheBytesOfTheExhaustiveSearch) {
    const struct {
        std::int32_t atoms;
        double width, height, eye_z;  // eye_z 0: the eye where the program puts it
    } cases[] = {
        {10000, 48, 36, 0},   {10000, 64, 48, 60}, {10000, 33, 25, 0}, {100000, 32, 24, 0},
        {100000, 24, 24, 40}, {20000, 700, 6, 0},  // rows of more than 256 columns, with many spheres each
    };
    unsigned seed = 9000;
    for (const auto& c : cases) {
        Dice dice(++seed);
        new_scene(c.width, c.height);
        if (c.eye_z > 0) viewer.z = c.eye_z;
        packed_crowd(dice, c.atoms);
        expect_same_pixels(std::to_string(c.atoms) + " atoms at " + std::to_string(int(c.width)) + " x " +
                           std::to_string(int(c.height)));
        EXPECT_GT(culling_summary().hidden_entries, 0);  // crowds the nearest hide
        if (HasFailure()) return;
    }
}

TEST(CulledSearch, PackedBallOfLargeSpheresGivesTheBytesOfTheExhaustiveSearch) {
    // A ball of overlapping spheres of several pixels, as a large molecule
    // is drawn, at a size whose tiles of the hidden spheres' grid span
    // several pixels: the front layers hide the rest in whole tiles, and
    // every tile's edge runs through some sphere. Copies of earlier spheres
    // in another colour tie with them everywhere.
    Dice dice(9200);
    new_scene(256, 192);
    const Vec3 middle = {128, 96, -200};
    const double spacing = 12, ball = 80;
    std::vector<Vec3> centres;
    for (double x = -ball; x <= ball; x += spacing) {
        for (double y = -ball; y <= ball; y += spacing) {
            for (double z = -ball; z <= ball; z += spacing) {
                if (x * x + y * y + z * z > ball * ball) continue;
                centres.push_back({middle.x + x + dice.range(-2, 2), middle.y + y + dice.range(-2, 2),
                                   middle.z + z + dice.range(-2, 2)});
            }
        }
    }
    size_sphere_tables(std::int32_t(centres.size()));
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const Color colour = {dice.unit(), dice.unit(), dice.unit()};
        if (i > 0 && dice.chance(0.1)) {
            const std::size_t earlier = std::size_t(dice.pick(int(i)));
            set_sphere(i, spherray[earlier].center, sph_radius[earlier], colour);
        } else {
            set_sphere(i, centres[i], dice.range(6, 12), colour);
        }
    }
    expect_same_pixels("packed ball");
    EXPECT_GT(culling_summary().hidden_entries, culling_summary().band_entries);
}

TEST(CulledSearch, SetUpOnSeveralThreadsMakesTheSameImage) {
    // Enough spheres that each of seven threads sorts and merges a part of
    // the depth order of its own.
    Dice dice(9100);
    new_scene(64, 48);
    packed_crowd(dice, 100000);
    auto image = [](int threads) {
        prepare_image(threads);
        const std::size_t columns = std::size_t(row_length());
        std::vector<std::uint8_t> bytes(3 * columns * std::size_t(height));
        std::vector<std::int32_t> shown(columns * std::size_t(height));
        for (std::int16_t y = 0; y < std::int16_t(height); ++y) {
            trace_row(y, bytes.data() + 3 * columns * std::size_t(y), shown.data() + columns * std::size_t(y));
        }
        return std::pair{bytes, shown};
    };
    const auto one = image(1);
    const CullingSummary alone = culling_summary();
    const auto seven = image(7);
    EXPECT_TRUE(one == seven);
    EXPECT_EQ(culling_summary().band_entries, alone.band_entries);
    EXPECT_EQ(culling_summary().nowhere, alone.nowhere);
}

// A thread's row scan is sized by the most spheres whose box holds one row,
// not by its band: no row may list more spheres than that, or its events
// would run past their room.
TEST(CulledSearch, NoRowTestsMoreSpheresThanTheScanHoldsRoomFor) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        Dice dice(7000 + seed);
        if (seed % 4 == 0) {
            new_scene(40, 30);
            packed_crowd(dice, 3000);
        } else {
            random_scene(dice);
        }
        prepare_image();
        for (std::int16_t y = 0; y < std::int16_t(height); ++y) {
            std::int64_t seen = 0;
            for (std::int32_t i = 0; i < num_spheres; ++i) {
                for (std::int16_t x = 0; x < std::int16_t(width); ++x) {
                    if (!culled_search_tests(i, x, y)) continue;
                    ++seen;
                    break;
                }
            }
            ASSERT_LE(seen, culling_tables.largest_row) << "seed " << seed << " row " << y;
        }
    }
}

// Stronger than the pictures: a sphere the search leaves out of a pixel must
// have no positive root there, or one beyond the nearest positive root of
// all spheres, so that it could not win even by a tie.
void expect_left_out_spheres_lose(const std::string& scene) {
    prepare_image();
    std::vector<double> roots(static_cast<std::size_t>(num_spheres));
    for (std::int16_t y = 0; y < std::int16_t(height); ++y) {
        for (std::int16_t x = 0; x < std::int16_t(width); ++x) {
            const Ray ray = get_ray(x, y, 0);
            double nearest = inf;
            for (std::size_t i = 0; i < roots.size(); ++i) {
                roots[i] = check_sphere_intersection(*sph_cptr[i], sph_radius[i], ray);
                if (roots[i] > 0 && roots[i] < nearest) nearest = roots[i];
            }
            for (std::int32_t i = 0; i < num_spheres; ++i) {
                if (culled_search_tests(i, x, y)) continue;
                const double root = roots[std::size_t(i)];
                ASSERT_TRUE(!(root > 0) || root > nearest)
                    << scene << " sphere " << i << " pixel (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(CulledSearch, EverySphereLeftOutMissesThePixel) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        Dice dice(5000 + seed);
        random_scene(dice);
        expect_left_out_spheres_lose("seed " + std::to_string(seed));
        if (HasFailure()) return;
    }
}

TEST(CulledSearch, SpheresHiddenBehindANearerOneAreLeftOut) {
    // A ball of radius 100 at depth 1500 below the eye, straight ahead: its
    // image is about 67 pixels round (200, 200). Behind it, a ball whose
    // image lies within that one, and one that shows beyond its outline (a
    // band of rows lists it, hidden part and all, where it shows);
    // inside it, a smaller ball, whose roots all lie beyond the front's near
    // side; and a twin of the front ball, which wins every tie with it.
    const Vec3 front = {200, 200, -500};
    struct Case {
        const char* name;
        Vec3 centre;
        double radius;
        std::pair<int, int> pixel;  // where the ray meets both
        bool tested;
    };
    const Case cases[] = {
        {"wholly behind", {200, 200, -800}, 30, {200, 200}, false},
        {"beside the outline, behind", {320, 200, -800}, 30, {278, 200}, true},
        {"inside", {200, 200, -500}, 50, {200, 200}, false},
        {"twin", front, 100, {200, 200}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        new_scene(400, 400);
        add_sphere(front, 100, {1, 0, 0});
        add_sphere(c.centre, c.radius, {0, 0, 1});
        prepare_image();
        const auto [x, y] = c.pixel;
        EXPECT_GT(check_sphere_intersection(c.centre, c.radius, get_ray(std::int16_t(x), std::int16_t(y), 0)), 0);
        EXPECT_EQ(culled_search_tests(1, x, y), c.tested);
        EXPECT_EQ(culling_summary().hidden_entries > 0, !c.tested);
        expect_same_pixels(c.name);
        expect_left_out_spheres_lose(c.name);
    }
}

struct Pixel {
    std::int16_t x, y;
    Ray ray;
};

// A new scene of width `wide` + pick(`more_wide`) and height `high` +
// pick(`more_high`), and a pixel of it picked at random, with its ray.
Pixel scene_and_pixel(Dice& dice, int wide, int more_wide, int high, int more_high) {
    const double image_width = double(wide + dice.pick(more_wide));
    const double image_height = double(high + dice.pick(more_high));
    new_scene(image_width, image_height);
    const auto x = std::int16_t(dice.pick(int(width))), y = std::int16_t(dice.pick(int(height)));
    return {x, y, get_ray(x, y, 0)};
}

// A sphere of `radius` that touches the line of `ray` at `k` along it: its
// centre `radius` off the line, along `side` or against it by `sign`.
void add_touching_sphere(const Ray& ray, double k, double sign, const Vec3& side, double radius) {
    const Vec3& d = ray.dir;
    add_sphere({ray.origin.x + k * d.x + sign * radius * side.x, ray.origin.y + k * d.y + sign * radius * side.y,
                ray.origin.z + k * d.z + sign * radius * side.z},
               radius);
}

// Whether, of pixel (px, py) and its neighbours in the image, every one whose
// ray gets a positive root for sphere 0 has the culled search test it there.
::testing::AssertionResult tested_where_met(std::int16_t px, std::int16_t py, double radius) {
    for (int ny = py - 1; ny <= py + 1; ++ny) {
        for (int nx = px - 1; nx <= px + 1; ++nx) {
            if (nx < 0 || ny < 0 || nx >= int(width) || ny >= int(height)) continue;
            const auto x = std::int16_t(nx), y = std::int16_t(ny);
            if (check_sphere_intersection(spherray[0].center, radius, get_ray(x, y, 0)) > 0 &&
                !culled_search_tests(0, x, y)) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(CulledSearch, SphereTangentToAPixelsRayIsTestedThere) {
    // A sphere whose surface touches the ray of pixel P: rounding decides
    // whether that ray meets it, so P lies on the edge of the sphere's span,
    // across the row (the plane of P's row touches the sphere) or along it.
    // Wherever a ray of P or a neighbour gets a positive root, the search
    // must test the sphere there.
    Dice dice(77);
    for (int scene = 0; scene < 3000; ++scene) {
        const auto [px, py, ray] = scene_and_pixel(dice, 40, 3, 30, 3);
        const Vec3& d = ray.dir;
        // Across the row: the normal of the plane through the eye and the row;
        // along it: in that plane, square to the ray.
        Vec3 across = {0, -d.z, d.y};
        normalize(across);
        Vec3 along = {d.y * across.z - d.z * across.y, d.z * across.x - d.x * across.z,
                      d.x * across.y - d.y * across.x};
        normalize(along);
        const Vec3 side = dice.chance(0.5) ? across : along;
        const double sign = dice.chance(0.5) ? 1 : -1;
        const double radius = dice.range(0.5, 60);
        const double k = dice.range(300, 3000);
        add_touching_sphere(ray, k, sign, side, radius);
        prepare_culling();
        ASSERT_TRUE(tested_where_met(px, py, radius)) << "scene " << scene;
    }
}

TEST(CulledSearch, SphereAcrossTheEyesPlaneTangentToAPixelsRayIsTestedThere) {
    // As above, but the sphere touches the ray just in front of the eye, so
    // that it reaches across the eye's plane and is tried tile by tile: the
    // planes through the eye and each tile's edges, widened by a pixel and
    // by the sphere's reach and gap, must keep every pixel whose ray gets a
    // positive root. The images are of many tiles, each 1 to 4 pixels wide,
    // and the touched ray lies on a tile's edge as often as inside it.
    //
    // What this pins is the reach: a tile is left out only when the ball of
    // the sphere's reach lies wholly beyond one of its planes, and a reach
    // cut to 0.999 of itself fails here. The pixel of widening and the gap
    // on top of it are slack that no scene can need: the reach exceeds the
    // radius by at least 1e-3, so a pixel's line that meets the sphere
    // beyond such a plane meets it at least 1e-3 behind the eye (the plane
    // holds the eye, and a point of the line t behind the eye is at most t
    // from the plane), where the computed root, off by a few 2^-53 of |l| +
    // r and so by under 1e-8 within 2^24, stays negative.
    Dice dice(4242);
    int across = 0;
    for (int scene = 0; scene < 3000; ++scene) {
        const auto [px, py, ray] = scene_and_pixel(dice, 60, 200, 50, 150);
        const Vec3& d = ray.dir;
        Vec3 side_x = {-d.z, 0, d.x};
        normalize(side_x);
        Vec3 side_y = {0, -d.z, d.y};
        normalize(side_y);
        const Vec3 side = dice.chance(0.5) ? side_x : side_y;
        const double sign = dice.chance(0.5) ? 1 : -1;
        const double radius = dice.range(1, 80);
        // Touched within a radius of the eye: the centre lies within two
        // radii of the eye's plane.
        const double k = dice.range(0.05, 1.0) * radius;
        add_touching_sphere(ray, k, sign, side, radius);
        prepare_culling();
        across += culling_summary().by_tile;
        ASSERT_TRUE(tested_where_met(px, py, radius)) << "scene " << scene;
    }
    EXPECT_GT(across, 2900);
}

TEST(CulledSearch, SpheresWithoutABoxAreTestedEverywhereOrNowhere) {
    new_scene(40, 30);  // the eye at (20, 15, 1000)
    struct Case {
        const char* name;
        Vec3 centre;
        double radius;
        bool everywhere;  // else nowhere: no ray can see it in front of the eye
    };
    const Case cases[] = {
        {"centre not a number", {nan, 15, 0}, 2, true},       {"infinite radius", {20, 15, 0}, inf, true},
        {"enormous centre", {1e30, 15, 0}, 2, true},          {"holds the eye", {20, 15, 990}, 20, false},
        {"wholly behind the eye", {25, 10, 1100}, 50, false},
    };
    for (const Case& c : cases) add_sphere(c.centre, c.radius);
    prepare_culling();
    EXPECT_EQ(culling_summary().everywhere, 3);
    EXPECT_EQ(culling_summary().nowhere, 2);
    for (std::int32_t i = 0; i < num_spheres; ++i) {
        SCOPED_TRACE(cases[i].name);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{39, 29}, std::pair{20, 15}}) {
            EXPECT_EQ(culled_search_tests(i, std::int16_t(x), std::int16_t(y)), cases[i].everywhere);
        }
    }
}

// One sphere in an image of the given size with the eye over its centre,
// culled.
void cull_one_sphere(double image_width, double image_height, const Vec3& centre, double radius) {
    new_scene(image_width, image_height);
    add_sphere(centre, radius);
    prepare_culling();
}

TEST(CulledSearch, SphereAcrossTheEyesPlaneIsTestedOnItsSide) {
    // Just beside the eye (51 from it, radius 50) and across its plane: seen
    // toward the left of the image, never from the tiles on the right.
    cull_one_sphere(400, 300, {150, 150, 990}, 50);  // the eye at (200, 150, 1000)
    EXPECT_EQ(culling_summary().by_tile, 1);
    EXPECT_TRUE(culled_search_tests(0, 0, 150));
    EXPECT_GT(check_sphere_intersection(spherray[0].center, 50, get_ray(0, 150, 0)), 0);
    EXPECT_FALSE(culled_search_tests(0, 399, 150));
    EXPECT_FALSE(culled_search_tests(0, 399, 0));
}

TEST(CulledSearch, SphereAcrossTheEyesPlaneSeenOnlyBehindIsNotTested) {
    // Beside the eye (31.6 from it, radius 28) and reaching behind it: the
    // line of pixel (0, 150) passes 27.5 from the centre, but behind the eye,
    // and no ray of the image runs toward the centre (w . d = 30 dx - 10000
    // is negative for every column), so no pixel needs to test it, although
    // the lines of the left half come within reach of it.
    cull_one_sphere(400, 300, {230, 150, 1010}, 28);  // the eye at (200, 150, 1000)
    EXPECT_EQ(culling_summary().by_tile, 1);
    const double root = check_sphere_intersection(spherray[0].center, 28, get_ray(0, 150, 0));
    EXPECT_LT(root, 0);
    EXPECT_NE(root, -1.0);  // the line meets it
    for (const auto& [x, y] : {std::pair{0, 150}, std::pair{100, 150}, std::pair{399, 150}, std::pair{0, 0}}) {
        EXPECT_FALSE(culled_search_tests(0, std::int16_t(x), std::int16_t(y))) << x << ", " << y;
    }
}

TEST(CulledSearch, SmallSphereIsTestedOnlyNearItsImage) {
    // Radius 10 at depth 1500 below the eye, straight ahead: its outline on the
    // image is about 10 * 1000 / 1500 = 6.7 pixels from the centre (200, 200).
    cull_one_sphere(400, 400, {200, 200, -500}, 10);
    EXPECT_TRUE(culled_search_tests(0, 200, 200));
    EXPECT_TRUE(culled_search_tests(0, 206, 200));
    EXPECT_FALSE(culled_search_tests(0, 220, 200));
    EXPECT_FALSE(culled_search_tests(0, 200, 180));
    EXPECT_FALSE(culled_search_tests(0, 0, 0));
    EXPECT_EQ(culling_summary().everywhere, 0);
}

// Two spheres of different colours at one place: every ray that meets them
// is a tie, which the higher index wins. The bound on the nearer root must
// stay below the root the ray through the centre computes, or the second is
// never tested there. Each place lies on the ray of some pixel.
TEST(CulledSearch, CoincidentSpheresOnAPixelsRayTieAsInTheExhaustiveSearch) {
    Dice dice(77);
    for (int trial = 0; trial < 50; ++trial) {
        new_scene(double(2 * (4 + dice.pick(20))), double(2 * (4 + dice.pick(20))));
        const double k = dice.range(0.5, 1.8);
        const double px = dice.pick(int(width)), py = dice.pick(int(height));
        const Vec3 centre = {double(std::trunc(viewer.x) + k * (px - viewer.x)),
                             double(std::trunc(viewer.y) + k * (py - viewer.y)), double(viewer.z - k * viewer.z)};
        const double radius = dice.range(0.5, 6);
        add_sphere(centre, radius, {1, 0, 0});
        add_sphere(centre, radius, {0, 0, 1});
        expect_same_pixels("trial " + std::to_string(trial));
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(LightShortcut, LeavesOutOnlyLightsThatAddAZero) {
    struct Case {
        const char* name;
        void (*change)();
        int active;
    };
    const Case cases[] = {
        {"default tables: only the first light", [] {}, 1},
        {"every weight 0", [] { ff[0] = 0; }, 0},
        {"weight -0 is a zero too", [] { ff[2] = -0.0; }, 1},
        {"second light on", [] { ff[1] = 0.3; }, 2},
        {"infinite intensity of an unlit light",
         [] {
             light_i3 = {inf, 1, 1};
         },
         2},
        {"unlit light at no place",
         [] {
             light_s4 = {0, nan, 0};
         },
         2},
        {"weight not a number", [] { ff[4] = nan; }, 2},
        {"a negative exponent can give an infinite highlight", [] { n[0] = -1; }, 5},
        {"an infinite colour",
         [] {
             spherray[0].color = {0, inf, 0};
         },
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        new_scene(400, 400);
        add_sphere({0, 0, 0}, 0, {0, 0, 0});
        c.change();
        prepare_shading();
        EXPECT_EQ(count_active_lights(), c.active);
    }
}

}  // namespace
