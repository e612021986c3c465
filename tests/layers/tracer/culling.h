// A tracer file that reaches up into the driver.
#include "scene/scene.h"
#include "driver/switches.h"
