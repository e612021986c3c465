#pragma once

#include "scene/scene.h"

namespace molray {

/// Decides once per image which spheres and lights the bounded shading can
/// serve, and each sphere's bound. Reads what prepare_shading kept, the light
/// tables, ambient_l, num_spheres, kd_ptr, ks and n; call it after
/// prepare_shading.
void prepare_bounded_shading();

/// Shades `hit` (a hit on a sphere, with its normal, from the eye's truncated
/// point `origin`) in plain double arithmetic. True when a bound on its
/// distance from shade_hits' colour shows that every colour within it gives
/// the same pixel bytes; `colour` then gives them, though its last bits may
/// differ from shade_hits'. False, and `colour` untouched, near the edge of
/// a byte, for a point on the eye, a light or the centre, and for materials
/// or lights beyond the bound's assumptions.
bool bounded_colour(IntPoint origin, const Hit& hit, Color& colour);

/// bounded_colour for `count` hits (at most shade_batch) side by side:
/// settled[u] and colours[u] as it gives them for hits[u].
void bounded_colours(IntPoint origin, const Hit* hits, int count, Color* colours, bool* settled);

}  // namespace molray
