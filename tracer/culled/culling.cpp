#include "tracer/culled/culling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "scene/numeric.h"
#include "scene/split_work.h"
#include "scene/view.h"
#include "tracer/camera.h"
#include "tracer/culled/culling_tables.h"
#include "tracer/culled/depth_order.h"
#include "tracer/culled/occlusion.h"
#include "tracer/culled/row_spans.h"
#include "tracer/culled/sphere_visibility.h"
#include "tracer/intersection.h"
#include "tracer/vector_ops.h"

namespace molray {

CullingTables culling_tables;

namespace {

// The smallest float at least v.
float float_above(double v) {
    const float f = float(v);
    return double(f) >= v ? f : std::nextafter(f, std::numeric_limits<float>::infinity());
}

// The largest float at most v; not a number stays one.
float float_below(double v) {
    const float f = float(v);
    return double(f) > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

}  // namespace

// The ball the spans test is centred at V - l, which the wide arithmetic
// below takes away from the ShiftedBall's centre within 2^-60 of the three
// magnitudes; the sum of the differences, larger by that, bounds how far the
// centre moved, and a reach larger by it, rounded up, holds the ball.
SphereShape::SphereShape(Seen seen, const ShiftedBall& in_box_ball, const Vec3& to_origin, const Box& pixels)
    : reach(0), box(pixels) {
    if (seen != Seen::in_box) {
        reach = -1.0f - float(int(seen));
        return;
    }
    const ShiftedBall& b = in_box_ball;
    const wide vx = camera_eye().x, vy = camera_eye().y, vz = camera_eye().z;
    const wide moved =
        std::fabs(vx - to_origin.x - b.cx) + std::fabs(vy - to_origin.y - b.cy) + std::fabs(vz - to_origin.z - b.cz) +
        (std::fabs(vx) + std::fabs(vy) + std::fabs(vz) + std::fabs(wide(to_origin.x)) + std::fabs(wide(to_origin.y)) +
         std::fabs(wide(to_origin.z)) + std::fabs(wide(b.cx)) + std::fabs(wide(b.cy)) + std::fabs(wide(b.cz))) *
            0x1p-60L;
    const wide larger = wide(b.reach) + moved;
    double up = double(larger);
    if (wide(up) < larger) up = std::nextafter(up, std::numeric_limits<double>::infinity());
    reach = float_above(up);
}

namespace {

int shift_for(int extent) {
    int shift = 0;
    while (((extent + (1 << shift) - 1) >> shift) > grid_max) ++shift;
    return shift;
}

// The ray-independent parts of sphere i's root, stored as the root stores
// them; its bound is left to the caller.
RootTerms root_terms_of(std::size_t i, IntPoint origin) {
    const SphereTerms parts = sphere_terms(*sph_cptr[i], sph_radius[i], origin);
    return {parts.to_origin, parts.c, 0, 0};
}

// Items below this are not worth a thread of their own.
constexpr std::size_t thread_share = 4096;

// 1. The grid: at most grid_max tiles a side, each a power of two wide.
void lay_grid(CullingTables& tables) {
    tables.origin = get_ray_origin();
    tables.extent_x = image_extent(width);
    tables.extent_y = image_extent(height);
    tables.shift_x = shift_for(tables.extent_x);
    tables.shift_y = shift_for(tables.extent_y);
    tables.tiles_x = (tables.extent_x + (1 << tables.shift_x) - 1) >> tables.shift_x;
    tables.tiles_y = (tables.extent_y + (1 << tables.shift_y) - 1) >> tables.shift_y;
    tables.summary = {tables.tiles_x, tables.tiles_y, 1 << tables.shift_x, 1 << tables.shift_y, 0, 0, 0, 0, 0, 0};
}

// 2. The depth order of every sphere: nearest bound first, of equal bounds
//    the lower index. Gives each sphere's place in it.
std::vector<std::int32_t> depth_positions(std::size_t spheres, bool view_is_trusted, IntPoint origin, int threads) {
    std::vector<DepthKey> order(spheres);
    split_work(spheres, threads, thread_share, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const double nearest = nearest_root(*sph_cptr[i], sph_radius[i], view_is_trusted, origin);
            order[i] = {std::isnan(nearest) ? -std::numeric_limits<double>::infinity() : nearest, std::int32_t(i)};
        }
    });
    sort_keys(order, threads);
    std::vector<std::int32_t> position(spheres);
    for (std::size_t k = 0; k < spheres; ++k) position[std::size_t(order[k].sphere)] = std::int32_t(k);
    return position;
}

// 3. Where each sphere can be seen, into its place in that order. Taken in
//    index order, so that the spheres' own tables are read in order and
//    only the writes land all over.
void see_spheres(CullingTables& tables, const std::vector<std::int32_t>& position, bool view_is_trusted,
                 IntPoint origin, int threads) {
    const std::size_t spheres = position.size();
    tables.sphere_of.resize(spheres);
    tables.shapes.resize(spheres);
    split_work(spheres, threads, thread_share, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t k = std::size_t(position[i]);
            const RootTerms terms = root_terms_of(i, origin);
            const SphereView view = see_sphere(*sph_cptr[i], sph_radius[i], terms.c, view_is_trusted, tables);
            tables.sphere_of[k] = std::int32_t(i);
            tables.shapes[k] = SphereShape(view.seen, view.ball, terms.to_origin, view.box);
        }
    });
}

