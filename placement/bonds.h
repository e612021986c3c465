// The bonds that --style draws, found from the atoms' covalent radii on the
// coordinates as read.
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// Whether atoms a (code_a, covalent radius cov_a, centre pa) and b are
/// bonded: neither lacks a covalent radius, they are not both hydrogen, and
/// their squared distance d2 lies from 0.16 to (cov_a + cov_b + 0.45)^2.
bool bonded(std::int16_t code_a, double cov_a, const Vec3& pa, std::int16_t code_b, double cov_b, const Vec3& pb);

/// Fills `bonds` with every bonded pair of atoms 0 .. num_spheres - 1, in the
/// order of (i, j): i ascending, then j. Reads the centres as they stand (so
/// call it before mov_spheres) and sph_covalent. Tests each atom against
/// those of the cells about it, not against every other, on up to `threads`
/// threads, with the same bonds for any count.
void find_bonds(int threads = 1);

}  // namespace molray
