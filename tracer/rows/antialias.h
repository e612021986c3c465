// Smooth edges: the image traced at n times the pixels, each n x n square of
// it made one pixel.
#pragma once

#include <cstdint>

namespace molray {

/// Row y of the image `mean_of` (n) times coarser than the one traced: each
/// of its row_length() / n pixels, per channel, the mean of the n x n traced
/// pixels it covers (columns n x .. n x + n - 1 of rows n y .. n y + n - 1),
/// as (sum + n n / 2) / (n n) in integers; its bytes into `bytes`. Traces the
/// n rows one after another with trace_row into `traced` (room for
/// row_length() pixels' bytes) and adds them up in `sums` (room for
/// 3 row_length() / n), so that no more than one traced row is held. The
/// caller owns both, so that nothing is allocated per row and threads may
/// trace rows side by side. With n = 1 it is trace_row into `bytes`.
void trace_mean_row(std::int16_t y, int mean_of, std::uint8_t* bytes, std::uint8_t* traced, std::uint32_t* sums);

}  // namespace molray
