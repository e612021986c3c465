// The PNG writer: what it writes decodes, with libpng and with Pillow, to
// the pixels of the Targa file of the same rows, top row first.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#if MOLRAY_TEST_LIBPNG
#include <png.h>
#endif

#include "driver/prepare_scene.h"
#include "driver/switches.h"
#include "input/molecule_file.h"
#include "output/png.h"
#include "output/targa.h"
#include "scene/numeric.h"
#include "scene/scene.h"
#include "scene/view.h"
#include "test_support.h"
#include "tracer/rows/row_workers.h"
#include "tracer/rows/trace_row.h"

namespace molray {
namespace {

using testing::written;

using testing::captured_stdout;
using testing::read_file;
using testing::run_molray;
using testing::TempDir;
using testing::write_file;

namespace fs = std::filesystem;

// An image as decoded: size and RGB bytes, top row first.
struct Rgb {
    int columns = 0;
    int rows = 0;
    std::string bytes;
    bool operator==(const Rgb&) const = default;
};

// The picture a Targa file shows: its rows are stored bottom first, blue,
// green, red.
Rgb from_targa(const std::string& file) {
    Rgb image;
    image.columns = std::uint8_t(file[12]) | std::uint8_t(file[13]) << 8;
    image.rows = std::uint8_t(file[14]) | std::uint8_t(file[15]) << 8;
    const std::size_t row = 3 * std::size_t(image.columns);
    for (int r = image.rows - 1; r >= 0; --r) {
        for (std::size_t i = 0; i < row; i += 3) {
            const std::size_t at = targa_header_size + std::size_t(r) * row + i;
            image.bytes += file[at + 2];
            image.bytes += file[at + 1];
            image.bytes += file[at];
        }
    }
    return image;
}

#if MOLRAY_TEST_LIBPNG
// Decoded by libpng, which checks every chunk's CRC and the zlib stream;
// an empty image when it refuses the file or it is not 8-bit RGB.
Rgb libpng_decoded(const std::string& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    const bool rgb = image.format == PNG_FORMAT_RGB;
    image.format = PNG_FORMAT_RGB;
    std::string bytes(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) || !rgb) return {};
    return {int(image.width), int(image.height), bytes};
}
#endif

// Decoded by Pillow; empty when it refuses the file, or is not 8-bit RGB.
Rgb pillow_decoded(const TempDir& dir, const std::string& file) {
    write_file(dir / "pillow.png", file);
    const std::string command = std::string(MOLRAY_PIL_PYTHON) +
                                " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.load(); "
                                "assert im.mode == \"RGB\"; print(im.size[0], im.size[1]); sys.stdout.flush(); "
                                "sys.stdout.buffer.write(im.tobytes())' " +
                                testing::shell_quote((dir / "pillow.png").string()) + " >" +
                                testing::shell_quote((dir / "pillow.out").string());
    if (std::system(command.c_str()) != 0) return {};
    const std::string out = read_file(dir / "pillow.out");
    Rgb image;
    const std::size_t line_end = out.find('\n');
    if (std::sscanf(out.c_str(), "%d %d", &image.columns, &image.rows) != 2) return {};
    image.bytes = out.substr(line_end + 1);
    return image;
}

std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

// The image data of every IDAT chunk, joined, inflated by zlib itself,
// which alone of the decoders checks the stream's Adler-32: the filtered
// rows, each its filter byte and its pixels; empty when zlib refuses the
// stream or bytes follow its end.
std::string zlib_inflated(const std::string& png) {
    std::string stream;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = big_endian(png, at);
        if (png.compare(at + 4, 4, "IDAT") == 0) stream += png.substr(at + 8, length);
        at += 12 + length;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    std::string out;
    char buffer[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        result = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    const bool whole = result == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? out : std::string();
}

// Every decoder there is here gives `expected` for `png`, and zlib takes
// its stream, checksum and all.
void expect_decodes_to(const std::string& png, const Rgb& expected) {
    EXPECT_EQ(zlib_inflated(png).size(), std::size_t(expected.rows) * (1 + 3 * std::size_t(expected.columns)))
        << "zlib";
#if MOLRAY_TEST_LIBPNG
    EXPECT_TRUE(libpng_decoded(png) == expected) << "libpng";
#endif
    if (std::string(MOLRAY_PIL_PYTHON).empty()) {
        static bool told = false;
        if (!std::exchange(told, true)) std::printf("Pillow is not here: its decoding is left out\n");
    } else {
        TempDir dir;
        EXPECT_TRUE(pillow_decoded(dir, png) == expected) << "Pillow";
    }
}

// Scene rows given as the tracer gives them, bottom row 0, blue, green, red:
// every pixel different in every channel, so that a row out of place, a
// column shifted or two channels swapped all show.
// Smooth rows instead: the upper half shaded along the rows, the lower half
// down the columns, so that some bands are best filtered one way and some
// the other.
struct Rows {
    int columns, rows;
    std::vector<std::uint8_t> bytes;
    Rows(int c, int r, bool smooth = false) : columns(c), rows(r), bytes(3 * std::size_t(c) * std::size_t(r)) {
        std::uint32_t state = 12345;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            state = state * 1103515245u + 12345u;  // noise, so the zlib stream spans several chunks
            bytes[i] = std::uint8_t(i % 3 == 0 ? state >> 24 : i * 7 + i / 3);
            if (smooth) {
                const std::size_t x = i / 3 % std::size_t(c), y = i / 3 / std::size_t(c), channel = i % 3;
                bytes[i] = std::uint8_t(y >= std::size_t(r) / 2 ? x / 3 + 40 * channel : y / 2 + 70 * channel);
            }
        }
    }
    const std::uint8_t* row(int y) const { return bytes.data() + 3 * std::size_t(columns) * std::size_t(y); }
};

std::string targa_of(const Rows& rows) {
    width = rows.columns;
    height = rows.rows;
    return written([&] {
        put_targa_header();
        for (int y = 0; y < rows.rows; ++y) write_pixel_bytes(rows.row(y), rows.columns);
    });
}

std::string png_of(const Rows& rows, int threads = 1) {
    return written([&] {
        ASSERT_TRUE(begin_png(rows.columns, rows.rows, threads));
        for (int k = 0; k < rows.rows; ++k) {
            ASSERT_TRUE(write_png_row(rows.row(scene_row(png_row_order, k, rows.rows))));
        }
        ASSERT_TRUE(finish_png());
    });
}

class PngWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!png_available()) GTEST_SKIP() << "built without zlib or libdeflate";
        load_scene_defaults();
    }
    void TearDown() override { discard_png(); }
};

