#pragma once

#include <cstdint>

#include "driver/scene.h"

namespace molray {

/// The Phong colour of `hit`. Reads inted, kd_ptr, light_sptr; writes
/// cos_theta and cos_phi through get_costp.
Color get_local_cont(Ray ray, Hit hit);

/// Diffuse and specular cosine of light i at `hit`; writes cos_theta[i], cos_phi[i].
void get_costp(std::int16_t i, const Vec3& light, Ray ray, Hit hit);

/// The Phong sum over all lights for the sphere inted with diffuse colour kd.
/// Reads cos_theta, cos_phi, ff, light_iptr, ks, n, ambient_l.
Color get_intensities(const Color& kd);

}  // namespace molray
