// Depth cueing: a hit fades toward the background with its depth below the
// molecule's front, by up to a share of fog_percent at the back. The step
// after the shading, before the pixel bytes.
#pragma once

#include <cmath>
#include <cstdint>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "tracer/depth_range.h"

namespace molray {

/// What fogging a hit needs, the same for every pixel of an image.
struct Fog {
    std::int32_t percent = 0;  // 0: no fog
    double front = 0;          // the depth range's front
    double den = 0;            // 100 x the depth range
    bool flat = true;          // the range is not above 0: nothing fades
    // For shares in plain doubles: (front - z) per_depth held to 0 .. 1 is
    // within a few units in the last place of 1 from fog_share where
    // plain_share (0 when flat, so that every share is 0).
    double per_depth = 0;
    bool plain_share = true;
};

/// The fog of `percent` percent (0 for none) over `depth`.
inline Fog make_fog(std::int32_t percent, const DepthRange& depth) {
    const double den = double(wide(100) * depth.range);
    const bool flat = !(depth.range > 0);
    // Away from the ends of the format, the two ways to the share round
    // twice each, and a quotient or product that overflows is far above 1
    // either way; near them percent / den or front - z could round far
    // from what the definition's steps give.
    const bool plain_share = flat || (den >= 0x1p-900 && std::fabs(depth.front) <= 0x1p900);
    return {percent, depth.front, den, flat, flat ? 0.0 : double(percent) / den, plain_share};
}

/// The share of the background in a hit at depth z: from 0 at the front to
/// percent / 100 at the back, held to 0 .. 1.
inline double fog_share(const Fog& fog, std::int16_t z) {
    const double depth = double(wide(fog.front) - z);
    const double num = double(wide(fog.percent) * depth);
    double f = double(wide(num) / fog.den);
    if (fog.flat || f != f) f = 0;
    if (f < 0) f = 0;
    if (f > 1) f = 1;
    return f;
}

/// The shaded colour `c` (not yet limited) of a hit at depth z, fogged
/// toward the background in force. A channel above 1 is first set to 1, so
/// that highlights fade too.
inline Color fogged(const Fog& fog, Color c, std::int16_t z) {
    const double f = fog_share(fog, z);
    const double g = double(1 - wide(f));
    double* channels[3] = {&c.r, &c.g, &c.b};
    const double backs[3] = {background.r, background.g, background.b};
    for (int k = 0; k < 3; ++k) {
        double& ch = *channels[k];
        if (ch > 1) ch = 1;
        ch = double(wide(ch) * g + wide(backs[k]) * f);
    }
    return c;
}

/// The image's fog, from fog_percent and the placed spheres' depth range;
/// call once the scene is placed, before the first pixel.
void prepare_fog();

/// What prepare_fog found.
const Fog& image_fog();

/// Whether the image is fogged.
inline bool fog_on() { return fog_percent > 0; }

}  // namespace molray
