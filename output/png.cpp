#include "output/png.h"

#include <spng.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "scene/scene.h"

namespace molray {

namespace {

// Each row as its difference from the row above, run-length coded: a
// picture of flat background and smoothly shaded spheres is mostly runs of
// small equal differences, and zlib's run-length search takes a fifth to a
// half longer than its fastest level and makes files smaller by a third or
// more. Trying every filter on each row, or searching for longer matches,
// shrinks the file by up to a further third at several times the time
// (bench/README.md has the measurement).
constexpr int compression_level = 1;  // the run-length search has no levels
constexpr int compression_strategy = Z_RLE;
constexpr int filter_choice = SPNG_FILTER_CHOICE_UP;

spng_ctx* context = nullptr;
std::vector<std::uint8_t> rgb_row;  // one row, red, green, blue
int image_rows = 0;
int rows_written = 0;

// The encoder writes through file3, so that its bytes take the same way as
// the Targa ones: the stream buffer, the row check and the close.
int write_to_file3(spng_ctx*, void*, void* bytes, std::size_t length) {
    return std::fwrite(bytes, 1, length, file3) == length ? 0 : SPNG_IO_ERROR;
}

}  // namespace

bool png_available() { return true; }

bool begin_png(int columns, int rows) {
    discard_png();
    if (columns <= 0 || rows <= 0) return false;
    context = spng_ctx_new(SPNG_CTX_ENCODER);
    if (context == nullptr) return false;
    spng_ihdr header{};
    header.width = std::uint32_t(columns);
    header.height = std::uint32_t(rows);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    header.compression_method = 0;
    header.filter_method = 0;
    header.interlace_method = 0;
    // Before the first row, so that no allocation waits for the pixel loop.
    rgb_row.assign(3 * std::size_t(columns), 0);
    image_rows = rows;
    rows_written = 0;
    const bool started = spng_set_png_stream(context, write_to_file3, nullptr) == 0 &&
                         spng_set_ihdr(context, &header) == 0 &&
                         spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, compression_level) == 0 &&
                         spng_set_option(context, SPNG_IMG_COMPRESSION_STRATEGY, compression_strategy) == 0 &&
                         spng_set_option(context, SPNG_FILTER_CHOICE, filter_choice) == 0 &&
                         spng_encode_image(context, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE) == 0;
    if (!started) discard_png();
    return started;
}

bool write_png_row(const std::uint8_t* bytes) {
    if (context == nullptr || rows_written >= image_rows) return false;
    const std::size_t length = rgb_row.size();
    for (std::size_t i = 0; i < length; i += 3) {
        rgb_row[i] = bytes[i + 2];
        rgb_row[i + 1] = bytes[i + 1];
        rgb_row[i + 2] = bytes[i];
    }
    const int result = spng_encode_row(context, rgb_row.data(), length);
    ++rows_written;
    // The last row is told by the end of the image.
    return result == 0 || (result == SPNG_EOI && rows_written == image_rows);
}

bool finish_png() {
    const bool finished =
        context != nullptr && rows_written == image_rows && spng_encode_chunks(context) == 0;
    discard_png();
    return finished;
}

void discard_png() {
    if (context != nullptr) spng_ctx_free(context);
    context = nullptr;
    image_rows = 0;
    rows_written = 0;
}

}  // namespace molray
