#include "tracer/rows/row_workers.h"

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "scene/scene.h"
#include "scene/view.h"
#include "tracer/culled/row_scan.h"
#include "tracer/rows/antialias.h"
#include "tracer/rows/trace_row.h"

namespace molray {

namespace {

constexpr int bands_per_thread = 2;  // one traced while the writer has the other
constexpr int max_threads = 256;

// What the rows in flight and the threads tracing them may hold, whatever the
// width and the thread count: a thread costs its slots and what it holds
// itself (the tracer's memo of shaded points, 128 KiB, its stack, and the
// scan of a row's band of spheres, which a million atoms in a small image
// make megabytes large), so wide images and crowded bands get fewer threads
// rather than more memory.
constexpr std::size_t memory_budget = std::size_t{32} << 20;
constexpr std::size_t bytes_per_thread = std::size_t{160} << 10;
// Of that, what the threads' scans of crowded bands may hold together: with
// a million atoms in a small image the scans, not the rows, would take it all.
constexpr std::size_t scan_budget = std::size_t{16} << 20;

std::mutex lock;
std::condition_variable band_done;  // a worker finished a band
std::condition_variable slot_free;  // the writer released a band, or stop
std::vector<std::thread> workers;
std::vector<std::uint8_t> slots;  // slots of rows_per_band rows each
// Bands are counted in the file's order: band b holds rows b * rows_per_band
// onwards of the file, and row k of the file is scene row k, or, top row
// first, rows - 1 - k.
std::vector<int> band_in_slot;  // the band a slot holds once traced, else -1
int slot_count = 1;
bool from_top = false;
int mean_of = 1;  // each pixel the mean of mean_of x mean_of traced ones
int rows = 0;     // rows 0 .. rows - 1 are traced
int bands = 0;
int next_band = 0;  // the next band a worker takes
int released = 0;   // bands 0 .. released - 1 are written
int asked = 0;      // the band the writer asks for next
bool stopping = false;
bool exit_hook = false;

// A row's pixel bytes as the writer gets them: the smoothed image's when
// smoothing.
std::size_t row_bytes() { return 3 * std::size_t(row_length() / mean_of); }

// Where a row of the smoothed image is traced and added up, one for each
// thread that traces: a traced row and its sums.
struct MeanRows {
    std::vector<std::uint8_t> traced;
    std::vector<std::uint32_t> sums;
    void make() {
        if (mean_of == 1) return;
        traced.assign(3 * std::size_t(row_length()), 0);
        sums.assign(row_bytes(), 0);
    }
};
MeanRows own_mean_rows;  // the caller's, when no thread traces

std::uint8_t* slot_of(int band) { return slots.data() + std::size_t(band % slot_count) * rows_per_band * row_bytes(); }

int rows_of(int band) {
    const int first = band * rows_per_band;
    return rows - first < rows_per_band ? rows - first : rows_per_band;
}

// Band b's rows into its slot, in the file's order.
void trace_band(int band, MeanRows& mean_rows) {
    std::uint8_t* bytes = slot_of(band);
    for (int k = 0; k < rows_of(band); ++k) {
        const int row = band * rows_per_band + k;
        trace_mean_row(std::int16_t(from_top ? rows - 1 - row : row), mean_of, bytes + std::size_t(k) * row_bytes(),
                       mean_rows.traced.data(), mean_rows.sums.data());
    }
}

// One worker: takes bands, in order, while there are slots for them.
void work() {
    prepare_tracing_thread();
    MeanRows mean_rows;
    mean_rows.make();
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        // A band may be taken once the band that last used its slot is written.
        slot_free.wait(held, [] { return stopping || next_band >= bands || next_band < released + slot_count; });
        if (stopping || next_band >= bands) return;
        const int band = next_band++;
        held.unlock();
        trace_band(band, mean_rows);
        held.lock();
        band_in_slot[std::size_t(band % slot_count)] = band;
        band_done.notify_one();
    }
}

}  // namespace

int threads_for_image(int most) {
    // The trace's time on one thread, t: about 40 ns a pixel, and 4 ns for
    // each sphere in each row's set-up; and what each thread costs to start,
    // to warm and to hand its bands over, about 0.3 ms on a busy machine. k
    // threads then take about t / k + 0.3 ms k, least for k = sqrt(t / 0.3
    // ms). Measured on 200 atoms at 400 x 400, medians of 21 runs in turn:
    // 1 thread 11.0 ms, 4 threads 9.3, 6 threads 9.1, 10 threads 10.6.
    const double image_rows = double(image_extent(height));
    const double seconds = double(row_length()) * image_rows * 40e-9 + image_rows * double(num_spheres) * 4e-9;
    const double best = std::sqrt(seconds / 3e-4);
    if (!(best >= 2)) return 1;
    return best < double(most) ? int(best) : most;
}

void start_row_workers(int threads, bool top_first, int antialias) {
    stop_row_workers();
    from_top = top_first;
    mean_of = antialias < 1 ? 1 : antialias;
    rows = image_extent(height) / mean_of;
    bands = (rows + rows_per_band - 1) / rows_per_band;
    // Never more threads than bands, nor more than a fixed cap, nor more
    // than the memory budget holds.
    int count = threads < 1 ? 1 : threads;
    if (count > max_threads) count = max_threads;
    if (count > bands) count = bands < 1 ? 1 : bands;
    // A smoothing thread also holds a traced row and its sums.
    const std::size_t mean_bytes =
        mean_of == 1 ? 0 : 3 * std::size_t(row_length()) + sizeof(std::uint32_t) * row_bytes();
    const std::size_t thread_bytes =
        bytes_per_thread + row_scan_bytes() + std::size_t(bands_per_thread) * rows_per_band * row_bytes() + mean_bytes;
    const std::size_t scan_bytes = row_scan_bytes();
    auto affordable = int(memory_budget / thread_bytes);
    if (scan_bytes > 0 && std::size_t(affordable) > scan_budget / scan_bytes)
        affordable = int(scan_budget / scan_bytes);
    if (count > affordable) count = affordable < 1 ? 1 : affordable;
    next_band = 0;
    released = 0;
    asked = 0;
    stopping = false;
    slot_count = count == 1 ? 1 : count * bands_per_thread;
    slots.assign(std::size_t(slot_count) * rows_per_band * row_bytes(), 0);
    band_in_slot.assign(std::size_t(slot_count), -1);
    if (count == 1) {
        prepare_tracing_thread();
        own_mean_rows.make();
        return;
    }
    if (!exit_hook) exit_hook = std::atexit(stop_row_workers) == 0;
    workers.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads, or the caller traces the bands itself
        }
    }
    if (workers.empty()) prepare_tracing_thread();
}

TracedBand get_traced_band() {
    const int band = asked;
    if (band >= bands) return {nullptr, 0};
    if (workers.empty()) {
        trace_band(band, own_mean_rows);
    } else {
        std::unique_lock<std::mutex> held(lock);
        band_done.wait(held, [band] { return band_in_slot[std::size_t(band % slot_count)] == band; });
    }
    return {slot_of(band), rows_of(band)};
}

void release_traced_band() {
    ++asked;
    if (workers.empty()) return;
    {
        std::lock_guard<std::mutex> held(lock);
        released = asked;
    }
    slot_free.notify_one();
}

void stop_row_workers() {
    {
        std::lock_guard<std::mutex> held(lock);
        stopping = true;
    }
    slot_free.notify_all();
    for (std::thread& worker : workers) worker.join();
    workers.clear();
}

}  // namespace molray
