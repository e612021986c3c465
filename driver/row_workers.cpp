#include "driver/row_workers.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "output/interruption.h"
#include "scene/view.h"
#include "tracer/antialias.h"
#include "tracer/ray_trace.h"

namespace molray {

namespace {

// A thread takes a band of neighbouring rows at a time: they hit many of the
// same points, which it then shades once. Rooms for two bands per thread:
// enough that a thread rarely waits for the writer, few enough that rows in
// flight stay bounded.
constexpr int band = 4;
constexpr int rooms_per_thread = 2 * band;
constexpr int max_threads = 256;

// What the rows in flight and the threads tracing them may hold, whatever the
// width and the thread count: a thread costs its rooms and what it holds
// itself (the tracer's memo of shaded points, 128 KiB, and its stack), so
// wide images get fewer threads rather than more memory.
constexpr std::size_t memory_budget = std::size_t{32} << 20;
constexpr std::size_t bytes_per_thread = std::size_t{160} << 10;

std::mutex lock;
std::condition_variable row_done;   // a worker finished a row
std::condition_variable room_free;  // the writer released a row, or stop
std::vector<std::thread> workers;
std::vector<std::uint8_t> rooms;  // rooms of row_length() pixels' bytes each
// Rows are counted in the file's order: row k of the file is the scene's
// row scene_row(order, k, rows).
std::vector<int> row_in_room;     // the row a room holds once traced, else -1
int room_count = 1;
RowOrder order = RowOrder::bottom_first;
int mean_of = 1;                  // each row the mean of this many traced rows, and columns
std::size_t room_bytes = 0;       // a row's pixel bytes
int rows = 0;                     // rows 0 .. rows - 1 are traced
int next_row = 0;                 // the next row a worker takes
int released = 0;                 // rows 0 .. released - 1 are written
int asked = 0;                    // the row the writer asked for last
bool stopping = false;
bool exit_hook = false;

// Where a row of the smoothed image is traced and added up: one traced row
// and its sums, for each thread that traces.
struct MeanRoom {
    std::vector<std::uint8_t> traced;
    std::vector<std::uint32_t> sums;
    void make() {
        if (mean_of == 1) return;
        traced.assign(3 * std::size_t(row_length()), 0);
        sums.assign(3 * std::size_t(row_length() / mean_of), 0);
    }
};
MeanRoom own_mean_room;  // the caller's, when no thread traces

int image_rows() {
    // As many as the pixel loop asks for.
    return image_extent(height) / mean_of;
}

std::uint8_t* room_of(int y) { return rooms.data() + std::size_t(y % room_count) * room_bytes; }

void trace_file_row(int y, MeanRoom& mean_room) {
    trace_mean_row(std::int16_t(scene_row(order, y, rows)), mean_of, room_of(y), mean_room.traced.data(),
                   mean_room.sums.data());
}

// One worker: takes bands of rows, in order, while there are rooms for them.
void work() {
    prepare_tracing_thread();
    MeanRoom mean_room;
    mean_room.make();
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        // A row may be taken once the row that last used its room is written.
        room_free.wait(held, [] {
            return stopping || next_row >= rows || next_row + band <= released + room_count;
        });
        if (stopping || next_row >= rows) return;
        const int first = next_row;
        const int end = first + band < rows ? first + band : rows;
        next_row = end;
        for (int y = first; y < end; ++y) {
            held.unlock();
            trace_file_row(y, mean_room);
            held.lock();
            row_in_room[std::size_t(y % room_count)] = y;
            row_done.notify_one();
        }
    }
}

}  // namespace

void start_row_workers(int threads, RowOrder file_order, int antialias) {
    stop_row_workers();
    order = file_order;
    mean_of = antialias < 1 ? 1 : antialias;
    rows = image_rows();
    // Never more threads than rows, nor more than a fixed cap, nor more than
    // the memory budget holds.
    int count = threads < 1 ? 1 : threads;
    if (count > max_threads) count = max_threads;
    if (count > rows) count = rows < 1 ? 1 : rows;
    room_bytes = 3 * std::size_t(row_length() / mean_of);
    // A smoothing thread also holds a traced row and its sums.
    const std::size_t mean_bytes =
        mean_of == 1 ? 0 : 3 * std::size_t(row_length()) + sizeof(std::uint32_t) * room_bytes;
    const std::size_t thread_bytes = bytes_per_thread + std::size_t(rooms_per_thread) * room_bytes + mean_bytes;
    const auto affordable = int(memory_budget / thread_bytes);
    if (count > affordable) count = affordable < 1 ? 1 : affordable;
    next_row = 0;
    released = 0;
    asked = 0;
    stopping = false;
    room_count = count == 1 ? 1 : count * rooms_per_thread;
    rooms.assign(std::size_t(room_count) * room_bytes, 0);
    row_in_room.assign(std::size_t(room_count), -1);
    if (count == 1) {
        own_mean_room.make();
        return;
    }
    if (!exit_hook) exit_hook = std::atexit(stop_row_workers) == 0;
    workers.reserve(std::size_t(count));
    // The workers start with the signals that end a run held, so that only
    // this thread runs the handler: one that ran on a worker could remove the
    // file while this thread writes into it, or find the cleanup taken by a
    // first signal's handler and end the run before that one has removed it.
    hold_interruptions();
    for (int k = 0; k < count; ++k) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads, or the caller traces the rows itself
        }
    }
    release_interruptions();
}

const std::uint8_t* get_traced_row(std::int16_t y) {
    const int k = scene_row(order, y, rows);
    asked = k;
    if (workers.empty()) {
        trace_file_row(k, own_mean_room);
        return room_of(k);
    }
    std::unique_lock<std::mutex> held(lock);
    row_done.wait(held, [k] { return row_in_room[std::size_t(k % room_count)] == k; });
    return room_of(k);
}

void release_traced_row() {
    if (workers.empty()) return;
    {
        std::lock_guard<std::mutex> held(lock);
        released = asked + 1;
    }
    room_free.notify_one();
}

void stop_row_workers() {
    {
        std::lock_guard<std::mutex> held(lock);
        stopping = true;
    }
    room_free.notify_all();
    for (std::thread& worker : workers) worker.join();
    workers.clear();
}

}  // namespace molray
