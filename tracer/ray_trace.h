// The colour of one ray by the definition: the nearest object of all, lit.
#pragma once

#include "scene/scene.h"

namespace molray {

/// The colour a ray takes from its hit: the background on a miss, else the
/// lit colour of the object hit. Writes inted: -1, or the object whose
/// material the hit takes (material_of).
Color colour_of_hit(Ray ray, const Hit& hit);

/// The colour of one primary ray: the background on a miss, else the lit
/// colour of the nearest sphere. Tests every sphere. Writes inted and t.
Color ray_trace(Ray ray);

}  // namespace molray
