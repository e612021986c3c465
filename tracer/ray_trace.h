#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// The colour of one primary ray: the background on a miss, else the lit
/// colour of the nearest sphere. Tests every sphere. Writes inted.
Color ray_trace(Ray ray);

/// Computes what stays the same for every pixel of the image: the culled
/// search's tables and the lights that matter. Call once after placement and
/// the light tables, before the first pixel.
void prepare_image();

/// The colour of pixel (x, y), giving the same pixel bytes as
/// ray_trace(get_ray(x, y, 0)). Writes inted.
Color trace_pixel(std::int16_t x, std::int16_t y);

/// trace_pixel with the culled search and the light shortcut, whatever the
/// build; builds made with MOLRAY_EXHAUSTIVE_SEARCH trace every pixel by
/// ray_trace instead, as the reference the benchmark compares with.
Color trace_pixel_culled(std::int16_t x, std::int16_t y);

}  // namespace molray
