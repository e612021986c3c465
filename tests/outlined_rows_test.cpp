// Outlined bands from the row workers against the rule applied to the
// whole traced image at once: the window around each band, the bands'
// order, the mean and alpha of the smoothed pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dice.h"
#include "scene/pixel_byte.h"
#include "scene/scene.h"
#include "scene_builder.h"
#include "tracer/depth_range.h"
#include "tracer/rows/antialias.h"
#include "tracer/rows/outline.h"
#include "tracer/rows/row_workers.h"
#include "tracer/rows/trace_row.h"

namespace molray {
namespace {

// The written image, rows in the file's order, by the rule: the whole
// traced image by the exhaustive search, its outline pixels black, and each
// written pixel the mean of its n x n traced ones; with alpha, of those that
// show something or are outline pixels.
std::vector<std::uint8_t> by_the_rule(int mean_of, bool alpha, int radius, bool top_first) {
    prepare_image(1, Search::exhaustive);
    prepare_tracing_thread();
    const int columns = row_length(), rows = image_extent(height);
    OutlineWindow window;
    window.make(columns, rows, rows, radius, get_depth_range().range);
    std::vector<std::uint8_t> traced(3 * std::size_t(columns) * std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        trace_row(std::int16_t(r), traced.data() + 3 * window.slot_of(r), window.spheres_of(r), window.depths_of(r));
        window.finish_row(r);
    }
    std::vector<std::uint8_t> opaque(std::size_t(columns) * std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const std::size_t p = window.slot_of(r) + std::size_t(c);
            const bool outline = is_outline_pixel(window, r, c);
            if (outline) traced[3 * p] = traced[3 * p + 1] = traced[3 * p + 2] = 0;
            opaque[p] = outline || window.spheres[p] != -1;
        }
    }
    const PixelBytes back = pixel_bytes(background);
    const int n = mean_of, nn = n * n;
    std::vector<std::uint8_t> out;
    for (int k = 0; k < rows / n; ++k) {
        const int y = top_first ? rows / n - 1 - k : k;
        for (int x = 0; x < columns / n; ++x) {
            int sums[3] = {0, 0, 0}, h = 0;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    const std::size_t p = window.slot_of(y * n + j) + std::size_t(x * n + i);
                    if (alpha && opaque[p] == 0) continue;
                    ++h;
                    for (int b = 0; b < 3; ++b) sums[b] += traced[3 * p + std::size_t(b)];
                }
            }
            if (!alpha) {
                for (int b = 0; b < 3; ++b) out.push_back(std::uint8_t((sums[b] + nn / 2) / nn));
                continue;
            }
            const std::uint8_t background_bytes[3] = {back.b, back.g, back.r};
            for (int b = 0; b < 3; ++b)
                out.push_back(h > 0 ? std::uint8_t((sums[b] + h / 2) / h) : background_bytes[b]);
            out.push_back(std::uint8_t((h * 255 + nn / 2) / nn));
        }
    }
    return out;
}

std::vector<std::uint8_t> from_the_workers(int threads, int mean_of, bool alpha, int radius, bool top_first) {
    prepare_image(3);
    start_row_workers(threads, top_first, mean_of, alpha, radius);
    const std::size_t row_bytes = (alpha ? 4 : 3) * std::size_t(row_length() / mean_of);
    std::vector<std::uint8_t> handed;
    for (TracedBand band = get_traced_band(); band.rows > 0; band = get_traced_band()) {
        handed.insert(handed.end(), band.bytes, band.bytes + std::size_t(band.rows) * row_bytes);
        release_traced_band();
    }
    stop_row_workers();
    return handed;
}

