// Whole-program runs with several tracing threads: the same bytes and the
// same console text as with one.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dice.h"
#include "test_support.h"

namespace molray {
namespace {

using testing::run_molray;
using testing::TempDir;
using testing::usage;

namespace fs = std::filesystem;

const std::string examples = testing::source_file("examples") + "/";

// A packed cube of atoms of the six elements, more than 65,536 of them, so
// that sphere indices need more than 16 bits.
std::string packed_molecule(int atoms) {
    // The fixed seed is what makes a failing molecule repeatable.
    testing::Dice dice(11);
    const int codes[] = {1, 6, 7, 8, 15, 16};
    std::string text;
    for (int i = 0; i < atoms; ++i) {
        text += std::to_string(codes[dice.pick(6)]);
        // Whole-number coordinates drawn independently, so two atoms may land on the same point;
        // nothing here removes duplicates.
        for (int axis = 0; axis < 3; ++axis) text += ' ' + std::to_string(dice.range(-45, 45));
        text += '\n';
    }
    return text;
}

TEST(Threads, EveryCountGivesTheBytesAndTextOfOne) {
    TempDir molecules;
    testing::write_file(molecules / "packed.mol", packed_molecule(70000));
    struct Scene {
        const char* name;
        std::vector<std::string> args;
    };
    // Sizes that no band of rows divides, fewer rows than threads, no
    // columns at all, and molecules near enough to the eye to fill the image.
    const Scene scenes[] = {
        {"gdp at night", {"/I" + examples + "gdp.mol", "/W203", "/H157", "/C" + examples + "night.dat"}},
        {"turned tryptophan", {"/I" + examples + "tryptophan.mol", "/W120", "/H301", "/X33", "/Y-71", "/Z5"}},
        {"atpair in the studio",
         {"/I" + examples + "atpair.mol", "/W640", "/H480", "/C" + examples + "studio.dat",
          "/F" + examples + "cpk.dat"}},
        {"two rows", {"/I" + examples + "guanine.mol", "/W50", "/H2"}},
        {"no columns", {"/I" + examples + "cysteine.mol", "/W0", "/H9"}},
        {"70,000 packed atoms", {"--atoms=70000", "/I" + (molecules / "packed.mol").string(), "/W96", "/H81"}},
        // Bonds found on several threads, sticks in the rows and in the
        // shadow rays.
        {"tryptophan in ball-and-stick with shadows",
         {"/I" + examples + "tryptophan.mol", "/W160", "/H121", "--style=ball-and-stick", "--elements", "--shadows",
          "/C" + examples + "studio.dat"}},
        {"70,000 packed atoms in sticks",
         {"--atoms=70000", "/I" + (molecules / "packed.mol").string(), "/W96", "/H81", "--style=sticks"}},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        TempDir dir;
        const testing::ImageRun one =
            testing::run_for_image(dir, "out.tga", scene.args, {.environment = {{"MOLRAY_THREADS", "1"}}});
        ASSERT_EQ(one.status, 0);
        ASSERT_EQ(one.err, "");
        for (const char* count : {"2", "3", "8", "64", ""}) {
            SCOPED_TRACE(std::string("MOLRAY_THREADS ") + (*count ? count : "unset"));
            std::optional<std::string> value;
            if (*count) value = count;
            testing::expect_same_run(
                testing::run_for_image(dir, "out.tga", scene.args, {.environment = {{"MOLRAY_THREADS", value}}}), one);
        }
    }
}

TEST(Threads, ACountThatIsNotAPositiveIntegerIsRefused) {
    for (const char* value : {"0", "-2", "abc", "", "3x", " 4", "1.5", "+2"}) {
        SCOPED_TRACE(std::string("MOLRAY_THREADS '") + value + "'");
        TempDir dir;
        const auto r = run_molray(dir, {"/I" + examples + "guanine.mol", "/Tout.tga", "/W8", "/H8"},
                                  {.environment = {{"MOLRAY_THREADS", value}}});
        EXPECT_EQ(r.err,
                  std::string("molray: MOLRAY_THREADS must be a positive integer, not \"") + value + "\"\n" + usage);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.find("generating image file"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir / "out.tga"));
    }
}

}  // namespace
}  // namespace molray
