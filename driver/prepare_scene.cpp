#include "driver/prepare_scene.h"

#include "input/element_binding.h"
#include "placement/scaling.h"
#include "scene/scene.h"
#include "scene/view.h"
#include "tracer/rows/trace_row.h"

namespace molray {

SceneOutcome prepare_scene(int threads, const std::function<bool(SceneStep)>& after) {
    const auto go_on = [&after](SceneStep step) { return !after || after(step); };
    load_pointers();
    if (!go_on(SceneStep::bound)) return SceneOutcome::stopped;
    switch (get_multk(threads)) {
        case Fit::fitted: break;
        case Fit::no_atoms: return SceneOutcome::no_atoms;
        case Fit::at_origin: return SceneOutcome::at_origin;
        case Fit::too_far: return SceneOutcome::too_far;
    }
    if (!go_on(SceneStep::fitted)) return SceneOutcome::stopped;
    mov_spheres(threads);
    // The light tables refer to the globals themselves.
    point_light_tables();
    if (!go_on(SceneStep::placed)) return SceneOutcome::stopped;
    prepare_image(threads);
    return go_on(SceneStep::ready) ? SceneOutcome::ready : SceneOutcome::stopped;
}

}  // namespace molray
