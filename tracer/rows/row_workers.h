// The worker threads that trace an image's rows in bands, ahead of the
// writer, handed over in the file's order.
#pragma once

#include <cstdint>

namespace molray {

/// A band of traced rows in the order asked for, their pixel bytes one row
/// after another, row_length() pixels of three bytes each (row_length() / n
/// when smoothed), as trace_row gives them; `rows` is 0 once every row has been handed out.
struct TracedBand {
    const std::uint8_t* bytes;
    int rows;
};

/// Rows in a band: one hand-off to the writer each, and each traced by one
/// thread, whose shaded-point memo then serves the rows after the first.
inline constexpr int rows_per_band = 8;

/// The threads worth starting for this image, at most `most`: one for a
/// small image of few spheres, where starting and feeding more costs more
/// than they bring, up to `most` as the work grows. Call after
/// prepare_image.
int threads_for_image(int most);

/// Starts tracing the image's rows, bottom row first (or top row first),
/// with `threads` threads (at least 1), in bands of rows_per_band rows, each
/// band's pixel bytes into a slot of its own. Two slots a thread, and fewer
/// threads than asked for where their slots and their own memory would pass
/// a fixed budget, so memory grows neither with the image's height nor with
/// its width. With one thread no thread is started: each band is traced when
/// it is asked for. The threads start with the calling thread's signal mask.
/// With `antialias` n above 1 the rows are those of the image n times
/// coarser than the one traced, each pixel the mean of n x n traced ones
/// (trace_mean_row): image_extent(height) / n rows of row_length() / n
/// pixels. Call after prepare_image; the scene tables must not change until
/// stop_row_workers.
void start_row_workers(int threads, bool top_first = false, int antialias = 1);

/// The next band of rows; waits until it is traced. Each band is asked for
/// after the one before it was released.
TracedBand get_traced_band();

/// The band last asked for is written: its slot may take a later band.
void release_traced_band();

/// Stops every thread and waits for it; harmless when none runs. Also runs
/// at exit, so no thread outlives main however the run ends.
void stop_row_workers();

}  // namespace molray
