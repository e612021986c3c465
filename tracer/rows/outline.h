// Outlines: black at the molecule's silhouette and where the depth jumps,
// on the farther side of each jump. A traced pixel is an outline pixel when
// some traced pixel within `radius` of it (0 < dc dc + dr dr <= radius
// radius, inside the image) hits a sphere and is nearer by more than the
// jump: any such pixel when it misses; one of another sphere, nearer by more
// than the threshold in z, when it hits. Each traced pixel keeps its depth
// and the sphere it shows, so that within one sphere the steep rim does not
// thicken the line.
#pragma once

#include <cstdint>
#include <vector>

namespace molray {

/// The traced rows around those outlined: traced row r of the image is kept
/// in slot r % slots, so a window of 2 radius + 1 rows serves the image.
struct OutlineWindow {
    int columns = 0;  // traced pixels a row
    int rows = 0;     // traced rows of the image: rows outside do not count
    int slots = 0;
    int radius = 0;
    double threshold = 0;  // the jump in z: 0.03 of the depth range
    bool jumps = false;    // the depth range is above 0: hits can be outline pixels
    // columns entries a slot: the sphere a pixel shows, -1 for a miss, and
    // its integer hit point's z; and, for the shortcut, where the run of
    // pixels that show the same sphere (or miss) around each one starts and
    // ends, both included.
    std::vector<std::int32_t> spheres;
    std::vector<std::int16_t> depths;
    std::vector<std::int16_t> run_start, run_end;  // columns, at most 32767
    // How many rows up to this one, one after another, show this pixel's
    // sphere (or miss) over the whole radius to either side in the row, or
    // to the image's edge: where that covers the pixel's disc, the disc
    // shows one sphere alone, or nothing.
    std::vector<std::int16_t> vertical;  // held at 32767, above any disc's rows
    // The nearest hit's z in the radius to either side in the row, or more
    // (at most the nearest of the 2 radius + 1 to either side): -32768
    // where there is none. Over the disc's rows, a bound above the z of
    // every hit in the disc.
    // Kept for a radius of 4 or more only: below, the disc's rows are as
    // quickly looked over one by one.
    bool keeps_nearest = false;
    std::vector<std::int16_t> row_nearest;
    std::vector<std::int16_t> ahead, behind;  // finish_row's scratch
    int last_finished = -2;                   // the row finish_row took last
    std::vector<int> half_width;              // for each row offset 0 .. radius, the disc's half width there

    /// Room for `slot_count` rows of `column_count` pixels, in an image of
    /// `row_count` traced rows, with the disc of `disc_radius`, and the jump
    /// of a depth range `range`.
    void make(int column_count, int row_count, int slot_count, int disc_radius, double range);

    std::int32_t* spheres_of(int row) { return spheres.data() + slot_of(row); }
    std::int16_t* depths_of(int row) { return depths.data() + slot_of(row); }
    std::size_t slot_of(int row) const { return std::size_t(row % slots) * std::size_t(columns); }

    /// Finds the runs of a row once its spheres are in place; rows are
    /// finished from the bottom up, and a row whose row below was not
    /// finished just before it starts the vertical count afresh.
    void finish_row(int row);
};

/// Whether pixel (column, row) is an outline pixel, by the rule itself: each
/// pixel of the disc in turn. Every row within the radius must be in the
/// window.
bool is_outline_pixel(const OutlineWindow& window, int row, int column);

/// marks[c] = 1 for each outline pixel of `row`, else 0; the same as
/// is_outline_pixel, but a disc that shows the pixel's own sphere
/// throughout (or, for a miss, misses throughout) is known by the vertical
/// count at once, and a stretch of a disc's row that does is passed over as
/// a whole. Every row within the radius must be finished, in one run of rows
/// from at least the radius below this one (or the image's first row).
void mark_outline_row(const OutlineWindow& window, int row, std::uint8_t* marks);

}  // namespace molray
