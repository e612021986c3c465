#pragma once

namespace molray {

/// Sets multk so that the atom centre farthest from the origin lies half the
/// smaller image side from it, and prints it. Returns false, setting nothing,
/// when every centre lies at the origin (or there are no atoms), or when no
/// finite constant above 0 fits the molecule (see molecule_beyond_reach).
[[nodiscard]] bool get_multk();

/// True when an atom centre lies too far from the origin for any scaling
/// constant: a coordinate beyond the double range (1e400), or one so large
/// (about 1e164 for a 400-pixel image) that the constant underflows to 0.
[[nodiscard]] bool molecule_beyond_reach();

/// Scales, turns and moves every centre into scene space, scales every radius
/// and points sph_cptr at the centres. Runs once: it works in place.
void mov_spheres();

}  // namespace molray
