// How deep the placed molecule is, for the effects that follow depth: from
// the front of its nearest sphere to the back of its farthest.
#pragma once

namespace molray {

struct DepthRange {
    double front;  // the largest z + r
    double back;   // the smallest z - r
    double range;  // front - back
};

/// Over the placed spheres 0 .. num_spheres - 1, in order: front_i = z_i +
/// r_i and back_i = z_i - r_i; a value replaces the front (the back) only
/// when strictly larger (smaller), so a NaN never does. All 0 without
/// spheres.
DepthRange get_depth_range();

}  // namespace molray
