#pragma once

#include <cstdint>

#include "output/row_order.h"
#include "scene/scene.h"

namespace molray {

/// Starts tracing the image's rows in the order the file stores them (bottom
/// row first, or top row first), with `threads` threads (at least 1) besides
/// the caller, each row's pixel bytes into a room of their own. A few rooms
/// per thread, and fewer threads than asked for where their rooms and their
/// own memory would pass a fixed budget, so memory grows neither with the
/// image's height nor with its width. With one thread no thread is started:
/// each row is traced when it is asked for. With `antialias` n above 1 the
/// rows are those of the image n times coarser than the scene, each pixel
/// the mean of n x n traced ones (trace_mean_row): image_extent(height) / n
/// rows of row_length() / n pixels. Call after prepare_image; the scene
/// tables must not change until stop_row_workers.
void start_row_workers(int threads, RowOrder order = RowOrder::bottom_first, int antialias = 1);

/// Row y's pixel bytes, row_length() pixels (row_length() / n when smoothed)
/// as trace_row gives them; waits
/// until the row is traced. Rows are asked for in the order given to
/// start_row_workers, from the first, each after the one before was released.
const std::uint8_t* get_traced_row(std::int16_t y);

/// The row last asked for is written: its room may take a later row.
void release_traced_row();

/// Stops every thread and waits for it; harmless when none runs. Also runs
/// at exit, so no thread outlives main however the run ends.
void stop_row_workers();

}  // namespace molray
