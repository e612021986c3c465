#include "scene/view.h"

#include <cmath>

#include "scene/numeric.h"

namespace molray {

int image_extent(double size) {
    if (!(size > 0)) return 0;
    if (size >= 32768.0) return 32768;
    return int(std::ceil(size));
}

void place_eye() { viewer = {double(wide(width) / 2), double(wide(height) / 2), 1000}; }

void point_light_tables() {
    light_sptr = {&light_s1, &light_s2, &light_s3, &light_s4, &light_s5};
    light_iptr = {&light_i1, &light_i2, &light_i3, &light_i4, &light_i5};
}

}  // namespace molray
