#include "tracer/rows/row_workers.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "scene/scene.h"
#include "scene/threads.h"
#include "scene/view.h"
#include "tracer/culled/row_scan.h"
#include "tracer/depth_range.h"
#include "tracer/rows/antialias.h"
#include "tracer/rows/outlined_rows.h"
#include "tracer/rows/trace_row.h"

namespace molray {

namespace {

constexpr int bands_per_thread = 2;  // one traced while the writer has the other
constexpr int max_threads = 256;
constexpr int max_outlined_band = 256;  // rows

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
std::vector<std::uint8_t> slots;  // slots of band_rows rows each
// Bands are counted in the file's order: band b holds rows b * band_rows
// onwards of the file, and row k of the file is scene row k, or, top row
// first, rows - 1 - k.
std::vector<int> band_in_slot;  // the band a slot holds once traced, else -1
int slot_count = 1;
bool from_top = false;
int mean_of = 1;     // each pixel the mean of mean_of x mean_of traced ones
bool alpha = false;  // four bytes a pixel, the fourth alpha
int outline = 0;     // the outlines' radius in traced pixels; 0 for none
double depth_range = 0;
int band_rows = rows_per_band;
int rows = 0;  // rows 0 .. rows - 1 are traced
int bands = 0;
int next_band = 0;  // the next band a worker takes
int released = 0;   // bands 0 .. released - 1 are written
int asked = 0;      // the band the writer asks for next
bool stopping = false;
bool out_of_memory = false;  // a worker's memory ran out: its band never comes
int workers_ready = 0;       // started and prepared to trace
int workers_failed = 0;      // started without the memory to trace
bool exit_hook = false;

// A row's pixel bytes as the writer gets them: the smoothed image's when
// smoothing.
std::size_t row_bytes() { return (alpha ? 4 : 3) * std::size_t(row_length() / mean_of); }

// What a thread holds besides its slots to trace a row of the smoothed or
// transparent image: a traced row, its sums, and with alpha the sphere of
// each traced pixel; outlined, the window of rows.
std::size_t mean_row_bytes() {
    if (outline > 0) {
        const std::size_t traced = std::size_t(row_length());
        // Bytes, sphere, depth, the run's ends, the vertical count, and the
        // nearest z where the window keeps it (OutlineWindow::make).
        const std::size_t shorts = outline >= 4 ? 5 : 4;
        const std::size_t per_pixel = 3 + sizeof(std::int32_t) + sizeof(std::int16_t) * shorts;
        const std::size_t kept = std::min(std::size_t(2) * std::size_t(outline) + 1, std::size_t(image_extent(height)));
        return kept * traced * per_pixel + traced * (1 + 2 * sizeof(std::int16_t)) +
               sizeof(std::uint32_t) * 4 * (traced / std::size_t(mean_of));
    }
    if (mean_of == 1 && !alpha) return 0;
    const std::size_t traced = std::size_t(row_length());
    return 3 * traced + sizeof(std::uint32_t) * (alpha ? 4 : 3) * (traced / std::size_t(mean_of)) +
           (alpha ? sizeof(std::int32_t) * traced : 0);
}

// Where a row of the smoothed image is traced and added up, one for each
// thread that traces.
struct MeanRows {
    std::vector<std::uint8_t> traced;
    std::vector<std::uint32_t> sums;
    std::vector<std::int32_t> spheres;
    MeanRoom room;
    OutlineRoom outlined;
    void make() {
        if (outline > 0) {
            outlined.make(outline, depth_range, mean_of, alpha);
            return;
        }
        if (mean_of == 1 && !alpha) return;
        const std::size_t length = std::size_t(row_length());
        traced.assign(3 * length, 0);
        sums.assign((alpha ? 4 : 3) * (length / std::size_t(mean_of)), 0);
        if (alpha) spheres.assign(length, -1);
        room = {traced.data(), sums.data(), spheres.data()};
    }
};
MeanRows own_mean_rows;  // the caller's, when no thread traces

std::uint8_t* slot_of(int band) {
    return slots.data() + std::size_t(band % slot_count) * std::size_t(band_rows) * row_bytes();
}

int rows_of(int band) {
    const int first = band * band_rows;
    return rows - first < band_rows ? rows - first : band_rows;
}

// Band b's rows into its slot, in the file's order.
void trace_band(int band, MeanRows& mean_rows) {
    std::uint8_t* bytes = slot_of(band);
    if (outline > 0) {
        const int first = band * band_rows, count = rows_of(band);
        const int y0 = from_top ? rows - first - count : first;
        trace_outlined_rows(y0, y0 + count, mean_of, alpha, mean_rows.outlined, bytes, row_bytes(), from_top);
        return;
    }
    for (int k = 0; k < rows_of(band); ++k) {
        const int row = band * band_rows + k;
        trace_mean_row(std::int16_t(from_top ? rows - 1 - row : row), mean_of, alpha,
                       bytes + std::size_t(k) * row_bytes(), mean_rows.room);
    }
}

// One worker: takes bands, in order, while there are slots for them.
void take_bands(MeanRows& mean_rows) {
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

// A worker without the memory to start ends at once, and the others (or
// the writer) trace its share; memory that runs out once it has taken a
// band is the writer's to report, on its own thread.
void work() {
    struct Ending {
        ~Ending() { end_tracing_thread(); }
    } ending;
    // A thread's first allocation or free makes the allocator map an arena
    // of its own. A worker whose rows allocate nothing (the parallel rays'
    // rows) would do that only as it ends, freeing its start-up record,
    // when every worker ends at once and each map waits for the others':
    // about 0.1 ms a thread on the writer's way out. Here the threads start
    // one after another. The pointer passes through a volatile, so that the
    // pair is not left out.
    void* volatile first = std::malloc(1);
    std::free(first);
    MeanRows mean_rows;
    try {
        prepare_tracing_thread();
        mean_rows.make();
    } catch (const std::bad_alloc&) {
        std::lock_guard<std::mutex> held(lock);
        ++workers_failed;
        band_done.notify_all();
        return;
    }
    {
        std::lock_guard<std::mutex> held(lock);
        ++workers_ready;
        band_done.notify_all();
    }
    try {
        take_bands(mean_rows);
    } catch (const std::bad_alloc&) {
        std::lock_guard<std::mutex> held(lock);
        out_of_memory = true;
        band_done.notify_all();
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

void start_row_workers(int threads, bool top_first, int antialias, bool transparent, int outline_radius) {
    stop_row_workers();
    from_top = top_first;
    mean_of = antialias < 1 ? 1 : antialias;
    alpha = transparent;
    outline = outline_radius < 0 ? 0 : outline_radius;
    depth_range = outline > 0 ? get_depth_range().range : 0;
    rows = image_extent(height) / mean_of;
    // An outlined band also traces the radius's rows on each side of it,
    // which the bands beside it trace again: bands tall enough that those
    // are at most a twentieth of its rows, up to a limit.
    band_rows = rows_per_band;
    if (outline > 0) {
        const long long wanted = (40LL * outline + mean_of - 1) / mean_of;
        const long long rounded = (wanted + rows_per_band - 1) / rows_per_band * rows_per_band;
        band_rows = int(std::clamp<long long>(rounded, rows_per_band, max_outlined_band));
        // But enough bands for every thread to take several: the last
        // bands to finish leave the other threads waiting.
        const long long most = (rows / (6LL * (threads < 1 ? 1 : threads))) / rows_per_band * rows_per_band;
        if (band_rows > most) band_rows = int(std::max<long long>(rows_per_band, most));
    }
    // Never more threads than bands, nor more than a fixed cap, nor more
    // than the memory budget holds.
    int count = threads < 1 ? 1 : threads;
    if (count > max_threads) count = max_threads;
    // A smoothing thread also holds a traced row and its sums.
    const std::size_t mean_bytes = mean_row_bytes();
    const std::size_t scan_bytes = row_scan_bytes();
    const auto affordable_with = [&](int band) {
        const std::size_t thread_bytes =
            bytes_per_thread + scan_bytes + std::size_t(bands_per_thread * band) * row_bytes() + mean_bytes;
        auto most = int(memory_budget / thread_bytes);
        if (scan_bytes > 0 && std::size_t(most) > scan_budget / scan_bytes) most = int(scan_budget / scan_bytes);
        return most;
    };
    // Tall outlined bands in wide images would leave threads idle for want
    // of memory for their slots: a thread that traces a few more side rows
    // does more than one that never starts.
    if (outline > 0) {
        while (band_rows > rows_per_band && affordable_with(band_rows) < count &&
               affordable_with(band_rows) < (rows + band_rows - 1) / band_rows &&
               affordable_with(band_rows - rows_per_band) > affordable_with(band_rows))
            band_rows -= rows_per_band;
    }
    bands = (rows + band_rows - 1) / band_rows;
    if (count > bands) count = bands < 1 ? 1 : bands;
    const int affordable = affordable_with(band_rows);
    if (count > affordable) count = affordable < 1 ? 1 : affordable;
    next_band = 0;
    released = 0;
    asked = 0;
    stopping = false;
    out_of_memory = false;
    workers_ready = workers_failed = 0;
    slot_count = count == 1 ? 1 : count * bands_per_thread;
    slots.assign(std::size_t(slot_count) * std::size_t(band_rows) * row_bytes(), 0);
    band_in_slot.assign(std::size_t(slot_count), -1);
    if (count == 1) {
        prepare_tracing_thread();
        own_mean_rows.make();
        return;
    }
    if (!exit_hook) exit_hook = std::atexit(stop_row_workers) == 0;
    workers.reserve(std::size_t(count));
    for (int k = 0; k < count; ++k) {
        std::thread worker = started_thread(work);
        if (!worker.joinable()) break;  // fewer threads, or the caller traces the bands itself
        workers.push_back(std::move(worker));
    }
    bool none_ready = false;
    {
        std::unique_lock<std::mutex> held(lock);
        band_done.wait(held, [] { return workers_ready + workers_failed == int(workers.size()); });
        none_ready = workers_ready == 0;
    }
    if (none_ready) stop_row_workers();
    if (workers.empty()) {
        prepare_tracing_thread();
        own_mean_rows.make();
    }
}

TracedBand get_traced_band() {
    const int band = asked;
    if (band >= bands) return {nullptr, 0};
    if (workers.empty()) {
        trace_band(band, own_mean_rows);
    } else {
        std::unique_lock<std::mutex> held(lock);
        band_done.wait(held, [band] { return out_of_memory || band_in_slot[std::size_t(band % slot_count)] == band; });
        if (out_of_memory) throw std::bad_alloc();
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
