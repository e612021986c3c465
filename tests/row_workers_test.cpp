// The bands of rows that the worker threads hand to the writer: every row
// once, in the file's order, with the bytes trace_row gives it, whatever the
// number of threads, the order and a height that no band divides.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scene/scene.h"
#include "tracer/rows/row_workers.h"
#include "tracer/rows/trace_row.h"

#include "scene_builder.h"

namespace molray {
namespace {

using testing::add_sphere;
using testing::new_scene;

// The image's rows in the file's order, one trace_row at a time.
std::vector<std::uint8_t> rows_one_by_one(bool top_first) {
    const int rows = int(height);
    const std::size_t row_bytes = 3 * std::size_t(row_length());
    std::vector<std::uint8_t> bytes(std::size_t(rows) * row_bytes);
    for (int k = 0; k < rows; ++k) {
        trace_row(std::int16_t(top_first ? rows - 1 - k : k), bytes.data() + std::size_t(k) * row_bytes);
    }
    return bytes;
}

TEST(RowWorkers, BandsHandEveryRowOnceInTheFilesOrder) {
    for (const int rows : {1, 7, 8, 9, 17, 61}) {
        new_scene(23, double(rows));
        add_sphere({5, 3, -700}, 40, {1, 0, 0});
        add_sphere({20, double(rows), -650}, 30, {0, 1, 1});
        prepare_image();
        for (const bool top_first : {false, true}) {
            const std::vector<std::uint8_t> expected = rows_one_by_one(top_first);
            for (const int threads : {1, 2, 5, 40}) {
                SCOPED_TRACE(std::to_string(rows) + " rows, " + std::to_string(threads) + " threads" +
                             (top_first ? ", top first" : ""));
                start_row_workers(threads, top_first);
                std::vector<std::uint8_t> handed;
                std::vector<int> band_rows;
                for (TracedBand band = get_traced_band(); band.rows > 0; band = get_traced_band()) {
                    band_rows.push_back(band.rows);
                    handed.insert(handed.end(), band.bytes,
                                  band.bytes + 3 * std::size_t(band.rows) * std::size_t(row_length()));
                    release_traced_band();
                }
                stop_row_workers();
                EXPECT_EQ(handed, expected);
                // Full bands but the last, and after the last only empty ones.
                ASSERT_FALSE(band_rows.empty());
                for (std::size_t b = 0; b + 1 < band_rows.size(); ++b) EXPECT_EQ(band_rows[b], rows_per_band);
                EXPECT_EQ(band_rows.back(), (rows - 1) % rows_per_band + 1);
                EXPECT_EQ(get_traced_band().rows, 0);
            }
        }
    }
}

// One thread for a small image of few spheres; more as the work grows, and
// never more than allowed.
TEST(RowWorkers, ThreadsGrowWithTheWork) {
    new_scene(50, 50);
    for (int i = 0; i < 200; ++i) add_sphere({double(i % 50), double(i / 4), -700}, 5);
    prepare_image();
    EXPECT_EQ(threads_for_image(15), 1);
    new_scene(4000, 4000);
    for (int i = 0; i < 200; ++i) add_sphere({double(i * 20), double(i * 20), -700}, 50);
    prepare_image();
    EXPECT_EQ(threads_for_image(15), 15);
    EXPECT_EQ(threads_for_image(3), 3);
    EXPECT_EQ(threads_for_image(1), 1);
}

}  // namespace
}  // namespace molray
