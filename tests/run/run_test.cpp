// Whole-program runs of the built executable in a scratch directory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace molray {
namespace {

using testing::banner;
using testing::read_file;
using testing::run_molray;
using testing::TempDir;
using testing::write_file;

namespace fs = std::filesystem;

using testing::usage;

std::string dots(int count) { return std::string(static_cast<std::size_t>(count), '.'); }

// Bytes blue, green, red of pixel (x, y) of a Targa file `image` of width w.
std::string pixel(const std::string& image, int w, int x, int y) {
    return image.substr(18 + 3 * static_cast<std::size_t>(y * w + x), 3);
}

TEST(Run, NoArguments) {
    TempDir dir;
    const auto r = run_molray(dir, {});
    EXPECT_EQ(r.out, banner + "error opening file  \n");
    EXPECT_TRUE(r.err.starts_with(usage + "molray: for example: molray /I")) << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Run, ArgumentThatIsNotASwitch) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    const auto r = run_molray(dir, {"/Wx", "m.mol", "/Tout.tga"});
    EXPECT_EQ(r.out, banner + "the width is x\ninvalid parameter on command line");
    EXPECT_EQ(r.err,
              "molray: '/Wx' has no whole number straight after its letter, so the width stays 400\n"
              "\nmolray: not a switch: 'm.mol' (a switch is a slash, a letter and its value: /Im.mol)\n" +
                  usage);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir / "out.tga"));
}

TEST(Run, DefaultImage) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n1 0 2 0\n8 0 0 -1\n");
    const auto r = run_molray(dir, {"/Tout.tga", "/Im.mol"});
    EXPECT_EQ(r.out, banner +
                         "the targa output file name is out.tga\n"
                         "the input file name is m.mol\n"
                         "The image scaling constant is calculated to be 100.000000\n"
                         "generating image file out.tga\n" +
                         dots(400) + "\n\nThe Targa image file out.tga has been created  \n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    const std::string image = read_file(dir / "out.tga");
    ASSERT_EQ(image.size(), 18u + 3u * 400 * 400);
    EXPECT_EQ(image.substr(0, 18), std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x90\x01\x90\x01\x18\0", 18));
}

TEST(Run, InvalidSwitchesStillGiveAnImage) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    const auto r = run_molray(dir, {"/Q", "/", "/Im.mol", "/W3", "/H2", "/Tout.tga"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("invalid switch. \ninvalid switch. \nthe input file name is m.mol\n"), std::string::npos);
    EXPECT_NE(r.out.find("generating image file out.tga\n..\n\nThe Targa"), std::string::npos);
    const std::string image = read_file(dir / "out.tga");
    ASSERT_EQ(image.size(), 36u);
    EXPECT_EQ(image.substr(12, 4), std::string("\3\0\2\0", 4));
}

TEST(Run, WidthZeroGivesTheHeaderAndOneMarkPerRow) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    const auto r = run_molray(dir, {"/Im.mol", "/Tout.tga", "/W0", "/H5"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("generating image file out.tga\n.....\n\n"), std::string::npos);
    EXPECT_EQ(read_file(dir / "out.tga").size(), 18u);
}

// Two hydrogen atoms, one right of the origin and one above it, in a 60 x 40
// image: multk is 20, so their centres lie at (50, 20) and (30, 40), 1700
// from the eye at (30, 20, 1000), and their pictures 11.8 pixels right of and
// above the image centre, about 5.9 pixels in radius.
TEST(Run, PixelsRunFromTheLeftAndFromTheBottom) {
    TempDir dir;
    write_file(dir / "m.mol", "1 1 0 0\n1 0 1 0\n");
    ASSERT_EQ(run_molray(dir, {"/Im.mol", "/Tout.tga", "/W60", "/H40"}).status, 0);
    const std::string image = read_file(dir / "out.tga");
    ASSERT_EQ(image.size(), 18u + 3 * 60 * 40);
    const std::string black(3, '\0');
    const std::string right = pixel(image, 60, 42, 20);
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(right[i]); };
    EXPECT_GT(byte(1), byte(0));  // hydrogen green, blue and red from the highlight only
    EXPECT_EQ(byte(0), byte(2));
    EXPECT_EQ(pixel(image, 60, 18, 20), black);  // its mirror image on the left
    EXPECT_NE(pixel(image, 60, 30, 32), black);  // above the centre
    EXPECT_EQ(pixel(image, 60, 30, 8), black);   // below it
}

