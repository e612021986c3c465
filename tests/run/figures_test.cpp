// The figure options, end to end: --scale, --antialias and their errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "scene/view.h"
#include "test_support.h"

namespace molray {
namespace {

using testing::read_file;
using testing::run_molray;
using testing::TempDir;
using testing::usage;
using testing::with;
using testing::write_file;

namespace fs = std::filesystem;

const std::string gdp = testing::source_file("examples/gdp.mol");
const std::string paper = testing::source_file("examples/paper.dat");

// Reads a 16-bit size stored low byte first. The casts to uint8_t come before the shift and the
// or, since a plain char may be signed: 400 is stored as 0x90 0x01 and gives 144 + 256, while a
// negative 0x90 would spoil the sum. The string must hold at least at + 2 bytes.
int header_size(const std::string& targa, int at) {
    return std::uint8_t(targa[std::size_t(at)]) | std::uint8_t(targa[std::size_t(at) + 1]) << 8;
}

TEST(FigureOptions, BadValuesEndTheRunBeforeTheBanner) {
    struct Case {
        const char* arg;
        const char* err;
    };
    const Case cases[] = {
        {"--scale=0", "molray: --scale takes a whole number from 1 to 2147483647, not '0'\n"},
        {"--scale=", "molray: --scale takes a whole number from 1 to 2147483647, not ''\n"},
        {"--scale", "molray: --scale takes a value: --scale=K\n"},
        {"--scale=2x", "molray: --scale takes a whole number from 1 to 2147483647, not '2x'\n"},
        {"--scale=+2", "molray: --scale takes a whole number from 1 to 2147483647, not '+2'\n"},
        {"--scale=2147483648", "molray: --scale takes a whole number from 1 to 2147483647, not '2147483648'\n"},
        // 2^32 + 5 and 2^64 + 5: digits past the range never wrap round.
        {"--scale=4294967301", "molray: --scale takes a whole number from 1 to 2147483647, not '4294967301'\n"},
        {"--scale=18446744073709551621",
         "molray: --scale takes a whole number from 1 to 2147483647, not '18446744073709551621'\n"},
        {"--antialias=0", "molray: --antialias takes a whole number from 1 to 16, not '0'\n"},
        {"--antialias=17", "molray: --antialias takes a whole number from 1 to 16, not '17'\n"},
        {"--png=yes", "molray: --png takes no value: '--png=yes'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        TempDir dir;
        // After the output switch: options are taken wherever they stand.
        const auto r = run_molray(dir, {"/I" + gdp, "/Tout.tga", c.arg});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(dir / "out.tga"));
    }
}

// A view that the 16-bit coordinates cannot hold once scaled ends the run
// before the output is touched: the earlier image stays.
TEST(FigureOptions, ScaledViewBeyondSixteenBitsKeepsTheEarlierImage) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"size",
         {"/W400", "/H100", "--scale=82"},
         "molray: --scale=82 makes the image 32800 x 8200 pixels; a side may have at most 32767\n"},
        {"size_traced",
         {"/W10", "/H3000", "--antialias=6", "--scale=2"},
         "molray: --scale=2 with --antialias=6 traces the image at 120 x 36000 pixels; a side may have at most "
         "32767\n"},
        {"size_traced_unscaled",
         {"/W10", "/H3000", "--antialias=11"},
         "molray: --antialias=11 traces the image at 110 x 33000 pixels; a side may have at most 32767\n"},
        {"depth",
         {"/W10", "/H10", "--scale=47"},
         "molray: --scale=47 makes the depth 32900; it must stay from -32768 to 32767\n"},
        {"depth_traced",
         {"/W10", "/H10", "--scale=8", "--antialias=6"},
         "molray: --scale=8 with --antialias=6 traces the depth at 33600; it must stay from -32768 to 32767\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "out.tga", "earlier");
        const auto r = run_molray(dir, with({"/I" + gdp, "/Tout.tga"}, c.args));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err + usage);
        EXPECT_EQ(r.out.find("generating"), std::string::npos);
        EXPECT_EQ(read_file(dir / "out.tga"), "earlier");
    }
    // The largest size that fits is made, as given and once scaled or
    // traced: 32767 is 7 x 4681 and 31 x 1057.
    struct Largest {
        std::vector<std::string> args;
        int columns, rows;
    };
    const Largest largest[] = {
        {{"/W32767", "/H1", "--scale=1"}, 32767, 1},
        {{"/W4681", "/H1", "--scale=7"}, 32767, 7},
        {{"/W1", "/H1057", "--scale=31"}, 31, 32767},
        {{"/W4681", "/H1", "--antialias=7"}, 4681, 1},
    };
    for (const Largest& c : largest) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        TempDir dir;
        const auto r = run_molray(dir, with({"/I" + gdp, "/Tout.tga"}, c.args));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fs::file_size(dir / "out.tga"), 18u + 3u * unsigned(c.columns) * unsigned(c.rows));
    }
}

