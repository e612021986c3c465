#pragma once

#include <cstdint>

#include "scene/pixel_byte.h"
#include "scene/scene.h"

namespace molray {

inline constexpr int targa_header_size = 18;

/// Writes the 18-byte header for width x height to file3.
void put_targa_header();

/// Appends one pixel to file3: blue, green, red.
void write_ixo_file(Color colour);

/// The bytes of each of `count` colours, blue, green, red, into
/// `bytes` (room for 3 * count). Touches no file, so threads may call it.
void get_pixel_bytes(const Color* row, int count, std::uint8_t* bytes);

/// Appends `count` pixels' bytes, as get_pixel_bytes gives them, to file3.
void write_pixel_bytes(const std::uint8_t* bytes, int count);

}  // namespace molray
