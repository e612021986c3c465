// A row of primary rays through the culled search: the same bytes as the
// definition's ray_trace at every pixel, sooner.
#pragma once

#include <cstdint>

namespace molray {

/// The culled search's per-image tables (the culling, the bounded search
/// and the bounded shading), on up to `threads` threads, the same tables
/// for any count. Call after prepare_shading, once the scene is placed and
/// the light tables are set.
void prepare_culled_image(int threads);

/// Sizes the calling thread's row scan for the image prepare_culled_image
/// made, so that its rows allocate nothing.
void prepare_culled_thread();

/// The pixel bytes of row y, as trace_row describes them, through the
/// culled search; `spheres`, unless null, takes the sphere each pixel shows
/// (-1 for none). Builds no ray where no sphere can be hit, and converts a
/// colour to bytes once for each point it shades.
void trace_row_culled(std::int16_t y, std::uint8_t* bytes, std::int32_t* spheres);

}  // namespace molray
