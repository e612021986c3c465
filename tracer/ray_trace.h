#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// The colour of one primary ray: the background on a miss, else the lit
/// colour of the nearest sphere. Tests every sphere. Writes inted.
Color ray_trace(Ray ray);

/// Computes what stays the same for every pixel of the image: the culled
/// search's tables and the lights that matter, on up to `threads` threads
/// (the same tables for any count); and, in the exhaustive build, the
/// calling thread's t. Call once after placement and the light tables,
/// before the first pixel; a thread that traces rows calls
/// prepare_tracing_thread too (start_row_workers does, for the caller when
/// it traces them itself), or its first row sizes its row scan.
void prepare_image(int threads = 1);

/// Sizes the calling thread's work tables for the image: the row search's
/// own, and t where trace_row uses it (in the exhaustive build: the culled
/// search writes no t, and a thread's t of 8 bytes a sphere would cost a
/// million-atom image 8 MB a thread). Every other thread that traces calls
/// it after prepare_image and before its first row, so that no row
/// allocates.
void prepare_tracing_thread();

/// Lets the calling thread's work tables go; a thread that traced calls it
/// before it ends.
void end_tracing_thread();

/// The pixel bytes of row y, columns 0 .. width - 1, into `bytes`, three a
/// pixel in the image file's order: those of ray_trace(get_ray(x, y, 0)) for
/// each column x, as pixel_bytes gives them; and in `spheres`, unless it is
/// null, the sphere each pixel shows (-1 for none). Builds no ray where no
/// sphere can be hit, and converts a colour to bytes once for each point it
/// shades. Reads the scene tables and what prepare_image
/// made, and writes only this thread's work tables, so threads may trace
/// different rows at once. Builds made with MOLRAY_EXHAUSTIVE_SEARCH trace
/// every pixel by ray_trace instead, as the reference the benchmark compares
/// with.
void trace_row(std::int16_t y, std::uint8_t* bytes, std::int32_t* spheres = nullptr);

/// The number of pixels trace_row writes: one per image column.
int row_length();

}  // namespace molray
