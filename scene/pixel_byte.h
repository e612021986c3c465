// How a colour component becomes its pixel byte: part of what makes every
// image exact to the byte, so the search and shading that decide bytes
// early and the writer of the image use the one rule.
#pragma once

#include <cstdint>

#include "scene/numeric.h"
#include "scene/scene.h"

namespace molray {

/// One colour component as its pixel byte: 255 times it, truncated, from 0 to
/// 255. Never decreases as the component grows. Inline: it runs three times
/// for every pixel.
inline std::uint8_t component_byte(double component) {
    // The product stays wide: the double nearest 1/3 gives 84.99999999999999
    // and so 84, where a product rounded to double would give 85. It is
    // exact there (53 bits times 8 fit in 64), so its double p is the double
    // nearest the exact product, and rounding keeps the order: p > 0 exactly
    // when the product is (255 times the least positive double is no zero),
    // and no integer lies strictly between them (it would be a nearer
    // double). So unless p is itself a whole number, p truncates as the
    // product does, and p > 255 gives 255 as it does; the x87 unit, slower
    // by a store and a load, decides only for a whole p.
    // p is held to 0 .. 255 before it is truncated, without a branch: which
    // of the three a pixel takes follows the picture. Not a number, p <= 0
    // and p > 255 then differ from their byte, as a fraction does, and only
    // a whole p from 0 to 255 goes on.
    const double p = component * 255.0;
    const double held = p > 0 ? (p < 255 ? p : 255.0) : 0.0;
    const std::int32_t whole = static_cast<std::int32_t>(held);
    if (double(whole) != p) return static_cast<std::uint8_t>(whole);
    const wide product = wide(component) * 255;
    if (!(product > 0)) return 0;  // negative, or not a number
    if (product >= 255) return 255;
    return static_cast<std::uint8_t>(trunc_in_range(product));  // toward zero
}

/// A pixel's three bytes, in the order the image file holds them.
struct PixelBytes {
    std::uint8_t b, g, r;
};

inline PixelBytes pixel_bytes(const Color& colour) {
    return {component_byte(colour.b), component_byte(colour.g), component_byte(colour.r)};
}

inline void put_pixel_bytes(const PixelBytes& pixel, std::uint8_t* out) {
    out[0] = pixel.b;
    out[1] = pixel.g;
    out[2] = pixel.r;
}

}  // namespace molray
