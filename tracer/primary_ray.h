#pragma once

#include <cstdint>

#include "driver/scene.h"

namespace molray {

/// The primary ray toward pixel point (x, y, z). Reads viewer.
Ray get_ray(std::int16_t x, std::int16_t y, std::int16_t z);

}  // namespace molray
