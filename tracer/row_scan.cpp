#include "tracer/row_scan.h"

#include <algorithm>
#include <array>

#include "tracer/culling_tables.h"
#include "tracer/row_spans.h"

namespace molray {

namespace {

// Events by column. A row of many spheres has thousands; columns are below
// 2^15, so two counting passes of a byte each sort them in linear time, and
// each pass keeps the order of equal columns, which is ascending rank for
// the joins: a run of joins at one column then appends to the candidates.
constexpr std::int64_t prefetch_ahead = 8;

void sort_events(RowScan& scan) {
    const std::size_t count = scan.count;
    if (count < 64) {
        std::stable_sort(scan.events.begin(), scan.events.begin() + std::ptrdiff_t(count),
                         [](const RowScan::Event& a, const RowScan::Event& b) { return a.x < b.x; });
        return;
    }
    RowScan::Event* from = scan.events.data();
    RowScan::Event* to = scan.sorting.data();
    for (int shift = 0; shift < 16; shift += 8) {
        std::array<std::size_t, 257> start{};
        for (std::size_t k = 0; k < count; ++k) ++start[std::size_t((from[k].x >> shift) & 0xff) + 1];
        for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        for (std::size_t k = 0; k < count; ++k) to[start[std::size_t((from[k].x >> shift) & 0xff)]++] = from[k];
        std::swap(from, to);
    }
    // Two passes: the sorted events are back in `events`.
}

// Ranks in ascending order; the lists are short, most often a handful.
void sort_ranks(std::int32_t* first, std::size_t count) {
    if (count > 24) {
        std::sort(first, first + count);
        return;
    }
    for (std::size_t k = 1; k < count; ++k) {
        const std::int32_t rank = first[k];
        std::size_t j = k;
        for (; j > 0 && first[j - 1] > rank; --j) first[j] = first[j - 1];
        first[j] = rank;
    }
}

// The spheres that leave, then those that join, each set sorted and taken
// in one pass over the candidates, which stay ascending.
void update_candidates(RowScan& scan) {
    std::int32_t* active = scan.active.data();
    std::size_t count = scan.active_count;
    if (scan.leave_count > 0) {
        std::int32_t* leaves = scan.leaves.data();
        sort_ranks(leaves, scan.leave_count);
        std::size_t kept = 0, l = 0;
        for (std::size_t k = 0; k < count; ++k) {
            if (l < scan.leave_count && active[k] == leaves[l]) {
                ++l;
                continue;
            }
            active[kept++] = active[k];
        }
        count = kept;
        scan.leave_count = 0;
    }
    if (scan.join_count > 0) {
        std::int32_t* joins = scan.joins.data();
        sort_ranks(joins, scan.join_count);
        std::int32_t* merged = scan.merged.data();
        const std::int32_t* end = std::merge(active, active + count, joins, joins + scan.join_count, merged);
        count = std::size_t(end - merged);
        scan.active.swap(scan.merged);
        scan.join_count = 0;
    }
    scan.active_count = count;
}

void take(RowScan& scan, const RowScan::Event& e) {
    if (e.rank >= 0) {
        scan.joins[scan.join_count++] = e.rank;
    } else {
        scan.leaves[scan.leave_count++] = ~e.rank;
    }
}

}  // namespace

void size_row_scan(RowScan& scan) {
    const std::size_t room = std::size_t(culling_tables.largest_band);
    if (scan.active.size() >= room) return;
    scan.events.resize(2 * room);
    scan.sorting.resize(2 * room);
    scan.active.resize(room);
    scan.merged.resize(room);
    scan.joins.resize(room);
    scan.leaves.resize(room);
    scan.deferred.resize(room);
}

void start_row_scan(int y, RowScan& scan) {
    const CullingTables& tables = culling_tables;
    size_row_scan(scan);
    scan.count = 0;
    scan.next = 0;
    scan.active_count = 0;
    scan.deferred_count = 0;
    scan.join_count = 0;
    scan.leave_count = 0;
    scan.x = 0;
    scan.extent = tables.extent_x;
    if (y < 0 || y >= tables.extent_y) return;
    // Each sphere of the row's band that the row may see gives the column
    // where its span starts and the one after its end, unless that is past
    // the row; between two such columns the candidates stay.
    const RowFrame row = row_frame(y);
    const std::size_t band = std::size_t(y >> band_shift);
    const std::int32_t* ranks = tables.band_ranks.data();
    const SphereShape* shapes = tables.shapes.data();
    const std::int64_t first = tables.band_start[band], last = tables.band_start[band + 1];
    for (std::int64_t k = first; k < last; ++k) {
        // The records lie all over a large molecule's tables: asking for one
        // a few spheres ahead lets its read overlap this one's arithmetic.
        if (k + prefetch_ahead < last) __builtin_prefetch(&shapes[ranks[k + prefetch_ahead]]);
        const std::int32_t rank = ranks[k];
        const SphereShape& shape = shapes[rank];
        const Columns columns =
            shape.ball.reach > 0 ? ball_row_columns(shape.ball, shape.box, row) : row_columns(rank, row);
        if (columns.x0 > columns.x1) continue;
        scan.events[scan.count++] = {columns.x0, rank};
        if (columns.x1 + 1 < scan.extent) scan.events[scan.count++] = {columns.x1 + 1, ~rank};
    }
    sort_events(scan);
}

bool next_row_segment(RowScan& scan, int& x0, int& x1, const std::int32_t*& candidates, int& count) {
    if (scan.x >= scan.extent) return false;
    // 1. The events at this column, and the leaves a merged run put off,
    //    change the candidates from here on.
    for (std::size_t k = 0; k < scan.deferred_count; ++k) scan.leaves[scan.leave_count++] = scan.deferred[k];
    scan.deferred_count = 0;
    while (scan.next < scan.count && scan.events[scan.next].x <= scan.x) take(scan, scan.events[scan.next++]);
    // 2. They hold up to the next event, or the row's end. A run shorter
    //    than a batch is merged with the next ones up to a batch: its
    //    candidates are then those of any of them, each sphere joining where
    //    the first of them needs it and leaving after the last; a pixel only
    //    tests a few spheres more, which have no positive root there.
    x0 = scan.x;
    x1 = scan.next < scan.count ? scan.events[scan.next].x : scan.extent;
    if (x1 - x0 < merged_run && x1 < scan.extent) {
        x1 = std::min(x0 + merged_run, scan.extent);
        while (scan.next < scan.count && scan.events[scan.next].x < x1) {
            const RowScan::Event& e = scan.events[scan.next++];
            if (e.rank >= 0) {
                scan.joins[scan.join_count++] = e.rank;
            } else {
                scan.deferred[scan.deferred_count++] = ~e.rank;
            }
        }
    }
    update_candidates(scan);
    scan.x = x1;
    candidates = scan.active.data();
    count = int(scan.active_count);
    return true;
}

}  // namespace molray
