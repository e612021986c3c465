// The start-up of a run between the molecule read and the first row: the
// spheres bound, fitted and placed, and the tracer prepared, in the one
// order main, the bench, the fuzz harness and the tests all take.
#pragma once

#include <functional>

namespace molray {

/// A step of the start-up, done.
enum class SceneStep {
    bound,   // load_pointers: the elements bound to radii, colours and materials
    fitted,  // get_multk: the scaling constant found
    placed,  // mov_spheres: the spheres in scene space, the light tables pointed
    ready,   // prepare_image: the tracer's tables made
};

/// How the start-up ended.
enum class SceneOutcome {
    ready,      // every step done: rows may be traced
    stopped,    // the caller's `after` ended it
    no_atoms,   // the molecule has no atom to draw
    at_origin,  // every atom centre lies at the origin
    too_far,    // an atom centre lies too far from the origin to fit
    on_axis,    // --fit: every atom a point on the line of sight through the origin
};

/// Runs the start-up, with the framing options, the parallel view and the
/// fog of figure_options, once the view is set (scale_view places the eye) and
/// the molecule read into spherray (get_sphere_vals, or a test's own),
/// sharing each step's work among up to `threads` threads, and stops at the
/// first step that fails. `after` is told of each step once it is done,
/// before the next one starts, and ends the start-up there by answering
/// false: the console's report of the fit, a check or a timing goes there.
SceneOutcome prepare_scene(int threads, const std::function<bool(SceneStep)>& after = {});

}  // namespace molray
