// The image as PNG: 8-bit RGB, or RGBA for a transparent background, not
// interlaced. Rows are
// gathered in bands, which threads of the writer's own filter and compress
// side by side, each into a piece of the one image data stream; the pieces
// are written in order as they are ready. A few bands are held at a time,
// never the whole image.
#pragma once

#include <cstdint>

#include "output/row_order.h"

namespace molray {

/// PNG stores the top row first: the pixel loop writes the scene's rows in
/// this order, scene_row(png_row_order, k, rows) for k = 0, 1, ...
inline constexpr RowOrder png_row_order = RowOrder::top_first;

/// Whether this build can write PNG at all (it was built with zlib and libdeflate).
bool png_available();

/// Starts a PNG image of `columns` x `rows` pixels on file3, with `alpha`
/// of 8-bit RGBA (rows then come as blue, green, red, alpha): writes the
/// signature and the header, makes the bands' buffers and starts up to
/// `threads` threads that compress them (none for 1: each band is then
/// compressed on the caller's thread when it is full; fewer where their
/// memory would pass a fixed budget, or where the system has no more). False
/// when it cannot: a size PNG does not hold (no columns or no rows), a build
/// without PNG, or a write that failed. Memory that runs out, here or on a
/// compressor later, is std::bad_alloc from this or the call that would
/// have written the band.
[[nodiscard]] bool begin_png(int columns, int rows, int threads = 1, bool alpha = false);

/// Takes the next row of the file, `columns` pixels' bytes as trace_row
/// gives them (blue, green, red), and writes to file3 whatever bands are
/// compressed by now, in order. Rows come in png_row_order. False once
/// anything failed; a failed write also shows in the row check of file3.
[[nodiscard]] bool write_png_row(const std::uint8_t* bytes);

/// After the last row: waits for the last bands, writes them, the end of the
/// image data and the end marker, and lets the image go. False when rows
/// were missing or anything failed. The caller still closes file3 (and
/// checks that close).
[[nodiscard]] bool finish_png();

/// Lets an unfinished image go without writing more, its threads stopped;
/// harmless when there is none. For a run that ends without its image.
void discard_png();

}  // namespace molray
