#pragma once

namespace molray {

/// Sets multk so that the atom centre farthest from the origin lies half the
/// smaller image side from it, and prints it. Returns false, setting nothing,
/// when every centre lies at the origin (or there are no atoms).
[[nodiscard]] bool get_multk();

/// Scales, turns and moves every centre into scene space, scales every radius
/// and points sph_cptr at the centres. Runs once: it works in place.
void mov_spheres();

}  // namespace molray
