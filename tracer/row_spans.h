// The columns of one row whose primary rays may meet a sphere, from what
// prepare_culling proved of it: every other column's ray has a root of -1.0
// or a negative one for that sphere.
#pragma once

#include <cstdint>

#include "scene/numeric.h"
#include "tracer/culling_tables.h"

namespace molray {

/// What every sphere's span of one row starts from: the row, and the plane
/// through the eye and the row, as the spans compute it.
struct RowFrame {
    int y;
    wide ey, ez;  // the row's direction from the eye, but for x
    wide e;       // its length
};
RowFrame row_frame(int y);

/// The columns of the frame's row (0 .. extent_y - 1) that the sphere of
/// depth rank `rank` may be tested in; empty (x0 > x1) when none. Reads
/// culling_tables and viewer.
Columns row_columns(std::int32_t rank, const RowFrame& row);

}  // namespace molray
