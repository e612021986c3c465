// The bonds of --style: which atoms are joined, the radii they are drawn
// with, and the stick's intersection, worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "input/element_binding.h"
#include "input/element_table.h"
#include "placement/bonds.h"
#include "placement/drawn_radii.h"
#include "scene/scene.h"
#include "tracer/cylinder.h"
#include "tracer/objects.h"
#include "tracer/ray_trace.h"
#include "tracer/rows/trace_row.h"
#include "tracer/scene_search.h"

#include "scene_builder.h"

namespace molray {
namespace {

TEST(Bonds, TheRuleAtItsBounds) {
    struct Case {
        const char* what;
        std::int16_t code_a;
        double cov_a;
        Vec3 a;
        std::int16_t code_b;
        double cov_b;
        Vec3 b;
        bool joined;
    };
    // 0.775 + 0.775 + 0.45 is 2.0000000000000000555 before it is stored, so
    // lim is 2 and lim * lim 4, exactly.
    const double below_two = std::nextafter(2.0, 0.0);
    const double above_two = std::nextafter(2.0, 3.0);
    // 0.4 is 0.40000000000000002220, whose square 0.16000000000000001776 is
    // stored as 0.16000000000000003109, above the double 0.16; the double
    // below 0.4 gives 0.15999999999999997.
    const double below_04 = std::nextafter(0.4, 0.0);
    const Case cases[] = {
        {"d2 exactly lim * lim", 6, 0.775, {10, 0, 0}, 6, 0.775, {12, 0, 0}, true},
        {"d2 just above lim * lim", 6, 0.775, {0, 0, 0}, 6, 0.775, {0, above_two, 0}, false},
        {"d2 just below lim * lim", 6, 0.775, {0, 0, 0}, 6, 0.775, {0, 0, below_two}, true},
        {"0.4 apart: d2 just above 0.16", 6, 0.775, {0, 0, 0}, 6, 0.775, {0.4, 0, 0}, true},
        {"just under 0.4 apart", 6, 0.775, {0, 0, 0}, 6, 0.775, {0, below_04, 0}, false},
        {"one point", 6, 0.73, {1, 1, 1}, 6, 0.73, {1, 1, 1}, false},
        // Carbon's 0.73 twice and 0.45: lim 1.91.
        {"C-C 1.54 apart", 6, 0.73, {0, 0, 0}, 6, 0.73, {0, 0, 1.54}, true},
        {"C-C 1.92 apart", 6, 0.73, {0, 0, 0}, 6, 0.73, {1.92, 0, 0}, false},
        // Hydrogen's 0.31 twice and 0.45: lim 1.07, but two hydrogens never.
        {"H-H 0.74 apart", 1, 0.31, {0, 0, 0}, 1, 0.31, {0.74, 0, 0}, false},
        {"H-C 1.09 apart", 1, 0.31, {0, 0, 0}, 6, 0.73, {0, 1.09, 0}, true},
        {"C-H 1.09 apart", 6, 0.73, {0, 0, 0}, 1, 0.31, {0, 1.09, 0}, true},
        {"an atom without a covalent radius", 6, 0.73, {0, 0, 0}, 300, no_covalent_radius, {1, 0, 0}, false},
        {"a covalent radius of 0", 8, 0.0, {0, 0, 0}, 8, 0.0, {0.45, 0, 0}, true},
        {"NaN apart", 6, 0.73, {0, 0, 0}, 6, 0.73, {NAN, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bonded(c.code_a, c.cov_a, c.a, c.code_b, c.cov_b, c.b), c.joined);
    }
}

struct BondFinding : ::testing::Test {
    void SetUp() override {
        load_scene_defaults();
        style = Style::ball_and_stick;
    }
    void TearDown() override { load_scene_defaults(); }
    void add(std::int16_t code, Vec3 centre) { spherray.push_back({code, centre, {0, 0, 0}}); }
    void bind() {
        spherray.push_back({0, {0, 0, 0}, {0, 0, 0}});
        load_pointers();
    }
    static std::vector<std::pair<int, int>> found() {
        std::vector<std::pair<int, int>> pairs;
        for (const Bond& b : bonds) pairs.emplace_back(b.i, b.j);
        return pairs;
    }
};

// Methanol beside a water and a hydrogen molecule, and an atom of no known
// element: the bonds of the covalent radii, numbered i ascending, then j.
TEST_F(BondFinding, ASmallMoleculeByTheCovalentRadii) {
    add(1, {0.0, 0.0, 5.0});     // 0 H of H2
    add(6, {0.0, 0.0, 0.0});     // 1 C
    add(8, {1.43, 0.0, 0.0});    // 2 O: C-O 1.43 < 0.73 + 0.66 + 0.45
    add(1, {1.75, 0.9, 0.0});    // 3 H on O: 0.957 from it, 2.0 from C > 1.49
    add(1, {-0.36, 1.03, 0.0});  // 4 H on C: 1.091 from it
    add(1, {-0.36, -0.51, 0.89});
    add(1, {-0.36, -0.51, -0.89});
    add(1, {0.0, 0.74, 5.0});   // 7 H of H2: with 0, but two hydrogens
    add(300, {0.5, 0.0, 0.0});  // 8 no element: no covalent radius
    add(8, {10.0, 0.0, 0.0});   // 9 water O
    add(1, {10.757, 0.586, 0.0});
    add(1, {9.243, 0.586, 0.0});
    bind();
    EXPECT_EQ(sph_covalent[1], 0.73);
    EXPECT_EQ(sph_covalent[2], 0.66);
    EXPECT_EQ(sph_covalent[0], 0.31);
    EXPECT_EQ(sph_covalent[8], no_covalent_radius);
    find_bonds();
    const std::vector<std::pair<int, int>> expected = {{1, 2}, {1, 4}, {1, 5}, {1, 6}, {2, 3}, {9, 10}, {9, 11}};
    EXPECT_EQ(found(), expected);
}

// The table's sixth column gives the covalent radius; a line of five keeps
// the standard one; a code beyond the standard table has none unless a line
// gives it.
TEST_F(BondFinding, TheElementTableGivesCovalentRadii) {
    load_standard_elements();
    element_table[6].covalent = 2.0;                // C: lim 4.45 with itself
    element_table[8] = {true, 1, {0, 0, 0}, 0.66};  // as a line of five would keep it
    add(6, {0, 0, 0});
    add(6, {4.4, 0, 0});
    add(8, {0, 3.1, 0});  // 3.1 < 2 + 0.66 + 0.45
    add(8, {0, 0, 1.5});  // 1.5 from C, 3.41 from O 2
    add(0, {0, 0, 0});
    bind();
    find_bonds();
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {0, 2}, {0, 3}};
    EXPECT_EQ(found(), expected);
    EXPECT_EQ(standard_covalent_radius(6), 0.73);
    EXPECT_EQ(standard_covalent_radius(118), 1.50);
    EXPECT_EQ(standard_covalent_radius(119), no_covalent_radius);
}

TEST_F(BondFinding, NoneUnderSpacefill) {
    style = Style::spacefill;
    add(6, {0, 0, 0});
    add(6, {1.5, 0, 0});
    bind();
    EXPECT_TRUE(sph_covalent.empty());
    find_bonds();
    EXPECT_TRUE(bonds.empty());
}

// The grid against every pair: crowded and sparse molecules, atoms far out
// where the grid's cells give way to testing every atom, covalent radii of
// every size, on several threads.
TEST_F(BondFinding, TheGridFindsEveryPairThatEveryPairTestFinds) {
    std::mt19937_64 dice(31);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        load_scene_defaults();
        style = Style::sticks;
        // The last two only against each other's thread counts.
        const int count = round < 8 ? 300 : (round < 10 ? 6000 : 40000);
        const bool every_pair = round < 10;
        // Crowded to sparse, as many atoms a cube in each size.
        const double box = (round % 3 == 0 ? 3.0 : (round % 3 == 1 ? 6.0 : 10.0)) * std::cbrt(count / 300.0);
        std::uniform_real_distribution<double> where(-box, box);
        std::uniform_int_distribution<int> element(0, 9);
        const std::int16_t codes[] = {1, 1, 1, 6, 6, 7, 8, 16, 26, 500};
        for (int i = 0; i < count; ++i) {
            Vec3 c = {where(dice), where(dice), where(dice)};
            if (round % 3 == 2 && i % 50 == 0) c.x += 1e13;       // beyond the grid
            if (round % 3 == 2 && i % 50 == 1) c.x = 1e13 + 1.0;  // beside those
            add(codes[element(dice)], c);
        }
        bind();
        if (round == 5) {
            for (double& cov : sph_covalent) cov = cov < 0 ? cov : 3.5;
        }
        std::vector<std::pair<int, int>> every;
        if (every_pair) {
            for (int i = 0; i < count; ++i) {
                for (int j = i + 1; j < count; ++j) {
                    if (bonded(spherray[i].code, sph_covalent[i], spherray[i].center, spherray[j].code, sph_covalent[j],
                               spherray[j].center)) {
                        every.emplace_back(i, j);
                    }
                }
            }
        }
        find_bonds(1);
        const std::vector<std::pair<int, int>> one = found();
        EXPECT_FALSE(one.empty());
        if (every_pair) {
            EXPECT_EQ(one, every);
        }
        for (int threads : {2, 3, 8}) {
            find_bonds(threads);
            EXPECT_EQ(found(), one) << threads << " threads";
        }
    }
}

struct DrawnRadii : ::testing::Test {
    void SetUp() override {
        load_scene_defaults();
        multk = 10;
        num_spheres = 3;
        sph_radius = {10.0, 5.0, 20.0};  // placed: 1, 0.5 and 2 units
        bonds = {{0, 1}};
    }
    void TearDown() override { load_scene_defaults(); }
};

TEST_F(DrawnRadii, BallAndStick) {
    style = Style::ball_and_stick;
    draw_radii();
    // rc = 0.15 * 10; a quarter of 10 is 2.5, of 5 is 1.25 (below rc), of 20 is 5.
    EXPECT_EQ(bond_radius, 1.5);
    EXPECT_EQ(sph_radius, (std::vector<double>{2.5, 1.5, 5.0}));
}

TEST_F(DrawnRadii, SticksEndInBallsOfTheirOwnRadius) {
    style = Style::sticks;
    draw_radii();
    // rc = 0.25 * 10; atoms 0 and 1 are joined, atom 2 is not.
    EXPECT_EQ(bond_radius, 2.5);
    EXPECT_EQ(sph_radius, (std::vector<double>{2.5, 2.5, 5.0}));
}

TEST_F(DrawnRadii, SpacefillKeepsThePlacedRadii) {
    draw_radii();
    EXPECT_EQ(bond_radius, 0.0);
    EXPECT_EQ(sph_radius, (std::vector<double>{10.0, 5.0, 20.0}));
}

// The stick from (0, 0, 0) to (0, 0, L) of radius 2, every value by hand.
TEST(Stick, RootsWorkedOutByHand) {
    struct Case {
        const char* what;
        Vec3 b;
        IntPoint origin;
        Vec3 d;
        double tt, s;  // tt -1 for a miss
    };
    // From (8, 0, wz) along (-3, 0, 4) to the stick of length L: uu = L^2,
    // du = 4L, wu = wz L, a = 25 L^2 - 16 L^2 = 9 L^2, b = L^2 (4 wz - 24) -
    // 4 wz L^2 = -24 L^2, c = L^2 (64 + wz^2 - 4) - wz^2 L^2 = 60 L^2, disc =
    // 576 L^4 - 540 L^4 = 36 L^4, tt = (24 L^2 - 6 L^2) / 9 L^2 = 2, and
    // s = (wz L + 2 * 4L) / L^2 = (wz + 8) / L.
    const Case cases[] = {
        // From (5, 0, 5) along -x: a = 100, b = -500, c = 100 (50 - 4) - 2500
        // = 2100, disc = 250000 - 210000 = 40000, tt = (500 - 200) / 100 = 3,
        // s = 50 / 100.
        {"across the middle", {0, 0, 10}, {5, 0, 5}, {-1, 0, 0}, 3, 0.5},
        {"slanting, s = 0.9", {0, 0, 10}, {8, 0, 1}, {-3, 0, 4}, 2, 0.9},
        {"s = 1 exactly", {0, 0, 1024}, {8, 0, 1016}, {-3, 0, 4}, 2, 1},
        {"s = 1025/1024", {0, 0, 1024}, {8, 0, 1017}, {-3, 0, 4}, -1, 0},
        {"s = 0 exactly", {0, 0, 1024}, {8, 0, -8}, {-3, 0, 4}, 2, 0},
        {"s = -1/1024", {0, 0, 1024}, {8, 0, -9}, {-3, 0, 4}, -1, 0},
        // Along the axis: a = 100 * 1 - 10 * 10 = 0.
        {"parallel to the axis, outside", {0, 0, 10}, {5, 0, -5}, {0, 0, 1}, -1, 0},
        {"parallel to the axis, inside", {0, 0, 10}, {1, 0, -5}, {0, 0, 1}, -1, 0},
        // From (1, 0, 5) along +x: c = 100 (26 - 4) - 2500 = -300, disc =
        // 10000 + 30000, tt = (-100 - 200) / 100 = -3.
        {"starting inside", {0, 0, 10}, {1, 0, 5}, {1, 0, 0}, -1, 0},
        {"behind the origin", {0, 0, 10}, {-5, 0, 5}, {-1, 0, 0}, -1, 0},
        // From (5, 3, 5) along -x the line passes 3 from the axis: c = 100 (59
        // - 4) - 2500 = 3000, disc = 250000 - 300000 < 0.
        {"passing beside", {0, 0, 10}, {5, 3, 5}, {-1, 0, 0}, -1, 0},
        // From (5, 2, 5): c = 100 (54 - 4) - 2500 = 2500, disc = 0, tt = 5.
        {"grazing", {0, 0, 10}, {5, 2, 5}, {-1, 0, 0}, 5, 0.5},
        {"a segment of no length", {0, 0, 0}, {5, 0, 0}, {-1, 0, 0}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StickRoot root = stick_root({0, 0, 0}, c.b, 2.0, c.origin, c.d);
        EXPECT_EQ(root.tt, c.tt);
        if (c.tt > 0) {
            EXPECT_EQ(root.s, c.s);
        }
    }
}

// The normal comes from the exact point on the ray, not the truncated one.
TEST(Stick, NormalFromTheExactPoint) {
    const Vec3 a = {0, 0, 0}, b = {0, 0, 10};
    const Vec3 n1 = stick_normal(a, b, {8, 0, 1}, {-3, 0, 4}, 2, 0.9);
    EXPECT_EQ(n1.x, 2);
    EXPECT_EQ(n1.y, 0);
    EXPECT_EQ(n1.z, 0);
    // The point at tt = 3.25 along (-1, 0, 0.5) from (5, 0, 3) is (1.75, 0,
    // 4.625), and the axis point at s = 0.4625 is (0, 0, 4.625): the normal
    // (1.75, 0, 0), where the truncated point (1, 0, 4) would give (1, 0,
    // -0.625).
    const Vec3 n2 = stick_normal(a, b, {5, 0, 3}, {-1, 0, 0.5}, 3.25, 0.4625);
    EXPECT_EQ(n2.x, 1.75);
    EXPECT_EQ(n2.y, 0);
    EXPECT_EQ(n2.z, 0);
}

// Sphere 0 of radius 2 about (0, 0, 5); atoms 1 and 2 at (0, 0, 0) and
// (0, 0, 10), small, joined by a stick of radius 2: object 3.
struct Objects : ::testing::Test {
    void SetUp() override {
        testing::new_scene(400, 400);
        testing::add_sphere({0, 0, 5}, 2, {1, 0, 0});
        testing::add_sphere({0, 0, 0}, 0.5, {0, 1, 0});
        testing::add_sphere({0, 0, 10}, 0.5, {0, 0, 1});
        style = Style::ball_and_stick;
        bonds = {{1, 2}};
        bond_radius = 2;
        size_work_tables();
    }
    void TearDown() override { load_scene_defaults(); }
};

// From (5, 0, 5) along -x the sphere's root is (5 - 2) / 1 = 3 (b = -5, c =
// 21, disc = 4) and the stick's 3 too (Stick.RootsWorkedOutByHand): of equal
// values the higher index, the stick, at s = 0.5, which is still its first
// atom's half.
TEST_F(Objects, AStickAndASphereTieAndTheStickWins) {
    EXPECT_EQ(object_count(), 4);
    EXPECT_EQ(object_kind(2), ObjectKind::sphere);
    EXPECT_EQ(object_kind(3), ObjectKind::cylinder);
    const Ray ray = {{5, 0, 5}, {-1, 0, 0}};
    EXPECT_EQ(object_root(0, ray), 3);
    EXPECT_EQ(object_root(3, ray), 3);
    for (const Search search : {Search::culled, Search::exhaustive}) {
        prepare_image(1, search);
        const Hit hit = search == Search::exhaustive ? get_closest_intersection(ray) : nearest_hit(ray);
        EXPECT_EQ(hit.object, 3);
        EXPECT_EQ(material_of(hit), 1);
        EXPECT_EQ(hit.point.x, 2);
        EXPECT_EQ(hit.point.z, 5);
        EXPECT_EQ(hit.normal.x, 2);
        EXPECT_EQ(hit.normal.y, 0);
        EXPECT_EQ(hit.normal.z, 0);
    }
    // Without the stick the sphere is hit.
    bonds.clear();
    prepare_image(1, Search::exhaustive);
    EXPECT_EQ(get_closest_intersection(ray).object, 0);
}

// Along -x at height z the stick is met at s = z / 10 (du = 0, wu = 10 z):
// atom 1's colour up to 0.5, atom 2's beyond.
TEST_F(Objects, TheColourSplitsAtTheMiddle) {
    struct Case {
        std::int16_t z;
        std::int32_t object, material;
    };
    // Sphere 0 stays inside the stick: at z = 6 its root is 5 - sqrt(3)
    // (b = -5, c = 22), beyond the stick's 3.
    for (const Case c : {Case{5, 3, 1}, Case{8, 3, 2}, Case{2, 3, 1}, Case{9, 3, 2}, Case{6, 3, 2}}) {
        SCOPED_TRACE(c.z);
        const Ray ray = {{5, 0, c.z}, {-1, 0, 0}};
        const Hit hit = get_closest_intersection(ray);
        EXPECT_EQ(hit.object, c.object);
        EXPECT_EQ(material_of(hit), c.material);
        colour_of_hit(ray, hit);
        EXPECT_EQ(inted, c.material);
    }
    // s = 0.5 exactly takes the first atom's; the double after it the second's.
    bonds = {{1, 2}};
    spherray[2].center.z = 10;
    const Hit middle = get_closest_intersection({{5, 0, 5}, {-1, 0, 0}});
    EXPECT_EQ(material_of(middle), 1);
    spherray[2].center.z = std::nextafter(10.0, 0.0);
    const Hit beyond = get_closest_intersection({{5, 0, 5}, {-1, 0, 0}});
    EXPECT_EQ(beyond.object, 3);
    EXPECT_EQ(material_of(beyond), 2);
}

// A stick's searches leave out its own atoms, a sphere's its own sticks.
TEST_F(Objects, HitsExcludeTheObjectsJoinedToThem) {
    bonds = {{1, 2}, {0, 2}};
    const Hit on_stick = {{0, 0, 0}, {1, 0, 0}, 3, 1};
    const Hit on_atom = {{0, 0, 0}, {1, 0, 0}, 2};
    const Hit on_lone = {{0, 0, 0}, {1, 0, 0}, 1};
    struct Case {
        const Hit* hit;
        bool excluded[5];
    };
    for (const Case& c :
         {Case{&on_stick, {false, true, true, true, false}}, Case{&on_atom, {false, false, true, true, true}},
          Case{&on_lone, {false, true, false, true, false}}}) {
        SCOPED_TRACE(c.hit->object);
        for (std::int32_t other = 0; other < 5; ++other) {
            EXPECT_EQ(excluded_by(*c.hit).excludes(other), c.excluded[other]) << other;
        }
    }
}

}  // namespace
}  // namespace molray
