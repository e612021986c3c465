#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "output/background_sync.h"
#include "output/output_file.h"
#include "output/targa.h"
#include "scene/scene.h"
#include "test_support.h"

namespace molray {
namespace {

using testing::written;

TEST(WritePixelBytes, BlueGreenRed) {
    struct Case {
        const char* name;
        Color colour;
        std::string bytes;
    };
    const Case cases[] = {
        {"half_green", {1, 0.5, 0}, std::string("\x00\x7F\xFF", 3)},
        {"red_almost_one", {0.999, 1, 1}, "\xFF\xFF\xFE"},
        {"red_clamped", {2.5, 1, 0.25}, "\x3F\xFF\xFF"},
        {"far_above_one", {200, 0, 0}, std::string("\x00\x00\xFF", 3)},
        {"line_end_byte_unchanged", {10.5 / 255, 0, 0}, std::string("\x00\x00\x0A", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t bytes[3];
        put_pixel_bytes(pixel_bytes(c.colour), bytes);
        EXPECT_EQ(written([&] { write_pixel_bytes(bytes, 1); }), c.bytes);
    }
}

TEST(PutTargaHeader, Bytes) {
    struct Case {
        const char* name;
        double w, h;
        std::string size_bytes;  // offsets 12 to 15
    };
    const Case cases[] = {
        {"default", 400, 400, "\x90\x01\x90\x01"},
        {"three_by_two", 3, 2, std::string("\x03\x00\x02\x00", 4)},
        {"width_zero", 0, 2, std::string("\x00\x00\x02\x00", 4)},
        {"width_negative_low_bits", -5, 2, std::string("\xFB\xFF\x02\x00", 4)},
        {"largest", 32767, 1, std::string("\xFF\x7F\x01\x00", 4)},
    };
    const std::string before(12, '\0');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_scene_defaults();
        width = c.w;
        height = c.h;
        std::string expected = before + c.size_bytes + std::string("\x18\x00", 2);
        expected[2] = '\x02';
        EXPECT_EQ(written([] { put_targa_header(); }), expected);
    }
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
}

// While the image is written the earlier file is untouched, and the only new
// name is the output's own with a dot and six characters, so a user who finds
// one left behind can tell what it is.
TEST(OutputFile, NewFileBesideTheOutputTakesItsNameOnlyWhenKept) {
    testing::TempDir dir;
    testing::write_file(dir / "o.tga", "earlier");
    load_scene_defaults();
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        filename3 = (dir / "o.tga").string();
        ASSERT_TRUE(open_output());
        std::fputs("new", file3);
        const std::vector<std::string> during = names_in(dir.path());
        ASSERT_EQ(during.size(), 2u);
        const std::string temporary = during[0] == "o.tga" ? during[1] : during[0];
        EXPECT_EQ(temporary.size(), std::string("o.tga.XXXXXX").size());
        EXPECT_TRUE(temporary.starts_with("o.tga.")) << temporary;
        EXPECT_EQ(testing::read_file(dir / "o.tga"), "earlier");
        EXPECT_TRUE(output_row_written());

        EXPECT_TRUE(close_output(keep));
        EXPECT_EQ(file3, nullptr);
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"o.tga"});
        EXPECT_EQ(testing::read_file(dir / "o.tga"), keep ? "new" : "earlier");
    }
}

// Rows of many megabytes are synced along the way on a thread of their own;
// the image still takes the name whole, or goes whole when it is not kept.
TEST(OutputFile, RowsSyncedAlongTheWayTakeTheNameWhole) {
    testing::TempDir dir;
    load_scene_defaults();
    const std::string row(12000, 'x');
    constexpr int rows = 800;  // 9.6 MB: two syncs on the way
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        filename3 = (dir / "o.tga").string();
        ASSERT_TRUE(open_output());
        for (int r = 0; r < rows; ++r) {
            std::fwrite(row.data(), 1, row.size(), file3);
            ASSERT_TRUE(output_row_written());
        }
        EXPECT_TRUE(close_output(keep));
        EXPECT_EQ(names_in(dir.path()), keep ? std::vector<std::string>{"o.tga"} : std::vector<std::string>{});
        if (keep) {
            EXPECT_EQ(std::filesystem::file_size(dir / "o.tga"), std::uintmax_t(rows) * row.size());
        }
    }
}

// A sync that fails is reported when the syncing ends, as the sync at the
// end might not hear of it; a descriptor that cannot sync (a pipe) is no
// failure, nor is no sync at all.
TEST(BackgroundSync, FailuresReachTheEnd) {
    EXPECT_TRUE(stop_background_sync());
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    testing::TempDir dir;
    const int file = open((dir / "f").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    const struct {
        int fd;
        bool fine;
    } cases[] = {{file, true}, {pipe_ends[1], true}, {1 << 20, false}, {file, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fd);
        sync_soon(c.fd);
        sync_soon(c.fd);
        EXPECT_EQ(stop_background_sync(), c.fine);
    }
    close(file);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
}

// A device fails as soon as the stream buffer is written out, and the row
// check sees it then; the device stays.
TEST(OutputFile, RowCheckSeesAFullDevice) {
    if (!std::filesystem::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    load_scene_defaults();
    filename3 = "/dev/full";
    ASSERT_TRUE(open_output());
    const std::string row(12000, 'x');
    int rows = 0;
    while (output_row_written() && rows < 100) {
        std::fwrite(row.data(), 1, row.size(), file3);
        ++rows;
    }
    EXPECT_EQ(rows, 6);  // the buffer of 64 KiB fills in the sixth row
    EXPECT_FALSE(close_output(true));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

}  // namespace
}  // namespace molray
