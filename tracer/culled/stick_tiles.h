// Where on the image each bond's stick can be seen: for the primary rays,
// the pixels whose ray could meet it, so that a pixel tests only the sticks
// that may show there.
#pragma once

#include <cstdint>
#include <span>

namespace molray {

/// The pixels, first to last column and row, whose primary ray can meet a
/// stick in front of the eye; every other pixel's ray misses it.
struct StickBox {
    std::int16_t x0, x1, y0, y1;
};

/// Builds the per-image table of the sticks: each bond's box and, for each
/// tile of a grid of at most 128 x 128, the bonds whose box meets it, in
/// ascending order. A bond whose box cannot be trusted (not wholly in front
/// of the eye, or not finite) is listed apart, for every pixel. Reads bonds, sph_cptr,
/// bond_radius, viewer, width and height; call after placement and
/// draw_radii, before the first pixel. Memory grows with the bonds and the
/// tiles they meet, not with the image.
void prepare_stick_tiles();

/// The bonds that pixel (x, y) may show, ascending: those whose box meets
/// its tile; the caller checks each one's box.
std::span<const std::int32_t> sticks_near(int x, int y);

/// The bonds every pixel tests, ascending: their boxes could not be trusted.
std::span<const std::int32_t> sticks_everywhere();

/// The box of bond k.
const StickBox& stick_box(std::int32_t k);

}  // namespace molray
