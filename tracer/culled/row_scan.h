// The event scan of one row: where along it the candidate spheres change,
// and the candidates of each run of columns between two changes, nearest
// first.
#pragma once

#include <cstdint>
#include <vector>

namespace molray {

/// Runs shorter than this many columns are merged up to it, so that the
/// pixels of a large molecule's rows, where spheres begin and end every
/// column or two, still go through the search a batch at a time.
inline constexpr int merged_run = 16;

/// One row's scan, kept by its caller (each thread its own). Its storage is
/// on the heap, sized at the start of a row by the image's most crowded row
/// and band and kept from row to row, so the pixel loop allocates nothing.
struct RowScan {
    struct Event {
        std::int32_t x;       // column from which it holds
        std::int32_t sphere;  // k >= 0: the band's k-th sphere joins; ~k: it leaves
    };
    std::vector<Event> events, sorting;  // sorting: the radix sort's other half
    const std::int32_t* band = nullptr;  // the ranks of the row's band, ascending
    std::vector<std::uint64_t> in_run;   // which of them the run holds, a bit each
    std::size_t words = 0;               // of in_run in use
    std::vector<std::int32_t> active;    // the ranks in the run, ascending: nearest first
    std::vector<std::int32_t> deferred;  // the band's spheres that leave within a merged run, after it
    std::size_t count = 0, next = 0;     // events in use, and the first not yet passed
    std::size_t active_count = 0, deferred_count = 0;
    int x = 0;       // first column of the next run
    int extent = 0;  // columns of the row
};

/// Sizes `scan` for the most crowded row and band of the image
/// prepare_culling made; call it on each tracing thread before its first row.
void size_row_scan(RowScan& scan);

/// The bytes size_row_scan gives a thread's scan for this image, so that the
/// row workers can count them in their memory budget.
std::size_t row_scan_bytes();

/// Begins the runs of row y (0 .. extent_y - 1) for next_row_segment. Reads
/// only what prepare_culling made and the camera's eye; grows the scan's storage if
/// size_row_scan did not size it for this image.
void start_row_scan(int y, RowScan& scan);

/// The next run of columns [x0, x1) of the row, from column 0 to the last
/// pixel, with the depth ranks of the spheres its pixels test, ascending, in
/// `candidates` (valid until the next call): those whose span meets the
/// run. A run holds at least merged_run columns unless it ends the row.
/// Every sphere not listed has a root of -1.0 or a negative one for each of
/// these pixels' primary rays; no candidates means no ray can hit anything.
/// False after the last run.
bool next_row_segment(RowScan& scan, int& x0, int& x1, const std::int32_t*& candidates, int& count);

}  // namespace molray
