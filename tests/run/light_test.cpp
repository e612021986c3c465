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

using testing::read_file;
using testing::run_molray;
using testing::TempDir;

namespace fs = std::filesystem;

const fs::path examples = fs::path(MOLRAY_SOURCE_DIR) / "examples";

struct Image {
    std::string out;
    std::string bytes;
};

// A run that must succeed, with its console text and image.
Image image_of(const TempDir& dir, std::vector<std::string> args, const char* threads = "4") {
    args.push_back("/Tout.tga");
    fs::remove(dir / "out.tga");
    const auto r = run_molray(dir, args, {.environment = {{"MOLRAY_THREADS", threads}}});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    return {r.out, read_file(dir / "out.tga")};
}

TEST(Light, OptionsChangeThePixelsOnlyAndTheLastOneCounts) {
    TempDir dir;
    const std::vector<std::string> scene = {"/I" + (examples / "gdp.mol").string(), "/W90", "/H70", "/Y40",
                                            "/C" + (examples / "studio.dat").string()};
    const auto with = [&scene](std::vector<std::string> options) {
        std::vector<std::string> args = scene;
        args.insert(args.begin() + 1, options.begin(), options.end());
        return args;
    };
    const Image plain = image_of(dir, scene);
    const Image shadowed = image_of(dir, with({"--shadows"}));
    const Image occluded = image_of(dir, with({"--ao"}));
    const Image both = image_of(dir, with({"--ao=16", "--shadows"}));
    for (const Image* image : {&shadowed, &occluded, &both}) {
        EXPECT_EQ(image->out, plain.out);
        ASSERT_EQ(image->bytes.size(), plain.bytes.size());
        EXPECT_EQ(image->bytes.substr(0, 18), plain.bytes.substr(0, 18));
        EXPECT_NE(image->bytes, plain.bytes);
    }
    EXPECT_NE(shadowed.bytes, both.bytes);
    EXPECT_NE(occluded.bytes, both.bytes);
    // --ao alone is --ao=64; leading zeros are allowed; the last one counts.
    EXPECT_TRUE(image_of(dir, with({"--ao=64"})).bytes == occluded.bytes);
    EXPECT_TRUE(image_of(dir, with({"--ao=0064"})).bytes == occluded.bytes);
    EXPECT_TRUE(image_of(dir, with({"--ao=3", "--ao"})).bytes == occluded.bytes);
    EXPECT_TRUE(image_of(dir, with({"--ao", "--shadows", "--ao=16", "--shadows"})).bytes == both.bytes);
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
    EXPECT_TRUE(image_of(dir, args).bytes == plain.bytes);
}

TEST(Light, EveryThreadCountGivesTheBytesOfOne) {
    TempDir dir;
    const std::vector<std::string> scenes[] = {
        {"/I" + (examples / "atpair.mol").string(), "/W160", "/H121", "/X20", "--shadows", "--ao=32",
         "/C" + (examples / "studio.dat").string()},
        {"/I" + (examples / "tryptophan.mol").string(), "/W77", "/H95", "--shadows", "--antialias=2"},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.front());
        const Image one = image_of(dir, scene, "1");
        for (const char* count : {"2", "3", "8", "64"}) {
            SCOPED_TRACE(count);
            const Image many = image_of(dir, scene, count);
            EXPECT_EQ(many.out, one.out);
            EXPECT_TRUE(many.bytes == one.bytes);
        }
    }
}

}  // namespace
}  // namespace molray
