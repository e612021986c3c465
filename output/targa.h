#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

inline constexpr int targa_header_size = 18;

/// Writes the 18-byte header for width x height to file3.
void put_targa_header();

/// Appends one pixel to file3: blue, green, red.
void write_ixo_file(Color colour);

/// Appends `count` pixels to file3, each as write_ixo_file would.
void write_ixo_row(const Color* row, int count);

/// One colour component as its pixel byte.
std::uint8_t component_byte(double component);

}  // namespace molray
