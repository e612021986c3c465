#pragma once

#include "driver/scene.h"

namespace molray {

/// The colour of one primary ray: the background on a miss, else the lit
/// colour of the nearest sphere. Writes inted.
Color ray_trace(Ray ray);

}  // namespace molray
