// The colours of hits not shaded before, by the cheapest way proven to give
// the exact shading's pixel bytes.
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// The colours of the first `count` hits (at most shade_batch) of rays from
/// `origin` (for parallel rays, any origin at the eye's depth), to the pixel
/// byte: by shade_lit_points where the image has shadows or the sky;
/// otherwise in plain doubles where their bound settles every byte, and the
/// rest exactly and side by side; then fogged, where the image is.
void shade_new_points(IntPoint origin, const Hit* hits, int count, Color* colours);

/// The same for hits of the eye's rays on sticks, as nearer_sticks gives
/// them with `normal_error`: hit u is pixel (columns[u], y)'s, and where
/// its normal is a plain one (normal_error[u] > 0) the exact hit is made
/// wherever the plain shading does not settle its bytes.
void shade_stick_points(IntPoint origin, const Hit* hits, const double* normal_error, std::int16_t y,
                        const int* columns, int count, Color* colours);

}  // namespace molray
