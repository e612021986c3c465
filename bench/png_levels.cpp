// Times the PNG encoding of a Targa image's rows, top row first as the PNG
// writer takes them, at a zlib level, filter choice and strategy given on the
// command line; prints seconds and bytes. Picks the writer's settings.
//   png_levels IMAGE.tga OUT.png LEVEL FILTERS STRATEGY
// FILTERS: all, none, sub, up, paeth, sub+up. STRATEGY: a zlib strategy
// number (0 default, 1 filtered, 2 Huffman only, 3 RLE).
#include <spng.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "targa_image.h"

namespace {

int filters_of(const std::string& name) {
    if (name == "none") return SPNG_FILTER_CHOICE_NONE;
    if (name == "sub") return SPNG_FILTER_CHOICE_SUB;
    if (name == "up") return SPNG_FILTER_CHOICE_UP;
    if (name == "paeth") return SPNG_FILTER_CHOICE_PAETH;
    if (name == "sub+up") return SPNG_FILTER_CHOICE_SUB | SPNG_FILTER_CHOICE_UP;
    return SPNG_FILTER_CHOICE_ALL;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: png_levels IMAGE.tga OUT.png LEVEL FILTERS STRATEGY\n");
        return 2;
    }
    TargaImage targa;
    if (!read_targa_image(argv[1], targa)) return 1;
    const int width = targa.width;
    const int height = targa.height;
    const std::vector<unsigned char>& image = targa.pixels;

    const auto start = std::chrono::steady_clock::now();
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) return 1;
    static char buffer[1 << 16];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(width);
    ihdr.height = std::uint32_t(height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_png_file(ctx, out);
    spng_set_ihdr(ctx, &ihdr);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, std::atoi(argv[3]));
    spng_set_option(ctx, SPNG_FILTER_CHOICE, filters_of(argv[4]));
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, std::atoi(argv[5]));
    spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE);
    std::vector<unsigned char> row(std::size_t(width) * 3);
    int result = 0;
    for (int y = height - 1; y >= 0; --y) {
        const unsigned char* bgr = image.data() + std::size_t(y) * row.size();
        for (std::size_t i = 0; i < row.size(); i += 3) {
            row[i] = bgr[i + 2];
            row[i + 1] = bgr[i + 1];
            row[i + 2] = bgr[i];
        }
        result = spng_encode_row(ctx, row.data(), row.size());
    }
    const bool ok = result == SPNG_EOI && spng_encode_chunks(ctx) == 0;
    spng_ctx_free(ctx);
    const long bytes = std::ftell(out);
    std::fclose(out);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f s %ld bytes%s\n", seconds, bytes, ok ? "" : " FAILED");
    return ok ? 0 : 1;
}
