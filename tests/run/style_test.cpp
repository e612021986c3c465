// Whole runs of --style: spacefill is the run without it, and the bonds of
// the other two styles drawn where the rule finds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace molray {
namespace {

using testing::read_file;
using testing::run_molray;
using testing::TempDir;
using testing::write_file;

const std::string examples = testing::source_file("examples") + "/";

TEST(Style, SpacefillIsTheRunWithoutTheOption) {
    const std::vector<std::vector<std::string>> runs = {
        {"/I" + examples + "gdp.mol", "/W120", "/H90", "/Y90"},
        {"/I" + examples + "tryptophan.mol", "--elements", "/C" + examples + "studio.dat"},
        {"/I" + examples + "atpair.mol", "--shadows", "/W80", "/H60"},
    };
    for (const std::vector<std::string>& run : runs) {
        SCOPED_TRACE(run.front());
        TempDir dir;
        const testing::ImageRun without = testing::run_for_image(dir, "out.tga", run);
        ASSERT_EQ(without.status, 0);
        // The last --style counts.
        for (const std::vector<std::string>& styles :
             {std::vector<std::string>{"--style=spacefill"}, {"--style=sticks", "--style=spacefill"}}) {
            testing::expect_same_run(testing::run_for_image(dir, "out.tga", testing::with(styles, run)), without);
        }
    }
}

// Two carbons 1.5 apart about the origin, 400 x 400: multk = 200 / 0.75,
// the centres at x = 0 and 400, z = -700, and the ray of pixel (200, 200)
// straight down -z onto the stick's top. Ball-and-stick: rc = 0.15 multk =
// 40, tt = 1660 (a = 160000, b = -2.72e8, c = 4.62144e11, disc = 4.096e13),
// the point (200, 200, -660), the normal (0, 0, 40), s = 0.5, so atom 0's
// red. L = (-200, -200, 1660) / 1683.99: ct = cp = 0.985793, cp^100 =
// 0.2395; red 0.15 + 0.55 (0.985793 + 0.9 x 0.2395) = 0.81054 (byte 206),
// green and blue 0.55 x 0.9 x 0.2395 = 0.11855 (byte 30). Sticks: rc =
// 66.667, the point (200, 200, -633), ct = cp = 0.985329: bytes 205 and 28.
// Without a bond (the table's covalent radius 0.5: 0.5 + 0.5 + 0.45 < 1.5)
// the ray passes between the balls.
TEST(Style, TheStickBetweenTwoCarbonsWorkedOutByHand) {
    TempDir dir;
    write_file(dir / "cc.mol", "6 -0.75 0 0\n6 0.75 0 0\n");
    write_file(dir / "five.dat", "C 1 1 0 0\n");
    write_file(dir / "six.dat", "C 1 1 0 0 0.73\n");
    write_file(dir / "apart.dat", "C 1 1 0 0 0.5\n");
    struct Case {
        std::vector<std::string> options;
        std::string bytes;  // blue, green, red of pixel (200, 200)
    };
    const Case cases[] = {
        {{"--style=ball-and-stick"}, {30, 30, char(206)}},
        {{"--style=sticks"}, {28, 28, char(205)}},
        {{"--style=ball-and-stick", "--elements=five.dat"}, {30, 30, char(206)}},
        {{"--style=ball-and-stick", "--elements=six.dat"}, {30, 30, char(206)}},
        {{"--style=ball-and-stick", "--elements=apart.dat"}, {0, 0, 0}},
        {{"--style=sticks", "--elements=apart.dat"}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back());
        std::vector<std::string> args = {"/Icc.mol", "/Tout.tga"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = run_molray(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("The image scaling constant is calculated to be 266.666667\n"), std::string::npos);
        const std::string image = read_file(dir / "out.tga");
        ASSERT_EQ(image.size(), 18u + 3u * 400 * 400);
        EXPECT_EQ(image.substr(18 + 3 * (200 * 400 + 200), 3), c.bytes);
    }
}

}  // namespace
}  // namespace molray
