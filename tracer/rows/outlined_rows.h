// The rows of an outlined image: each traced row keeps, beside its bytes,
// the sphere and the depth of every pixel, in a window of the rows within
// the outline's radius, so that a row is outlined once the rows below and
// above it are traced; then it is smoothed and given alpha as any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tracer/rows/outline.h"

namespace molray {

/// A thread's window and sums, sized once for the image.
struct OutlineRoom {
    OutlineWindow window;
    std::vector<std::uint8_t> traced;  // the window's rows' bytes, 3 a pixel
    std::vector<std::uint8_t> opaque;  // a row's pixels that show something, or are outline pixels
    std::vector<std::uint32_t> sums;
    /// For outlines of `radius` traced pixels, with the jump of the depth
    /// range `range`, in an image smoothed `mean_of` times, with or without
    /// alpha. Reads row_length() and the traced image's height.
    void make(int radius, double range, int mean_of, bool alpha);
};

/// Rows y0 .. y1 - 1 of the written image (`mean_of` (n) times coarser than
/// the one traced), outlined: a traced pixel is an outline pixel as
/// mark_outline_row says, and its bytes become 0, 0, 0 before the n x n
/// mean (trace_mean_row's) and alpha are taken; an outline pixel is opaque.
/// Row y goes to out + row_bytes (y - y0), or with `descending` to
/// out + row_bytes (y1 - 1 - y). Traces the band's traced rows and the
/// window's radius of rows on each side of them.
void trace_outlined_rows(int y0, int y1, int mean_of, bool alpha, OutlineRoom& room, std::uint8_t* out,
                         std::size_t row_bytes, bool descending);

}  // namespace molray
