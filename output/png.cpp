#include "output/png.h"

#include <zlib.h>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "output/interruption.h"
#include "scene/scene.h"

namespace molray {

namespace {

// The image data is one zlib stream cut into bands of rows. Each band is
// compressed on its own as raw deflate, ended by a sync flush (the last by
// the stream's end), so the pieces join end to end into one stream; their
// checksums join with adler32_combine. Starting each band without the
// window of the one before costs about 0.2 % of the file.
//
// Each band is filtered all Sub or all Up, whichever the bytes' frequencies
// say codes into fewer bits: a picture of flat background and smoothly
// shaded spheres is mostly small equal differences along a row or down a
// column, and mixing the two row by row breaks the matches that one kind
// makes across rows. zlib's level 7 is told to stop looking for a longer
// match only at the longest that deflate codes (258, not its 128): at no
// cost in time that makes the file 0.5 to 1.5 % smaller. bench/README.md
// measures these against the other levels and ImageMagick's default.
constexpr int compression_level = 7;
constexpr int good_match = 8, lazy_match = 32, nice_match = 258, max_chain = 256;
constexpr int memory_level = 9;
constexpr int compression_strategy = Z_DEFAULT_STRATEGY;
// About this many bytes of filtered rows make a band: many bands, so that
// all threads have work from early on, each long enough for its matches.
constexpr std::size_t band_bytes = std::size_t{1} << 19;
constexpr int max_threads = 64;

constexpr std::uint8_t filter_sub = 1;
constexpr std::uint8_t filter_up = 2;

enum class State { free, filling, queued, done };

struct Band {
    std::vector<std::uint8_t> rows;   // a filter byte and the row's red, green, blue, for each row
    std::vector<std::uint8_t> above;  // the row above the band, unfiltered; zeros for the first
    // Both as they come (blue, green, red) until a compressor takes the band.
    std::vector<std::uint8_t> chunk;  // the band's IDAT chunk, once compressed
    int count = 0;                    // rows held
    bool first = false;               // the zlib header goes before it
    bool last = false;                // the stream ends with it
    uLong adler = 0;                  // of the filtered rows
    bool compressed = false;          // false when compressing failed
    State state = State::free;
};

std::mutex lock;
std::condition_variable band_queued;  // a band to compress, or stop
std::condition_variable band_done;    // a band compressed
std::vector<std::thread> compressors;
std::vector<Band> bands;    // band k is held in bands[k % bands.size()]
std::size_t row_bytes = 0;  // a row's red, green, blue
int band_rows = 1;
int image_rows = 0;
int rows_taken = 0;
long filling = 0;           // the band the rows go into
long next_to_compress = 0;  // the next queued band a compressor takes
long queued_bands = 0;      // bands 0 .. queued_bands - 1 are queued or done
long next_to_write = 0;     // the next band whose chunk goes to file3
bool stopping = false;
bool failed = false;
bool exit_hook = false;
uLong stream_adler = 1;              // of every band written so far
std::vector<std::uint8_t> last_row;  // the last row of the band before, unfiltered

Band& band_of(long k) { return bands[std::size_t(k % long(bands.size()))]; }

void put_u32(std::uint8_t* out, std::uint32_t value) {
    out[0] = std::uint8_t(value >> 24);
    out[1] = std::uint8_t(value >> 16);
    out[2] = std::uint8_t(value >> 8);
    out[3] = std::uint8_t(value);
}

// A chunk whose data starts 8 bytes into `chunk`: its length, type and CRC
// filled in around them.
void seal_chunk(std::vector<std::uint8_t>& chunk, const char* type) {
    const std::size_t length = chunk.size() - 8;
    put_u32(chunk.data(), std::uint32_t(length));
    for (int i = 0; i < 4; ++i) chunk[std::size_t(4 + i)] = std::uint8_t(type[i]);
    const uLong crc = crc32(crc32(0, Z_NULL, 0), chunk.data() + 4, uInt(length + 4));
    chunk.resize(chunk.size() + 4);
    put_u32(chunk.data() + chunk.size() - 4, std::uint32_t(crc));
}

bool write_bytes(const std::uint8_t* bytes, std::size_t length) {
    return std::fwrite(bytes, 1, length, file3) == length;
}

// The bits a row's filtered bytes take when each is coded by its
// frequency in the row: what an entropy coder could make of them.
double coded_bits(const std::uint32_t* counts, std::size_t length) {
    double bits = double(length) * std::log2(double(length));
    for (int value = 0; value < 256; ++value) {
        if (counts[value] != 0) bits -= double(counts[value]) * std::log2(double(counts[value]));
    }
    return bits;
}

// Rows come as trace_row gives them, blue, green, red; PNG takes red,
// green, blue.
void to_rgb(std::uint8_t* pixels) {
    for (std::size_t i = 0; i < row_bytes; i += 3) {
        const std::uint8_t blue = pixels[i];
        pixels[i] = pixels[i + 2];
        pixels[i + 2] = blue;
    }
}

// The filter of a whole band: Sub or Up, whichever rows take fewer bits
// coded by their bytes' frequencies.
std::uint8_t band_filter(const Band& band) {
    double sub = 0, up = 0;
    const std::uint8_t* above = band.above.data();
    std::uint32_t sub_counts[256], up_counts[256];
    for (int r = 0; r < band.count; ++r) {
        const std::uint8_t* row = band.rows.data() + std::size_t(r) * (row_bytes + 1) + 1;
        std::memset(sub_counts, 0, sizeof sub_counts);
        std::memset(up_counts, 0, sizeof up_counts);
        for (std::size_t i = 0; i < 3; ++i) {
            ++sub_counts[row[i]];
            ++up_counts[std::uint8_t(row[i] - above[i])];
        }
        for (std::size_t i = 3; i < row_bytes; ++i) {
            ++sub_counts[std::uint8_t(row[i] - row[i - 3])];
            ++up_counts[std::uint8_t(row[i] - above[i])];
        }
        sub += coded_bits(sub_counts, row_bytes);
        up += coded_bits(up_counts, row_bytes);
        above = row;
    }
    return sub <= up ? filter_sub : filter_up;
}

// Filters the band's rows in place, the last first, so that the row above
// each one is still unfiltered.
void filter_band(Band& band, std::uint8_t filter) {
    for (int r = band.count - 1; r >= 0; --r) {
        std::uint8_t* row = band.rows.data() + std::size_t(r) * (row_bytes + 1);
        row[0] = filter;
        std::uint8_t* pixels = row + 1;
        if (filter == filter_up) {
            const std::uint8_t* above = r == 0 ? band.above.data() : pixels - (row_bytes + 1);
            for (std::size_t i = 0; i < row_bytes; ++i) pixels[i] = std::uint8_t(pixels[i] - above[i]);
        } else {
            for (std::size_t i = row_bytes; i-- > 3;) pixels[i] = std::uint8_t(pixels[i] - pixels[i - 3]);
        }
    }
}

// Filters and compresses one band into its chunk, with the stream's deflate
// state `z` of the calling thread.
bool compress_band(Band& band, z_stream& z) {
    if (!band.first) to_rgb(band.above.data());
    for (int r = 0; r < band.count; ++r) to_rgb(band.rows.data() + std::size_t(r) * (row_bytes + 1) + 1);
    filter_band(band, band_filter(band));
    const std::size_t length = std::size_t(band.count) * (row_bytes + 1);
    band.adler = adler32(adler32(0, Z_NULL, 0), band.rows.data(), uInt(length));
    if (deflateReset(&z) != Z_OK) return false;
    // After each reset, which puts back the level's own search.
    if (deflateTune(&z, good_match, lazy_match, nice_match, max_chain) != Z_OK) return false;
    std::vector<std::uint8_t>& chunk = band.chunk;
    chunk.resize(8);
    if (band.first) {
        // The zlib header: a 32 KiB window, the level's flag, and the check
        // that makes the two bytes a multiple of 31.
        const unsigned cmf = 0x78;
        unsigned flg = 3u << 6;
        flg += 31 - (cmf * 256 + flg) % 31;
        chunk.push_back(std::uint8_t(cmf));
        chunk.push_back(std::uint8_t(flg));
    }
    // Out through a piece of the thread's own, so that the chunk holds only
    // what the band compressed to: a few percent of its rows.
    z.next_in = band.rows.data();
    z.avail_in = uInt(length);
    const int flush = band.last ? Z_FINISH : Z_SYNC_FLUSH;
    std::uint8_t piece[1 << 14];
    for (;;) {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        const int result = deflate(&z, flush);
        chunk.insert(chunk.end(), piece, piece + (sizeof piece - z.avail_out));
        if (result == Z_STREAM_END) break;
        if (result != Z_OK && result != Z_BUF_ERROR) return false;
        // A flush is complete once deflate leaves room unused.
        if (flush == Z_SYNC_FLUSH && z.avail_in == 0 && z.avail_out > 0) break;
    }
    seal_chunk(chunk, "IDAT");
    return true;
}

bool compress_safely(Band& band, z_stream& z) {
    try {
        return compress_band(band, z);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool start_deflate(z_stream& z) {
    z = z_stream{};
    if (deflateInit2(&z, compression_level, Z_DEFLATED, -15, memory_level, compression_strategy) != Z_OK) return false;
    return true;
}

void compress_bands() {
    z_stream z;
    const bool ready = start_deflate(z);
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        band_queued.wait(held, [] { return stopping || next_to_compress < queued_bands; });
        if (stopping) break;
        Band& band = band_of(next_to_compress++);
        held.unlock();
        const bool compressed = ready && compress_safely(band, z);
        held.lock();
        band.compressed = compressed;
        band.state = State::done;
        band_done.notify_all();
    }
    held.unlock();
    if (ready) deflateEnd(&z);
}

// The deflate state of the caller's thread, for an image without
// compressor threads.
z_stream own_z;
bool own_z_ready = false;

// Writes to file3 every band that is compressed, in order; with `wait_for`,
// first waits until band `wait_for` is written too.
bool write_ready_bands(long wait_for = -1) {
    for (;;) {
        Band* band = nullptr;
        {
            std::unique_lock<std::mutex> held(lock);
            if (next_to_write <= wait_for) {
                band_done.wait(held, [] { return band_of(next_to_write).state == State::done; });
            }
            if (next_to_write < queued_bands && band_of(next_to_write).state == State::done) {
                band = &band_of(next_to_write);
            }
        }
        if (band == nullptr) return !failed;
        const std::size_t length = std::size_t(band->count) * (row_bytes + 1);
        if (!band->compressed || !write_bytes(band->chunk.data(), band->chunk.size())) failed = true;
        stream_adler = adler32_combine(stream_adler, band->adler, z_off_t(length));
        std::lock_guard<std::mutex> held(lock);
        band->count = 0;
        band->state = State::free;
        ++next_to_write;
    }
}

// Hands the full band to a compressor, or compresses it here.
void queue_band(Band& band) {
    band.last = rows_taken == image_rows;
    band.first = filling == 0;
    // The next band's first row is filtered against this band's last.
    const std::uint8_t* tail = band.rows.data() + std::size_t(band.count - 1) * (row_bytes + 1) + 1;
    last_row.assign(tail, tail + row_bytes);
    if (compressors.empty()) {
        band.compressed = own_z_ready && compress_safely(band, own_z);
        std::lock_guard<std::mutex> held(lock);
        band.state = State::done;
        ++queued_bands;
    } else {
        std::lock_guard<std::mutex> held(lock);
        band.state = State::queued;
        ++queued_bands;
        band_queued.notify_one();
    }
    ++filling;
}

void stop_compressors() {
    {
        std::lock_guard<std::mutex> held(lock);
        stopping = true;
    }
    band_queued.notify_all();
    for (std::thread& thread : compressors) thread.join();
    compressors.clear();
}

bool begin(int columns, int rows, int threads) {
    row_bytes = 3 * std::size_t(columns);
    band_rows = int(band_bytes / (row_bytes + 1));
    if (band_rows < 1) band_rows = 1;
    if (band_rows > rows) band_rows = rows;
    image_rows = rows;
    rows_taken = 0;
    filling = next_to_compress = queued_bands = next_to_write = 0;
    stopping = false;
    failed = false;
    stream_adler = adler32(0, Z_NULL, 0);
    int count = threads < 1 ? 1 : threads;
    if (count > max_threads) count = max_threads;
    const long band_count = (long(rows) + band_rows - 1) / band_rows;
    if (count > band_count) count = int(band_count);
    // A band for each thread to compress, one to fill meanwhile and one
    // that waits to be written after a later one was done first: more
    // measured no faster.
    bands.resize(count == 1 ? 1 : std::size_t(count + 2));
    for (Band& band : bands) {
        band.rows.assign(std::size_t(band_rows) * (row_bytes + 1), 0);
        band.above.assign(row_bytes, 0);
        band.chunk.clear();
        band.count = 0;
        band.state = State::free;
    }
    last_row.assign(row_bytes, 0);

    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header(8);
    header.resize(8 + 13, 0);
    put_u32(header.data() + 8, std::uint32_t(columns));
    put_u32(header.data() + 12, std::uint32_t(rows));
    header[16] = 8;  // bits per sample
    header[17] = 2;  // red, green, blue
    // Compression, filter method and interlace all 0: deflate, the five
    // filters, rows in order.
    seal_chunk(header, "IHDR");
    if (!write_bytes(signature, sizeof signature) || !write_bytes(header.data(), header.size())) return false;

    if (count > 1) {
        if (!exit_hook) exit_hook = std::atexit(discard_png) == 0;
        // The threads start with the signals that end a run held: only the
        // thread that writes the file runs the handler.
        hold_interruptions();
        for (int k = 0; k < count; ++k) {
            try {
                compressors.emplace_back(compress_bands);
            } catch (const std::system_error&) {
                break;  // fewer threads; with none, the writer compresses
            }
        }
        release_interruptions();
    }
    if (compressors.empty()) {
        bands.resize(1);
        own_z_ready = start_deflate(own_z);
        if (!own_z_ready) return false;
    }
    return true;
}

}  // namespace

bool png_available() { return true; }

bool begin_png(int columns, int rows, int threads) {
    discard_png();
    if (columns <= 0 || rows <= 0 || std::size_t(columns) > (std::size_t{1} << 29)) return false;
    bool started = false;
    try {
        started = begin(columns, rows, threads);
    } catch (const std::bad_alloc&) {
        started = false;
    }
    if (!started) discard_png();
    return started;
}

bool write_png_row(const std::uint8_t* bytes) {
    if (bands.empty() || failed || rows_taken >= image_rows) return false;
    Band& band = band_of(filling);
    if (band.state != State::filling) {
        // The band's room is free once the band it held before is written.
        if (!write_ready_bands(filling - long(bands.size()))) return false;
        band.above = last_row;
        band.state = State::filling;
    }
    std::memcpy(band.rows.data() + std::size_t(band.count) * (row_bytes + 1) + 1, bytes, row_bytes);
    ++band.count;
    ++rows_taken;
    if (band.count == band_rows || rows_taken == image_rows) {
        queue_band(band);
        if (!write_ready_bands()) return false;
    }
    return !failed;
}

bool finish_png() {
    bool finished = !bands.empty() && !failed && rows_taken == image_rows && write_ready_bands(filling - 1);
    if (finished) {
        // The stream's checksum, once every band's is known, then the end.
        std::vector<std::uint8_t> check(8 + 4);
        put_u32(check.data() + 8, std::uint32_t(stream_adler));
        seal_chunk(check, "IDAT");
        std::vector<std::uint8_t> end(8);
        seal_chunk(end, "IEND");
        finished = write_bytes(check.data(), check.size()) && write_bytes(end.data(), end.size());
    }
    discard_png();
    return finished;
}

void discard_png() {
    stop_compressors();
    bands.clear();
    if (own_z_ready) deflateEnd(&own_z);
    own_z_ready = false;
    image_rows = 0;
    rows_taken = 0;
}

}  // namespace molray
