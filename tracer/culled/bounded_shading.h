#pragma once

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
/// its last bits may differ from shade_hits'. False, and colours[u]
/// untouched, near the edge of a byte, for a point on the eye, a light or
/// the centre, and for materials or lights beyond the bound's assumptions.
void bounded_colours(IntPoint origin, const Hit* hits, int count, Color* colours, bool* settled);

}  // namespace molray
