#include "output/targa.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "scene/numeric.h"

namespace molray {

namespace {

// The low 16 bits of the size truncated toward zero, little-endian.
void put_size(double size, std::uint8_t* out) {
    const auto bits = static_cast<std::uint16_t>(static_cast<long long>(std::trunc(size)));
    out[0] = static_cast<std::uint8_t>(bits & 0xFF);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
}

bool same_bits(const Color& a, const Color& b) {
    return std::bit_cast<std::uint64_t>(a.r) == std::bit_cast<std::uint64_t>(b.r) &&
           std::bit_cast<std::uint64_t>(a.g) == std::bit_cast<std::uint64_t>(b.g) &&
           std::bit_cast<std::uint64_t>(a.b) == std::bit_cast<std::uint64_t>(b.b);
}

}  // namespace

void put_targa_header() {
    std::uint8_t header[targa_header_size] = {
        0,     // image identification length: none follows
        0,     // colour map type: none
        2,     // image type: uncompressed true colour
        0, 0,  // colour map first entry index
        0, 0,  // colour map length
        0,     // colour map entry size
        0, 0,  // x origin
        0, 0,  // y origin
        0, 0,  // width, filled in below
        0, 0,  // height, filled in below
        24,    // bits per pixel
        0,     // descriptor: no alpha, origin at the lower left, rows bottom-up
    };
    put_size(width, &header[12]);
    put_size(height, &header[14]);
    std::fwrite(header, 1, sizeof header, file3);
}

void write_ixo_file(Color colour) {
    std::uint8_t bytes[3];
    get_pixel_bytes(&colour, 1, bytes);
    write_pixel_bytes(bytes, 1);
}

void get_pixel_bytes(const Color* row, int count, std::uint8_t* bytes) {
    // Runs of one colour (the background above all) are common: a colour the
    // same to the bit as the one before gives the same bytes without their
    // arithmetic.
    for (int x = 0; x < count; ++x, bytes += 3) {
        if (x > 0 && same_bits(row[x], row[x - 1])) {
            std::memcpy(bytes, bytes - 3, 3);
            continue;
        }
        put_pixel_bytes(pixel_bytes(row[x]), bytes);
    }
}

void write_pixel_bytes(const std::uint8_t* bytes, int count) {
    // A row of an image without columns has no bytes, and maybe no buffer.
    if (count > 0) std::fwrite(bytes, 3, std::size_t(count), file3);
}

}  // namespace molray
