// The columns of one row whose primary rays may meet a sphere, from what
// prepare_culling proved of it: every other column's ray has a root of -1.0
// or a negative one for that sphere.
#pragma once

#include <cmath>
#include <cstdint>

#include "tracer/culled/culling_tables.h"

namespace molray {

/// What every sphere's span of one row starts from: the row, and the plane
/// through the eye and the row, as the spans compute it.
struct RowFrame {
    int y;
    double dey, dez, de;  // the row's direction from the eye but for x, and its length
    double vx, vy, vz;    // the eye
    int last_x;           // the row's last column
};
RowFrame row_frame(int y);

/// The columns of the frame's row that a sphere seen in_box, of root terms
/// `terms` and `shape`, may be tested in; empty (x0 > x1) when none. Inline:
/// a row of a large molecule computes it for thousands of spheres.
///
/// For a row within the box: the plane through the eye and the row cuts the
/// ball (centred at V - l, see SphereShape) in a circle, and within that
/// plane the row's pixels are seen from the eye as the pixels of one image
/// axis are, so the tangents from the eye to the circle bound the columns.
/// reach is at least three times the distance that rounding can move a
/// ray's line (see_sphere), so a ray that rounding lets meet the sphere runs
/// within reach - 6e-4 of its centre, and its column lies within the
/// tangents of that smaller circle. The doubles here lose far less: the
/// centre less the eye, w and d, is -l, exact; with u = 2^-53 and every
/// value within 2^26, `off` is within 4u (|wy| + |wz|) < 3e-8 of its exact
/// value, so rho2 within 2 reach 3e-8 + 6u reach^2, while the smaller
/// circle's is 1.2e-3 reach less. A larger circle only widens the tangents.
/// depth is within 3u (|wy| + |wz|) of its value; and a tangent's column
/// moves by at most about 6u s for the rounding of its own formula and
/// 2 s depth_error / depth for that of depth, with s = (|d| + depth) e /
/// depth. So the doubles are used only while s <= 2^30 and
/// s (|wy| + |wz|) <= 2^40 depth, when both stay under 2^-9 pixels, and a
/// pixel is added each side. Otherwise, or where a value is not finite or
/// the eye is not clear of the circle, the box holds.
inline Columns ball_row_columns(const RootTerms& terms, const SphereShape& shape, const RowFrame& row) {
    const Box& box = shape.box;
    if (row.y < box.y0 || row.y > box.y1) return {1, 0};
    const Columns whole{box.x0, box.x1};
    const double wy = -terms.to_origin.y, wz = -terms.to_origin.z;
    if (!(wz < 0)) return whole;                                  // not below the eye's plane
    const double depth = (row.dey * wy + row.dez * wz) / row.de;  // along the plane, away from the eye
    const double off = (row.dey * wz - row.dez * wy) / row.de;    // across it
    const double reach = shape.reach;
    const double rho2 = reach * reach - off * off;
    if (!std::isfinite(rho2) || !std::isfinite(depth)) return whole;
    if (rho2 <= 0) return {1, 0};
    const double rho = std::sqrt(rho2);
    if (!(depth >= 2 * rho)) return whole;
    const double d = -terms.to_origin.x;
    const double s = (std::fabs(d) + depth) * row.de / depth;
    if (!(s <= 0x1p30) || !(s * (std::fabs(wy) + std::fabs(wz)) <= 0x1p40 * depth)) return whole;
    const double den = depth * depth - rho * rho;  // >= 3/4 depth^2
    const double root = std::sqrt(depth * depth + d * d - rho * rho);
    const double p1 = row.vx + (depth * d - rho * root) / den * row.de - 1;
    const double p2 = row.vx + (depth * d + rho * root) / den * row.de + 1;
    if (!std::isfinite(p1) || !std::isfinite(p2)) return whole;
    if (p2 < 0 || p1 > row.last_x) return {1, 0};
    const int lo = p1 <= 0 ? 0 : int(std::floor(p1));
    const int hi = p2 >= row.last_x ? row.last_x : int(std::ceil(p2));
    return {lo > box.x0 ? lo : box.x0, hi < box.x1 ? hi : box.x1};
}

/// The columns of the frame's row (0 .. extent_y - 1) that the sphere of
/// depth rank `rank` may be tested in; empty (x0 > x1) when none. Reads
/// culling_tables and the camera's eye.
Columns row_columns(std::int32_t rank, const RowFrame& row);

}  // namespace molray
