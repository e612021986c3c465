/*
 * Holds one fog, computed before shading reads it.
 */
#include "tracer/fog.h"

namespace molray {

namespace {

// Flat until prepared: every share is 0.
Fog fog_of_image;

}  // namespace

void prepare_fog() { fog_of_image = make_fog(fog_percent, get_depth_range()); }

const Fog& image_fog() { return fog_of_image; }

}  // namespace molray
