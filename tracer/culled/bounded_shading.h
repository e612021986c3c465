// The colours of hits in plain doubles, where a bound shows that they give
// the exact shading's pixel bytes.
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// Decides once per image which spheres and lights the bounded shading can
/// serve, and each sphere's bound. Reads what prepare_shading kept, the light
/// tables, ambient_l, num_spheres, kd_ptr, ks and n; call it after
/// prepare_shading.
void prepare_bounded_shading();

/// Shades the first `count` hits (at most shade_batch; each a hit on a
/// sphere, with its normal, from the eye's truncated point `origin`) side by
/// side in plain double arithmetic. settled[u] is true when a bound on the
/// distance of hits[u]'s colour from shade_hits' shows that every colour
/// within it gives the same pixel bytes; colours[u] then gives them, though
/// its last bits may differ from shade_hits'. In a fogged image the
/// colours are fogged, and the bound must settle the fogged bytes. False, and colours[u]
/// untouched, near the edge of a byte, for a point on the eye, a light or
/// the centre, and for materials or lights beyond the bound's assumptions.
/// With `hidden`, bit k of hidden[u] leaves out the k-th light that
/// prepare_shading kept for hits[u]; with `sky`, the ambient term of
/// hits[u] is weighed by sky[u] (from 0 to 1): the colour of get_lit_cont
/// for those shadows and that share of the sky. With `normal_error`, the
/// normal of hits[u] may lie within normal_error[u] of the exact hit's (a
/// distance, below 2^-21 of its length), and the bound grows to hold it.
void bounded_colours(IntPoint origin, const Hit* hits, int count, Color* colours, bool* settled,
                     const std::uint8_t* hidden = nullptr, const double* sky = nullptr,
                     const double* normal_error = nullptr);

}  // namespace molray
