// Shadows and the open sky for the hits of the eye's rays, many at a time.
#pragma once

#include "scene/scene.h"

namespace molray {

/// Builds the tables the shading of lit hits reads, on up to `threads`
/// threads: each light's cells when cast_shadows asks for shadows, and the
/// sky's cells when ao_samples asks for the open sky, with `culled` for the
/// culled search; none else. Call after prepare_shading,
/// once the scene is placed.
void prepare_lit_hits(bool culled, int threads = 1);

/// get_lit_cont's colour for each of the first `count` hits (at most
/// shade_batch), each of which has an object, into colours[h]: side by side
/// as shade_hits shades them, with the lights prepare_shading kept, the way
/// to a light decided by its cells where they decide and by any_hit
/// elsewhere; with `sky`, sky[h] as hits[h]'s share of the sky. Leaves inted
/// as it was.
void shade_lit_hits(Ray ray, const Hit* hits, int count, Color* colours, const double* sky = nullptr);

/// The same colours, to the pixel byte, for hits of rays from `origin`:
/// in plain doubles (bounded_colours) where the lights each hit hides are
/// sure in plain doubles and the bound settles every byte, the rest by
/// shade_lit_hits.
void shade_lit_points(IntPoint origin, const Hit* hits, int count, Color* colours);

}  // namespace molray
