// The colour of a hit: the Phong sum of every light, one hit at a time as
// defined or many side by side, with the lights that can add nothing left out.
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// The Phong colour of `hit`. Reads inted, kd_ptr, light_sptr; writes
/// cos_theta and cos_phi through get_costp.
Color get_local_cont(Ray ray, Hit hit);

/// Diffuse and specular cosine of light i at `hit`; writes cos_theta[i], cos_phi[i].
void get_costp(std::int16_t i, const Vec3& light, Ray ray, Hit hit);

/// The Phong sum over all lights for the sphere inted with diffuse colour kd.
/// Reads cos_theta, cos_phi, ff, light_iptr, ks, n, ambient_l.
Color get_intensities(const Color& kd);

/// Decides once per image which lights can add only an exact zero, whatever
/// the hit: a weight of 0 with a finite place and intensity, in a scene of
/// finite centres and bounded materials. Reads num_lights, ff, light_sptr,
/// light_iptr, num_spheres, sph_cptr, kd_ptr, ks, n.
void prepare_shading();

/// The lights prepare_shading kept.
std::int16_t count_active_lights();

/// The k-th of them (k below count_active_lights()), in index order.
std::int16_t active_light(std::int16_t k);

/// The most hits shade_hits takes at once.
inline constexpr int shade_batch = 16;

/// get_local_cont's colour, to the pixel byte and without the lights that
/// prepare_shading left out, into colours[h] for each of the first `count`
/// hits (at most shade_batch), each of which has a sphere; leaves inted,
/// cos_theta and cos_phi as they were.
void shade_hits(Ray ray, const Hit* hits, int count, Color* colours);

}  // namespace molray
