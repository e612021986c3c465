// The colours of hits not shaded before, by the cheapest way proven to give
// the exact shading's pixel bytes.
#pragma once

#include "scene/scene.h"

namespace molray {

/// The colours of the first `count` hits (at most shade_batch) of rays from
/// `origin` (for parallel rays, any origin at the eye's depth), to the pixel
/// byte: by shade_lit_points where the image has shadows or the sky;
/// otherwise in plain doubles where their bound settles every byte, and the
/// rest exactly and side by side; then fogged, where the image is.
void shade_new_points(IntPoint origin, const Hit* hits, int count, Color* colours);

}  // namespace molray
