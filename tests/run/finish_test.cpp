// The options that finish a figure, end to end: --centre, --fit, --zoom,
// --ortho, --fog, --outline and --transparent, their errors, the constant
// they print, and the alpha they write.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#if MOLRAY_TEST_LIBPNG
#include <png.h>
#endif

#include "test_support.h"

namespace molray {
namespace {

using testing::read_file;
using testing::run_molray;
using testing::source_file;
using testing::TempDir;
using testing::with;
using testing::write_file;

const std::string gdp = source_file("examples/gdp.mol");
const std::string paper = source_file("examples/paper.dat");

int byte_at(const std::string& file, std::size_t at) { return std::uint8_t(file[at]); }
int size_at(const std::string& file, std::size_t at) { return byte_at(file, at) | byte_at(file, at + 1) << 8; }

TEST(Finish, BadValuesEndTheRunBeforeTheBanner) {
    struct Case {
        std::vector<std::string> options;
        const char* err;
    };
    const Case cases[] = {
        {{"--zoom=0"}, "molray: --zoom takes a whole number from 1 to 10000, not '0'\n"},
        {{"--zoom=10001"}, "molray: --zoom takes a whole number from 1 to 10000, not '10001'\n"},
        {{"--zoom=1.5"}, "molray: --zoom takes a whole number from 1 to 10000, not '1.5'\n"},
        {{"--zoom="}, "molray: --zoom takes a whole number from 1 to 10000, not ''\n"},
        {{"--zoom"}, "molray: --zoom takes a value: --zoom=P\n"},
        {{"--fog=0"}, "molray: --fog takes a whole number from 1 to 100, not '0'\n"},
        {{"--fog=101"}, "molray: --fog takes a whole number from 1 to 100, not '101'\n"},
        {{"--fog="}, "molray: --fog takes a whole number from 1 to 100, not ''\n"},
        {{"--fog=-5"}, "molray: --fog takes a whole number from 1 to 100, not '-5'\n"},
        {{"--outline=65"}, "molray: --outline takes a whole number from 1 to 64, not '65'\n"},
        {{"--outline=0"}, "molray: --outline takes a whole number from 1 to 64, not '0'\n"},
        {{"--outline=2x"}, "molray: --outline takes a whole number from 1 to 64, not '2x'\n"},
        {{"--ortho=1"}, "molray: --ortho takes no value: '--ortho=1'\n"},
        {{"--transparent=yes"}, "molray: --transparent takes no value: '--transparent=yes'\n"},
        {{"--fit=1"}, "molray: --fit takes no value: '--fit=1'\n"},
        {{"--centre="}, "molray: --centre takes no value: '--centre='\n"},
        // A bad value anywhere ends the run, a good one after it or not.
        {{"--fog=20", "--fog=0"}, "molray: --fog takes a whole number from 1 to 100, not '0'\n"},
        {{"--outline=x", "--outline=2"}, "molray: --outline takes a whole number from 1 to 64, not 'x'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.back());
        TempDir dir;
        write_file(dir / "out.tga", "earlier");
        const auto r = run_molray(dir, with({"/I" + gdp, "/Tout.tga"}, c.options));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(read_file(dir / "out.tga"), "earlier");
    }
}

// Carbon of radius 2 at (13, 24, 30), nitrogen of radius 1 at (7, 16, 32),
// 400 x 400, inscreen 700: q = 1000 / 1700.
// --centre: the box's centre (10, 20, 31) moves to the origin, the centres
//   to (3, 4, -1) and (-3, -4, 1): 200 / sqrt(26) = 39.223227.
// --fit: reaches 5 + 2 and 5 + 1 once centred: 200 / (7 q) = 48.571429;
//   uncentred sqrt(745) + 2 = 29.294688...: 200 / (R q) = 11.606200.
// --zoom=50: half of 200 / sqrt(1645) = 4.9311367...: 2.465568.
TEST(Finish, FramingPrintsTheConstantItScalesBy) {
    struct Case {
        std::vector<std::string> options;
        const char* constant;
    };
    const Case cases[] = {
        {{}, "4.931137"},
        {{"--centre"}, "39.223227"},
        {{"--centre", "--fit"}, "48.571429"},
        {{"--fit"}, "11.606200"},
        {{"--zoom=50"}, "2.465568"},
        {{"--fit", "--centre", "--zoom=200"}, "97.142857"},
        // The last one counts; the parallel view prints the same constant.
        {{"--zoom=50", "--zoom=200", "--ortho", "--zoom=50"}, "2.465568"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constant);
        TempDir dir;
        write_file(dir / "m.mol", "6 13 24 30\n7 7 16 32\n");
        write_file(dir / "t.dat", "C 2 0.5 0.5 0.5\nN 1 0 0 1\n");
        const auto r = run_molray(dir, with({"/Im.mol", "/Tout.tga", "--elements=t.dat"}, c.options));
        ASSERT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("\nThe image scaling constant is calculated to be " + std::string(c.constant) + "\n"),
                  std::string::npos)
            << r.out;
    }
}

TEST(Finish, FitWithNothingToFitEndsWithoutAnImage) {
    TempDir dir;
    write_file(dir / "m.mol", "6 0 0 1\n6 0 0 -2\n");
    write_file(dir / "t.dat", "C 0 1 1 1\n");
    write_file(dir / "out.tga", "earlier");
    const auto r = run_molray(dir, {"/Im.mol", "/Tout.tga", "--elements=t.dat", "--fit"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\ncannot fit m.mol into the image: every atom is a point on the line of sight through the "
                         "origin\n"),
              std::string::npos);
    EXPECT_EQ(read_file(dir / "out.tga"), "earlier");
}

// The Targa file of a transparent image: 32 bits a pixel, 8 of them alpha,
// each pixel's colour bytes those of the opaque image, alpha 255 where a
// sphere shows and 0 on the background, which keeps its colour.
TEST(Finish, TransparentTargaHasAlphaAndTheOpaqueColours) {
    for (const char* threads : {"1", "3"}) {
        SCOPED_TRACE(threads);
        TempDir dir;
        const testing::Launch launch{.environment = {{"MOLRAY_THREADS", threads}}};
        const std::vector<std::string> args = {"/I" + gdp, "/W61", "/H47", "/X20", "/C" + paper};
        const auto opaque = run_molray(dir, with(args, {"/To.tga"}), launch);
        const auto clear = run_molray(dir, with(args, {"/Tc.tga", "--transparent"}), launch);
        ASSERT_EQ(opaque.status, 0);
        ASSERT_EQ(clear.status, 0);
        std::string expected_out = opaque.out;
        for (std::size_t at; (at = expected_out.find("o.tga")) != std::string::npos;) expected_out[at] = 'c';
        EXPECT_EQ(clear.out, expected_out);
        const std::string o = read_file(dir / "o.tga"), c = read_file(dir / "c.tga");
        ASSERT_EQ(c.size(), 18 + 4 * 61 * 47u);
        EXPECT_EQ(c.substr(0, 16), o.substr(0, 16));
        EXPECT_EQ(byte_at(c, 16), 32);
        EXPECT_EQ(byte_at(c, 17), 8);
        int shown = 0;
        for (std::size_t p = 0; p < 61 * 47u; ++p) {
            SCOPED_TRACE(p);
            ASSERT_EQ(c.substr(18 + 4 * p, 3), o.substr(18 + 3 * p, 3));
            const int alpha = byte_at(c, 18 + 4 * p + 3);
            ASSERT_TRUE(alpha == 0 || alpha == 255);
            // paper.dat's background is white.
            if (alpha == 0) {
                ASSERT_EQ(c.substr(18 + 4 * p, 3), "\xff\xff\xff");
            }
            shown += alpha == 255;
        }
        EXPECT_EQ(byte_at(c, 18 + 3), 0);                         // a corner
        EXPECT_EQ(byte_at(c, 18 + 4 * (23 * 61 + 30) + 3), 255);  // the centre
        EXPECT_GT(shown, 100);
    }
}

// The Targa pixels with alpha, bottom row first: row r, column c, byte k.
struct Bgra {
    std::string bytes;
    int columns = 0, rows = 0;
    explicit Bgra(std::string file) : bytes(std::move(file)), columns(size_at(bytes, 12)), rows(size_at(bytes, 14)) {}
    int at(int r, int c, int k) const {
        return byte_at(bytes, 18 + 4 * (std::size_t(r) * std::size_t(columns) + std::size_t(c)) + std::size_t(k));
    }
};

// --antialias=N with alpha from the --scale=N image with alpha: of the N x N
// traced pixels, the h opaque ones; alpha (255 h + N N / 2) / (N N), each
// colour byte (sum over those h + h / 2) / h, or the background's when h is
// 0.
TEST(Finish, SmoothedAlphaIsTheMeanOfTheOpaqueTracedPixels) {
    const testing::Smoothing cases[] = {
        {{"--antialias=3"}, {"--scale=3"}, 3, "1"},
        {{"--antialias=2", "--scale=2"}, {"--scale=4"}, 2, "4"},
        {{"--antialias=4"}, {"--scale=4"}, 4, "2"},
    };
    for (const testing::Smoothing& c : cases) {
        SCOPED_TRACE(c.n);
        TempDir dir;
        // A light blue background: its bytes 229, 204, 178 (blue, green, red).
        std::string attributes = read_file(paper);
        attributes.replace(attributes.find("background 1 1 1"), 16, "background 0.7 0.8 0.9");
        write_file(dir / "a.dat", attributes);
        const std::vector<std::string> args = {"/I" + gdp, "/W23", "/H17", "/Y40", "/Ca.dat", "--transparent"};
        const auto [fine, smooth] = testing::run_fine_and_smooth(dir, args, c);
        ASSERT_EQ(fine.status, 0);
        ASSERT_EQ(smooth.status, 0);
        const Bgra f(fine.image);
        const Bgra s(smooth.image);
        ASSERT_EQ(s.columns, f.columns / c.n);
        ASSERT_EQ(s.rows, f.rows / c.n);
        const int nn = c.n * c.n;
        int partial = 0;
        for (int r = 0; r < s.rows; ++r) {
            for (int x = 0; x < s.columns; ++x) {
                int h = 0, sums[3] = {0, 0, 0};
                for (int j = 0; j < c.n; ++j) {
                    for (int i = 0; i < c.n; ++i) {
                        if (f.at(r * c.n + j, x * c.n + i, 3) != 255) continue;
                        ++h;
                        for (int k = 0; k < 3; ++k) sums[k] += f.at(r * c.n + j, x * c.n + i, k);
                    }
                }
                SCOPED_TRACE(::testing::Message() << "row " << r << " column " << x);
                const int background[3] = {229, 204, 178};
                for (int k = 0; k < 3; ++k) {
                    ASSERT_EQ(s.at(r, x, k), h > 0 ? (sums[k] + h / 2) / h : background[k]);
                }
                ASSERT_EQ(s.at(r, x, 3), (h * 255 + nn / 2) / nn);
                partial += h > 0 && h < nn;
            }
        }
        EXPECT_GT(partial, 5);  // edges were smoothed
    }
}

// Every option, alone and together with the others and with the figure
// options before them: the culled searches give the bytes and the text of
// the exhaustive search over every sphere, on 1, 2, 3, 8 and 64 threads.
TEST(Finish, EveryThreadCountGivesTheExhaustiveSearchsImage) {
    const std::string examples = source_file("examples");
    const std::string mol200 = source_file("bench/mol200.mol");
    const std::vector<std::vector<std::string>> runs = {
        {"/I" + gdp, "/W203", "/H157", "/Y30", "--ortho"},
        {"/I" + gdp, "/W120", "/H90", "--fog", "--scale=2", "/C" + paper},
        {"/I" + examples + "/luciferin.mol", "/W97", "/H64", "--outline=2", "--antialias=3"},
        {"/I" + mol200, "/W160", "/H120", "--centre", "--fit", "--ortho", "--fog=80", "--outline", "--antialias=2",
         "--transparent"},
        {"/I" + examples + "/atpair.mol", "/W151", "/H99", "/X40", "--zoom=180", "--outline=3", "--fog=100",
         "--transparent", "--png", "--elements"},
        {"/I" + mol200, "/W100", "/H100", "--ortho", "--outline=1", "--scale=3", "/C" + examples + "/night.dat"},
    };
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(testing::joined(args));
        TempDir dir;
        const testing::ImageRun reference =
            testing::run_for_image(dir, "out.img", args, {.environment = {{"MOLRAY_SEARCH", "exhaustive"}}});
        ASSERT_EQ(reference.status, 0) << reference.err;
        for (const char* threads : {"1", "2", "3", "8", "64"}) {
            SCOPED_TRACE(threads);
            testing::expect_same_run(
                testing::run_for_image(dir, "out.img", args, {.environment = {{"MOLRAY_THREADS", threads}}}),
                reference);
        }
    }
}

#if MOLRAY_TEST_LIBPNG
// The PNG of a transparent image is 8-bit RGBA and decodes to the pixels of
// its Targa file, top row first.
TEST(Finish, TransparentPngIsRgbaOfTheTargaPixels) {
    for (const char* threads : {"1", "6"}) {
        SCOPED_TRACE(threads);
        TempDir dir;
        const testing::Launch launch{.environment = {{"MOLRAY_THREADS", threads}}};
        const std::vector<std::string> args = {"/I" + gdp, "/W300", "/H500", "--antialias=2", "--transparent"};
        ASSERT_EQ(run_molray(dir, with(args, {"/Tm.tga"}), launch).status, 0);
        ASSERT_EQ(run_molray(dir, with(args, {"/Tm.png", "--png"}), launch).status, 0);
        const std::string png = read_file(dir / "m.png");
        EXPECT_EQ(byte_at(png, 24), 8);  // bits a sample
        EXPECT_EQ(byte_at(png, 25), 6);  // red, green, blue, alpha
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
        EXPECT_EQ(image.format, PNG_FORMAT_RGBA);
        image.format = PNG_FORMAT_RGBA;
        std::string rgba(PNG_IMAGE_SIZE(image), '\0');
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
        const Bgra t(read_file(dir / "m.tga"));
        ASSERT_EQ(int(image.width), t.columns);
        ASSERT_EQ(int(image.height), t.rows);
        std::string expected;
        for (int r = t.rows - 1; r >= 0; --r) {
            for (int x = 0; x < t.columns; ++x) {
                for (const int k : {2, 1, 0, 3}) expected += char(t.at(r, x, k));
            }
        }
        EXPECT_TRUE(rgba == expected);
    }
}
#endif

}  // namespace
}  // namespace molray
