// Measures what the PNG writer's settings make of a Targa image's rows: the
// rows top first and in red, green, blue, filtered, then cut into bands of
// BAND rows, each compressed on its own as raw deflate (a sync flush after
// each, the stream's end after the last), as the writer does. Prints the
// bytes of the compressed stream and the seconds of filtering and of
// compressing on one thread (reading the Targa file left out).
//   png_bands IMAGE.tga LEVEL FILTER STRATEGY BAND [GOOD,LAZY,NICE,CHAIN]
// FILTER: none, sub, up, paeth, rows (each row's smallest sum of the five,
// as libpng's heuristic), band-sum (each band Sub or Up by the smaller sum),
// band-bits (each band Sub or Up by the fewer bits its bytes' frequencies
// code into), band-trial (each band Sub or Up by the smaller of libdeflate's
// level 1 on its middle tenth of rows: the writer's). STRATEGY: a zlib
// strategy number (0 default, 1 filtered, 3 RLE), or libdeflate for
// libdeflate at LEVEL (the writer's). The last, if given, are zlib's search
// parameters (deflateTune), which replace those of the level.
#include <libdeflate.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "targa_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Row `row` filtered by `type` against `above` (null for the first row) into
// out: the type byte, then the row's bytes.
void filter(int type, const std::uint8_t* row, const std::uint8_t* above, std::size_t length, std::uint8_t* out) {
    out[0] = std::uint8_t(type);
    for (std::size_t i = 0; i < length; ++i) {
        const int a = i >= 3 ? row[i - 3] : 0, b = above ? above[i] : 0, c = above && i >= 3 ? above[i - 3] : 0;
        const int predicted = type == 0 ? 0 : type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : paeth(a, b, c);
        out[i + 1] = std::uint8_t(row[i] - predicted);
    }
}

double sum_of(const Bytes& filtered) {
    double sum = 0;
    for (std::size_t i = 1; i < filtered.size(); ++i) sum += std::abs(int(std::int8_t(filtered[i])));
    return sum;
}

