#include "tracer/culled/row_spans.h"

#include <algorithm>
#include <cmath>

#include "scene/numeric.h"
#include "tracer/camera.h"
#include "tracer/culled/sphere_visibility.h"

namespace molray {

namespace {

// The columns of row y whose lines from the eye pass within reach of a
// sphere that may reach across the eye's plane, where the plane of the row
// need not cut it in front of the eye. For u = x - eye.x, the line toward
// (x, y, 0) has direction d = (u, ey, ez), and with w = centre - eye it
// passes within R of the centre when f(u) = (|w|^2 - R^2)(u^2 + ey^2 + ez^2)
// - (w . d)^2 <= 0, a quadratic a u^2 + b u + c. Lines are taken both ways,
// so the span holds more than the rays ahead can see. R is reach plus 1e-3:
// where a line passes within reach, that lowers f by at least 2e-3 reach
// |d|^2, far beyond the rounding of the coefficients, so the computed roots
// enclose every such column; a pixel more each side covers their own
// rounding. Only for a > 0 (the row's span is one interval) and well away
// from 0; false otherwise, and the tiles' columns hold.
bool across_plane_span(const AcrossPlane& shifted, int y, int extent_x, int& lo, int& hi) {
    const wide vx = camera_eye().x, vy = camera_eye().y, vz = camera_eye().z;
    const wide ey = wide(y) - vy, ez = -vz;
    const wide wx = shifted.cx - vx, wy = shifted.cy - vy, wz = shifted.cz - vz;
    const wide big_r = shifted.reach + 1e-3L;
    const wide w2r = wx * wx + wy * wy + wz * wz - big_r * big_r;
    const wide k = wy * ey + wz * ez;
    const wide a = wy * wy + wz * wz - big_r * big_r;
    const wide b = -2 * wx * k;
    const wide c = w2r * (ey * ey + ez * ez) - k * k;
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return false;
    if (!(a > 1e-6L * (wy * wy + wz * wz + big_r * big_r))) return false;
    const wide disc = b * b - 4 * a * c;
    if (disc < 0) {
        lo = 1;
        hi = 0;
        return true;
    }
    const wide root = std::sqrt(disc);
    // The root of the larger magnitude first, the other from the product,
    // so that neither loses its digits to a difference.
    const wide q = b >= 0 ? -(b + root) / 2 : (root - b) / 2;
    if (q == 0) return false;
    wide u1 = q / a, u2 = c / q;
    if (u1 > u2) std::swap(u1, u2);
    const wide p1 = vx + u1 - 1, p2 = vx + u2 + 1;
    return pixel_span(p1, p2, extent_x, lo, hi);
}

// The columns of row y whose rays can meet a sphere ahead of the eye, for a
// sphere that may reach across the eye's plane: a line from the eye outside
// a ball meets it on one side of the eye only, so where the ray runs away
// from the centre it can meet the sphere only behind. With w = centre - eye
// and d = (u, ey, ez) as in across_plane_span, a ray with w . d < -gap |d|
// has b = l . d / |d| above the gap, far beyond b's rounding, so b > 0 and
// its root (-b - s) / a is negative or -1.0 whatever the sphere. That holds
// where w . d < -gap dmax, dmax the longest d of the row, which is linear in
// u: wx u < -gap dmax - k. A pixel more on the kept side covers this
// arithmetic's rounding. False when it overflows or wx is 0; the other spans
// hold then.
bool ahead_span(const AcrossPlane& shifted, int y, int extent_x, int& lo, int& hi) {
    const wide vx = camera_eye().x, vy = camera_eye().y, vz = camera_eye().z;
    const wide ey = wide(y) - vy, ez = -vz;
    const wide wx = shifted.cx - vx, wy = shifted.cy - vy, wz = shifted.cz - vz;
    const wide umax = std::max(std::fabs(vx), std::fabs(wide(extent_x - 1) - vx));
    const wide dmax = std::sqrt(umax * umax + ey * ey + ez * ez);
    const wide limit = -shifted.gap * dmax - (wy * ey + wz * ez);
    if (wx == 0 || !std::isfinite(limit)) return false;
    const wide edge = vx + limit / wx;  // the kept columns: from it upwards for wx > 0, else downwards
    if (wx > 0) return pixel_span(edge - 1, wide(extent_x), extent_x, lo, hi);
    return pixel_span(wide(-1), edge + 1, extent_x, lo, hi);
}

}  // namespace

RowFrame row_frame(int y) {
    const double dey = double(y) - camera_eye().y, dez = -camera_eye().z;
    return {y,
            dey,
            dez,
            std::sqrt(dey * dey + dez * dez),
            camera_eye().x,
            camera_eye().y,
            camera_eye().z,
            culling_tables.extent_x - 1};
}

Columns row_columns(std::int32_t rank, const RowFrame& row) {
    const CullingTables& tables = culling_tables;
    const int y = row.y;
    const std::size_t s = std::size_t(rank);
    const SphereShape& shape = tables.shapes[s];
    const Box& box = shape.box;
    if (y < box.y0 || y > box.y1) return {1, 0};
    switch (shape.seen()) {
        case Seen::nowhere: return {1, 0};
        case Seen::everywhere: return {box.x0, box.x1};
        case Seen::by_tile: {
            const auto at = std::lower_bound(tables.across_ranks.begin(), tables.across_ranks.end(), rank);
            const AcrossPlane& shifted = tables.across[std::size_t(at - tables.across_ranks.begin())];
            const auto& tile = shifted.tiles[std::size_t(y >> tables.shift_y)];
            Columns tiled{tile.x0, tile.x1};
            int lo = 0, hi = 0;
            if (tiled.x0 <= tiled.x1 && across_plane_span(shifted, y, tables.extent_x, lo, hi)) {
                tiled = {std::max(lo, tiled.x0), std::min(hi, tiled.x1)};
            }
            if (tiled.x0 <= tiled.x1 && ahead_span(shifted, y, tables.extent_x, lo, hi)) {
                tiled = {std::max(lo, tiled.x0), std::min(hi, tiled.x1)};
            }
            return tiled;
        }
        case Seen::in_box: break;
    }
    return ball_row_columns(tables.root_terms[s], shape, row);
}

}  // namespace molray
