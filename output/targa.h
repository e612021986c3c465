// The Targa bytes: the 18-byte header and the rows of pixels.
#pragma once

#include <cstdint>

#include "scene/pixel_byte.h"
#include "scene/scene.h"

namespace molray {

inline constexpr int targa_header_size = 18;

/// Writes the 18-byte header for width x height to file3.
void put_targa_header();

/// The same for an image of `columns` x `rows` pixels; with `alpha`, of 32
/// bits a pixel with 8 of them alpha.
void put_targa_header(double columns, double rows, bool alpha = false);

/// Appends `count` pixels' bytes, three a pixel as put_pixel_bytes lays them
/// out (four with alpha: blue, green, red, alpha), to file3.
void write_pixel_bytes(const std::uint8_t* bytes, int count, bool alpha = false);

}  // namespace molray
