// The image as PNG: 8-bit RGB without alpha, not interlaced, each row
// compressed as it is written, so that no more than a row is held.
#pragma once

#include <cstdint>

#include "output/row_order.h"

namespace molray {

/// PNG stores the top row first: the pixel loop writes the scene's rows in
/// this order, scene_row(png_row_order, k, rows) for k = 0, 1, ...
inline constexpr RowOrder png_row_order = RowOrder::top_first;

/// Whether this build can write PNG at all (it was built with libspng).
bool png_available();

/// Starts a PNG image of `columns` x `rows` pixels on file3: writes the
/// signature and the header, and makes the one row buffer the rows are
/// converted in. False when it cannot: a size PNG does not hold (no columns
/// or no rows), a build without PNG, no memory, or a write that failed.
[[nodiscard]] bool begin_png(int columns, int rows);

/// Compresses the next row of the file, `columns` pixels' bytes as trace_row
/// gives them (blue, green, red), and writes what is ready to file3. Rows
/// come in png_row_order. False once anything failed; a failed write also
/// shows in the row check of file3.
[[nodiscard]] bool write_png_row(const std::uint8_t* bytes);

/// After the last row: writes the end of the image data and the end marker
/// and lets the image go. False when rows were missing or a write failed.
/// The caller still closes file3 (and checks that close).
[[nodiscard]] bool finish_png();

/// Lets an unfinished image go without writing more; harmless when there is
/// none. For a run that ends without its image.
void discard_png();

}  // namespace molray
