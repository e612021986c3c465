// What the image is seen with once the switches are final: how many pixels
// a side of it has, the view scaled and the eye in front of it, and the
// light tables.
#pragma once

#include "scene/scene.h"

namespace molray {

/// The most pixels a side of an image may have, traced or written: a pixel's
/// row and column are 16-bit coordinates.
constexpr int largest_image_side = 32767;

/// How many pixels a side of `size` pixels has: the coordinates 0, 1, ...
/// below `size` (a part pixel counts as one), none for a size that is 0,
/// negative or not a number. The pixel loop's rows, the traced row's columns
/// and the culling's grid all run over these. At most one more than
/// largest_image_side, because a pixel's row and column are 16-bit
/// coordinates (get_ray and trace_row take std::int16_t): further pixels of
/// a longer side would have none. The size switches refuse sizes above
/// largest_image_side, so no image the program makes reaches the cap.
int image_extent(double size);

/// Places the eye `distance` pixels in front of the image centre, from the
/// final width and height: viewer = (width / 2, height / 2, distance), 1000
/// unless the view was scaled.
void place_eye(double distance = 1000);

/// Whether a view scaled by a factor still fits the program's 16-bit
/// coordinates.
enum class ScaledView { fits, too_large, too_deep };

/// The same view at `factor` times the pixels, after the switches: width,
/// height and inscreen, and each coordinate of the five light positions,
/// multiplied by it, and the eye placed factor x 1000 in front (place_eye).
/// Nothing is changed unless the scaled width and height stay at most
/// largest_image_side and the scaled inscreen within 16 bits. A factor of 1
/// only places the eye.
[[nodiscard]] ScaledView scale_view(long long factor);

/// Points light_sptr[i] at light_s(i+1) and light_iptr[i] at light_i(i+1),
/// the globals themselves, so the values the attribute data file gave are
/// the ones the tracer sees.
void point_light_tables();

}  // namespace molray
