#include "tracer/rows/outline.h"

#include <algorithm>
#include <cmath>

#include "scene/numeric.h"

namespace molray {

void OutlineWindow::make(int column_count, int row_count, int slot_count, int disc_radius, double range) {
    columns = column_count;
    rows = row_count;
    slots = slot_count < 1 ? 1 : slot_count;
    radius = disc_radius;
    jumps = range > 0;
    threshold = double(wide(0.03) * range);
    const std::size_t size = std::size_t(slots) * std::size_t(columns);
    spheres.assign(size, -1);
    depths.assign(size, 0);
    run_start.assign(size, 0);
    run_end.assign(size, 0);
    vertical.assign(size, 0);
    keeps_nearest = radius >= 4;
    row_nearest.assign(keeps_nearest ? size : 0, 0);
    ahead.assign(std::size_t(columns), 0);
    behind.assign(std::size_t(columns), 0);
    last_finished = -2;
    half_width.assign(std::size_t(radius) + 1, 0);
    const long long r2 = static_cast<long long>(radius) * radius;
    for (int dr = 0; dr <= radius; ++dr) {
        // The largest h with h h + dr dr <= radius radius: the root, then
        // mended by a step either way for its rounding.
        const long long left = r2 - static_cast<long long>(dr) * dr;
        auto h = static_cast<long long>(std::sqrt(double(left)));
        while (h > 0 && h * h > left) --h;
        while ((h + 1) * (h + 1) <= left) ++h;
        half_width[std::size_t(dr)] = int(h);
    }
}

void OutlineWindow::finish_row(int row) {
    const std::size_t at = slot_of(row);
    const std::int32_t* shown = spheres.data() + at;
    std::int16_t* start = run_start.data() + at;
    std::int16_t* end = run_end.data() + at;
    std::int16_t* up = vertical.data() + at;
    const bool after_below = last_finished == row - 1 && row > 0;
    const std::int32_t* below = after_below ? spheres.data() + slot_of(row - 1) : nullptr;
    const std::int16_t* below_up = after_below ? vertical.data() + slot_of(row - 1) : nullptr;
    for (int c = 0; c < columns;) {
        int e = c;
        const std::int32_t v = shown[c];
        // Long runs (the background's, a near sphere's) 16 pixels a step.
        while (e + 16 < columns) {
            int other = 0;
            for (int k = e + 1; k <= e + 16; ++k) other |= shown[k] != v;
            if (other != 0) break;
            e += 16;
        }
        while (e + 1 < columns && shown[e + 1] == v) ++e;
        // The run reaches the radius to each side, or the image's edge,
        // from core_lo to core_hi.
        const int core_lo = c == 0 ? c : c + radius;
        const int core_hi = e == columns - 1 ? e : e - radius;
        std::fill(start + c, start + e + 1, std::int16_t(c));
        std::fill(end + c, end + e + 1, std::int16_t(e));
        // Each loop of one sphere and no branch, so that it goes a vector
        // at a time.
        const int lo = std::max(c, core_lo), hi = std::min(e, core_hi);
        if (hi < lo) {
            std::fill(up + c, up + e + 1, std::int16_t(0));
        } else {
            std::fill(up + c, up + lo, std::int16_t(0));
            if (below == nullptr) {
                std::fill(up + lo, up + hi + 1, std::int16_t(1));
            } else {
                for (int k = lo; k <= hi; ++k) {
                    const std::int16_t b = below_up[k];
                    const std::int16_t more = b == 32767 ? b : std::int16_t(b + 1);
                    up[k] = below[k] == v ? more : std::int16_t(1);
                }
            }
            std::fill(up + hi + 1, up + e + 1, std::int16_t(0));
        }
        c = e + 1;
    }
    // The nearest z in blocks of 2 radius + 1, up to each pixel from its
    // block's start and from it to its block's end: the two that a stretch
    // of the radius to either side reaches cover it (and may reach more).
    if (!keeps_nearest) {
        last_finished = row;
        return;
    }
    const std::int16_t* z = depths.data() + at;
    std::int16_t* nearest = row_nearest.data() + at;
    const int block = 2 * radius + 1;
    constexpr std::int16_t none = -32768;
    for (int b = 0; b < columns; b += block) {
        const int b_end = std::min(columns, b + block);
        std::int16_t m = none;
        for (int k = b; k < b_end; ++k) {
            m = std::max(m, shown[k] == -1 ? none : z[k]);
            ahead[std::size_t(k)] = m;
        }
        m = none;
        for (int k = b_end - 1; k >= b; --k) {
            m = std::max(m, shown[k] == -1 ? none : z[k]);
            behind[std::size_t(k)] = m;
        }
    }
    for (int k = 0; k < columns; ++k) {
        const int lo = k - radius < 0 ? 0 : k - radius;
        const int hi = k + radius >= columns ? columns - 1 : k + radius;
        nearest[k] = std::max(behind[std::size_t(lo)], ahead[std::size_t(hi)]);
    }
    last_finished = row;
}

namespace {

// Whether pixel q, of sphere `q_sphere` at depth q_z, makes pixel p, of
// p_sphere at p_z, an outline pixel.
inline bool marks(const OutlineWindow& window, std::int32_t p_sphere, std::int16_t p_z, std::int32_t q_sphere,
                  std::int16_t q_z) {
    if (q_sphere == -1) return false;
    if (p_sphere == -1) return true;
    if (!window.jumps || q_sphere == p_sphere) return false;
    const std::int32_t jump = std::int32_t(q_z) - std::int32_t(p_z);
    return double(jump) > window.threshold;
}

// Whether a pixel of columns lo .. hi of `row` makes p an outline pixel.
bool marked_by_stretch(const OutlineWindow& window, int row, int lo, int hi, std::int32_t p_sphere, std::int16_t p_z) {
    const std::size_t at = window.slot_of(row);
    const std::int32_t* shown = window.spheres.data() + at;
    const std::int16_t* depth = window.depths.data() + at;
    for (int c = lo; c <= hi; ++c) {
        if (marks(window, p_sphere, p_z, shown[c], depth[c])) return true;
    }
    return false;
}

}  // namespace

bool is_outline_pixel(const OutlineWindow& window, int row, int column) {
    const std::size_t at = window.slot_of(row) + std::size_t(column);
    const std::int32_t p_sphere = window.spheres[at];
    const std::int16_t p_z = window.depths[at];
    if (p_sphere != -1 && !window.jumps) return false;
    const long long r2 = static_cast<long long>(window.radius) * window.radius;
    for (int dr = -window.radius; dr <= window.radius; ++dr) {
        const int q_row = row + dr;
        if (q_row < 0 || q_row >= window.rows) continue;
        for (int dc = -window.radius; dc <= window.radius; ++dc) {
            const int q_column = column + dc;
            if (q_column < 0 || q_column >= window.columns) continue;
            const long long d2 = static_cast<long long>(dc) * dc + static_cast<long long>(dr) * dr;
            if (d2 == 0 || d2 > r2) continue;
            const std::size_t q = window.slot_of(q_row) + std::size_t(q_column);
            if (marks(window, p_sphere, p_z, window.spheres[q], window.depths[q])) return true;
        }
    }
    return false;
}

void mark_outline_row(const OutlineWindow& window, int row, std::uint8_t* marks_out) {
    const std::size_t at = window.slot_of(row);
    const std::int32_t* shown = window.spheres.data() + at;
    const std::int16_t* depth = window.depths.data() + at;
    const int columns = window.columns;
    const int first_row = std::max(0, row - window.radius);
    const int last_row = std::min(window.rows - 1, row + window.radius);
    const std::int32_t disc_rows = last_row - first_row + 1;
    const std::int16_t* up = window.vertical.data() + window.slot_of(last_row);
    const int first_slot = first_row % window.slots;
    std::fill(marks_out, marks_out + columns, std::uint8_t(0));
    // Most discs show one sphere alone, or nothing (the vertical count
    // says so): those are passed over a block at a time.
    constexpr int block = 32;
    for (int c = 0; c < columns; ++c) {
        if (c % block == 0 && c + block <= columns) {
            int mixed = 0;
            for (int k = c; k < c + block; ++k) mixed |= up[k] < disc_rows;
            if (mixed == 0) {
                c += block - 1;
                continue;
            }
        }
        const std::int32_t p_sphere = shown[c];
        // A hit is never an outline pixel without a depth range to jump in.
        if (p_sphere != -1 && !window.jumps) continue;
        // The disc's rows all show the pixel's own sphere over the radius.
        if (up[c] >= disc_rows) continue;
        if (p_sphere != -1 && window.keeps_nearest) {
            // No hit in the disc nearer by more than the jump.
            std::int32_t near_z = -32768;
            int slot = first_slot;
            for (int q_row = first_row; q_row <= last_row; ++q_row) {
                const std::int16_t v = window.row_nearest[std::size_t(slot) * std::size_t(columns) + std::size_t(c)];
                if (v > near_z) near_z = v;
                if (++slot == window.slots) slot = 0;
            }
            if (!(double(near_z - std::int32_t(depth[c])) > window.threshold)) continue;
        }
        int slot = first_slot;
        for (int q_row = first_row; q_row <= last_row; ++q_row) {
            const int h = window.half_width[std::size_t(q_row < row ? row - q_row : q_row - row)];
            const int lo = c - h < 0 ? 0 : c - h;
            const int hi = c + h >= columns ? columns - 1 : c + h;
            const std::size_t q = std::size_t(slot) * std::size_t(columns) + std::size_t(c);
            if (++slot == window.slots) slot = 0;
            // The pixel itself is in its disc's middle row; it never marks
            // itself, so it may stay in the stretch.
            if (window.spheres[q] == p_sphere && window.run_start[q] <= lo && window.run_end[q] >= hi) continue;
            // A stretch that a miss does not fill holds a hit.
            if (p_sphere == -1 || marked_by_stretch(window, q_row, lo, hi, p_sphere, depth[c])) {
                marks_out[c] = 1;
                break;
            }
        }
    }
}

}  // namespace molray
