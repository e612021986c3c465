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

/// Whether any sphere other than those the hit on sphere `skip` excludes
/// (itself) gives `ray` a root t, the smaller root of the ordinary sphere
/// test, with from < t < to; `to` of infinity sets no limit. Tests every
/// sphere; a NaN root counts as none.
bool any_hit_exhaustive(Ray ray, double from, double to, std::int32_t skip);

/// Whether light i, of weight ff[i] != 0, is hidden at `hit`: its diffuse
/// cosine `ct`, once clamped, is 0, or another sphere lies 2 < t < dist
/// along `toward` (the unit vector from the integer hit point toward the
/// light, whose distance is `dist`).
bool light_hidden(Hit hit, const Vec3& toward, double dist, double ct);

/// The share A of the sky that `hit` sees: of the directions k with
/// c_k = dot(d_k, N^) > 0, the sum of c_k over those along which no other
/// sphere gives t > 2, over the sum of all; 1 when there are none.
double sky_share(Hit hit);

/// get_local_cont(ray, hit) with what cast_shadows and ao_samples ask for: a
/// hidden light adds nothing, and each channel is
/// ambient_l.c kd.c A + sum.c. The same colour as get_local_cont when both
/// are off. Reads inted as get_local_cont does; writes cos_theta and
/// cos_phi.
Color get_lit_cont(Ray ray, Hit hit);

/// get_lit_cont's colour for each of the first `count` hits (at most
/// shade_batch), each of which has a sphere, into colours[h]: side by side
/// as shade_hits shades them, with the lights prepare_shading kept, the ways
/// to the lights through the tables of prepare_light_cells where those
/// decide. Leaves inted as it was.
void shade_lit_hits(Ray ray, const Hit* hits, int count, Color* colours);

}  // namespace molray
