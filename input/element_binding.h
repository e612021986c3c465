#pragma once

namespace molray {

/// Gives every atom its element's colour and radius, its Phong constants and
/// its kd_ptr entry, counts the atoms into num_spheres, sizes the per-sphere
/// tables to them and this thread's work tables too.
void load_pointers();

}  // namespace molray
