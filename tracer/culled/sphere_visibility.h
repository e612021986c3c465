// Where the primary rays can see a sphere, proven once per image: a box of
// pixels, every tile row's columns for a sphere across the eye's plane,
// nowhere, or everywhere when its values are beyond what the proofs cover;
// and a bound below the roots any ray can give it.
#pragma once

#include <cstdint>

#include "scene/numeric.h"
#include "scene/scene.h"
#include "tracer/culled/culling_tables.h"

namespace molray {

/// Whether a centre, radius or eye coordinate is small enough for the
/// margins of these proofs, which are worked out for values up to 2^24.
bool trusted(wide v);

/// Whether the eye lets any sphere be culled at all.
bool view_trusted();

/// What see_sphere found for one sphere.
struct SphereView {
    Seen seen;
    Box box;           // for in_box: its pixels; else every pixel, or none
    ShiftedBall ball;  // for in_box: the ball that the lines through the eye see
};

/// Where the primary rays can see the sphere of `centre` and `radius`
/// (c = l.l - r * r as RootTerms holds it), with the grid and origin of
/// `tables`. Reads the camera's eye.
SphereView see_sphere(const Vec3& centre, double radius, double c, bool view_is_trusted, const CullingTables& tables);

/// For a sphere see_sphere found by_tile: the sphere as the lines through
/// the eye see it, wide, with its gap and the columns of each row of tiles
/// that can see it; `entries` counts the tiles.
AcrossPlane across_plane(const Vec3& centre, double radius, const CullingTables& tables, long long& entries);

/// A bound below every positive root that sphere_root can give for a ray
/// from the origin with a unit direction; -inf where the values are not
/// trusted.
double nearest_root(const Vec3& centre, double radius, bool view_is_trusted, IntPoint origin);

/// The whole pixels 0 .. extent - 1 from p1 to p2, widened outwards to whole
/// pixels; lo > hi when none lies between them. False when either end
/// overflowed.
bool pixel_span(wide p1, wide p2, int extent, int& lo, int& hi);

/// The pixels on one axis whose lines from the eye (at v on this axis, eye_z
/// above the image plane) can pass within `reach` of a centre at cc, depth h
/// below the eye (|h| >= 2 reach), widened by a pixel each side. False when
/// the arithmetic overflows.
bool axis_span(wide v, wide eye_z, wide cc, wide h, wide reach, int extent, int& lo, int& hi);

}  // namespace molray