TEST(FigureOptions, OneIsNoOption) {
    for (const std::string option : {"--scale=1", "--antialias=1"}) {
        SCOPED_TRACE(option);
        TempDir dir;
        const std::vector<std::string> args = {"/I" + gdp, "/Tout.tga", "/W37", "/H23", "/X30", "/C" + paper};
        const auto plain = run_molray(dir, args);
        // Read before the second run, which writes to the same name. The name has to be the same,
        // because the console text contains it and is compared whole.
        const std::string plain_image = read_file(dir / "out.tga");
        const auto given = run_molray(dir, with(args, {option}));
        EXPECT_EQ(given.status, plain.status);
        EXPECT_EQ(given.out, plain.out);
        EXPECT_EQ(given.err, plain.err);
        EXPECT_EQ(read_file(dir / "out.tga"), plain_image);
    }
}

// One carbon at (1, 0, 0) in a 40 x 30 view: the scaling constant is
// (30 / 2) / 1 = 15, K times that at K times the pixels; the echoes stay as
// typed, and there is one mark for each row of the image.
TEST(FigureOptions, ScaleMultipliesSizeAndScalingConstant) {
    struct Case {
        std::vector<std::string> options;
        int columns, rows;
        const char* constant;
    };
    // The constant follows the traced size, 15 x scale x antialias, while columns and rows follow
    // the scale alone. With --scale=3 --antialias=2 that is 15 x 6 = 90 for an image of 40 x 3 by
    // 30 x 3.
    const Case cases[] = {
        {{"--scale=2"}, 80, 60, "30.000000"},
        {{"--scale=3"}, 120, 90, "45.000000"},
        // Traced at 6 times, written at 3.
        {{"--scale=3", "--antialias=2"}, 120, 90, "90.000000"},
        {{"--antialias=4"}, 40, 30, "60.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constant);
        TempDir dir;
        write_file(dir / "m.mol", "6 1 0 0\n");
        const auto r = run_molray(dir, with({"/Im.mol", "/Tout.tga", "/W40", "/H30"}, c.options));
        ASSERT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("the width is 40\nthe height is 30\n"), std::string::npos);
        EXPECT_NE(r.out.find("The image scaling constant is calculated to be " + std::string(c.constant) + "\n"),
                  std::string::npos);
        // The line breaks on both sides of the marks make the count exact: --antialias=4 must
        // print 30 marks, not one for each of the 120 traced rows.
        EXPECT_NE(r.out.find("generating image file out.tga\n" + std::string(std::size_t(c.rows), '.') +
                             "\n\nThe Targa image file out.tga has been created  \n"),
                  std::string::npos);
        const std::string image = read_file(dir / "out.tga");
        EXPECT_EQ(header_size(image, 12), c.columns);
        EXPECT_EQ(header_size(image, 14), c.rows);
        // An 18-byte header and three bytes a pixel, with nothing behind them: 80 x 60 gives 18 +
        // 14400 bytes.
        EXPECT_EQ(image.size(), 18 + 3 * std::size_t(c.columns) * std::size_t(c.rows));
    }
}

// What the scaled view is seen with: every size, the eye's distance, the
// depth and each light coordinate K times; nothing else changes.
TEST(FigureOptions, ScaledViewMultipliesEyeDepthAndLights) {
    // This test calls the scene code in its own process. The view and the lights are globals, so
    // it starts from the defaults and restores them at the end.
    load_scene_defaults();
    width = 401;
    height = 300;
    inscreen = -250;
    light_s2 = {0.5, -3.25, 1000};
    // Copies taken before scaling, as the globals themselves are about to be multiplied.
    const Vec3 light_1 = light_s1;
    const Color intensity = light_i1;
    ASSERT_EQ(scale_view(3), ScaledView::fits);
    // The distance is passed already multiplied. The eye is expected over the middle of the scaled
    // view: 1203 / 2 is 601.5, which the odd width keeps from being a whole number.
    place_eye(1000.0 * 3);
    EXPECT_EQ(width, 1203);
    EXPECT_EQ(height, 900);
    EXPECT_EQ(inscreen, -750);
    EXPECT_EQ(viewer.x, 601.5);
    EXPECT_EQ(viewer.y, 450);
    EXPECT_EQ(viewer.z, 3000);
    EXPECT_EQ(light_s1.x, light_1.x * 3);
    EXPECT_EQ(light_s1.z, light_1.z * 3);
    EXPECT_EQ(light_s2.x, 1.5);
    EXPECT_EQ(light_s2.y, -9.75);
    EXPECT_EQ(light_s2.z, 3000);
    EXPECT_EQ(light_i1.r, intensity.r);
    // Refused: nothing changes.
    EXPECT_EQ(scale_view(28), ScaledView::too_large);
    // At 44 both the width, 52932, and the depth, -33000, are out of range; the size is the one
    // reported.
    EXPECT_EQ(scale_view(44), ScaledView::too_large);
    height = 10;
    width = 10;
    // With sides of 440 the size fits, which leaves the depth of -33000, below -32768, as the
    // reason.
    EXPECT_EQ(scale_view(44), ScaledView::too_deep);
    EXPECT_EQ(inscreen, -750);
    EXPECT_EQ(light_s2.x, 1.5);
    load_scene_defaults();
}

