#include "tracer/rows/antialias.h"

#include <bit>
#include <cstring>

#include "scene/pixel_byte.h"
#include "scene/scene.h"
#include "tracer/rows/trace_row.h"

namespace molray {

void add_to_mean(const std::uint8_t* traced, const std::int32_t* spheres, const std::uint8_t* opaque, int mean_of,
                 bool alpha, std::size_t columns, std::uint32_t* sums) {
    const std::size_t side = std::size_t(mean_of);
    if (!alpha) {
        const std::size_t step = 3 * side;
        for (std::size_t x = 0; x < columns; ++x) {
            const std::uint8_t* square = traced + x * step;
            std::uint32_t* sum = sums + 3 * x;
            for (std::size_t k = 0; k < step; k += 3) {
                sum[0] += square[k];
                sum[1] += square[k + 1];
                sum[2] += square[k + 2];
            }
        }
        return;
    }
    // Only the traced pixels that show something count toward the colour,
    // so that the background's colour does not bleed into an edge that is
    // composited onto another one.
    for (std::size_t x = 0; x < columns; ++x) {
        const std::uint8_t* square = traced + 3 * side * x;
        std::uint32_t* sum = sums + 4 * x;
        for (std::size_t k = 0; k < side; ++k) {
            const std::size_t c = side * x + k;
            const std::uint32_t shown = opaque != nullptr ? opaque[c] : spheres[c] != -1;
            sum[0] += shown * square[3 * k];
            sum[1] += shown * square[3 * k + 1];
            sum[2] += shown * square[3 * k + 2];
            sum[3] += shown;
        }
    }
}

void finish_mean(const std::uint32_t* sums, int mean_of, bool alpha, std::size_t columns, std::uint8_t* bytes) {
    const std::uint32_t count = std::uint32_t(mean_of) * std::uint32_t(mean_of);
    if (!alpha) {
        for (std::size_t i = 0; i < 3 * columns; ++i) bytes[i] = std::uint8_t((sums[i] + count / 2) / count);
        return;
    }
    const PixelBytes back = pixel_bytes(background);
    for (std::size_t x = 0; x < columns; ++x) {
        const std::uint32_t* sum = sums + 4 * x;
        std::uint8_t* out = bytes + 4 * x;
        const std::uint32_t h = sum[3];
        if (h > 0) {
            out[0] = std::uint8_t((sum[0] + h / 2) / h);
            out[1] = std::uint8_t((sum[1] + h / 2) / h);
            out[2] = std::uint8_t((sum[2] + h / 2) / h);
        } else {
            out[0] = back.b;
            out[1] = back.g;
            out[2] = back.r;
        }
        out[3] = std::uint8_t((h * 255 + count / 2) / count);
    }
}

namespace {

// A pixel's three colour bytes and its alpha at once: on a little-endian
// machine four bytes read from the traced row hold the pixel's three in
// their low three, and the fourth, the next pixel's, is replaced; the last
// pixel, which has no next, goes byte by byte. `shown(x)` says whether
// pixel x is opaque.
template <typename Shown>
void widen(const std::uint8_t* traced, std::size_t columns, std::uint8_t* bytes, Shown shown) {
    std::size_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 1 < columns; ++x) {
            std::uint32_t word;
            std::memcpy(&word, traced + 3 * x, sizeof word);
            word = (word & 0x00ffffffu) | (shown(x) ? 0xff000000u : 0u);
            std::memcpy(bytes + 4 * x, &word, sizeof word);
        }
    }
    for (; x < columns; ++x) {
        bytes[4 * x] = traced[3 * x];
        bytes[4 * x + 1] = traced[3 * x + 1];
        bytes[4 * x + 2] = traced[3 * x + 2];
        bytes[4 * x + 3] = shown(x) ? 255 : 0;
    }
}

}  // namespace

void add_alpha(const std::uint8_t* traced, const std::int32_t* spheres, const std::uint8_t* opaque, std::size_t columns,
               std::uint8_t* bytes) {
    if (opaque != nullptr) {
        widen(traced, columns, bytes, [opaque](std::size_t x) { return opaque[x] != 0; });
    } else {
        widen(traced, columns, bytes, [spheres](std::size_t x) { return spheres[x] != -1; });
    }
}

void trace_mean_row(std::int16_t y, int mean_of, bool alpha, std::uint8_t* bytes, const MeanRoom& room) {
    if (mean_of < 1) mean_of = 1;
    if (mean_of == 1 && !alpha) {
        trace_row(y, bytes);
        return;
    }
    if (mean_of == 1) {
        trace_row(y, room.traced, room.spheres);
        add_alpha(room.traced, room.spheres, nullptr, std::size_t(row_length()), bytes);
        return;
    }
    const std::size_t columns = std::size_t(row_length()) / std::size_t(mean_of);
    const std::size_t sums = (alpha ? 4 : 3) * columns;
    for (std::size_t i = 0; i < sums; ++i) room.sums[i] = 0;
    for (int j = 0; j < mean_of; ++j) {
        // The empty-pixel rule and the shaded-point memo of trace_row spare
        // what they spare on every row traced.
        trace_row(std::int16_t(mean_of * y + j), room.traced, alpha ? room.spheres : nullptr);
        add_to_mean(room.traced, room.spheres, nullptr, mean_of, alpha, columns, room.sums);
    }
    finish_mean(room.sums, mean_of, alpha, columns, bytes);
}

}  // namespace molray
