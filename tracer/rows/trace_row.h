// An image's rows of pixel bytes, each through the culled search or, asked
// for, the definition's exhaustive one: what the row workers trace.
#pragma once

#include <cstdint>

#include "tracer/rows/search_choice.h"

namespace molray {

/// Computes what stays the same for every pixel of the image, on up to
/// `threads` threads (the same tables for any count): the lights that
/// matter, and the tables of `search`, the culled search's unless the
/// environment asks for the exhaustive one (search_asked). Call once after
/// placement and the light tables, before the first pixel; a thread that
/// traces rows calls prepare_tracing_thread too (start_row_workers does,
/// for the caller when it traces them itself), or its first row sizes its
/// row scan.
void prepare_image(int threads = 1, Search search = search_asked());

/// Sizes the calling thread's work tables for the image: the row search's
/// own, and t where the search writes it (the exhaustive one: the culled
/// search writes no t, and a thread's t of 8 bytes a sphere would cost a
/// million-atom image 8 MB a thread). Every other thread that traces calls
/// it after prepare_image and before its first row, so that no row
/// allocates.
void prepare_tracing_thread();

/// The pixel bytes of row y, columns 0 .. row_length() - 1, into `bytes`,
/// three a pixel in the image file's order: those of
/// colour_of_hit(primary_ray(x, y), get_closest_intersection(...)) for each
/// column x, as pixel_bytes gives them; and in `spheres`, unless it is
/// null, the object each pixel shows (-1 for none). Reads the scene tables
/// and what prepare_image made, and writes only this thread's work tables,
/// so threads may trace different rows at once. The culled search serves
/// the perspective camera's rows; the exhaustive search, and every other
/// camera, trace each pixel by its primary ray and nearest_hit.
void trace_row(std::int16_t y, std::uint8_t* bytes, std::int32_t* spheres = nullptr);

/// The number of pixels trace_row writes: one per image column.
int row_length();

}  // namespace molray