// The Targa file's pixels, bottom row first: row r, column c, channel k.
struct Targa {
    // Must stay declared before the sizes: members are initialised in the order of declaration,
    // and both sizes are read from this string, not from the moved-from argument.
    std::string bytes;
    int columns = 0, rows = 0;
    explicit Targa(std::string file)
        : bytes(std::move(file)), columns(header_size(bytes, 12)), rows(header_size(bytes, 14)) {}
    // Skips the header, then whole rows, then pixels: in a 69-column image, row 1, column 2,
    // channel 1 is byte 18 + 3 x 71 + 1 = 232. Nothing checks the ranges.
    int at(int r, int c, int k) const {
        return std::uint8_t(bytes[18 + 3 * (std::size_t(r) * std::size_t(columns) + std::size_t(c)) + std::size_t(k)]);
    }
};

// The N x N mean of an image, per channel, (sum + N N / 2) / (N N), as a
// Targa file of the same header kind.
std::string mean_of(const Targa& fine, int n) {
    std::string out = fine.bytes.substr(0, 18);
    // The fine sizes are expected to be multiples of n, such as 69 x 51 for n = 3; a remainder
    // would be dropped.
    const int columns = fine.columns / n, rows = fine.rows / n;
    out[12] = char(columns & 0xFF);
    out[13] = char(columns >> 8);
    out[14] = char(rows & 0xFF);
    out[15] = char(rows >> 8);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            for (int k = 0; k < 3; ++k) {
                int sum = 0;
                for (int j = 0; j < n; ++j) {
                    for (int i = 0; i < n; ++i) sum += fine.at(r * n + j, c * n + i, k);
                }
                // Adding half the divisor rounds halves up: for n = 2 a sum of 10 gives 12 / 4 =
                // 3, and a sum of 9 gives 11 / 4 = 2. Four times 255 still gives 255, so the
                // result fits a byte.
                out += char((sum + n * n / 2) / (n * n));
            }
        }
    }
    return out;
}

// The smoothed image is the mean of the finer one, byte for byte, and its
// console text is the finer run's with one mark a row of its own.
TEST(FigureOptions, AntialiasIsTheMeanOfTheScaledImage) {
    const testing::Smoothing cases[] = {
        {{"--antialias=3"}, {"--scale=3"}, 3, "1"},
        {{"--antialias=3"}, {"--scale=3"}, 3, "4"},
        {{"--scale=2", "--antialias=2"}, {"--scale=4"}, 2, "3"},
        {{"--antialias=5"}, {"--scale=5"}, 5, "2"},
    };
    for (const testing::Smoothing& c : cases) {
        SCOPED_TRACE(std::string(c.fine[0]) + " threads " + c.threads);
        TempDir dir;
        const std::vector<std::string> args = {"/I" + gdp, "/W23", "/H17", "/Y40", "/C" + paper};
        const auto [fine, smooth] = testing::run_fine_and_smooth(dir, args, c);
        ASSERT_EQ(fine.status, 0);
        ASSERT_EQ(smooth.status, 0);
        const Targa fine_image(fine.image);
        const std::string& smooth_image = smooth.image;
        EXPECT_TRUE(smooth_image == mean_of(fine_image, c.n));
        std::string expected_out = fine.out;
        const std::string fine_marks(std::size_t(fine_image.rows), '.');
        const std::size_t at = expected_out.find("\n" + fine_marks + "\n");
        ASSERT_NE(at, std::string::npos);
        expected_out.replace(at + 1, fine_marks.size(), std::size_t(fine_image.rows / c.n), '.');
        for (std::size_t p; (p = expected_out.find("fine.tga")) != std::string::npos;) {
            expected_out.replace(p, 8, "smooth.tga");
        }
        EXPECT_EQ(smooth.out, expected_out);
        EXPECT_EQ(smooth.err, "");
    }
}

}  // namespace
}  // namespace molray
