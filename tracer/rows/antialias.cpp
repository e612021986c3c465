#include "tracer/rows/antialias.h"

#include <cstddef>

#include "scene/pixel_byte.h"
#include "scene/scene.h"
#include "tracer/rows/trace_row.h"

namespace molray {

namespace {

void trace_opaque_mean(std::int16_t y, int mean_of, std::uint8_t* bytes, const MeanRoom& room) {
    const std::size_t columns = std::size_t(row_length()) / std::size_t(mean_of);
    const std::size_t step = 3 * std::size_t(mean_of);
    std::uint32_t* sums = room.sums;
    for (std::size_t i = 0; i < 3 * columns; ++i) sums[i] = 0;
    for (int j = 0; j < mean_of; ++j) {
        // The empty-pixel rule and the shaded-point memo of trace_row spare
        // what they spare on every row traced.
        trace_row(std::int16_t(mean_of * y + j), room.traced);
        for (std::size_t x = 0; x < columns; ++x) {
            const std::uint8_t* square = room.traced + x * step;
            std::uint32_t* sum = sums + 3 * x;
            for (std::size_t k = 0; k < step; k += 3) {
                sum[0] += square[k];
                sum[1] += square[k + 1];
                sum[2] += square[k + 2];
            }
        }
    }
    const std::uint32_t count = std::uint32_t(mean_of) * std::uint32_t(mean_of);
    for (std::size_t i = 0; i < 3 * columns; ++i) bytes[i] = std::uint8_t((sums[i] + count / 2) / count);
}

// With alpha: only the traced pixels that show something count toward the
// colour, so that the background's colour does not bleed into an edge that
// is composited onto another one.
void trace_alpha_mean(std::int16_t y, int mean_of, std::uint8_t* bytes, const MeanRoom& room) {
    const std::size_t columns = std::size_t(row_length()) / std::size_t(mean_of);
    const std::size_t n = std::size_t(mean_of);
    std::uint32_t* sums = room.sums;
    for (std::size_t i = 0; i < 4 * columns; ++i) sums[i] = 0;
    for (int j = 0; j < mean_of; ++j) {
        trace_row(std::int16_t(mean_of * y + j), room.traced, room.spheres);
        for (std::size_t x = 0; x < columns; ++x) {
            const std::uint8_t* square = room.traced + 3 * n * x;
            const std::int32_t* shown = room.spheres + n * x;
            std::uint32_t* sum = sums + 4 * x;
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint32_t opaque = shown[k] != -1;
                sum[0] += opaque * square[3 * k];
                sum[1] += opaque * square[3 * k + 1];
                sum[2] += opaque * square[3 * k + 2];
                sum[3] += opaque;
            }
        }
    }
    const PixelBytes back = pixel_bytes(background);
    const std::uint32_t count = std::uint32_t(mean_of) * std::uint32_t(mean_of);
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

}  // namespace

void trace_mean_row(std::int16_t y, int mean_of, bool alpha, std::uint8_t* bytes, const MeanRoom& room) {
    if (alpha) {
        trace_alpha_mean(y, mean_of < 1 ? 1 : mean_of, bytes, room);
    } else if (mean_of <= 1) {
        trace_row(y, bytes);
    } else {
        trace_opaque_mean(y, mean_of, bytes, room);
    }
}

}  // namespace molray
