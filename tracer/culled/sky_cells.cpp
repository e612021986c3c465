#include "tracer/culled/sky_cells.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "scene/split_work.h"
#include "tracer/culled/plain_frame.h"
#include "tracer/objects.h"
#include "tracer/sky_directions.h"

namespace molray {

// Why an open cell proves the direction open. Let sphere j give the ray
// from P along d (direction k, of length within a few units of 2^-53 of 1)
// a computed root t > 2. As the object grid's proof shows, the point
// X = P + t d lies within sqrt(r^2 + kappa) of the centre C, kappa =
// 2^-38 W^2, W at least 32768 and every centre and radius within it. With
// e1, e2 and d the basis of the plane and the direction, X's plane
// coordinates are P's within |t| 2^-50 (e1 and e2 are across d to a few
// units of 2^-53), so P's shadow lies within sqrt(r^2 + kappa) + 2^-30 W of
// C's: the sphere is filed in P's cell. The root is the smaller one: where
// a line enters a sphere it lies no further along d than the centre, and
// the computed root is within 2^-24 L (L at most 4 W) of the real one, or
// of the point nearest the centre where the real line misses: so
// X.d <= C.d + 2^-20 W, while X.d >= P.d + 2 - 2^-50 |t|. A cell whose
// value, C.d + 2^-19 W at most over the spheres filed there, lies below
// P.d + 2 - 2^-29 W has no such sphere.
namespace {

constexpr double largest = 0x1p20;            // filed centres and radii lie within it
constexpr std::size_t most_values = 1 << 23;  // 32 MB of floats in all

struct Direction {
    Vec3 d, e1, e2;
    double u0, v0;
};

struct Sky {
    bool built = false;
    int side = 0;    // cells a side of each direction's square grid
    double per = 0;  // cells per unit
    double slack = 0;
    std::vector<Direction> directions;
    std::vector<float> reach;  // by direction, then row, then column; -inf where no sphere is filed
};
Sky sky;

int cell_of(double q, double q0, double per, int side) {
    const double f = (q - q0) * per;
    if (!(f > 0)) return 0;
    if (f >= side) return side - 1;
    return int(f);
}

}  // namespace

void clear_sky_cells() { sky = Sky{}; }

void prepare_sky_cells(int threads) {
    clear_sky_cells();
    const std::int32_t count = num_spheres;
    const std::int32_t directions = count_sky_directions();
    if (count == 0 || directions == 0 || object_count() != num_spheres) return;
    // 1. Every sphere within the proof's bounds; the ball that holds them.
    Vec3 mean = {0, 0, 0};
    double w = 32768;
    for (std::int32_t j = 0; j < count; ++j) {
        const Vec3& c = *sph_cptr[std::size_t(j)];
        const double r = std::fabs(sph_radius[std::size_t(j)]);
        if (!(std::fabs(c.x) <= largest && std::fabs(c.y) <= largest && std::fabs(c.z) <= largest && r <= largest)) {
            return;
        }
        w = std::max({w, std::fabs(c.x) + r, std::fabs(c.y) + r, std::fabs(c.z) + r});
        mean = {mean.x + c.x, mean.y + c.y, mean.z + c.z};
    }
    mean = {mean.x / count, mean.y / count, mean.z / count};
    const double kappa = 0x1p-38 * w * w;
    const double slack = 0x1p-30 * w;
    const double ahead = 0x1p-19 * w;
    double ball = 0;
    for (std::int32_t j = 0; j < count; ++j) {
        const Vec3& c = *sph_cptr[std::size_t(j)];
        const Vec3 off = {c.x - mean.x, c.y - mean.y, c.z - mean.z};
        const double r = std::fabs(sph_radius[std::size_t(j)]);
        ball = std::max(ball, std::sqrt(dot3(off, off)) + std::sqrt(r * r + kappa) + 2 * slack);
    }
    // 2. Square grids across the ball, about seven cells a sphere (fewer
    //    walks for the directions the cells now prove open; more cost the
    //    caches more than they save).
    const double per_direction = std::min(7.0 * count + 64, double(most_values / std::size_t(directions)));
    sky.side = std::max(1, int(std::sqrt(per_direction)));
    sky.per = sky.side / (2 * ball + 2);
    sky.slack = slack;
    sky.directions.resize(std::size_t(directions));
    const std::size_t cells = std::size_t(sky.side) * std::size_t(sky.side);
    sky.reach.assign(cells * std::size_t(directions), -INFINITY);
    const double band = 1 / sky.per;  // a cell's side
    split_work(std::size_t(directions), threads, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            Direction& dir = sky.directions[k];
            dir.d = sky_direction(std::int32_t(k));
            const Vec3& d = dir.d;
            frame_around(d, dir.e1, dir.e2);
            dir.u0 = dot3(mean, dir.e1) - ball - 1;
            dir.v0 = dot3(mean, dir.e2) - ball - 1;
            float* reach = sky.reach.data() + k * cells;
            for (std::int32_t j = 0; j < count; ++j) {
                const Vec3& c = *sph_cptr[std::size_t(j)];
                const double r = std::sqrt(sph_radius[std::size_t(j)] * sph_radius[std::size_t(j)] + kappa) + slack;
                const double u = dot3(c, dir.e1), v = dot3(c, dir.e2);
                const float far = std::nextafter(float(dot3(c, d) + ahead), INFINITY);
                const int v_lo = cell_of(v - r - slack, dir.v0, sky.per, sky.side);
                const int v_hi = cell_of(v + r + slack, dir.v0, sky.per, sky.side);
                // A shadow over four rows or more: only the part of each
                // row within its disc, of radius r + slack. A shadow in the
                // row lies at least `off` from the centre's across the row,
                // so within sqrt((r + slack)^2 - off^2) along it; the band's
                // edges and `off` round by far less than the slack taken off.
                // Over fewer rows the disc saves less than its roots cost.
                const bool round = v_hi - v_lo >= 3;
                for (int iv = v_lo; iv <= v_hi; ++iv) {
                    double half = r + slack;
                    if (round) {
                        const double band_lo = iv == 0 ? -INFINITY : dir.v0 + iv * band;
                        const double band_hi = iv == sky.side - 1 ? INFINITY : dir.v0 + (iv + 1) * band;
                        const double off = std::max({0.0, band_lo - v, v - band_hi}) - slack;
                        if (off > 0) {
                            const double across = half * half - off * off;
                            if (!(across >= 0)) continue;
                            half = std::sqrt(across);
                        }
                    }
                    const int u_lo = cell_of(u - half - slack, dir.u0, sky.per, sky.side);
                    const int u_hi = cell_of(u + half + slack, dir.u0, sky.per, sky.side);
                    float* row = reach + std::size_t(iv) * std::size_t(sky.side);
                    for (int iu = u_lo; iu <= u_hi; ++iu) row[iu] = std::max(row[iu], far);
                }
            }
        }
    });
    sky.built = true;
}

