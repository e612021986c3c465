#include "tracer/culled/occlusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "tracer/camera.h"

namespace molray {

// Why a sphere B left out of a tile cannot change a pixel there: some sphere
// A gives the pixel's ray a positive root t_A <= F, the tile's bound, so the
// search's root is at most F; B's positive roots are all at least its
// nearest bound, which exceeds F, so B is never the nearest, nor tied with
// it. A is any sphere seen in_box whose centre lies more than 2r below the
// plane of the rays' origin O, with the ray's line passing within R < r of
// its centre at every pixel of the tile.
//
// The lines through O toward the pixels of a tile. With w = C - O and a
// pixel's direction D = p - V (V the eye), the line passes within
// rho = sqrt(|w|^2 - (w.D)^2 / |D|^2) of the centre. The directions whose
// line passes within R form a cone about w; as the sphere lies below O's
// plane by more than R, all of them point down, and the image points whose
// direction is in the cone form an ellipse, which is convex: a tile whose
// four corners pass within R has every pixel's line within R, and the
// farthest of its lines is at a corner. Those lines meet the ball ahead of
// O, where the centre lies.
//
// What the search computes for such a line. With u = 2^-53, its unit
// direction is within 8u of D / |D| and the stored l = O - C within u |l|,
// which moves the line by under 1e-13 (|l| + r); and its disc is within
// 40u (|l|^2 + r^2) of a (r^2 - rho^2) (see bounded_search.cpp). For a line
// within R = r - m, m >= 2e-7 (|l| + r) + 1e-3 and m >= r / 1024, that
// difference is at most a small part of a m r, so disc > 0 and
// sqrt(disc) >= sqrt(m r), more than r / 32; c is more than 3/4 |l|^2 and b
// at most -r, so the root (-b - sqrt(disc)) / a is positive. It is within
// 1e-6 (|l| + r) of its exact value plus 1280u (|l|^2 + r^2) / r for the
// root's slope, and the exact one, sqrt(l^2 - rho^2) - sqrt(r^2 - rho^2),
// grows with rho, to at most |l| - sqrt(r^2 - R^2) within R. The bound
// takes every margin several times over. The corners' rho^2 |D|^2 are
// computed in doubles, from w and D within u of themselves (which moves the
// line by far less than 1e-13 |l|), within 20u |w|^2 |D|^2 of their value,
// and compared with R^2 |D|^2 less 2^-46 |w|^2 |D|^2 (more than 700u), within
// 2u of itself.
namespace {

// The smallest float at least v; +inf for not a number.
float float_above(wide v) {
    if (std::isnan(v)) return std::numeric_limits<float>::infinity();
    float f = float(v);
    while (wide(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

int shift_for(int extent) {
    int shift = 0;
    while (((extent + (1 << shift) - 1) >> shift) > occlusion_max) ++shift;
    return shift;
}

// Two cones per sphere, an inner one whose tiles get a lower bound and the
// widest the proof allows; a corner's level is the narrowest it lies in.
constexpr int levels = 2;
constexpr wide inner_share = 0.7L;  // of the radius

}  // namespace

void Occlusion::prepare(const CullingTables& tables) {
    shift_x_ = shift_for(tables.extent_x);
    shift_y_ = shift_for(tables.extent_y);
    tiles_x_ = (tables.extent_x + (1 << shift_x_) - 1) >> shift_x_;
    tiles_y_ = (tables.extent_y + (1 << shift_y_) - 1) >> shift_y_;
    far_.assign(std::size_t(tiles_x_) * std::size_t(tiles_y_), std::numeric_limits<float>::infinity());
    corners_.resize(std::size_t(occlusion_max + 1) * std::size_t(occlusion_max + 1));
    // Nearest first: a sphere already hidden wherever it could be seen
    // lowers no tile's bound, since its own bound is never below what hides
    // it, so the grid is the same as if every sphere were taken.
    for (std::size_t k = 0; k < tables.shapes.size(); ++k) {
        const SphereShape& shape = tables.shapes[k];
        if (shape.seen() != Seen::in_box) continue;
        const Box& box = shape.box;
        if (hides(box, box.y0, box.y1, tables.root_terms[k].nearest)) continue;
        cover(tables, k);
    }
}

void Occlusion::cover(const CullingTables& tables, std::size_t rank) {
    const Box& box = tables.shapes[rank].box;
    const int sx = 1 << shift_x_, sy = 1 << shift_y_;
    // The tiles whose corners all lie in the box; the ellipse lies inside it.
    // A tile's corners are taken one pixel beyond its last, so that
    // neighbours share them.
    const int tx0 = (box.x0 + sx - 1) >> shift_x_, ty0 = (box.y0 + sy - 1) >> shift_y_;
    const int tx1 = std::min(box.x1 / sx - 1, tiles_x_ - 1), ty1 = std::min(box.y1 / sy - 1, tiles_y_ - 1);
    if (tx0 > tx1 || ty0 > ty1) return;

    // The sphere from its root terms, which lie in rank order beside the
    // shapes: w = -l within u |l|, and a radius r no larger than its own,
    // from c = l.l - r^2 within u (|l|^2 + |c|) of itself; a smaller radius
    // only narrows the cones and lowers no bound below the roots it stands
    // for.
    const RootTerms& terms = tables.root_terms[rank];
    const wide wx = -wide(terms.to_origin.x), wy = -wide(terms.to_origin.y), wz = -wide(terms.to_origin.z);
    const wide l2 = wx * wx + wy * wy + wz * wz;
    const wide r2 = l2 - terms.c - (l2 + std::fabs(wide(terms.c))) * 0x1p-48L;
    if (!(r2 > 0) || !std::isfinite(l2)) return;
    const wide l = std::sqrt(l2), r = std::sqrt(r2);
    if (!(-wz > 2 * r)) return;
    const wide m = std::max((l + r) * 2e-7L + 1e-3L, r / 1024);
    const wide widest = r - m;
    const wide moved = (l + r) * 1e-13L;
    const wide rounding = l2 * 0x1p-46L;
    const wide margin = (l2 + r * r) / r * 2e-13L + (l + r) * 1e-6L + 1e-2L;
    if (!(widest - moved > 0) || !((widest - moved) * (widest - moved) > rounding)) return;
    const wide within[levels] = {widest, std::min(widest, r * inner_share)};  // level 1, level 2
    wide limit[levels];
    float bound[levels];
    for (int v = 0; v < levels; ++v) {
        const wide reach = within[v] - moved;
        limit[v] = reach > 0 ? reach * reach - rounding : -1;
        bound[v] = float_above(l - std::sqrt(r * r - within[v] * within[v]) + margin);
    }

    // Each corner's level: 0 outside both cones. In doubles, rho^2 |D|^2
    // against limit |D|^2: see above.
    const int corners_x = tx1 - tx0 + 2, corners_y = ty1 - ty0 + 2;
    const double cx_ = double(wx), cy_ = double(wy), cz_ = double(wz), c2 = double(l2);
    const double inner = double(limit[1]), outer = double(limit[0]);
    const double dz = -camera_eye().z;
    for (int cy = 0; cy < corners_y; ++cy) {
        const double dy = double((ty0 + cy) * sy) - camera_eye().y;
        const double yz2 = dy * dy + dz * dz, wyz = cy_ * dy + cz_ * dz;
        std::uint8_t* row = &corners_[std::size_t(cy) * std::size_t(corners_x)];
        for (int cx = 0; cx < corners_x; ++cx) {
            const double dx = double((tx0 + cx) * sx) - camera_eye().x;
            const double d2 = dx * dx + yz2, wd = cx_ * dx + wyz;
            const double off2 = c2 * d2 - wd * wd;  // rho^2 |D|^2
            row[cx] = std::uint8_t(off2 <= inner * d2 ? 2 : off2 <= outer * d2 ? 1 : 0);
        }
    }
    for (int ty = ty0; ty <= ty1; ++ty) {
        const std::uint8_t* top = &corners_[std::size_t(ty - ty0) * std::size_t(corners_x)];
        const std::uint8_t* bottom = top + corners_x;
        for (int tx = tx0; tx <= tx1; ++tx) {
            const int c = tx - tx0;
            const int level = std::min({top[c], top[c + 1], bottom[c], bottom[c + 1]});
            if (level == 0) continue;
            float& tile = far_[std::size_t(ty) * std::size_t(tiles_x_) + std::size_t(tx)];
            tile = std::min(tile, bound[level - 1]);
        }
    }
}

bool Occlusion::hides(const Box& box, int y0, int y1, double nearest) const {
    if (far_.empty() || box.x0 > box.x1 || y0 > y1) return false;
    const int tx0 = box.x0 >> shift_x_, tx1 = std::min(box.x1 >> shift_x_, tiles_x_ - 1);
    const int ty0 = y0 >> shift_y_, ty1 = std::min(y1 >> shift_y_, tiles_y_ - 1);
    for (int ty = ty0; ty <= ty1; ++ty) {
        const float* row = &far_[std::size_t(ty) * std::size_t(tiles_x_)];
        for (int tx = tx0; tx <= tx1; ++tx) {
            if (!(double(row[tx]) < nearest)) return false;
        }
    }
    return true;
}

}  // namespace molray
