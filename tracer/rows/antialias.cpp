#include "tracer/rows/antialias.h"

#include <cstddef>

#include "tracer/rows/trace_row.h"

namespace molray {

void trace_mean_row(std::int16_t y, int mean_of, std::uint8_t* bytes, std::uint8_t* traced, std::uint32_t* sums) {
    if (mean_of <= 1) {
        trace_row(y, bytes);
        return;
    }
    const std::size_t columns = std::size_t(row_length()) / std::size_t(mean_of);
    const std::size_t step = 3 * std::size_t(mean_of);
    for (std::size_t i = 0; i < 3 * columns; ++i) sums[i] = 0;
    for (int j = 0; j < mean_of; ++j) {
        // The empty-pixel rule and the shaded-point memo of trace_row spare
        // what they spare on every row traced.
        trace_row(std::int16_t(mean_of * y + j), traced);
        for (std::size_t x = 0; x < columns; ++x) {
            const std::uint8_t* square = traced + x * step;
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

}  // namespace molray
