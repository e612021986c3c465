// Framing the molecule: its bounding box's centre on the origin, a scaling
// constant that fits the atoms' spheres as they are seen, a zoom, and the
// factor that gives a parallel view the size that the perspective view
// gives the molecule at the depth of its origin.
#pragma once

#include <cstdint>

#include "placement/scaling.h"

namespace molray {

/// Moves every atom by the centre of the atoms' bounding box, so that the
/// box's centre lies on the origin: for each axis, c = (least + greatest) /
/// 2, and every coordinate becomes coordinate - c. Molecule units, after
/// the binding and before the scaling.
void centre_molecule();

/// How much nearer the eye the image plane lies than the molecule's origin:
/// q = E / (E + inscreen), with E the eye's distance viewer.z; 1 when
/// E + inscreen is not above 0.
double depth_factor();

/// Sets multk so that the atoms' spheres, turned as the run turns them,
/// reach half the smaller image side at the depth of the molecule's origin:
/// R, the largest distance of a turned centre from the line of sight through
/// the origin plus its radius (molecule units), and multk = (S / 2) / (R q).
/// No constant is set when none fits. A large molecule is searched on up to
/// `threads` threads, with the same result.
[[nodiscard]] Fit fit_spheres(int threads = 1);

/// multk at `percent` percent: (multk x percent) / 100.
void zoom_multk(std::int32_t percent);

}  // namespace molray
