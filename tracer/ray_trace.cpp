#include "tracer/ray_trace.h"

namespace molray {

Color ray_trace(Ray) {
    inted = -1;
    return background;
}

}  // namespace molray
