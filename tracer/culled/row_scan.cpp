#include "tracer/culled/row_scan.h"

#include <algorithm>
#include <array>
#include <bit>

#include "tracer/culled/culling_tables.h"
#include "tracer/culled/row_spans.h"

namespace molray {

namespace {

constexpr std::int64_t prefetch_ahead = 8;

// Events by column. A row of many spheres has thousands; columns are below
// 2^15, so two counting passes of a byte each sort them in linear time.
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

// The candidates from the set of the band's spheres in the run: the set's
// order is the band's, which is ascending rank, so nearest first.
void list_candidates(RowScan& scan) {
    std::int32_t* active = scan.active.data();
    std::size_t count = 0;
    for (std::size_t w = 0; w < scan.words; ++w) {
        for (std::uint64_t bits = scan.in_run[w]; bits != 0; bits &= bits - 1) {
            active[count++] = scan.band[w * 64 + std::size_t(std::countr_zero(bits))];
        }
    }
    scan.active_count = count;
}

void join(RowScan& scan, std::int32_t k) { scan.in_run[std::size_t(k) / 64] |= std::uint64_t{1} << (k % 64); }
void leave(RowScan& scan, std::int32_t k) { scan.in_run[std::size_t(k) / 64] &= ~(std::uint64_t{1} << (k % 64)); }

}  // namespace

// A row's events, candidates and leaves put off come from the spheres whose
// box holds the row, at most largest_row of them; only the bits go by the
// band. In a band of crowded rows, most spheres' boxes hold a few of its
// rows, not all.
void size_row_scan(RowScan& scan) {
    const std::size_t room = std::size_t(culling_tables.largest_row);
    const std::size_t words = (std::size_t(culling_tables.largest_band) + 63) / 64;
    if (scan.active.size() < room) {
        scan.events.resize(2 * room);
        scan.sorting.resize(2 * room);
        scan.active.resize(room);
        scan.deferred.resize(room);
    }
    if (scan.in_run.size() < words) scan.in_run.resize(words);
}

std::size_t row_scan_bytes() {
    const std::size_t room = std::size_t(culling_tables.largest_row);
    const std::size_t words = (std::size_t(culling_tables.largest_band) + 63) / 64;
    return room * (4 * sizeof(RowScan::Event) + 2 * sizeof(std::int32_t)) + words * sizeof(std::uint64_t);
}

void start_row_scan(int y, RowScan& scan) {
    const CullingTables& tables = culling_tables;
    size_row_scan(scan);
    scan.count = 0;
    scan.next = 0;
    scan.active_count = 0;
    scan.deferred_count = 0;
    scan.words = 0;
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
    const RootTerms* terms = tables.root_terms.data();
    const std::int64_t first = tables.band_start[band], last = tables.band_start[band + 1];
    scan.band = ranks + first;
    scan.words = std::size_t(last - first + 63) / 64;
    std::fill(scan.in_run.begin(), scan.in_run.begin() + std::ptrdiff_t(scan.words), 0);
    for (std::int64_t k = first; k < last; ++k) {
        // The records lie all over a large molecule's tables: asking for one
        // a few spheres ahead lets its read overlap this one's arithmetic.
        if (k + prefetch_ahead < last) {
            __builtin_prefetch(&shapes[ranks[k + prefetch_ahead]]);
            __builtin_prefetch(&terms[ranks[k + prefetch_ahead]]);
        }
        const std::int32_t rank = ranks[k];
        const SphereShape& shape = shapes[rank];
        const Columns columns = shape.reach > 0 ? ball_row_columns(terms[rank], shape, row) : row_columns(rank, row);
        if (columns.x0 > columns.x1) continue;
        const std::int32_t in_band = std::int32_t(k - first);
        scan.events[scan.count++] = {columns.x0, in_band};
        if (columns.x1 + 1 < scan.extent) scan.events[scan.count++] = {columns.x1 + 1, ~in_band};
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
        if (e.sphere >= 0) {
            join(scan, e.sphere);
        } else {
            leave(scan, ~e.sphere);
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
            if (e.sphere >= 0) {
                join(scan, e.sphere);
            } else {
                scan.deferred[scan.deferred_count++] = ~e.sphere;
            }
        }
    }
    list_candidates(scan);
    scan.x = x1;
    candidates = scan.active.data();
    count = int(scan.active_count);
    return true;
}

}  // namespace molray
