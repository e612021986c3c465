// The radii that --style draws the atoms and bonds with.
#pragma once

namespace molray {

/// Under a style that draws bonds, sets bond_radius from the placement
/// factor and gives every sphere the radius it is drawn with, from its
/// placed radius: ball-and-stick max(0.25 r, rc); sticks rc for an atom with
/// a bond, max(0.25 r, rc) for one without. Under spacefill changes nothing.
/// Call after mov_spheres, with the bonds found.
void draw_radii();

}  // namespace molray