TEST_F(PngWriter, DecodesToTheTargaPixelsTopRowFirst) {
    struct Case {
        const char* name;
        int columns, rows, threads;
        bool smooth;
    };
    // A band of rows is about half a megabyte: the larger images are cut
    // into several, each its own piece of the stream and its own chunk, and
    // compressed on threads that finish them out of order.
    const Case cases[] = {
        {"one_pixel", 1, 1, 1, false},
        {"one_row", 9, 1, 1, false},
        {"one_column", 1, 7, 1, false},
        {"odd_sizes", 13, 5, 1, false},
        {"many_chunks", 160, 120, 1, false},
        {"bands_on_one_thread", 700, 500, 1, false},
        {"bands_on_threads", 700, 500, 4, false},
        {"smooth_bands_on_threads", 1000, 1100, 3, true},
        {"more_threads_than_bands", 20, 30, 8, true},
        {"few_rows_a_band", 60000, 7, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows rows(c.columns, c.rows, c.smooth);
        const std::string png = png_of(rows, c.threads);
        ASSERT_GE(png.size(), 8u);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
        expect_decodes_to(png, from_targa(targa_of(rows)));
    }
}

// Each band takes the filter that compresses it smaller. The upper half of
// the picture (first in the file) is noise along each row, the same down
// each column, where Up leaves only zeros and Sub noise; each row of the
// lower half climbs by a step of its own, 1 to 7, where Sub leaves that step
// and Up a ramp that differs row by row. A band is about half a megabyte,
// 174 rows of 1000 pixels: the first band lies in the upper half, the last
// in the lower.
TEST_F(PngWriter, EachBandTakesTheFilterThatCompressesItSmaller) {
    Rows rows(1000, 1100);
    std::uint32_t state = 99;
    std::vector<std::uint8_t> noise(3 * std::size_t(rows.columns));
    for (std::uint8_t& n : noise) n = std::uint8_t((state = state * 1103515245u + 12345u) >> 24);
    for (int y = 0; y < rows.rows; ++y) {
        const unsigned step = 1 + (state = state * 1103515245u + 12345u) % 7;
        for (std::size_t i = 0; i < 3 * std::size_t(rows.columns); ++i) {
            rows.bytes[3 * std::size_t(rows.columns) * std::size_t(y) + i] =
                y >= rows.rows / 2 ? noise[i] : std::uint8_t(i / 3 * step + 40 * (i % 3));
        }
    }
    // The same colours with alpha, opaque but for a column of background at
    // each side: bands of at most 131 rows of 4 bytes a pixel (fewer on
    // threads), each taking the filter its colours compress smaller by.
    const std::size_t columns = std::size_t(rows.columns);
    std::vector<std::uint8_t> rgba(4 * columns * std::size_t(rows.rows));
    for (std::size_t p = 0; p < columns * std::size_t(rows.rows); ++p) {
        const bool edge = p % columns == 0 || p % columns == columns - 1;
        for (std::size_t k = 0; k < 3; ++k) rgba[4 * p + k] = edge ? std::uint8_t(9 * k) : rows.bytes[3 * p + k];
        rgba[4 * p + 3] = edge ? 0 : 255;
    }
    for (int threads : {1, 3}) {
        for (const bool alpha : {false, true}) {
            SCOPED_TRACE(std::to_string(threads) + (alpha ? " threads, alpha" : " threads"));
            const std::string png = written([&] {
                ASSERT_TRUE(begin_png(rows.columns, rows.rows, threads, alpha));
                for (int k = 0; k < rows.rows; ++k) {
                    const std::size_t y = std::size_t(scene_row(png_row_order, k, rows.rows));
                    ASSERT_TRUE(write_png_row(alpha ? rgba.data() + 4 * columns * y : rows.row(int(y))));
                }
                ASSERT_TRUE(finish_png());
            });
            const std::string data = zlib_inflated(png);
            const std::size_t row = 1 + (alpha ? 4 : 3) * columns;
            const int band = alpha ? 131 : 174;
            ASSERT_EQ(data.size(), row * std::size_t(rows.rows));
            for (int k = 0; k < band; ++k) EXPECT_EQ(data[std::size_t(k) * row], 2) << "Up, file row " << k;
            for (int k = rows.rows - band; k < rows.rows; ++k) {
                EXPECT_EQ(data[std::size_t(k) * row], 1) << "Sub, row " << k;
            }
        }
    }
}

// The pixels of filtered rows of red, green, blue and alpha, undone by
// PNG's rule for each of its five filters (a, b and c: the byte to the
// left, above, and above left; 0 off the image): each row's bytes top row
// first, without its filter byte; empty at a filter byte above 4. `used`
// gathers the filter of every row.
std::string rgba_unfiltered(const std::string& data, int columns, int rows, std::set<int>& used) {
    const std::size_t row = 4 * std::size_t(columns);
    if (data.size() != std::size_t(rows) * (row + 1)) return {};
    std::string pixels(std::size_t(rows) * row, '\0');
    for (int y = 0; y < rows; ++y) {
        const int filter = std::uint8_t(data[std::size_t(y) * (row + 1)]);
        used.insert(filter);
        for (std::size_t i = 0; i < row; ++i) {
            const std::size_t at = std::size_t(y) * row + i;
            const int x = std::uint8_t(data[std::size_t(y) * (row + 1) + 1 + i]);
            const int a = i >= 4 ? std::uint8_t(pixels[at - 4]) : 0;
            const int b = y > 0 ? std::uint8_t(pixels[at - row]) : 0;
            const int c = i >= 4 && y > 0 ? std::uint8_t(pixels[at - row - 4]) : 0;
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            const int predicted[5] = {0, a, b, (a + b) / 2, paeth};
            if (filter > 4) return {};
            pixels[at] = char(std::uint8_t(x + predicted[filter]));
        }
    }
    return pixels;
}

// With alpha the rows come blue, green, red, alpha, bottom row first, and
// the file is 8-bit RGBA that zlib inflates to those pixels, top row first,
// red first. The pixels are what a transparent picture holds: background
// of alpha 0 around opaque shapes, here noise in some bands and shading in
// others so that both filters are taken, and a colour that differs in
// every channel so that a swap or shift shows.
TEST_F(PngWriter, AlphaRowsDecodeToTheirPixels) {
    struct Case {
        const char* name;
        int columns, rows, threads;
    };
    const Case cases[] = {
        {"one_pixel", 1, 1, 1},
        {"odd_sizes", 13, 5, 1},
        {"bands_on_one_thread", 700, 500, 1},
        {"bands_on_threads", 1000, 1100, 3},
        {"few_rows_a_band", 60000, 7, 2},
        {"large_image_cut_finer", 1000, 2200, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t row = 4 * std::size_t(c.columns);
        std::vector<std::uint8_t> bytes(row * std::size_t(c.rows));
        std::uint32_t state = 7;
        for (int y = 0; y < c.rows; ++y) {
            for (int x = 0; x < c.columns; ++x) {
                std::uint8_t* pixel = bytes.data() + std::size_t(y) * row + 4 * std::size_t(x);
                const std::int64_t dx = x - c.columns / 2, dy = y - c.rows / 2;
                const bool opaque = 4 * (dx * dx + dy * dy) < std::int64_t{c.columns} * c.rows + 1;
                state = state * 1103515245u + 12345u;
                const bool noisy = y % 400 < 200;
                for (int k = 0; k < 3; ++k) {
                    const auto shade = std::uint8_t(noisy ? state >> (8 * k + 8) : x / 3 + y / 5 + 60 * k);
                    pixel[k] = opaque ? shade : std::uint8_t(10 + 30 * k);
                }
                pixel[3] = opaque ? 255 : 0;
            }
        }
        const auto png_on = [&](int threads) {
            return written([&] {
                ASSERT_TRUE(begin_png(c.columns, c.rows, threads, true));
                for (int k = 0; k < c.rows; ++k) {
                    const int y = scene_row(png_row_order, k, c.rows);
                    ASSERT_TRUE(write_png_row(bytes.data() + std::size_t(y) * row));
                }
                ASSERT_TRUE(finish_png());
            });
        };
        const std::string png = png_on(c.threads);
        if (c.threads > 1) {
            EXPECT_TRUE(png_on(1) == png) << "the same bytes on one thread";
        }
        ASSERT_GE(png.size(), 29u);
        EXPECT_EQ(png.substr(24, 5), std::string("\x08\x06\0\0\0", 5)) << "8 bits, RGBA, not interlaced";
        std::string expected;
        for (int k = 0; k < c.rows; ++k) {
            const std::uint8_t* pixel = bytes.data() + std::size_t(scene_row(png_row_order, k, c.rows)) * row;
            for (std::size_t i = 0; i < row; i += 4) {
                expected += char(pixel[i + 2]);
                expected += char(pixel[i + 1]);
                expected += char(pixel[i]);
                expected += char(pixel[i + 3]);
            }
        }
        std::set<int> used;
        EXPECT_TRUE(rgba_unfiltered(zlib_inflated(png), c.columns, c.rows, used) == expected);
        if (c.rows >= 1000) {
            EXPECT_EQ(used, (std::set<int>{1, 2})) << "both filters tried on the pixels";
        }
    }
}

// A file whose writes fail past a given length, unbuffered, so that each
// write of the PNG writer meets the failure itself.
struct LimitedFile {
    std::size_t limit;
    std::size_t taken = 0;
};

std::FILE* limited_file(LimitedFile& file) {
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char*, std::size_t size) -> ssize_t {
        auto& f = *static_cast<LimitedFile*>(cookie);
        if (f.taken + size > f.limit) return -1;
        f.taken += size;
        return ssize_t(size);
    };
    std::FILE* stream = fopencookie(&file, "wb", io);
    if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

// A write that fails at the very end (the last band, the checksum or the
// end marker) fails the finish, which alone can tell; one byte more and
// everything is written.
TEST_F(PngWriter, FailedLastWriteFailsTheFinish) {
    const Rows rows(600, 600);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const std::size_t size = png_of(rows, threads).size();
        for (const std::size_t short_by :
             {std::size_t{1}, std::size_t{12}, std::size_t{13}, std::size_t{24}, std::size_t{25}, std::size_t{0}}) {
            SCOPED_TRACE(short_by);
            LimitedFile limited{size - short_by};
            file3 = limited_file(limited);
            ASSERT_NE(file3, nullptr);
            ASSERT_TRUE(begin_png(rows.columns, rows.rows, threads));
            for (int k = 0; k < rows.rows; ++k) (void)write_png_row(rows.row(rows.rows - 1 - k));
            EXPECT_EQ(finish_png(), short_by == 0);
            std::fclose(file3);
            file3 = nullptr;
            if (short_by == 0) {
                EXPECT_EQ(limited.taken, size);
            }
        }
    }
}

// The header: 8-bit RGB, no alpha, not interlaced, and the size, big-endian.
TEST_F(PngWriter, HeaderIsEightBitRgbNotInterlaced) {
    const std::string png = png_of(Rows(300, 2));
    EXPECT_EQ(png.substr(8, 21), std::string("\0\0\0\x0dIHDR\0\0\x01\x2c\0\0\0\x02\x08\x02\0\0\0", 21));
}

TEST_F(PngWriter, RefusesWhatIsNoImage) {
    const Rows rows(4, 3);
    struct Case {
        const char* name;
        int columns, rows, given;  // size, and the rows then written
    };
    const Case cases[] = {
        {"no_columns", 0, 3, 0},
        {"no_rows", 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        written([&] { EXPECT_FALSE(begin_png(c.columns, c.rows)); });
    }
    written([&] {
        ASSERT_TRUE(begin_png(4, 3));
        EXPECT_TRUE(write_png_row(rows.row(2)));
        EXPECT_TRUE(write_png_row(rows.row(1)));
        EXPECT_FALSE(finish_png()) << "a row missing";
    });
    written([&] {
        ASSERT_TRUE(begin_png(4, 3));
        for (int y = 2; y >= 0; --y) EXPECT_TRUE(write_png_row(rows.row(y)));
        EXPECT_FALSE(write_png_row(rows.row(0))) << "a row too many";
    });
    written([&] { EXPECT_FALSE(write_png_row(rows.row(0))) << "no image begun"; });
}

// A full device fails the rows once a band goes out; the row check of
// file3 sees it, as it does for Targa bytes, and so does the end.
TEST_F(PngWriter, WriteErrorsReachTheRowsAndTheEnd) {
    if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const Rows rows(600, 600);  // noise: several bands, each more than the stream buffer
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        file3 = std::fopen("/dev/full", "wb");
        ASSERT_NE(file3, nullptr);
        ASSERT_TRUE(begin_png(rows.columns, rows.rows, threads));
        bool all_written = true;
        for (int k = 0; k < rows.rows; ++k) all_written = write_png_row(rows.row(rows.rows - 1 - k)) && all_written;
        // Compressed on the caller's thread, the first band is written
        // while rows still come; on threads, maybe only at the end.
        if (threads == 1) {
            EXPECT_FALSE(all_written);
        }
        EXPECT_FALSE(finish_png());
        EXPECT_NE(std::ferror(file3), 0);
        std::fclose(file3);
        file3 = nullptr;
    }
}

// A scene traced by the row workers top row first into PNG shows what the
// program's Targa file of it shows.
TEST_F(PngWriter, TracedTopFirstShowsTheProgramsTarga) {
    const std::string molecule = (fs::path(MOLRAY_SOURCE_DIR) / "examples" / "methionine.mol").string();
    const std::vector<std::string> args = {"/I" + molecule, "/W61", "/H47", "/X20", "/Y-30"};
    TempDir dir;
    std::vector<std::string> run_args = args;
    run_args.push_back("/Tm.tga");
    ASSERT_EQ(run_molray(dir, run_args).status, 0);
    const Rgb expected = from_targa(read_file(dir / "m.tga"));

    captured_stdout([&] {
        for (const std::string& a : args) ASSERT_EQ(process_commandline(a), SwitchOutcome::applied);
        ASSERT_EQ(scale_view(1), ScaledView::fits);
        get_sphere_vals();
        ASSERT_EQ(prepare_scene(1), SceneOutcome::ready);
    });
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        const int rows = int(height);
        const std::string png = written([&] {
            ASSERT_TRUE(begin_png(row_length(), rows));
            start_row_workers(threads, png_row_order == RowOrder::top_first);
            for (TracedBand band = get_traced_band(); band.rows > 0; band = get_traced_band()) {
                for (int k = 0; k < band.rows; ++k) {
                    EXPECT_TRUE(write_png_row(band.bytes + 3 * std::size_t(k) * std::size_t(row_length())));
                }
                release_traced_band();
            }
            stop_row_workers();
            ASSERT_TRUE(finish_png());
        });
        expect_decodes_to(png, expected);
    }
}

