#pragma once

namespace molray {

/// Gives every atom its element's colour and radius, its Phong constants and
/// its kd_ptr entry, and counts the atoms into num_spheres.
void load_pointers();

}  // namespace molray