// An unsmoothed row with alpha: each pixel's three bytes as traced, and 255
// where it shows something, by the spheres or by the opaque marks, else 0;
// the last pixel of a row too, and rows of one and two pixels.
TEST(AlphaRows, EachPixelKeepsItsBytesAndGetsItsAlpha) {
    for (const std::size_t columns : {1, 2, 3, 8, 13}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        std::vector<std::uint8_t> traced(3 * columns), opaque(columns);
        std::vector<std::int32_t> spheres(columns);
        std::vector<std::uint8_t> expected;
        for (std::size_t x = 0; x < columns; ++x) {
            for (int k = 0; k < 3; ++k) traced[3 * x + std::size_t(k)] = std::uint8_t(250 - 17 * x - 5 * k);
            const bool shown = x % 3 != 1;
            spheres[x] = shown ? std::int32_t(x * 1000) : -1;
            opaque[x] = shown ? std::uint8_t(1 + x) : 0;
            expected.insert(expected.end(), traced.begin() + std::ptrdiff_t(3 * x),
                            traced.begin() + std::ptrdiff_t(3 * x + 3));
            expected.push_back(shown ? 255 : 0);
        }
        std::vector<std::uint8_t> bytes(4 * columns + 1, 77);
        add_alpha(traced.data(), spheres.data(), nullptr, columns, bytes.data());
        EXPECT_EQ(bytes.back(), 77) << "nothing past the row";
        bytes.pop_back();
        EXPECT_EQ(bytes, expected) << "by the spheres";
        std::fill(bytes.begin(), bytes.end(), 77);
        add_alpha(traced.data(), nullptr, opaque.data(), columns, bytes.data());
        EXPECT_EQ(bytes, expected) << "by the marks";
    }
}

TEST(OutlinedRows, BandsGiveTheRuleOverTheWholeImage) {
    testing::Dice dice(31);
    struct Case {
        int columns, rows, mean_of, radius;
        bool alpha;
    };
    const Case cases[] = {
        {37, 53, 1, 1, false}, {37, 53, 1, 3, true},  {20, 90, 2, 2, false},
        {24, 45, 3, 3, true},  {30, 130, 1, 9, true}, {16, 12, 2, 40, true},  // a radius beyond the image
    };
    for (const Case& c : cases) {
        testing::new_scene(c.columns * c.mean_of, c.rows * c.mean_of);
        background = {0.2, 0.4, 0.6};
        const double w = width, h = height;
        for (int i = 0; i < 25; ++i) {
            testing::add_sphere({dice.range(0, w), dice.range(0, h), dice.range(-900, -500)}, dice.range(2, w / 5),
                                {dice.unit(), dice.unit(), dice.unit()});
        }
        for (const bool top_first : {false, true}) {
            const std::vector<std::uint8_t> expected = by_the_rule(c.mean_of, c.alpha, c.radius, top_first);
            for (const int threads : {1, 2, 3, 8}) {
                SCOPED_TRACE(std::to_string(c.rows) + " rows, radius " + std::to_string(c.radius) + ", " +
                             std::to_string(threads) + " threads" + (top_first ? ", top first" : ""));
                EXPECT_TRUE(from_the_workers(threads, c.mean_of, c.alpha, c.radius, top_first) == expected);
            }
        }
    }
    load_scene_defaults();
}

// A wide image whose tall outlined bands would pass the threads' memory
// budget on 8 threads: the bands get lower instead, and give the bytes of
// one thread's taller ones (the rule itself is too slow at this size).
TEST(OutlinedRows, BandsLoweredForMemoryGiveTheSameBytes) {
    testing::Dice dice(47);
    testing::new_scene(11000, 800);
    for (int i = 0; i < 40; ++i) {
        testing::add_sphere({dice.range(0, 11000), dice.range(0, 800), dice.range(-900, -500)}, dice.range(20, 300),
                            {dice.unit(), dice.unit(), dice.unit()});
    }
    const std::vector<std::uint8_t> one = from_the_workers(1, 1, false, 8, false);
    for (const int threads : {3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        EXPECT_TRUE(from_the_workers(threads, 1, false, 8, false) == one);
    }
    load_scene_defaults();
}

}  // namespace
}  // namespace molray
