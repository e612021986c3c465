#include "tracer/culled/sphere_visibility.h"

#include <cmath>
#include <limits>

#include "tracer/camera.h"

namespace molray {

namespace {

// Beyond this magnitude a centre, radius or eye coordinate is not trusted to
// give a sound box (the margin below is worked out for values up to it), and
// the sphere is tested at every pixel instead.
constexpr wide trusted_limit = 16777216.0L;  // 2^24

// Whether the shifted sphere lies wholly beyond one of the two planes
// through the eye and the edges of pixels lo .. hi on one axis (d: the
// centre's offset from the eye on that axis), widened by a pixel. Every line
// through the eye and a pixel of a tile runs forward inside the four planes
// of its edges and backward outside them, so for a sphere beyond one of them
// it comes within reach of the sphere only behind the eye, by more than the
// gap: there b = l . D > 0, as for a sphere wholly behind the eye, and the
// root is negative. A tile's x sides and its y sides are tested apart: a
// tile is beyond when its column or its row of tiles is.
bool beyond_sides(const AcrossPlane& shifted, wide v, wide d, int lo, int hi) {
    const wide vz = camera_eye().z;
    const wide dz = shifted.cz - vz;
    const wide limit = shifted.reach + shifted.gap;
    // The plane through the eye and the image line at `edge` - v from the eye
    // on one axis; `outward` is +1 where the tile lies below the line, -1 above.
    auto beyond = [&](wide edge, wide outward) {
        return outward * (vz * d + edge * dz) / std::sqrt(vz * vz + edge * edge) > limit;
    };
    return beyond(wide(lo) - 1 - v, -1) || beyond(wide(hi) + 1 - v, 1);
}

// The smallest double at least v.
double rounded_up(wide v) {
    const double d = double(v);
    return wide(d) >= v ? d : std::nextafter(d, std::numeric_limits<double>::infinity());
}

// The wide ball as doubles, outward: each coordinate of the centre moves by
// at most 2^-53 of itself when rounded, so by all three together less than
// 2^-52 of the sum of their magnitudes; a reach larger by that, rounded up,
// keeps a ball that holds the wide one. The row spans then prove their
// columns for this ball, which is all they need.
ShiftedBall rounded_ball(wide cx, wide cy, wide cz, wide reach) {
    const wide moved = (std::fabs(cx) + std::fabs(cy) + std::fabs(cz)) * 0x1p-52L;
    return {double(cx), double(cy), double(cz), rounded_up(reach + moved)};
}

void fill_tile_columns(AcrossPlane& shifted, const CullingTables& tables, long long& entries) {
    const int sx = tables.shift_x, sy = tables.shift_y;
    const wide vx = camera_eye().x, vy = camera_eye().y;
    bool column_beyond[grid_max];
    for (int tx = 0; tx < tables.tiles_x; ++tx) {
        column_beyond[tx] = beyond_sides(shifted, vx, shifted.cx - vx, tx << sx, ((tx + 1) << sx) - 1);
    }
    for (int ty = 0; ty < tables.tiles_y; ++ty) {
        Columns columns{1, 0};
        if (!beyond_sides(shifted, vy, shifted.cy - vy, ty << sy, ((ty + 1) << sy) - 1)) {
            for (int tx = 0; tx < tables.tiles_x; ++tx) {
                if (column_beyond[tx]) continue;
                const int x0 = tx << sx, x1 = ((tx + 1) << sx) - 1;
                if (columns.x0 > columns.x1) columns.x0 = x0;
                columns.x1 = x1 < tables.extent_x - 1 ? x1 : tables.extent_x - 1;
                ++entries;
            }
        }
        shifted.tiles[ty] = {std::int16_t(columns.x0), std::int16_t(columns.x1)};
    }
    for (int ty = tables.tiles_y; ty < grid_max; ++ty) shifted.tiles[ty] = {1, 0};
}

// pixel_span in the format the tangents were worked out in: the double path
// and the wide one cut and round their columns alike.
template <class Real>
bool span_between(Real p1, Real p2, int extent, int& lo, int& hi) {
    if (!std::isfinite(p1) || !std::isfinite(p2)) return false;
    if (p2 < 0 || p1 > Real(extent - 1)) {
        lo = 1;
        hi = 0;
        return true;
    }
    lo = p1 <= 0 ? 0 : int(std::floor(p1));
    hi = p2 >= Real(extent - 1) ? extent - 1 : int(std::ceil(p2));
    return true;
}

// axis_span for the rounded ball in doubles, which are several times
// quicker than the wide format; false where they are not known to be close
// enough, and the wide one decides. The ball holds the wide one, and a larger
// ball only widens the tangents. With u = 2^-53, d = cc - v and h are each
// within u of themselves (one subtraction of doubles), and the tangents'
// formula rounds by at most 12u s, with s = (|d| + |h|) eye_z / |h|, while
// h and d move a tangent's column by at most a few u s more. While s <= 2^30
// all of them together stay under 2^-20 pixels, and a pixel is added each
// side.
bool double_axis_span(double v, double eye_z, double cc, double h, double reach, int extent, int& lo, int& hi) {
    const double d = cc - v;
    const double ah = std::fabs(h);
    if (!(ah >= 2 * reach) || !((std::fabs(d) + ah) * eye_z <= 0x1p30 * ah)) return false;
    const double den = h * h - reach * reach;
    const double root = std::sqrt(h * h + d * d - reach * reach);
    const double p1 = v + (h * d - reach * root) / den * eye_z - 1;
    const double p2 = v + (h * d + reach * root) / den * eye_z + 1;
    return span_between(p1, p2, extent, lo, hi);
}

}  // namespace

bool trusted(wide v) { return std::isfinite(v) && std::fabs(v) <= trusted_limit; }

bool view_trusted() {
    return trusted(camera_eye().x) && trusted(camera_eye().y) && trusted(camera_eye().z) && camera_eye().z > 0;
}

bool pixel_span(wide p1, wide p2, int extent, int& lo, int& hi) { return span_between(p1, p2, extent, lo, hi); }

// The tangents of the circle of radius reach seen from the eye in the plane
// of this axis and z. A line that meets the sphere meets that circle, so the
// span holds every such pixel.
bool axis_span(wide v, wide eye_z, wide cc, wide h, wide reach, int extent, int& lo, int& hi) {
    const wide d = cc - v;
    const wide den = h * h - reach * reach;  // >= 3/4 h * h, as |h| >= 2 reach
    const wide root = std::sqrt(h * h + d * d - reach * reach);
    const wide u1 = (h * d - reach * root) / den;
    const wide u2 = (h * d + reach * root) / den;
    // One more pixel each side for the rounding of this arithmetic itself.
    const wide p1 = v + u1 * eye_z - 1;
    const wide p2 = v + u2 * eye_z + 1;
    return pixel_span(p1, p2, extent, lo, hi);
}

namespace {

// A sphere as the lines through the eye see it, from its squared distance
// to the rays' origin O: its reach beyond r (see see_sphere), the gap behind
// O's plane a line must meet it by to be safe, and its centre shifted by
// V - O. see_sphere and across_plane must see a sphere alike.
struct ShiftedReach {
    wide l2, reach, gap, cx, cy, cz;
};

ShiftedReach shifted_reach(const Vec3& centre, double radius, IntPoint origin) {
    const wide lx = wide(origin.x) - centre.x;
    const wide ly = wide(origin.y) - centre.y;
    const wide lz = wide(origin.z) - centre.z;
    const wide l2 = lx * lx + ly * ly + lz * lz;
    const wide r = std::fabs(wide(radius));
    return {l2,
            r + (std::sqrt(l2) + r) * 2e-7L + 1e-3L,
            std::sqrt(l2) * 1e-6L + 1e-3L,
            wide(centre.x) + (wide(camera_eye().x) - origin.x),
            wide(centre.y) + (wide(camera_eye().y) - origin.y),
            wide(centre.z) + (wide(camera_eye().z) - origin.z)};
}

}  // namespace

// The ray of pixel p starts at the truncated eye O and runs along p - V from
// the untruncated eye V, so it is the line through V and p moved by O - V:
// it meets the sphere exactly when the line through V and p meets the sphere
// shifted by V - O. The root is computed from rounded values, though. With
// u = 2^-53, the stored l, c, b and disc are each within a few u of their
// exact values for the stored direction D, so a disc >= 0 means that D's line
// passes within sqrt(r^2 + 32u(|l|^2 + r^2)) of the stored centre; the rounding
// of l, and the few-u turn of D away from p - V, move that line by under
// 8u(|l| + r) more. So the reach 2e-7 (|l| + r) + 1e-3 beyond r is at least
// three times what rounding can add, for any sphere and eye within 2^24.
SphereView see_sphere(const Vec3& centre, double radius, double c, bool view_is_trusted, const CullingTables& tables) {
    SphereView view;
    view.ball = {0, 0, 0, 0};
    const int ex = tables.extent_x, ey = tables.extent_y;
    const Box everywhere{0, std::int16_t(ex - 1), 0, std::int16_t(ey - 1)};
    const Box nowhere{1, 0, 1, 0};
    view.box = nowhere;
    view.seen = Seen::nowhere;
    if (ex <= 0 || ey <= 0) return view;
    if (!view_is_trusted || !trusted(centre.x) || !trusted(centre.y) || !trusted(centre.z) || !trusted(radius)) {
        view.seen = Seen::everywhere;
        view.box = everywhere;
        return view;
    }
    const IntPoint origin = tables.origin;
    const ShiftedReach shifted = shifted_reach(centre, radius, origin);
    const wide l2 = shifted.l2;
    const wide reach = shifted.reach;

    // A sphere that clearly holds the rays' origin: c < 0 by more than 2^-30
    // of |l|^2 makes disc exceed b * b by more than rounding can take away, so
    // s > |b| and the root (-b - s) / a is negative for every ray.
    if (c < 0 && -wide(c) >= l2 * 0x1p-30L) return view;
    // A sphere wholly behind the origin's plane, by a gap g beyond its reach:
    // every line from the origin that comes within reach of it does so behind
    // the origin, where b = l . D >= g |D|, far above b's rounding, so
    // b > 0 and the root is negative again.
    if (wide(centre.z) - reach - origin.z > shifted.gap) return view;

    const wide cx = shifted.cx;
    const wide cy = shifted.cy;
    const wide cz = shifted.cz;
    const wide h = wide(camera_eye().z) - cz;
    // A sphere that reaches across the eye's own plane is seen in no bounded
    // part of the image; each tile is tried against it instead.
    if (std::fabs(h) < 2 * reach) {
        view.seen = Seen::by_tile;
        view.box = everywhere;
        return view;
    }
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const ShiftedBall ball = rounded_ball(cx, cy, cz, reach);
    const double hd = camera_eye().z - ball.cz;
    const bool fast = double_axis_span(camera_eye().x, camera_eye().z, ball.cx, hd, ball.reach, ex, x0, x1) &&
                      double_axis_span(camera_eye().y, camera_eye().z, ball.cy, hd, ball.reach, ey, y0, y1);
    if (!fast && (!axis_span(camera_eye().x, camera_eye().z, cx, h, reach, ex, x0, x1) ||
                  !axis_span(camera_eye().y, camera_eye().z, cy, h, reach, ey, y0, y1))) {
        view.seen = Seen::everywhere;
        view.box = everywhere;
        return view;
    }
    if (x0 > x1 || y0 > y1) return view;
    view.seen = Seen::in_box;
    view.box = {std::int16_t(x0), std::int16_t(x1), std::int16_t(y0), std::int16_t(y1)};
    view.ball = ball;
    return view;
}

AcrossPlane across_plane(const Vec3& centre, double radius, const CullingTables& tables, long long& entries) {
    const ShiftedReach seen = shifted_reach(centre, radius, tables.origin);
    AcrossPlane shifted;
    shifted.reach = seen.reach;
    shifted.gap = seen.gap;
    shifted.cx = seen.cx;
    shifted.cy = seen.cy;
    shifted.cz = seen.cz;
    fill_tile_columns(shifted, tables, entries);
    return shifted;
}

// The exact smaller root of a ray that meets the sphere is at least |l| - r,
// the distance to its nearest point. The computed one may be less by the
// rounding of s = sqrt(disc), at most sqrt(10u) (|l| + r) with u = 2^-53, the
// rounding of b and a, far less, and for a ray that only rounding lets meet
// it, the distance its line may lie beyond r, under 2e-7 (|l| + r) + 1e-3
// (see see_sphere). The margin is more than all of them together.
double nearest_root(const Vec3& centre, double radius, bool view_is_trusted, IntPoint origin) {
    if (!view_is_trusted || !trusted(centre.x) || !trusted(centre.y) || !trusted(centre.z) || !trusted(radius)) {
        return -std::numeric_limits<double>::infinity();
    }
    const wide lx = wide(origin.x) - centre.x;
    const wide ly = wide(origin.y) - centre.y;
    const wide lz = wide(origin.z) - centre.z;
    const wide l = std::sqrt(lx * lx + ly * ly + lz * lz);
    const wide r = std::fabs(wide(radius));
    return double(l - r - (l + r) * 1e-6L - 1e-2L);
}

}  // namespace molray
