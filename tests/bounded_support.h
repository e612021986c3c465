// The bounded shading of a single hit, for the tests that hold it against
// the exact shading.
#pragma once

#include <optional>

#include "scene/scene.h"
#include "tracer/culled/bounded_shading.h"

namespace molray::testing {

// The colour the bounded shading settles for `hit` seen from `origin`, or
// none where it leaves the hit to the exact shading.
inline std::optional<Color> settled_colour(IntPoint origin, const Hit& hit) {
    Color fast{-1, -1, -1};
    bool settled = false;
    bounded_colours(origin, &hit, 1, &fast, &settled);
    if (!settled) return std::nullopt;
    return fast;
}

}  // namespace molray::testing
