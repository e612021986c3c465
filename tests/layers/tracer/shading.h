// The definition of a picture that leans on one of its shortcuts.
#include "scene/scene.h"
#include "tracer/culled/culling.h"
