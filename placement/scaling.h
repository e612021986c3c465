// Fitting the molecule into the image and placing its spheres in scene space.
#pragma once

namespace molray {

/// What get_multk made of the molecule.
enum class Fit {
    fitted,     // multk is set
    no_atoms,   // nothing to scale
    at_origin,  // every centre lies at (or within about 1e-154 of) the origin
    too_far,    // a centre beyond the double range (1e400), or so far out (about
                // 1e164 for a 400-pixel image) that the constant underflows to 0
    on_axis,    // fitting the spheres: every one is a point on the line of sight
                // through the origin (or within about 1e-308 of it), not every
                // one at the origin
};

/// Sets multk so that the atom centre farthest from the origin lies half the
/// smaller image side from it; when no finite constant above 0 fits the
/// molecule, sets nothing and says why. Prints nothing: the driver reports it.
/// A large molecule is searched on up to `threads` threads, with the same
/// result.
[[nodiscard]] Fit get_multk(int threads = 1);

/// The factor that turns molecule units into scene units, for centres and
/// radii alike: multk, or multk x depth_factor() in a parallel view
/// (parallel_view). Every length placed in the scene takes it from here.
double placement_factor();

/// Scales, turns and moves every centre into scene space, scales every radius
/// and points sph_cptr at the centres, all by placement_factor() (so set
/// parallel_view first). Runs once: it works in place. A large molecule is
/// placed on up to `threads` threads, with the same result.
void mov_spheres(int threads = 1);

}  // namespace molray
