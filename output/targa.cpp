#include "output/targa.h"

#include <cmath>

#include "scene/numeric.h"

namespace molray {

namespace {

// The low 16 bits of the size truncated toward zero, little-endian.
void put_size(double size, std::uint8_t* out) {
    const auto bits = static_cast<std::uint16_t>(static_cast<long long>(std::trunc(size)));
    out[0] = static_cast<std::uint8_t>(bits & 0xFF);
    out[1] = static_cast<std::uint8_t>(bits >> 8);
}

}  // namespace

void put_targa_header() { put_targa_header(width, height); }

void put_targa_header(double columns, double rows, bool alpha) {
    std::uint8_t header[targa_header_size] = {
        0,      // image identification length: none follows
        0,      // colour map type: none
        2,      // image type: uncompressed true colour
        0,  0,  // colour map first entry index
        0,  0,  // colour map length
        0,      // colour map entry size
        0,  0,  // x origin
        0,  0,  // y origin
        0,  0,  // width, filled in below
        0,  0,  // height, filled in below
        24,     // bits per pixel
        0,      // descriptor: no alpha, origin at the lower left, rows bottom-up
    };
    if (alpha) {
        header[16] = 32;
        header[17] |= 8;  // alpha bits
    }
    put_size(columns, &header[12]);
    put_size(rows, &header[14]);
    std::fwrite(header, 1, sizeof header, file3);
}

void write_pixel_bytes(const std::uint8_t* bytes, int count, bool alpha) {
    // A row of an image without columns has no bytes, and maybe no buffer.
    if (count > 0) std::fwrite(bytes, alpha ? 4 : 3, std::size_t(count), file3);
}

}  // namespace molray