// A carbon atom at (0, 0, 1): multk 200, centre (200, 200, -500), radius 200.
// The centre ray meets it at (200, 200, -300), where the diffuse and the
// specular cosine are both 1300 / sqrt(200^2 + 200^2 + 1300^2) = 0.97714,
// giving red 0.15 + 0.55 (0.9 x 0.097714^100 + 0.97714) = 0.73644 -> 187 and
// green and blue 0.55 x 0.9 x 0.0990084 = 0.049009 -> 12.
TEST(Run, CentrePixelOfALoneAtom) {
    TempDir dir;
    write_file(dir / "m.mol", "6 0 0 1\n");
    ASSERT_EQ(run_molray(dir, {"/Im.mol", "/Tout.tga"}).status, 0);
    const std::string image = read_file(dir / "out.tga");
    EXPECT_EQ(pixel(image, 400, 200, 200), "\x0C\x0C\xBB");
    EXPECT_EQ(pixel(image, 400, 0, 0), std::string(3, '\0'));
}

TEST(Run, SymmetricMoleculeStaysSymmetricWhenTurned) {
    TempDir dir;
    write_file(dir / "m.mol", "1 1 0 0\n1 -1 0 0\n");
    ASSERT_EQ(run_molray(dir, {"/Im.mol", "/Tout.tga", "/Z90"}).status, 0);
    const std::string image = read_file(dir / "out.tga");
    const auto drawn = [&](int x, int y) { return pixel(image, 400, x, y) != std::string(3, '\0'); };
    // Turned a quarter about z, the pair stands on the vertical line.
    EXPECT_TRUE(drawn(200, 318));
    EXPECT_TRUE(drawn(200, 82));
    EXPECT_FALSE(drawn(318, 200));
    EXPECT_FALSE(drawn(200, 200));
    int mismatches = 0;
    for (int y = 1; y < 400; ++y) {
        for (int x = 1; x < 400; ++x) mismatches += drawn(x, y) != drawn(400 - x, 400 - y);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Run, MoleculeFileCannotBeOpened) {
    TempDir dir;
    write_file(dir / "out.tga", "an older picture");
    fs::permissions(dir / "out.tga", fs::perms::owner_read | fs::perms::owner_write);
    const auto r = run_molray(dir, {"/Imissing.mol", "/Tout.tga"});
    EXPECT_EQ(r.out, banner +
                         "the input file name is missing.mol\n"
                         "the targa output file name is out.tga\n"
                         "cannot open missing.mol !\n"
                         "\nMAKE SURE THE FILE SPECIFIED IS IN THE PRESENT DIRECTORY.....\n");
    EXPECT_EQ(r.err, "molray: cannot open the molecule file 'missing.mol' (No such file or directory)\n" + usage);
    EXPECT_EQ(r.status, 1);
    // A typo in the molecule name costs nothing: the earlier image stays,
    // and the new file the run began is gone.
    EXPECT_EQ(read_file(dir / "out.tga"), "an older picture");
    EXPECT_EQ(fs::status(dir / "out.tga").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(Run, NothingToDraw) {
    struct Case {
        const char* name;
        const char* molecule;
        std::string message;
    };
    const Case cases[] = {
        {"empty_file", "", "no atoms to draw in m.mol\n"},
        {"words_only", "water\n8 0 0 0\n", "no atoms to draw in m.mol\n"},
        {"all_at_the_origin", "6 0 0 0\n1 0 0 0\n",
         "cannot fit m.mol into the image: every atom centre lies at the origin\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "m.mol", c.molecule);
        const auto r = run_molray(dir, {"/Im.mol", "/Tout.tga"});
        EXPECT_EQ(r.out, banner + "the input file name is m.mol\nthe targa output file name is out.tga\n" + c.message);
        EXPECT_EQ(r.err, usage);
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(fs::exists(dir / "out.tga"));
    }
}

TEST(Run, OutputCannotBeOpened) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    const auto r = run_molray(dir, {"/Im.mol", "/Tno/such/dir/out.tga"});
    EXPECT_TRUE(
        r.out.ends_with("the targa output file name is no/such/dir/out.tga\n"
                        "error opening file no/such/dir/out.tga \n"));
    EXPECT_EQ(r.err, usage);
    EXPECT_EQ(r.status, 1);
}

TEST(Run, LoneAtomOffCentrePixelWorkedOutByHand) {
    // Carbon at (1, 0, 0): k = 200, so in the default 400 x 400 image the
    // sphere has centre (400, 200, -700) and radius 200; the eye is at
    // (200, 200, 1000). Pixel (305, 199): D = (105, -1, -1000) / sqrt(1011026),
    // L = O - C = (-200, 0, 1700), b = L.D, c = L.L - 200^2, and the nearer
    // root t = -b - sqrt(b^2 - c) = 1512.7434670 puts the hit at
    // (357.96957, 198.49553, -504.47205), so the point is (357, 198, -504)
    // and the normal (-43, -2, 196). Toward the light (0, 0, 1000):
    // (-357, -198, 1504), cos theta = 0.99296828; the mirror direction with
    // the view (-157, 2, 1504) gives cos phi = 0.98989777, whose 100th power
    // is 0.36227. Red = 0.15 + 0.55 (cos theta + 0.9 cos phi^100) =
    // 0.87545721 -> 223; green and blue = 0.55 * 0.9 cos phi^100 =
    // 0.17932465 -> 45. Every value lies far from a truncation step.
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    const auto r = run_molray(dir, {"/Im.mol", "/Tout.tga"});
    ASSERT_EQ(r.status, 0);
    const std::string image = read_file(dir / "out.tga");
    ASSERT_EQ(image.size(), 18u + 3u * 400 * 400);
    EXPECT_EQ(pixel(image, 400, 305, 199), "\x2d\x2d\xdf");  // blue 45, green 45, red 223
}

// The regular-file rule is proven first, in the same test, so that the device
// is never handed to a program that would remove what it failed to write.
TEST(Run, WriteErrorRemovesARegularFileButNeverADevice) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    // A 2 KiB file-size limit cuts the 480018-byte image short. The rows are
    // checked as they are written, so the run stops at the first full buffer
    // of 64 KiB (55 rows of 1200 bytes), not after the last row.
    const auto r = run_molray(dir, {"/Im.mol", "/Tout.tga"}, {.in_child = [] {
                                  const struct rlimit limit = {2048, 2048};
                                  setrlimit(RLIMIT_FSIZE, &limit);
                              }});
    EXPECT_TRUE(r.out.ends_with("generating image file out.tga\n" + dots(55) + "error writing file out.tga \n"))
        << r.out.substr(r.out.size() > 120 ? r.out.size() - 120 : 0);
    EXPECT_EQ(r.err, usage);
    EXPECT_EQ(r.status, 1);
    // Nothing but the molecule is left.
    ASSERT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    ASSERT_TRUE(fs::exists(dir / "m.mol"));

    struct stat before {};
    ASSERT_EQ(stat("/dev/full", &before), 0);
    ASSERT_TRUE(S_ISCHR(before.st_mode));
    const auto full = run_molray(dir, {"/Im.mol", "/T/dev/full"});
    EXPECT_TRUE(full.out.ends_with("generating image file /dev/full\n" + dots(55) + "error writing file /dev/full \n"));
    EXPECT_EQ(full.status, 1);
    struct stat after {};
    ASSERT_EQ(stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}

}  // namespace
}  // namespace molray

namespace molray {
namespace {

// Every bundled molecule renders, scaled so that its farthest atom centre
// lies half the smaller image side from the origin.
TEST(Run, ExampleMolecules) {
    int rendered = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(MOLRAY_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() != ".mol") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::istringstream atoms(read_file(entry.path()));
        double farthest = 0;
        int code = 0;
        for (double x, y, z; atoms >> code >> x >> y >> z;)
            farthest = std::max(farthest, std::sqrt(x * x + y * y + z * z));
        char expected[96];
        std::snprintf(expected, sizeof expected, "The image scaling constant is calculated to be %f\n", 24 / farthest);

        TempDir dir;
        const auto r = run_molray(dir, {"/I" + entry.path().string(), "/Tout.tga", "/W64", "/H48", "/X20", "/Y-30"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(expected), std::string::npos);
        EXPECT_TRUE(r.out.ends_with(dots(48) + "\n\nThe Targa image file out.tga has been created  \n"));
        const std::string image = read_file(dir / "out.tga");
        ASSERT_EQ(image.size(), 18u + 3 * 64 * 48);
        EXPECT_EQ(pixel(image, 64, 0, 0), std::string(3, '\0'));          // corners stay background
        EXPECT_NE(image.find_first_not_of('\0', 18), std::string::npos);  // something is drawn
        ++rendered;
    }
    EXPECT_GE(rendered, 8);
}

}  // namespace
}  // namespace molray

namespace molray {
namespace {

TEST(Run, ThroughASymbolicLinkTheTargetIsReplacedAndTheLinkStays) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 0\n");
    fs::create_directory(dir / "pictures");
    write_file(dir / "pictures/picture.tga", "an older picture");
    fs::create_symlink("pictures/picture.tga", dir / "link.tga");
    auto r = run_molray(dir, {"/Imissing.mol", "/Tlink.tga"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "pictures/picture.tga"), "an older picture");
    EXPECT_TRUE(fs::is_symlink(dir / "link.tga"));

    r = run_molray(dir, {"/Im.mol", "/Tlink.tga", "/W3", "/H2"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.tga"));
    EXPECT_EQ(fs::read_symlink(dir / "link.tga"), "pictures/picture.tga");
    EXPECT_EQ(read_file(dir / "pictures/picture.tga").size(), 36u);
    // The new file was made beside the target, and nothing else is left there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "pictures"), fs::directory_iterator()), 1);
}

// The z field "." converts nothing and takes the point with it, so the next
// line is the second atom; the farther atom lies 5 from the origin, so the
// constant is 2 / 5 (one atom at 1 would give 2).
TEST(Run, FailedFieldTakesItsPoint) {
    TempDir dir;
    write_file(dir / "m.mol", "6 1 0 .\n6 5 0 0\n");
    const auto r = run_molray(dir, {"/Im.mol", "/Tout.tga", "/W4", "/H4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("The image scaling constant is calculated to be 0.400000\n"), std::string::npos);
}

// Each input file that opens and then fails on read ends the run at once,
// without an image, and an older file of the output's name stays as it was
// with nothing left beside it (m.mol and out.tga only).
TEST(Run, FileThatFailsOnRead) {
    const std::string mem = "/proc/self/mem";
    if (std::FILE* f = std::fopen(mem.c_str(), "r")) {
        const bool fails = std::fgetc(f) == EOF && std::ferror(f) != 0;
        std::fclose(f);
        if (!fails) GTEST_SKIP() << "no file here fails on its first read";
    } else {
        GTEST_SKIP() << "no " << mem;
    }
    const std::string error = "error reading file " + mem + " \n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {"atomic_data",
         {"/Im.mol", "/Tout.tga", "/F" + mem, "/W4"},
         "the input file name is m.mol\nthe targa output file name is out.tga\n" + mem +
             " is opened for radius and color attributes !\n" + error},
        {"attribute_data",
         {"/Im.mol", "/Tout.tga", "/C" + mem, "/W4"},
         "the input file name is m.mol\nthe targa output file name is out.tga\n" + mem +
             " is opened for image rendering attributes !\n" + error},
        {"molecule",
         {"/I" + mem, "/Tout.tga", "/W4", "/H4"},
         "the input file name is " + mem +
             "\nthe targa output file name is out.tga\nthe width is 4\n"
             "the height is 4\n" +
             error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "m.mol", "6 1 0 0\n");
        write_file(dir / "out.tga", "an older picture");
        const auto r = run_molray(dir, c.args);
        EXPECT_EQ(r.out, banner + c.out);
        EXPECT_EQ(r.err, usage);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file(dir / "out.tga"), "an older picture");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    }
}

// A background red of a million digits on either side of the midpoint
// between 1 and the double below it, and on the midpoint itself, is read in
// bounded memory and runs exactly as the double it rounds to, written short.
// The two doubles give different bytes: 1 is 255, the one below 254.
TEST(Run, LongFieldsRunAsTheDoubleTheyRoundTo) {
    const std::string midpoint = "0.999999999999999944488848768742172978818416595458984375";  // 1 - 2^-54
    std::string below = midpoint;
    below.back() = '4';
    below.append(1'000'000, '9');
    std::string above = midpoint;
    above.append(1'000'000, '0');
    std::string tie = above;
    above += '1';

    struct Case {
        const char* name;
        const std::string& long_red;
        const char* short_red;
        unsigned char red_byte;
    };
    const Case cases[] = {
        {"just_above_the_midpoint", above, "1", 255},
        {"just_below_the_midpoint", below, "0.99999999999999989", 254},
        {"the_midpoint_goes_to_even", tie, "1", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir long_dir, short_dir;
        const auto attributes = [](const std::string& red) {
            return "v 0 0 0\na 0.15 0.15 0.15\nl1 0.55 0 0 1000 1 1 1\nl2 0 1000 0 1100 1 1 1\n"
                   "l3 0 0 0 1000 1 1 1\nl4 0 0 0 1000 1 1 1\nl5 0 0 0 1000 1 1 1\nks 0.9\nn 20\n"
                   "background " +
                   red + " 0 0\ndepth 700\n";
        };
        write_file(long_dir / "c.dat", attributes(c.long_red));
        write_file(short_dir / "c.dat", attributes(c.short_red));
        for (const TempDir* dir : {&long_dir, &short_dir}) write_file(*dir / "m.mol", "6 1 0 0\n");
        const std::vector<std::string> args = {"/Cc.dat", "/Im.mol", "/Tout.tga", "/W20", "/H20"};
        const auto from_long = run_molray(long_dir, args);
        const auto from_short = run_molray(short_dir, args);
        EXPECT_EQ(from_long.status, 0);
        EXPECT_EQ(from_long.out, from_short.out);
        const std::string image = read_file(long_dir / "out.tga");
        ASSERT_EQ(image.size(), 18u + 3u * 20 * 20);
        EXPECT_TRUE(image == read_file(short_dir / "out.tga"));
        EXPECT_EQ(static_cast<unsigned char>(pixel(image, 20, 0, 0)[2]), c.red_byte);
    }
}

}  // namespace
}  // namespace molray