// 4. The spheres that no pixel can see are left out, and the others keep
//    their order as their ranks; position becomes each sphere's rank, -1
//    for none. Every table by rank then holds the spheres kept and no more,
//    for the whole image: the two made so far are cut to them before the
//    root's parts are made for the kept spheres alone, so that no table is
//    held twice over beside the others.
void keep_seen(CullingTables& tables, std::vector<std::int32_t>& position) {
    CullingSummary& summary = tables.summary;
    const std::size_t spheres = position.size();
    std::size_t kept = 0;
    tables.across_ranks.clear();
    tables.across.clear();
    for (std::size_t k = 0; k < spheres; ++k) {
        const Seen seen = tables.shapes[k].seen();
        const std::size_t i = std::size_t(tables.sphere_of[k]);
        position[i] = -1;
        if (seen == Seen::nowhere) continue;
        position[i] = std::int32_t(kept);
        tables.sphere_of[kept] = tables.sphere_of[k];
        tables.shapes[kept] = tables.shapes[k];
        const Box& box = tables.shapes[kept].box;
        if (seen == Seen::by_tile) {
            ++summary.by_tile;
            tables.across_ranks.push_back(std::int32_t(kept));
        } else {
            summary.everywhere += seen == Seen::everywhere ? 1 : 0;
            summary.tile_entries += (long long)((box.x1 >> tables.shift_x) - (box.x0 >> tables.shift_x) + 1) *
                                    ((box.y1 >> tables.shift_y) - (box.y0 >> tables.shift_y) + 1);
        }
        ++kept;
    }
    summary.nowhere = int(spheres - kept);
    tables.sphere_of.resize(kept);
    tables.shapes.resize(kept);
    tables.sphere_of.shrink_to_fit();
    tables.shapes.shrink_to_fit();
}

// 5. The parts of each kept sphere's root that every ray from the eye
//    shares, by rank, with the bound below its roots.
void rank_root_terms(CullingTables& tables, const std::vector<std::int32_t>& position, bool view_is_trusted,
                     IntPoint origin, int threads) {
    const std::size_t spheres = position.size();
    tables.root_terms.clear();
    tables.root_terms.shrink_to_fit();
    tables.root_terms.resize(tables.sphere_of.size());
    split_work(spheres, threads, thread_share, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            if (position[i] < 0) continue;
            RootTerms terms = root_terms_of(i, origin);
            // Lower, a bound is still one, and the order of the ranks stays.
            terms.nearest = float_below(nearest_root(*sph_cptr[i], sph_radius[i], view_is_trusted, origin));
            tables.root_terms[std::size_t(position[i])] = terms;
        }
    });
}

// 6. The spheres across the eye's plane keep their tile columns aside, and
//    their box becomes the tiles that can see them, so that only the bands
//    of those tiles list them.
void box_across_plane(CullingTables& tables, int threads) {
    const std::size_t across = tables.across_ranks.size();
    tables.across.resize(across);
    std::vector<long long> across_entries(across);
    split_work(across, threads, 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t j = begin; j < end; ++j) {
            const std::size_t k = std::size_t(tables.across_ranks[j]);
            const std::size_t i = std::size_t(tables.sphere_of[k]);
            tables.across[j] = across_plane(*sph_cptr[i], sph_radius[i], tables, across_entries[j]);
            Box box{1, 0, 1, 0};
            for (int ty = 0; ty < tables.tiles_y; ++ty) {
                const Columns columns{tables.across[j].tiles[ty].x0, tables.across[j].tiles[ty].x1};
                if (columns.x0 > columns.x1) continue;
                if (box.y0 > box.y1)
                    box = {std::int16_t(columns.x0), std::int16_t(columns.x1), std::int16_t(ty << tables.shift_y), 0};
                box.x0 = std::min(box.x0, std::int16_t(columns.x0));
                box.x1 = std::max(box.x1, std::int16_t(columns.x1));
                box.y1 = std::int16_t(std::min(((ty + 1) << tables.shift_y) - 1, tables.extent_y - 1));
            }
            tables.shapes[k].box = box;
        }
    });
    for (const long long entries : across_entries) tables.summary.tile_entries += entries;
}

