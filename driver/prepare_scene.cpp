#include "driver/prepare_scene.h"

#include "input/element_binding.h"
#include "input/molecule_file.h"
#include "placement/scaling.h"
#include "scene/scene.h"
#include "scene/view.h"
#include "tracer/ray_trace.h"

namespace molray {

SceneOutcome prepare_scene(int threads, const std::function<void(SceneStep)>& after) {
    const auto done = [&after](SceneStep step) {
        if (after) after(step);
    };
    get_sphere_vals();
    if (filehere == 0) return SceneOutcome::unread;
    done(SceneStep::read);
    load_pointers();
    done(SceneStep::bound);
    switch (get_multk(threads)) {
        case Fit::fitted: break;
        case Fit::no_atoms: return SceneOutcome::no_atoms;
        case Fit::at_origin: return SceneOutcome::at_origin;
        case Fit::too_far: return SceneOutcome::too_far;
    }
    done(SceneStep::fitted);
    mov_spheres(threads);
    // The light tables refer to the globals themselves.
    point_light_tables();
    done(SceneStep::placed);
    prepare_image(threads);
    done(SceneStep::ready);
    return SceneOutcome::ready;
}

}  // namespace molray
