#include "driver/prepare_scene.h"

#include <vector>

#include "driver/long_options.h"
#include "input/element_binding.h"
#include "placement/bonds.h"
#include "placement/drawn_radii.h"
#include "placement/framing.h"
#include "placement/scaling.h"
#include "scene/scene.h"
#include "scene/view.h"
#include "tracer/rows/trace_row.h"

namespace molray {

SceneOutcome prepare_scene(int threads, const std::function<bool(SceneStep)>& after) {
    const auto go_on = [&after](SceneStep step) { return !after || after(step); };
    load_pointers();
    if (!go_on(SceneStep::bound)) return SceneOutcome::stopped;
    // The framing options: the box's centre before the constant, the zoom
    // after it, so that the reported constant is the one the atoms are
    // scaled by (a parallel view's factor aside).
    const FigureOptions& figure = figure_options;
    if (figure.centre) centre_molecule();
    // Bonds join the atoms as read (centred, with --centre), before they are
    // scaled and turned.
    if (style != Style::spacefill) {
        find_bonds(threads);
        // Needed for nothing else: the memory goes to the tracer's tables.
        std::vector<double>().swap(sph_covalent);
    }
    const Fit fit = figure.fit ? fit_spheres(threads) : get_multk(threads);
    if (fit == Fit::fitted && figure.zoom != 100) zoom_multk(figure.zoom);
    switch (fit) {
        case Fit::fitted: break;
        case Fit::no_atoms: return SceneOutcome::no_atoms;
        case Fit::at_origin: return SceneOutcome::at_origin;
        case Fit::too_far: return SceneOutcome::too_far;
        case Fit::on_axis: return SceneOutcome::on_axis;
    }
    if (!go_on(SceneStep::fitted)) return SceneOutcome::stopped;
    // The view's own tables first: the drawn radii take the placement's
    // factor, which a parallel view changes.
    parallel_view = figure.ortho;
    fog_percent = figure.fog;
    mov_spheres(threads);
    draw_radii();
    // The light tables refer to the globals themselves.
    point_light_tables();
    if (!go_on(SceneStep::placed)) return SceneOutcome::stopped;
    prepare_image(threads);
    return go_on(SceneStep::ready) ? SceneOutcome::ready : SceneOutcome::stopped;
}

}  // namespace molray