// 7. Per band of rows, the ranks whose box meets it and that nearer spheres
//    do not hide in it, ascending: counted, then placed.
void list_bands(CullingTables& tables) {
    CullingSummary& summary = tables.summary;
    const std::size_t kept = tables.sphere_of.size();
    Occlusion occlusion;
    occlusion.prepare(tables);
    const auto listed = [&](std::size_t k, int b) {
        const Box& box = tables.shapes[k].box;
        const int y0 = std::max(int(box.y0), b << band_shift), y1 = std::min(int(box.y1), ((b + 1) << band_shift) - 1);
        return !occlusion.hides(box, y0, y1, tables.root_terms[k].nearest);
    };
    const std::size_t bands = std::size_t((tables.extent_y + (1 << band_shift) - 1) >> band_shift);
    tables.band_start.assign(bands + 1, 0);
    for (std::size_t k = 0; k < kept; ++k) {
        const Box& box = tables.shapes[k].box;
        if (box.y0 > box.y1) continue;
        for (int b = box.y0 >> band_shift; b <= box.y1 >> band_shift; ++b) {
            if (listed(k, b)) {
                ++tables.band_start[std::size_t(b) + 1];
            } else {
                ++summary.hidden_entries;
            }
        }
    }
    tables.largest_band = 0;
    for (std::size_t b = 0; b < bands; ++b) {
        tables.largest_band = std::max(tables.largest_band, tables.band_start[b + 1]);
        tables.band_start[b + 1] += tables.band_start[b];
    }
    summary.band_entries = tables.band_start[bands];
    tables.band_ranks.assign(std::size_t(tables.band_start[bands]), 0);
    std::vector<std::int64_t> fill(tables.band_start.begin(), tables.band_start.end() - 1);
    for (std::size_t k = 0; k < kept; ++k) {
        const Box& box = tables.shapes[k].box;
        if (box.y0 > box.y1) continue;
        for (int b = box.y0 >> band_shift; b <= box.y1 >> band_shift; ++b) {
            if (listed(k, b)) tables.band_ranks[std::size_t(fill[std::size_t(b)]++)] = std::int32_t(k);
        }
    }
}

// 8. The most spheres whose box holds one row, which bounds what a row's
//    scan holds but for its bit a band sphere.
void find_largest_row(CullingTables& tables) {
    const std::size_t kept = tables.sphere_of.size();
    std::vector<std::int32_t> row_change(std::size_t(tables.extent_y) + 1, 0);
    for (std::size_t k = 0; k < kept; ++k) {
        const Box& box = tables.shapes[k].box;
        if (box.y0 > box.y1) continue;
        ++row_change[std::size_t(box.y0)];
        --row_change[std::size_t(box.y1) + 1];
    }
    tables.largest_row = 0;
    std::int64_t in_row = 0;
    for (std::size_t y = 0; y < row_change.size(); ++y) {
        in_row += row_change[y];
        tables.largest_row = std::max(tables.largest_row, in_row);
    }
    std::vector<std::int32_t>().swap(row_change);
}

}  // namespace

void prepare_culling(int threads) {
    CullingTables& tables = culling_tables;
    ++tables.image;
    lay_grid(tables);
    const bool view_is_trusted = view_trusted();
    const IntPoint origin = tables.origin;
    const std::size_t spheres = num_spheres > 0 ? std::size_t(num_spheres) : 0;
    std::vector<std::int32_t> position = depth_positions(spheres, view_is_trusted, origin, threads);
    see_spheres(tables, position, view_is_trusted, origin, threads);
    keep_seen(tables, position);
    rank_root_terms(tables, position, view_is_trusted, origin, threads);
    std::vector<std::int32_t>().swap(position);
    box_across_plane(tables, threads);
    list_bands(tables);
    find_largest_row(tables);
}

int culled_columns() { return culling_tables.extent_x; }

CullingSummary culling_summary() { return culling_tables.summary; }

}  // namespace molray
