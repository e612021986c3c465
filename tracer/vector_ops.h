#pragma once

#include "driver/scene.h"

namespace molray {

// Replaces `v` by its unit vector; a zero-length vector is left as it is.
void normalize(Vec3& v);
double dot(const Vec3& a, const Vec3& b);

}  // namespace molray
