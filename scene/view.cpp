#include "scene/view.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "scene/numeric.h"

namespace molray {

namespace {

// The five lights' positions, which scaling moves and the tracer's table
// refers to.
std::array<Vec3*, max_lights> light_positions() { return {&light_s1, &light_s2, &light_s3, &light_s4, &light_s5}; }

}  // namespace

int image_extent(double size) {
    if (!(size > 0)) return 0;
    if (size >= largest_image_side + 1.0) return largest_image_side + 1;
    return int(std::ceil(size));
}

void place_eye(double distance) { viewer = {double(wide(width) / 2), double(wide(height) / 2), distance}; }

ScaledView scale_view(long long factor) {
    // The sizes are whole numbers from the size switches; any other size is
    // measured as the pixels it has.
    constexpr long long largest_side = largest_image_side;
    if (factor < 1) return ScaledView::too_large;
    if (factor > 1 && (image_extent(width) > largest_side / factor || image_extent(height) > largest_side / factor))
        return ScaledView::too_large;
    if (!fits_i16(static_cast<long long>(inscreen) * factor)) return ScaledView::too_deep;
    const double k = double(factor);
    if (factor > 1) {
        width = double(wide(width) * k);
        height = double(wide(height) * k);
        inscreen = std::int16_t(inscreen * factor);
        for (Vec3* light : light_positions()) {
            light->x = double(wide(light->x) * k);
            light->y = double(wide(light->y) * k);
            light->z = double(wide(light->z) * k);
        }
    }
    place_eye(1000.0 * k);
    return ScaledView::fits;
}

void point_light_tables() {
    const std::array<Vec3*, max_lights> positions = light_positions();
    for (std::size_t i = 0; i < max_lights; ++i) light_sptr[i] = positions[i];
    light_iptr = {&light_i1, &light_i2, &light_i3, &light_i4, &light_i5};
}

}  // namespace molray
