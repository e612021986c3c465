// Where on the image each bond's stick can be seen: for the primary rays,
// the pixels whose ray could meet it, so that a pixel tests only the sticks
// that may show there.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "scene/scene.h"

namespace molray {

/// The pixels, first to last column and row, whose primary ray can meet a
/// stick in front of the eye; every other pixel's ray misses it.
struct StickBox {
    std::int16_t x0, x1, y0, y1;
};

/// What a stick's root takes of the eye's rays that is the same for every
/// one of them, in plain doubles: for a quick test that rules out a miss
/// before the exact one, with u = b - a and w = origin
/// - a, which the test takes from the centres.
struct StickTerms {
    double uu, wu;   // u.u, w.u
    double qc;       // uu (w.w - rc rc) - wu wu
    double mc;       // the size of qc's terms: uu (w.w + rc rc) + wu wu
    double closest;  // no eye ray's root on the stick is below it
    // On the image: every pixel whose ray can meet the stick lies within
    // `flat_reach` of the segment from (ax, ay) along (ex, ey), of unit
    // length, for `flat_length`; no such bound where flat_reach is infinite.
    // Singles: the bound is widened by far more than their rounding.
    float ax, ay, ex, ey, flat_length, flat_reach;
};

/// The columns of row y within the stick's flat bound, widened by a column
/// either side for the rounding: from `first` to `last`, empty when first >
/// last; every column when there is no bound.
inline void stick_columns(const StickTerms& k, int y, double& first, double& last) {
    first = -INFINITY;
    last = INFINITY;
    if (!(k.flat_reach < INFINITY)) return;
    const double dy = double(y) - k.ay;
    // |ex dy - ey dx| <= reach and -reach <= ex dx + ey dy <= length + reach,
    // each a range of dx where its factor is not 0.
    const auto keep = [&](double factor, double lo, double hi) {
        if (factor == 0) {
            if (lo > 0 || hi < 0) first = INFINITY;
            return;
        }
        // One rounding more than a quotient, far inside the reach's margin;
        // an infinite reciprocal's NaN keeps the wider range.
        const double inverse = 1 / factor;
        double a = lo * inverse, b = hi * inverse;
        if (factor < 0) std::swap(a, b);
        first = std::max(first, a);
        last = std::min(last, b);
    };
    keep(k.ey, k.ex * dy - k.flat_reach, k.ex * dy + k.flat_reach);
    keep(k.ex, -k.flat_reach - k.ey * dy, k.flat_length + k.flat_reach - k.ey * dy);
    first = first + k.ax - 1;
    last = last + k.ax + 1;
}

/// Builds the per-image table of the sticks: each bond's box and, for each
/// tile of a grid of at most 128 x 128, the bonds whose box meets it, in
/// the order of stick_before. A bond whose box cannot be trusted (not wholly in front
/// of the eye, or not finite) is listed apart, for every pixel. Reads bonds, sph_cptr,
/// bond_radius, viewer, width and height; call after placement and
/// draw_radii, before the first pixel. Memory grows with the bonds and the
/// tiles they meet, not with the image.
void prepare_stick_tiles();

/// The bonds that pixel (x, y) may show, in the order of stick_before:
/// those whose box meets its tile; the caller checks each one's box.
std::span<const std::int32_t> sticks_near(int x, int y);

/// The bonds every pixel tests, in the order of stick_before: their boxes
/// could not be trusted.
std::span<const std::int32_t> sticks_everywhere();

/// The box of bond k.
const StickBox& stick_box(std::int32_t k);

/// The terms of bond k's stick for the eye's rays.
const StickTerms& stick_terms(std::int32_t k);

/// The order of the tiles' lists: by the bound on the eye's roots, nearest
/// first, then by index. Call after prepare_stick_tiles.
inline bool stick_before(std::int32_t a, std::int32_t b) {
    const double ca = stick_terms(a).closest, cb = stick_terms(b).closest;
    return ca < cb || (ca == cb && a < b);
}

}  // namespace molray
