// Light and shadow: the Phong colour of a hit with the lights that the
// surface or another sphere hides left out (--shadows), and its ambient term
// weighed by the share of the sky the point sees (--ao).
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// Whether shadows or ambient occlusion are asked for.
bool lit_shading_on();

/// Sets up the directions of the ambient occlusion that ao_samples asks for.
/// Call once an image, before the first pixel.
void prepare_lit_shading();

/// Whether a light of weight ff[i] != 0 is hidden at `hit`: its diffuse
/// cosine `ct`, once clamped, is 0, or an object other than those the hit
/// excludes gives 2 < t < dist along `toward` (the unit vector from the
/// integer hit point toward the light, whose distance is `dist`), t the
/// value of the ordinary test. Asks any_hit, the image's search.
bool light_hidden(Hit hit, const Vec3& toward, double dist, double ct);

/// The share A of the sky that `hit` sees: of the directions k with
/// c_k = dot(d_k, N^) > 0, the sum of c_k over those along which no object
/// other than those the hit excludes gives t > 2, over the sum of all, each
/// sum in ascending k; 1 when there are none. Asks any_hit.
double sky_share(Hit hit);

/// get_local_cont's colour with what cast_shadows and ao_samples ask for: a
/// hidden light adds nothing, and each channel is ambient_l.c kd.c A + sum.c.
/// With both off, the colour of the plain Phong sum. Writes cos_theta and
/// cos_phi.
Color get_lit_cont(Ray ray, Hit hit);

}  // namespace molray
