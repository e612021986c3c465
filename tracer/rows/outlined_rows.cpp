#include "tracer/rows/outlined_rows.h"

#include <algorithm>

#include "scene/view.h"
#include "tracer/rows/antialias.h"
#include "tracer/rows/trace_row.h"

namespace molray {

void OutlineRoom::make(int radius, double range, int mean_of, bool alpha) {
    const int columns = row_length();
    // Rows beyond the image are never kept: a radius taller than the image
    // keeps all its rows.
    const int traced_rows = image_extent(height);
    const int slots = std::max(1, std::min(2 * radius + 1, traced_rows));
    window.make(columns, traced_rows, slots, radius, range);
    traced.assign(std::size_t(slots) * 3 * std::size_t(columns), 0);
    opaque.assign(std::size_t(columns), 0);
    sums.assign((alpha ? 4 : 3) * (std::size_t(columns) / std::size_t(mean_of)), 0);
}

namespace {

// Traced row f, its neighbours within the radius traced: outlined, then
// added to its written row's sums; the written row's bytes once f is its
// last traced row.
void finish_traced_row(int f, int y0, int y1, int mean_of, bool alpha, OutlineRoom& room, std::uint8_t* out,
                       std::size_t row_bytes, bool descending) {
    OutlineWindow& window = room.window;
    const std::size_t columns = std::size_t(window.columns);
    std::uint8_t* bytes = room.traced.data() + 3 * window.slot_of(f);
    std::uint8_t* marks = room.opaque.data();
    mark_outline_row(window, f, marks);
    const std::int32_t* shown = window.spheres_of(f);
    // Outline pixels are few: blocks without one are passed over at once.
    constexpr std::size_t block = 32;
    for (std::size_t b = 0; b < columns; b += block) {
        const std::size_t b_end = std::min(columns, b + block);
        int any = 0;
        for (std::size_t c = b; c < b_end; ++c) any |= marks[c];
        if (any == 0) continue;
        for (std::size_t c = b; c < b_end; ++c) {
            if (marks[c] != 0) bytes[3 * c] = bytes[3 * c + 1] = bytes[3 * c + 2] = 0;
        }
    }
    // Only alpha reads which pixels are opaque.
    if (alpha) {
        for (std::size_t c = 0; c < columns; ++c) marks[c] = std::uint8_t(marks[c] | (shown[c] != -1));
    }
    const int y = f / mean_of;
    std::uint8_t* row = out + row_bytes * std::size_t(descending ? y1 - 1 - y : y - y0);
    const std::size_t written = columns / std::size_t(mean_of);
    if (mean_of == 1 && !alpha) {
        std::copy(bytes, bytes + 3 * written, row);
        return;
    }
    if (mean_of == 1) {
        add_alpha(bytes, shown, marks, written, row);
        return;
    }
    if (f % mean_of == 0) std::fill(room.sums.begin(), room.sums.end(), 0);
    add_to_mean(bytes, shown, marks, mean_of, alpha, written, room.sums.data());
    if (f % mean_of == mean_of - 1) finish_mean(room.sums.data(), mean_of, alpha, written, row);
}

}  // namespace

void trace_outlined_rows(int y0, int y1, int mean_of, bool alpha, OutlineRoom& room, std::uint8_t* out,
                         std::size_t row_bytes, bool descending) {
    OutlineWindow& window = room.window;
    const int radius = window.radius;
    const int first = mean_of * y0, last = mean_of * y1 - 1;  // the band's traced rows
    const int lo = std::max(0, first - radius);
    const int hi = std::min(window.rows - 1, last + radius);
    int next = first;  // the next traced row to finish
    for (int row = lo; row <= hi; ++row) {
        // The rows beyond the band are only looked at, never written.
        const bool own = row >= first && row <= last;
        trace_row(std::int16_t(row), own ? room.traced.data() + 3 * window.slot_of(row) : nullptr,
                  window.spheres_of(row), window.depths_of(row));
        window.finish_row(row);
        if (row - radius >= next && next <= last) {
            finish_traced_row(next, y0, y1, mean_of, alpha, room, out, row_bytes, descending);
            ++next;
        }
    }
    for (; next <= last; ++next) finish_traced_row(next, y0, y1, mean_of, alpha, room, out, row_bytes, descending);
}

}  // namespace molray
