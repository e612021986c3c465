#include "tracer/row_scan.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tracer/culling_tables.h"
#include "tracer/row_spans.h"

namespace molray {

namespace {

// Events by column. A row of many spheres has thousands; columns are below
// 2^15, so two counting passes of a byte each sort them in linear time, and
// each pass keeps the order of equal columns, which is ascending rank for
// the joins: a run of joins at one column then appends to the candidates.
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

void join(RowScan& scan, std::int32_t rank) {
    std::int32_t* first = scan.active.data();
    std::int32_t* last = first + scan.active_count;
    std::int32_t* at = std::upper_bound(first, last, rank);
    std::memmove(at + 1, at, std::size_t(last - at) * sizeof(std::int32_t));
    *at = rank;
    ++scan.active_count;
}

void leave(RowScan& scan, std::int32_t rank) {
    std::int32_t* first = scan.active.data();
    std::int32_t* last = first + scan.active_count;
    std::int32_t* at = std::lower_bound(first, last, rank);
    std::memmove(at, at + 1, std::size_t(last - at - 1) * sizeof(std::int32_t));
    --scan.active_count;
}

}  // namespace

void size_row_scan(RowScan& scan) {
    const std::size_t room = std::size_t(culling_tables.largest_band);
    if (scan.active.size() >= room) return;
    scan.events.resize(2 * room);
    scan.sorting.resize(2 * room);
    scan.active.resize(room);
    scan.deferred.resize(room);
}

void start_row_scan(int y, RowScan& scan) {
    const CullingTables& tables = culling_tables;
    size_row_scan(scan);
    scan.count = 0;
    scan.next = 0;
    scan.active_count = 0;
    scan.deferred_count = 0;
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
    for (std::int64_t k = tables.band_start[band]; k < tables.band_start[band + 1]; ++k) {
        const std::int32_t rank = ranks[k];
        const SphereShape& shape = shapes[rank];
        const Columns columns =
            shape.seen == Seen::in_box ? ball_row_columns(shape.ball, shape.box, row) : row_columns(rank, row);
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
    for (std::size_t k = 0; k < scan.deferred_count; ++k) leave(scan, scan.deferred[k]);
    scan.deferred_count = 0;
    while (scan.next < scan.count && scan.events[scan.next].x <= scan.x) {
        const RowScan::Event& e = scan.events[scan.next++];
        if (e.rank >= 0) {
            join(scan, e.rank);
        } else {
            leave(scan, ~e.rank);
        }
    }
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
                join(scan, e.rank);
            } else {
                scan.deferred[scan.deferred_count++] = ~e.rank;
            }
        }
    }
    scan.x = x1;
    candidates = scan.active.data();
    count = int(scan.active_count);
    return true;
}

}  // namespace molray