// The program's --png file shows what its Targa file of the same run shows,
// smoothed and scaled too, traced and compressed on one thread or several.
TEST_F(PngWriter, ProgramsPngShowsItsTarga) {
    const std::string molecule = (fs::path(MOLRAY_SOURCE_DIR) / "examples" / "gdp.mol").string();
    const std::string paper = (fs::path(MOLRAY_SOURCE_DIR) / "examples" / "paper.dat").string();
    struct Case {
        std::vector<std::string> args;
        const char* threads;
    };
    const Case cases[] = {
        {{"/W61", "/H47", "/X20"}, "1"},
        {{"/W61", "/H47", "/X20", "/C" + paper, "--antialias=3"}, "4"},
        // Several bands of rows, so several compressing threads.
        {{"/W300", "/H500", "--scale=2", "--antialias=2"}, "6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " threads " + c.threads);
        TempDir dir;
        const testing::Launch threads{.environment = {{"MOLRAY_THREADS", c.threads}}};
        std::vector<std::string> args = c.args;
        args.push_back("/I" + molecule);
        args.push_back("/Tm.tga");
        const auto targa = run_molray(dir, args, threads);
        ASSERT_EQ(targa.status, 0);
        args.back() = "/Tm.png";
        args.insert(args.begin() + 1, "--png");
        const auto png = run_molray(dir, args, threads);
        ASSERT_EQ(png.status, 0);
        EXPECT_EQ(png.err, "");
        std::string expected_out = targa.out;
        for (std::size_t at; (at = expected_out.find("m.tga")) != std::string::npos;)
            expected_out.replace(at, 5, "m.png");
        const std::size_t at = expected_out.rfind("Targa image file");
        expected_out.replace(at, 5, "PNG");
        EXPECT_EQ(png.out, expected_out);
        expect_decodes_to(read_file(dir / "m.png"), from_targa(read_file(dir / "m.tga")));
    }
}

// A PNG run that cannot write ends as a Targa run does: the error on the
// console, status 1, nothing of it left and the earlier image kept.
TEST_F(PngWriter, ProgramsFailedPngKeepsTheEarlierImage) {
    const std::string molecule = (fs::path(MOLRAY_SOURCE_DIR) / "examples" / "gdp.mol").string();
    TempDir dir;
    write_file(dir / "m.png", "earlier");
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        const auto r = run_molray(dir, {"--png", "/I" + molecule, "/Tm.png", "/W900", "/H900"},
                                  {.environment = {{"MOLRAY_THREADS", threads}}, .in_child = [] {
                                       const struct rlimit limit = {4096, 4096};
                                       setrlimit(RLIMIT_FSIZE, &limit);
                                   }});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.ends_with("error writing file m.png \n")) << r.out.substr(r.out.size() - 60);
        EXPECT_EQ(read_file(dir / "m.png"), "earlier");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
    // No pixels: PNG holds no such image, and nothing is touched.
    const auto empty = run_molray(dir, {"--png", "/I" + molecule, "/Tm.png", "/W0"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err,
              "molray: --png: a PNG image needs at least one column and one row, not 0 x 400\n" + testing::usage);
    EXPECT_EQ(read_file(dir / "m.png"), "earlier");
}

}  // namespace
}  // namespace molray
