#include "tracer/culled/stick_tiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "scene/view.h"

namespace molray {

namespace {

constexpr int most_tiles = 128;  // a side of the grid
constexpr int least_tile = 16;   // pixels a side of a tile

int columns = 0, rows = 0;
int tile_width = least_tile, tile_height = least_tile;
int tiles_x = 0, tiles_y = 0;
std::vector<StickBox> boxes;
std::vector<StickTerms> terms;
std::vector<std::int32_t> first_of_tile;  // tile t lists tile_bonds[first_of_tile[t] .. first_of_tile[t + 1] - 1]
std::vector<std::int32_t> tile_bonds;
std::vector<std::int32_t> everywhere;  // bonds every pixel tests

// Pixels either side of a box's projected edge, for the rounding of the
// corners' projection and of the exact search's direction and roots.
constexpr double edge_pixels = 2.0;

// The box of pixels whose primary ray can meet the stick of bond k, or
// false when none can be trusted. The ray of pixel (c, r) leaves the
// truncated eye o along (c - v.x, r - v.y, -v.z), v the eye itself: a point
// p of it in front of the eye has c = v.x + (p.x - o.x) v.z / (o.z - p.z),
// and r likewise. Over a box in front of the eye these extremes lie at its
// corners: the expression is monotone in x for a fixed z and in z for a
// fixed x.
bool box_of(const Bond& bond, double rc, StickBox& box, StickTerms& flat) {
    flat.flat_reach = INFINITY;
    flat.ax = flat.ay = flat.flat_length = 0;
    flat.ex = 1;
    flat.ey = 0;
    const Vec3& a = *sph_cptr[std::size_t(bond.i)];
    const Vec3& b = *sph_cptr[std::size_t(bond.j)];
    const Vec3 o = {double(trunc_i16(viewer.x)), double(trunc_i16(viewer.y)), double(trunc_i16(viewer.z))};
    double lo[3] = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    double hi[3] = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    // The root's arithmetic sees the distance of a ray from the axis, squared,
    // to within a few units in the last place of |o - a|^2 (its terms are of
    // that size before they cancel): a ray that far from the stick may still
    // meet it. Far from the eye that reaches beyond any box worth having.
    const auto square_from_eye = [&o](const Vec3& p) {
        return (p.x - o.x) * (p.x - o.x) + (p.y - o.y) * (p.y - o.y) + (p.z - o.z) * (p.z - o.z);
    };
    const double blur = std::sqrt(64 * 0x1p-53 * (std::max(square_from_eye(a), square_from_eye(b)) + rc * rc));
    if (!(blur <= 1.0)) return false;
    double widest = 0;  // the most any axis was widened by
    for (int k = 0; k < 3; ++k) {
        // A little more than rc, for the rounding of the roots.
        const double reach = rc + 4 * blur + 1e-6 * (std::fabs(rc) + std::fabs(lo[k]) + std::fabs(hi[k]) + 1.0);
        widest = std::max(widest, reach);
        lo[k] -= reach;
        hi[k] += reach;
        if (!std::isfinite(lo[k]) || !std::isfinite(hi[k])) return false;
    }
    if (!(viewer.z > 0) || !std::isfinite(viewer.x) || !std::isfinite(viewer.y) || !std::isfinite(viewer.z)) {
        return false;
    }
    // Only points in front of the eye are ahead of its rays: a box behind
    // it is seen nowhere. One across its plane is seen, near the plane,
    // only by rays that pass close beside the eye: a point at depth below 1
    // of a pixel's ray lies within 1 x (the widest offset of a pixel) / v.z
    // of the eye's axis. Unless the box comes that close, its part of depth
    // 1 or more holds every point a ray can meet.
    if (lo[2] >= o.z + 1.0) {
        box = {0, -1, 0, -1};
        return true;
    }
    const bool across_the_plane = !(hi[2] < o.z - 1.0);
    if (across_the_plane) {
        const double wide_x = (std::max(std::fabs(viewer.x), std::fabs(columns - viewer.x)) + 2) / viewer.z + 1;
        const double wide_y = (std::max(std::fabs(viewer.y), std::fabs(rows - viewer.y)) + 2) / viewer.z + 1;
        if (hi[0] >= o.x - wide_x && lo[0] <= o.x + wide_x && hi[1] >= o.y - wide_y && lo[1] <= o.y + wide_y) {
            return false;
        }
        hi[2] = o.z - 1.0;
        if (lo[2] > hi[2]) {
            box = {0, -1, 0, -1};
            return true;
        }
    }
    double cmin = INFINITY, cmax = -INFINITY, rmin = INFINITY, rmax = -INFINITY;
    for (int corner = 0; corner < 8; ++corner) {
        const double x = (corner & 1) ? hi[0] : lo[0];
        const double y = (corner & 2) ? hi[1] : lo[1];
        const double z = (corner & 4) ? hi[2] : lo[2];
        const double depth = o.z - z;
        const double c = viewer.x + (x - o.x) * viewer.z / depth;
        const double r = viewer.y + (y - o.y) * viewer.z / depth;
        cmin = std::min(cmin, c);
        cmax = std::max(cmax, c);
        rmin = std::min(rmin, r);
        rmax = std::max(rmax, r);
    }
    if (!std::isfinite(cmin) || !std::isfinite(cmax) || !std::isfinite(rmin) || !std::isfinite(rmax)) return false;
    if (!across_the_plane) {
        // On the image the segment's ends go to (c, r) as above, and a point
        // within `widest` of the segment to within widest times the largest
        // stretch of that map over the box, |J| <= v.z / depth x sqrt(1 +
        // (the widest offset from the eye's axis / depth)^2), with the least
        // depth of the box (J = v.z / depth (I | g), g the offset over the
        // depth, whose norm is sqrt(1 + |g|^2)): the stick lies within that
        // of the segment's image.
        const double depth = o.z - hi[2];
        double offset2 = 0;
        for (int corner = 0; corner < 4; ++corner) {
            const double x = (corner & 1) ? hi[0] : lo[0];
            const double y = (corner & 2) ? hi[1] : lo[1];
            offset2 = std::max(offset2, (x - o.x) * (x - o.x) + (y - o.y) * (y - o.y));
        }
        const double stretch = viewer.z / depth * std::sqrt(1 + offset2 / (depth * depth));
        const auto image_of = [&](const Vec3& p, double& c, double& r) {
            c = viewer.x + (p.x - o.x) * viewer.z / (o.z - p.z);
            r = viewer.y + (p.y - o.y) * viewer.z / (o.z - p.z);
        };
        double ax = 0, ay = 0, bx = 0, by = 0;
        image_of(a, ax, ay);
        image_of(b, bx, by);
        const double ex = bx - ax, ey = by - ay;
        const double length = std::sqrt(ex * ex + ey * ey);
        double ux = 1, uy = 0, along = 0;
        if (length > 1e-9) {
            ux = ex / length;
            uy = ey / length;
            along = length;
        }
        // In singles a coordinate of the image is off by less than 2^-24 of
        // its size, the direction by less than 2^-23 over the length: far
        // below the column and the tenth of a pixel added.
        const double reach =
            widest * stretch * 1.01 + edge_pixels + 0.1 + 1e-6 * (std::fabs(ax) + std::fabs(ay) + along);
        flat.ax = float(ax);
        flat.ay = float(ay);
        flat.ex = float(ux);
        flat.ey = float(uy);
        flat.flat_length = float(along);
        flat.flat_reach = float(reach);
        if (!std::isfinite(flat.flat_reach) || !std::isfinite(flat.ax) || !std::isfinite(flat.ay) ||
            !std::isfinite(flat.flat_length) || !(std::fabs(ax) < 1e30 && std::fabs(ay) < 1e30 && along < 1e30)) {
            flat.flat_reach = INFINITY;
        }
    }
    const auto pixel = [](double v, double last) { return std::int16_t(std::clamp(v, -1.0, last + 1.0)); };
    box.x0 = pixel(std::floor(cmin - edge_pixels), columns);
    box.x1 = pixel(std::ceil(cmax + edge_pixels), columns);
    box.y0 = pixel(std::floor(rmin - edge_pixels), rows);
    box.y1 = pixel(std::ceil(rmax + edge_pixels), rows);
    return true;
}

}  // namespace

void prepare_stick_tiles() {
    columns = image_extent(width);
    rows = image_extent(height);
    tile_width = std::max(least_tile, (columns + most_tiles - 1) / most_tiles);
    tile_height = std::max(least_tile, (rows + most_tiles - 1) / most_tiles);
    tiles_x = (columns + tile_width - 1) / tile_width;
    tiles_y = (rows + tile_height - 1) / tile_height;
    const std::size_t tiles = std::size_t(tiles_x) * std::size_t(tiles_y);
    boxes.assign(bonds.size(), StickBox{0, -1, 0, -1});
    terms.resize(bonds.size());
    const IntPoint origin = {trunc_i16(viewer.x), trunc_i16(viewer.y), trunc_i16(viewer.z)};
    const Vec3 o = {double(origin.x), double(origin.y), double(origin.z)};
    const double rr = bond_radius * bond_radius;
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        const Vec3& a = *sph_cptr[std::size_t(bonds[k].i)];
        const Vec3& b = *sph_cptr[std::size_t(bonds[k].j)];
        StickTerms& q = terms[k];
        const Vec3 u = {b.x - a.x, b.y - a.y, b.z - a.z};
        const Vec3 w = {o.x - a.x, o.y - a.y, o.z - a.z};
        q.uu = u.x * u.x + u.y * u.y + u.z * u.z;
        q.wu = w.x * u.x + w.y * u.y + w.z * u.z;
        const double ww = w.x * w.x + w.y * w.y + w.z * w.z;
        q.qc = q.uu * (ww - rr) - q.wu * q.wu;
        q.mc = q.uu * (ww + rr) + q.wu * q.wu;
        // The eye's distance from the box about the stick, less the
        // rounding the root may make of it; the rays have unit length.
        double gap2 = 0;
        const double eye[3] = {o.x, o.y, o.z};
        const double ends[2][3] = {{a.x, a.y, a.z}, {b.x, b.y, b.z}};
        double far2 = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const double lo = std::min(ends[0][axis], ends[1][axis]) - std::fabs(bond_radius);
            const double hi = std::max(ends[0][axis], ends[1][axis]) + std::fabs(bond_radius);
            const double gap = eye[axis] < lo ? lo - eye[axis] : eye[axis] > hi ? eye[axis] - hi : 0.0;
            gap2 += gap * gap;
            const double reach = std::max(std::fabs(lo - eye[axis]), std::fabs(hi - eye[axis]));
            far2 += reach * reach;
        }
        const double blur = std::sqrt(64 * 0x1p-53 * (far2 + rr)) * 4 + 1e-6;
        q.closest = std::isfinite(gap2) && std::isfinite(blur) ? (std::sqrt(gap2) - blur) * (1 - 1e-9) : -INFINITY;
    }
    first_of_tile.assign(tiles + 1, 0);
    tile_bonds.clear();
    everywhere.clear();
    if (tiles == 0) return;
    // Each box, and the tiles it meets: counted, then listed.
    const auto each_tile = [&](const StickBox& box, auto&& visit) {
        const int x0 = std::max(0, int(box.x0)), x1 = std::min(columns - 1, int(box.x1));
        const int y0 = std::max(0, int(box.y0)), y1 = std::min(rows - 1, int(box.y1));
        if (x0 > x1 || y0 > y1) return;
        for (int ty = y0 / tile_height; ty <= y1 / tile_height; ++ty) {
            for (int tx = x0 / tile_width; tx <= x1 / tile_width; ++tx) visit(std::size_t(ty) * tiles_x + tx);
        }
    };
    std::vector<bool> untrusted(bonds.size(), false);
    for (std::size_t k = 0; k < bonds.size(); ++k) {
        StickBox& box = boxes[k];
        if (!box_of(bonds[k], bond_radius, box, terms[k])) {
            // Not to be trusted: every pixel tests it.
            box = {0, std::int16_t(std::max(0, columns - 1)), 0, std::int16_t(std::max(0, rows - 1))};
            untrusted[k] = true;
            continue;
        }
        each_tile(box, [&](std::size_t tile) { ++first_of_tile[tile + 1]; });
    }
    for (std::size_t tile = 0; tile < tiles; ++tile) first_of_tile[tile + 1] += first_of_tile[tile];
    tile_bonds.resize(std::size_t(first_of_tile[tiles]));
    // Each list nearest first, so that a pixel meets the stick it shows
    // before those behind it, which the bound on their roots then passes
    // over without the exact root.
    std::vector<std::int32_t> order(bonds.size());
    for (std::size_t k = 0; k < bonds.size(); ++k) order[k] = std::int32_t(k);
    std::sort(order.begin(), order.end(), stick_before);
    std::vector<std::int32_t> fill(first_of_tile.begin(), first_of_tile.end() - 1);
    for (const std::int32_t k : order) {
        if (untrusted[std::size_t(k)]) {
            everywhere.push_back(k);
            continue;
        }
        each_tile(boxes[std::size_t(k)], [&](std::size_t tile) { tile_bonds[std::size_t(fill[tile]++)] = k; });
    }
}

std::span<const std::int32_t> sticks_near(int x, int y) {
    if (x < 0 || y < 0 || x >= columns || y >= rows) return {};
    const std::size_t tile = std::size_t(y / tile_height) * std::size_t(tiles_x) + std::size_t(x / tile_width);
    return {tile_bonds.data() + first_of_tile[tile], tile_bonds.data() + first_of_tile[tile + 1]};
}

std::span<const std::int32_t> sticks_everywhere() { return everywhere; }

const StickBox& stick_box(std::int32_t k) { return boxes[std::size_t(k)]; }

const StickTerms& stick_terms(std::int32_t k) { return terms[std::size_t(k)]; }

}  // namespace molray
