// Whole-program runs with --shadows and --ao: only the pixels change, the
// last of a repeated option counts, and every thread count gives the bytes
// of one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace molray {
namespace {

using testing::TempDir;

using Image = testing::ImageRun;

const std::string examples = testing::source_file("examples") + "/";

// A run that must succeed, with its console text and image.
Image image_of(const TempDir& dir, const std::vector<std::string>& args, const char* threads = "4") {
    Image r = testing::run_for_image(dir, "out.tga", args, {.environment = {{"MOLRAY_THREADS", threads}}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    return r;
}

TEST(Light, OptionsChangeThePixelsOnlyAndTheLastOneCounts) {
    TempDir dir;
    const std::vector<std::string> scene = {"/I" + examples + "gdp.mol", "/W90", "/H70", "/Y40",
                                            "/C" + examples + "studio.dat"};
    const auto with = [&scene](std::vector<std::string> options) {
        std::vector<std::string> args = scene;
        args.insert(args.begin() + 1, options.begin(), options.end());
        return args;
    };
    const Image plain = image_of(dir, scene);
    const Image shadowed = image_of(dir, with({"--shadows"}));
    const Image occluded = image_of(dir, with({"--ao"}));
    const Image both = image_of(dir, with({"--ao=16", "--shadows"}));
    for (const Image* lit : {&shadowed, &occluded, &both}) {
        EXPECT_EQ(lit->out, plain.out);
        ASSERT_EQ(lit->image.size(), plain.image.size());
        EXPECT_EQ(lit->image.substr(0, 18), plain.image.substr(0, 18));
        EXPECT_NE(lit->image, plain.image);
    }
    EXPECT_NE(shadowed.image, both.image);
    EXPECT_NE(occluded.image, both.image);
    // --ao alone is --ao=64; leading zeros are allowed; the last one counts.
    EXPECT_TRUE(image_of(dir, with({"--ao=64"})).image == occluded.image);
    EXPECT_TRUE(image_of(dir, with({"--ao=0064"})).image == occluded.image);
    EXPECT_TRUE(image_of(dir, with({"--ao=3", "--ao"})).image == occluded.image);
    EXPECT_TRUE(image_of(dir, with({"--ao", "--shadows", "--ao=16", "--shadows"})).image == both.image);
}

TEST(Light, ALoneAtomSeesTheWholeSky) {
    // Nothing but its own sphere, which a hit never tests: every share is 1,
    // and the bytes are those of the plain run.
    TempDir dir;
    testing::write_file(dir / "one.mol", "6 1 0 0\n");
    const std::vector<std::string> scene = {"/Ione.mol", "/W64", "/H48"};
    const Image plain = image_of(dir, scene);
    std::vector<std::string> args = scene;
    args.push_back("--ao=256");
    EXPECT_TRUE(image_of(dir, args).image == plain.image);
}

TEST(Light, EveryThreadCountGivesTheBytesOfOne) {
    TempDir dir;
    const std::vector<std::string> scenes[] = {
        {"/I" + examples + "atpair.mol", "/W160", "/H121", "/X20", "--shadows", "--ao=32",
         "/C" + examples + "studio.dat"},
        {"/I" + examples + "tryptophan.mol", "/W77", "/H95", "--shadows", "--antialias=2"},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.front());
        const Image one = image_of(dir, scene, "1");
        for (const char* count : {"2", "3", "8", "64"}) {
            SCOPED_TRACE(count);
            const Image many = image_of(dir, scene, count);
            EXPECT_EQ(many.out, one.out);
            EXPECT_TRUE(many.image == one.image);
        }
    }
}

}  // namespace
}  // namespace molray