double bits_of(const Bytes& filtered) {
    double counts[256] = {};
    for (std::size_t i = 1; i < filtered.size(); ++i) ++counts[filtered[i]];
    const double n = double(filtered.size() - 1);
    double bits = n * std::log2(n);
    for (double c : counts) {
        if (c > 0) bits -= c * std::log2(c);
    }
    return bits;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: png_bands IMAGE.tga LEVEL FILTER STRATEGY BAND [GOOD,LAZY,NICE,CHAIN]\n");
        return 2;
    }
    TargaImage image;
    if (!read_targa_image(argv[1], image)) return 1;
    const int width = image.width;
    const int height = image.height;
    const std::size_t length = 3 * std::size_t(width);
    const Bytes& targa = image.pixels;
    const int level = std::atoi(argv[2]);
    const std::string choice = argv[3];
    const bool libdeflate = std::string(argv[4]) == "libdeflate";
    const int strategy = libdeflate ? 0 : std::atoi(argv[4]);
    const int band = std::atoi(argv[5]) < 1 ? 1 : std::atoi(argv[5]);
    int tune[4] = {0, 0, 0, 0};
    const bool tuned = argc == 7 && std::sscanf(argv[6], "%d,%d,%d,%d", &tune[0], &tune[1], &tune[2], &tune[3]) == 4;

    // Top row first, red, green, blue.
    const std::size_t row_count = std::size_t(height);
    std::vector<Bytes> rows(row_count, Bytes(length));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* bgr = targa.data() + std::size_t(height - 1 - y) * length;
        for (std::size_t i = 0; i < length; i += 3) {
            rows[std::size_t(y)][i] = bgr[i + 2];
            rows[std::size_t(y)][i + 1] = bgr[i + 1];
            rows[std::size_t(y)][i + 2] = bgr[i];
        }
    }

    const auto start = std::chrono::steady_clock::now();
    Bytes filtered((length + 1) * std::size_t(height));
    Bytes trial(length + 1), best(length + 1);
    for (int first = 0; first < height; first += band) {
        const int end = first + band < height ? first + band : height;
        int band_type = -1;
        if (choice == "band-sum" || choice == "band-bits") {
            double cost[2] = {0, 0};
            for (int t = 0; t < 2; ++t) {
                for (int y = first; y < end; ++y) {
                    filter(t + 1, rows[std::size_t(y)].data(), y > 0 ? rows[std::size_t(y) - 1].data() : nullptr,
                           length, trial.data());
                    cost[t] += choice == "band-sum" ? sum_of(trial) : bits_of(trial);
                }
            }
            band_type = cost[0] <= cost[1] ? 1 : 2;
        }
        if (choice == "band-trial") {
            static libdeflate_compressor* trial_compressor = libdeflate_alloc_compressor(1);
            const int count = (end - first) / 10 < 1 ? 1 : (end - first) / 10;
            const int middle = first + (end - first - count) / 2;
            Bytes sample(std::size_t(count) * (length + 1));
            Bytes out(libdeflate_deflate_compress_bound(nullptr, sample.size()));
            std::size_t size[2] = {0, 0};
            for (int t = 0; t < 2; ++t) {
                for (int y = middle; y < middle + count; ++y) {
                    filter(t + 1, rows[std::size_t(y)].data(), y > 0 ? rows[std::size_t(y) - 1].data() : nullptr,
                           length, sample.data() + std::size_t(y - middle) * (length + 1));
                }
                size[t] =
                    libdeflate_deflate_compress(trial_compressor, sample.data(), sample.size(), out.data(), out.size());
            }
            band_type = size[0] <= size[1] ? 1 : 2;
        }
        for (int y = first; y < end; ++y) {
            const std::uint8_t* above = y > 0 ? rows[std::size_t(y) - 1].data() : nullptr;
            std::uint8_t* out = filtered.data() + std::size_t(y) * (length + 1);
            if (choice == "rows") {
                double least = -1;
                for (int t = 0; t < 5; ++t) {
                    filter(t, rows[std::size_t(y)].data(), above, length, trial.data());
                    const double cost = sum_of(trial);
                    if (least < 0 || cost < least) {
                        least = cost;
                        best = trial;
                    }
                }
                std::memcpy(out, best.data(), length + 1);
                continue;
            }
            const int type = band_type >= 0      ? band_type
                             : choice == "none"  ? 0
                             : choice == "sub"   ? 1
                             : choice == "up"    ? 2
                             : choice == "paeth" ? 4
                                                 : -1;
            if (type < 0) {
                std::fprintf(stderr, "png_bands: unknown filter %s\n", choice.c_str());
                return 2;
            }
            filter(type, rows[std::size_t(y)].data(), above, length, out);
        }
    }
    const auto filtered_at = std::chrono::steady_clock::now();

    std::size_t bytes = 2 + 4;  // the zlib header and the checksum
    Bytes piece(1 << 16);
    if (libdeflate) {
        // Each band a whole stream; making it joinable adds about 5 bytes.
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
        if (compressor == nullptr) return 1;
        Bytes out(libdeflate_deflate_compress_bound(nullptr, std::size_t(band) * (length + 1)));
        for (int first = 0; first < height; first += band) {
            const int end = first + band < height ? first + band : height;
            bytes += libdeflate_deflate_compress(compressor, filtered.data() + std::size_t(first) * (length + 1),
                                                 std::size_t(end - first) * (length + 1), out.data(), out.size());
            if (end != height) bytes += 5;
        }
        libdeflate_free_compressor(compressor);
    }
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy) != Z_OK) return 1;
    for (int first = 0; first < height && !libdeflate; first += band) {
        const int end = first + band < height ? first + band : height;
        deflateReset(&z);
        if (tuned) deflateTune(&z, tune[0], tune[1], tune[2], tune[3]);
        z.next_in = filtered.data() + std::size_t(first) * (length + 1);
        z.avail_in = uInt(std::size_t(end - first) * (length + 1));
        const int flush = end == height ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            z.next_out = piece.data();
            z.avail_out = uInt(piece.size());
            const int result = deflate(&z, flush);
            bytes += piece.size() - z.avail_out;
            if (result == Z_STREAM_END || (flush == Z_SYNC_FLUSH && z.avail_in == 0 && z.avail_out > 0)) break;
            if (result != Z_OK && result != Z_BUF_ERROR) return 1;
        }
    }
    deflateEnd(&z);
    const auto done = std::chrono::steady_clock::now();
    std::printf("%zu bytes, filtering %.3f s, compressing %.3f s\n", bytes,
                std::chrono::duration<double>(filtered_at - start).count(),
                std::chrono::duration<double>(done - filtered_at).count());
    return 0;
}