SkyCell sky_cell(std::int32_t k, IntPoint point) {
    if (!sky.built) return {nullptr, 0, false};
    const Direction& dir = sky.directions[std::size_t(k)];
    const Vec3 p = {double(point.x), double(point.y), double(point.z)};
    const double fu = (dot3(p, dir.e1) - dir.u0) * sky.per;
    const double fv = (dot3(p, dir.e2) - dir.v0) * sky.per;
    const double along = dot3(p, dir.d);
    if (!(fu == fu && fv == fv)) return {nullptr, along, false};
    if (fu < 0 || fv < 0 || fu >= sky.side || fv >= sky.side) return {nullptr, along, true};
    const std::size_t cell = std::size_t(int(fv)) * std::size_t(sky.side) + std::size_t(int(fu));
    const float* reach = sky.reach.data() + std::size_t(k) * std::size_t(sky.side) * std::size_t(sky.side) + cell;
    __builtin_prefetch(reach);
    return {reach, along, false};
}

bool sky_surely_open(const SkyCell& cell) {
    // Outside the grid lies no sphere's shadow.
    if (cell.outside) return true;
    return cell.reach != nullptr && double(*cell.reach) < cell.along + 2 - 2 * sky.slack;
}

bool sky_surely_open(std::int32_t k, IntPoint point) { return sky_surely_open(sky_cell(k, point)); }

// By the proof above, a root t > 2 has the cell's value at least
// X.d + 2^-20 W >= P.d + t - 2^-46 W + 2^-20 W, so t lies below the value
// less P.d; the plain P.d is within `slack` of the real one, and the
// difference rounds by far less than another.
double sky_root_bound(const SkyCell& cell) {
    if (cell.reach == nullptr || !(*cell.reach > -INFINITY)) return INFINITY;
    return double(*cell.reach) - cell.along + 4 * sky.slack;
}

double sky_root_bound(std::int32_t k, IntPoint point) { return sky_root_bound(sky_cell(k, point)); }

}  // namespace molray
