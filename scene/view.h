// What the image is seen with once the switches are final: how many pixels
// a side of it has, the eye in front of it, and the light tables. main sets
// them in its start-up order; the bench and the tests set them alike.
#pragma once

#include "scene/scene.h"

namespace molray {

/// The pixels of an image side of `size` pixels: the coordinates 0, 1, ...
/// below it, none for a size that is 0, negative or not a number, and at
/// most 32768. Row and column indices are 16-bit coordinates (get_ray and
/// trace_row take them so), of which 0 .. 32767 are the 32768 that are not
/// negative; past them a side would repeat its last pixel. The size switches
/// take at most 32767, so no image of the program reaches the cap.
int image_extent(double size);

/// Places the eye 1000 pixels in front of the image centre, from the final
/// width and height: viewer = (width / 2, height / 2, 1000).
void place_eye();

/// Points light_sptr[i] at light_s(i+1) and light_iptr[i] at light_i(i+1),
/// the globals themselves, so the values the attribute data file gave are
/// the ones the tracer sees.
void point_light_tables();

}  // namespace molray
