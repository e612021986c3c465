#include "output/png.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "output/deflate_join.h"
#include "scene/scene.h"
#include "scene/threads.h"

namespace molray {

namespace {

// The image data is one zlib stream cut into bands of rows. Each band is
// compressed on its own as a whole raw deflate stream, then made joinable
// (output/deflate_join.h), so the pieces join end to end into one stream;
// their checksums join with adler32_combine. Starting each band without the
// window of the one before costs about 0.2 % of the file.
//
// libdeflate's level 7 makes files about as small as zlib's level 7 with
// its longest matches in half the time. Each band is filtered all Sub or
// all Up: a picture of flat background and smoothly shaded spheres is
// mostly small equal differences along a row or down a column, and mixing
// the two row by row breaks the matches that one kind makes across rows.
// Which of the two a band takes, a fast compression of a few of its rows
// each way tells better than the bytes' frequencies do. bench/README.md
// measures these against the other choices and ImageMagick's default.
constexpr int compression_level = 7;
constexpr int trial_level = 1;
// The rows of a band that the trial compresses, taken from its middle.
constexpr int trial_share = 10;
// About this many bytes of filtered rows make a band: many bands, so that
// all threads have work from early on, each long enough for its matches.
constexpr std::size_t band_bytes = std::size_t{1} << 19;
constexpr int max_threads = 64;
constexpr int alpha_large_image_bands = 16;
constexpr int alpha_image_bands = 80;
// What the compressors and the bands they work on may hold, whatever the
// width and the thread count, as the rows in flight have a budget of their
// own: a compressor costs its two compressors (libdeflate 1.14: 653 KiB at
// level 7, 198 KiB at level 1), its room for a band's deflate stream and the
// trial's rows, and a band filled and compressed; two bands more wait
// beside them. Short of memory beyond that, fewer compressors start.
constexpr std::size_t memory_budget = std::size_t{32} << 20;
constexpr std::size_t compressors_bytes = std::size_t{1} << 20;

constexpr std::uint8_t filter_sub = 1;
constexpr std::uint8_t filter_up = 2;

enum class State { free, filling, queued, done };

struct Band {
    std::vector<std::uint8_t> rows;   // a filter byte and the row's red, green, blue (alpha), for each row
    std::vector<std::uint8_t> above;  // the row above the band, unfiltered; zeros for the first
    // Both as they come (blue, green, red, alpha) until a compressor filters the band.
    std::vector<std::uint8_t> chunk;  // the band's IDAT chunk, once compressed
    int count = 0;                    // rows held
    bool first = false;               // the zlib header goes before it
    bool last = false;                // the stream ends with it
    uLong adler = 0;                  // of the filtered rows
    bool compressed = false;          // false when compressing failed
    bool out_of_memory = false;       // why it failed
    State state = State::free;
};

std::mutex lock;
std::condition_variable band_queued;  // a band to compress, or stop
std::condition_variable band_done;    // a band compressed
std::vector<std::thread> compressors;
std::vector<Band> bands;    // band k is held in bands[k % bands.size()]
std::size_t row_bytes = 0;  // a row's red, green, blue (and alpha)
bool with_alpha = false;
int band_rows = 1;
int image_rows = 0;
int rows_taken = 0;
long filling = 0;           // the band the rows go into
long next_to_compress = 0;  // the next queued band a compressor takes
long queued_bands = 0;      // bands 0 .. queued_bands - 1 are queued or done
long next_to_write = 0;     // the next band whose chunk goes to file3
bool stopping = false;
bool failed = false;
int compressors_ready = 0;   // started and holding their compressors
int compressors_failed = 0;  // started without the memory for them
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

// The stream's error flag too: after a failed write, an unbuffered stream
// may still count a later write as whole.
bool write_bytes(const std::uint8_t* bytes, std::size_t length) {
    return std::fwrite(bytes, 1, length, file3) == length && std::ferror(file3) == 0;
}

// A thread's two compressors, and room for what they write.
class Deflater {
  public:
    Deflater()
        : full_(libdeflate_alloc_compressor(compression_level)), trial_(libdeflate_alloc_compressor(trial_level)) {}
    ~Deflater() {
        libdeflate_free_compressor(full_);
        libdeflate_free_compressor(trial_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool ready() const { return full_ != nullptr && trial_ != nullptr; }

    // The bytes a trial compression of `length` bytes takes.
    std::size_t trial_size(const std::uint8_t* data, std::size_t length) {
        std::uint8_t* out = room(length);
        return libdeflate_deflate_compress(trial_, data, length, out, room_.size());
    }

    // Compresses `length` bytes as a whole raw deflate stream after the end
    // of `out`.
    bool compress(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& out) {
        std::uint8_t* room_start = room(length);
        const std::size_t size = libdeflate_deflate_compress(full_, data, length, room_start, room_.size());
        if (size == 0) return false;
        out.insert(out.end(), room_.data(), room_.data() + size);
        return true;
    }

    // Where the trial filters a band's middle rows.
    std::vector<std::uint8_t> sample;

  private:
    std::uint8_t* room(std::size_t length) {
        const std::size_t bound = libdeflate_deflate_compress_bound(nullptr, length);
        if (room_.size() < bound) room_.resize(bound);
        return room_.data();
    }

    libdeflate_compressor* full_;
    libdeflate_compressor* trial_;
    std::vector<std::uint8_t> room_;
};

// Writes the row `pixels` filtered by `filter` against `above`, the row
// above it, to `out`, which may be `pixels` itself. Both rows come as
// trace_row gives them, blue, green, red (and alpha), and the filtered row
// is red, green, blue (and alpha), as PNG takes it: one pass, front to
// back, each pixel read before it is written.
template <std::size_t channels>
void filter_pixels(std::uint8_t filter, const std::uint8_t* pixels, const std::uint8_t* above, std::uint8_t* out) {
    if (filter == filter_up) {
        for (std::size_t i = 0; i < row_bytes; i += channels) {
            const std::uint8_t blue = std::uint8_t(pixels[i] - above[i]);
            out[i + 1] = std::uint8_t(pixels[i + 1] - above[i + 1]);
            out[i] = std::uint8_t(pixels[i + 2] - above[i + 2]);
            out[i + 2] = blue;
            if constexpr (channels == 4) out[i + 3] = std::uint8_t(pixels[i + 3] - above[i + 3]);
        }
    } else {
        std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;  // of the pixel to the left
        for (std::size_t i = 0; i < row_bytes; i += channels) {
            const std::uint8_t b = pixels[i], g = pixels[i + 1], r = pixels[i + 2];
            out[i] = std::uint8_t(r - red);
            out[i + 1] = std::uint8_t(g - green);
            out[i + 2] = std::uint8_t(b - blue);
            red = r;
            green = g;
            blue = b;
            if constexpr (channels == 4) {
                const std::uint8_t a = pixels[i + 3];
                out[i + 3] = std::uint8_t(a - alpha);
                alpha = a;
            }
        }
    }
}

// Each byte of `x` less the same byte of `y`, modulo 256, and blue and red
// swapped: for two pixels of four bytes held in a word, least significant
// byte first.
inline std::uint64_t filtered_pair(std::uint64_t x, std::uint64_t y) {
    constexpr std::uint64_t high = 0x8080808080808080u;
    const std::uint64_t d = ((x | high) - (y & ~high)) ^ ((x ^ ~y) & high);
    constexpr std::uint64_t green_alpha = 0xff00ff00ff00ff00u, blue = 0x000000ff000000ffu;
    return (d & green_alpha) | (d >> 16 & blue) | (d & blue) << 16;
}

// filter_pixels<4>, two pixels a step: the alpha rows are a third longer
// than those without, and this pass over them a third cheaper. Little-endian
// only, as the words' byte order is.
void filter_pixel_pairs(std::uint8_t filter, const std::uint8_t* pixels, const std::uint8_t* above, std::uint8_t* out) {
    const std::size_t pairs = row_bytes / 8;
    std::uint64_t left = 0;  // the pixel before the pair, in the high half
    for (std::size_t k = 0; k < pairs; ++k) {
        std::uint64_t x, y;
        std::memcpy(&x, pixels + 8 * k, 8);
        if (filter == filter_up) {
            std::memcpy(&y, above + 8 * k, 8);
        } else {
            y = x << 32 | left >> 32;
            left = x;
        }
        const std::uint64_t d = filtered_pair(x, y);
        std::memcpy(out + 8 * k, &d, 8);
    }
    if (row_bytes % 8 != 0) {
        // An odd pixel at the end, read as the low half of a pair.
        const std::size_t i = 8 * pairs;
        std::uint32_t x32, y32;
        std::memcpy(&x32, pixels + i, 4);
        if (filter == filter_up) {
            std::memcpy(&y32, above + i, 4);
        } else {
            y32 = std::uint32_t(left >> 32);
        }
        const auto d = std::uint32_t(filtered_pair(x32, y32));
        std::memcpy(out + i, &d, 4);
    }
}

void filter_row(std::uint8_t filter, const std::uint8_t* pixels, const std::uint8_t* above, std::uint8_t* out) {
    if (with_alpha && std::endian::native == std::endian::little) {
        filter_pixel_pairs(filter, pixels, above, out);
    } else if (with_alpha) {
        filter_pixels<4>(filter, pixels, above, out);
    } else {
        filter_pixels<3>(filter, pixels, above, out);
    }
}

const std::uint8_t* pixels_of(const Band& band, int r) {
    return band.rows.data() + std::size_t(r) * (row_bytes + 1) + 1;
}

const std::uint8_t* above_of(const Band& band, int r) { return r == 0 ? band.above.data() : pixels_of(band, r - 1); }

// A row of alpha pixels filtered by `filter` for the trial alone: its
// colour bytes only, red, green, blue. Alpha changes only at the edges of
// what is drawn, where it is large whichever the filter; left in, it tells
// the trial less about the colours, which make most of the file.
void trial_colours(std::uint8_t filter, const std::uint8_t* pixels, const std::uint8_t* above, std::uint8_t* out) {
    std::uint8_t red = 0, green = 0, blue = 0;  // of the pixel to the left, or above
    for (std::size_t i = 0, o = 0; i < row_bytes; i += 4, o += 3) {
        if (filter == filter_up) {
            blue = above[i];
            green = above[i + 1];
            red = above[i + 2];
        }
        out[o] = std::uint8_t(pixels[i + 2] - red);
        out[o + 1] = std::uint8_t(pixels[i + 1] - green);
        out[o + 2] = std::uint8_t(pixels[i] - blue);
        if (filter == filter_sub) {
            blue = pixels[i];
            green = pixels[i + 1];
            red = pixels[i + 2];
        }
    }
}

// The filter of a whole band: Sub or Up, whichever a trial compression of
// its middle rows makes the smaller (of their colours, with alpha).
std::uint8_t band_filter(const Band& band, Deflater& deflater) {
    int count = band.count / trial_share;
    if (count < 1) count = 1;
    const int first = (band.count - count) / 2;
    const std::size_t trial_row = with_alpha ? row_bytes / 4 * 3 : row_bytes;
    const std::size_t length = std::size_t(count) * (trial_row + 1);
    deflater.sample.resize(length);
    std::size_t sizes[2] = {0, 0};
    const std::uint8_t filters[2] = {filter_sub, filter_up};
    for (int f = 0; f < 2; ++f) {
        for (int r = 0; r < count; ++r) {
            std::uint8_t* out = deflater.sample.data() + std::size_t(r) * (trial_row + 1);
            out[0] = filters[f];
            if (with_alpha) {
                trial_colours(filters[f], pixels_of(band, first + r), above_of(band, first + r), out + 1);
            } else {
                filter_row(filters[f], pixels_of(band, first + r), above_of(band, first + r), out + 1);
            }
        }
        sizes[f] = deflater.trial_size(deflater.sample.data(), length);
    }
    return sizes[0] <= sizes[1] ? filter_sub : filter_up;
}

// Filters the band's rows in place, the last first, so that the row above
// each one is still as it came.
void filter_band(Band& band, std::uint8_t filter) {
    for (int r = band.count - 1; r >= 0; --r) {
        std::uint8_t* row = band.rows.data() + std::size_t(r) * (row_bytes + 1);
        row[0] = filter;
        filter_row(filter, row + 1, above_of(band, r), row + 1);
    }
}

// Filters and compresses one band into its chunk, with the calling
// thread's compressors.
bool compress_band(Band& band, Deflater& deflater) {
    filter_band(band, band_filter(band, deflater));
    const std::size_t length = std::size_t(band.count) * (row_bytes + 1);
    band.adler = libdeflate_adler32(1, band.rows.data(), length);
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
    const std::size_t start = chunk.size();
    if (!deflater.compress(band.rows.data(), length, chunk)) return false;
    if (!band.last && !make_joinable(chunk, start)) return false;
    seal_chunk(chunk, "IDAT");
    return true;
}

bool compress_safely(Band& band, Deflater& deflater) {
    band.out_of_memory = false;
    try {
        return compress_band(band, deflater);
    } catch (const std::bad_alloc&) {
        band.out_of_memory = true;
        return false;
    }
}

// A compressor thread that cannot have its compressors ends at once, and
// the others (or the writer) do its share.
void compress_bands() {
    std::unique_ptr<Deflater> made;
    try {
        made = std::make_unique<Deflater>();
    } catch (const std::bad_alloc&) {}
    std::unique_lock<std::mutex> held(lock);
    if (made == nullptr || !made->ready()) {
        ++compressors_failed;
        band_done.notify_all();
        return;
    }
    ++compressors_ready;
    band_done.notify_all();
    Deflater& deflater = *made;
    for (;;) {
        band_queued.wait(held, [] { return stopping || next_to_compress < queued_bands; });
        if (stopping) break;
        Band& band = band_of(next_to_compress++);
        held.unlock();
        const bool compressed = compress_safely(band, deflater);
        held.lock();
        band.compressed = compressed;
        band.state = State::done;
        band_done.notify_all();
    }
}

// The compressors of the caller's thread, for an image without compressor
// threads.
std::unique_ptr<Deflater> own_deflater;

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
        // Its memory ran out on a compressor: the run ends as it would have
        // here.
        if (band->out_of_memory) throw std::bad_alloc();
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
    const std::uint8_t* tail = pixels_of(band, band.count - 1);
    last_row.assign(tail, tail + row_bytes);
    if (compressors.empty()) {
        band.compressed = compress_safely(band, *own_deflater);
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

bool begin(int columns, int rows, int threads, bool alpha) {
    with_alpha = alpha;
    row_bytes = (alpha ? 4 : 3) * std::size_t(columns);
    band_rows = int(band_bytes / (row_bytes + 1));
    if (band_rows < 1) band_rows = 1;
    if (band_rows > rows) band_rows = rows;
    image_rows = rows;
    rows_taken = 0;
    filling = next_to_compress = queued_bands = next_to_write = 0;
    stopping = false;
    failed = false;
    stream_adler = adler32(0, Z_NULL, 0);
    // Half as many compressors as the tracer has threads: with as many, the
    // two sets of threads take turns on the cores and the run is slower.
    int count = threads < 1 ? 1 : (threads + 1) / 2;
    if (count > max_threads) count = max_threads;
    // A band of alpha rows takes longer to compress than one of the same
    // bytes without, and in a large image the compressors set the pace: cut
    // finer, so that each of the compressors of a machine of some 16 cores
    // has several bands to the end and the last ones are short, though not
    // so fine that restarting each band costs much. A small image, whose few
    // bands take little time, keeps them whole. The bands, and so the bytes,
    // are the same for any number of threads.
    if (alpha && rows / band_rows >= alpha_large_image_bands) {
        const int shared = rows / alpha_image_bands;
        const int least = int(band_bytes / 4 / (row_bytes + 1));
        band_rows = std::min(band_rows, std::max({shared, least, 1}));
    }
    const long band_count = (long(rows) + band_rows - 1) / band_rows;
    if (count > band_count) count = int(band_count);
    const std::size_t band_length = std::size_t(band_rows) * (row_bytes + 1);
    const std::size_t held_band = band_length + libdeflate_deflate_compress_bound(nullptr, band_length) + row_bytes;
    const std::size_t per_compressor = compressors_bytes + libdeflate_deflate_compress_bound(nullptr, band_length) +
                                       band_length / trial_share + held_band;
    const auto affordable = long((memory_budget - std::min(memory_budget, 2 * held_band)) / per_compressor);
    if (count > affordable) count = affordable < 1 ? 1 : int(affordable);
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
    header[16] = 8;              // bits per sample
    header[17] = alpha ? 6 : 2;  // red, green, blue, and alpha
    // Compression, filter method and interlace all 0: deflate, the five
    // filters, rows in order.
    seal_chunk(header, "IHDR");
    if (!write_bytes(signature, sizeof signature) || !write_bytes(header.data(), header.size())) return false;

    if (count > 1) {
        if (!exit_hook) exit_hook = std::atexit(discard_png) == 0;
        compressors_ready = compressors_failed = 0;
        std::size_t room = 0;
        try {
            compressors.reserve(std::size_t(count));
            room = std::size_t(count);
        } catch (const std::bad_alloc&) {
            // No room to keep a compressor: the writer compresses.
        }
        for (std::size_t k = 0; k < room; ++k) {
            std::thread compressor = started_thread(compress_bands);
            if (!compressor.joinable()) break;  // fewer threads; with none, the writer compresses
            compressors.push_back(std::move(compressor));
        }
        // Bands go to the compressors that could start, and to none if all
        // of them lacked the memory.
        std::unique_lock<std::mutex> held(lock);
        band_done.wait(held, [] { return compressors_ready + compressors_failed == int(compressors.size()); });
        const bool none = compressors_ready == 0;
        held.unlock();
        if (none) stop_compressors();
    }
    if (compressors.empty()) {
        bands.resize(1);
        own_deflater = std::make_unique<Deflater>();
        if (!own_deflater->ready()) throw std::bad_alloc();
    }
    return true;
}

}  // namespace

bool png_available() { return true; }

bool begin_png(int columns, int rows, int threads, bool alpha) {
    discard_png();
    if (columns <= 0 || rows <= 0 || std::size_t(columns) > (std::size_t{1} << 29)) return false;
    bool started = false;
    try {
        started = begin(columns, rows, threads, alpha);
    } catch (const std::bad_alloc&) {
        discard_png();
        throw;
    }
    if (!started) discard_png();
    return started;
}

bool write_png_row(const std::uint8_t* bytes) {
    if (bands.empty() || failed || rows_taken >= image_rows) return false;
    Band& band = band_of(filling);
    // A compressor may be marking the band this room held before as done:
    // its state is read under the lock, as the compressors write it.
    bool taken = false;
    {
        std::lock_guard<std::mutex> held(lock);
        taken = band.state == State::filling;
    }
    if (!taken) {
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
    own_deflater.reset();
    image_rows = 0;
    rows_taken = 0;
}

}  // namespace molray
