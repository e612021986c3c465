// The per-image tables of the culled search, shared by the files that make
// and read them: prepare_culling (culling.cpp) fills them once per image;
// the row spans, the row scan and the searches only read them while rows are
// traced. Every per-sphere table is indexed by depth rank (see sphere_of),
// so that the spheres a row meets are read in the order the search takes
// them, and sized by the spheres some pixel may see: memory grows with the
// atoms, never with the image.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "tracer/culled/culling.h"

namespace molray {

// Rows per band: each band keeps the spheres whose box meets one of its
// rows, so a row looks only at those, not at every sphere.
inline constexpr int band_shift = 4;

// Up to 64 x 64 tiles whatever the image size, for the spheres across the
// eye's plane (tried tile by tile).
inline constexpr int grid_max = 64;

// How the primary rays can see a sphere; see sphere_visibility.h.
enum class Seen : std::uint8_t { in_box, by_tile, everywhere, nowhere };

// A box of pixels, inclusive; empty when x0 > x1 or y0 > y1. 16 bits hold
// every pixel coordinate (image_extent is at most 32768).
struct Box {
    std::int16_t x0, x1, y0, y1;
};

// A sphere shifted by V - O, as the lines through the eye V see it, rounded
// outward to doubles: the centre to the nearest double and `reach` up by
// more than that rounding moved it, so that the ball kept holds the ball of
// the wide values (see sphere_visibility.cpp).
struct ShiftedBall {
    double cx, cy, cz;  // centre
    double reach;       // radius and rounding margin
};

// What a row's spans read of a sphere besides its root terms: 12 bytes. The
// ball they test is centred, in the frame of the lines through the eye V, at
// V - l, l the root terms' to_origin, which is the sphere's own centre
// shifted by V - O but for the rounding of l; `reach` is rounded up by more
// than that and the ShiftedBall's rounding moved the centre, so that the
// ball holds the ShiftedBall, and with it the wide ball. How the sphere is
// seen rides in the reach, which is positive (at least 1e-3) for a sphere
// seen in_box, the only one whose ball is read.
struct SphereShape {
    float reach;  // radius and rounding margin, or -1 - how the sphere is seen
    Box box;

    SphereShape() = default;
    SphereShape(Seen seen, const ShiftedBall& in_box_ball, const Vec3& to_origin, const Box& pixels);
    Seen seen() const { return reach > 0 ? Seen::in_box : Seen(int(-1.0f - reach)); }
};
static_assert(sizeof(SphereShape) == 12);

// The columns of one row of tiles that a sphere across the eye's plane may be
// seen in.
struct Columns {
    int x0, x1;  // inclusive; empty when x0 > x1
};

// What a sphere across the eye's plane needs besides its ball: how far
// behind the eye a line must meet it to be safe, and its columns per row of
// tiles.
struct AcrossPlane {
    wide cx, cy, cz, reach, gap;  // as the lines through the eye see it, wide
    struct {
        std::int16_t x0, x1;  // as Columns; 16 bits hold every pixel coordinate
    } tiles[grid_max];
};

struct CullingTables {
    IntPoint origin{0, 0, 0};
    int extent_x = 0, extent_y = 0;  // pixels 0 .. extent - 1 are served
    int shift_x = 0, shift_y = 0;    // tile side is 1 << shift
    int tiles_x = 0, tiles_y = 0;

    // The spheres some pixel may test, nearest first: sphere_of[k] is the
    // sphere of rank k, ordered by the bound RootTerms::nearest holds (rounded
    // down there) and then by index, so
    // that a list of ranks in ascending order is a list of candidates in the
    // order the search stops early in.
    std::vector<std::int32_t> sphere_of;

    // By rank.
    std::vector<RootTerms> root_terms;
    std::vector<SphereShape> shapes;
    // The few spheres tried by tile: their ranks, ascending, and beside each
    // its tile columns.
    std::vector<std::int32_t> across_ranks;
    std::vector<AcrossPlane> across;

    // Per band of 1 << band_shift rows, the ranks whose box meets it and that
    // nearer spheres do not hide there (occlusion.h), in ascending order:
    // entries band_start[b] .. band_start[b + 1] - 1.
    std::vector<std::int64_t> band_start;
    std::vector<std::int32_t> band_ranks;
    std::int64_t largest_band = 0;  // the most entries of any band
    std::int64_t largest_row = 0;   // the most spheres whose box holds one row

    CullingSummary summary{};
    unsigned image = 0;  // counts the images prepared
};

extern CullingTables culling_tables;

}  // namespace molray
