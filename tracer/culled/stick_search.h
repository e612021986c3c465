// The sticks of a row's pixels against the spheres the culled search found
// there: the nearest object of all, by the definition's tests, where a stick
// may show.
#pragma once

#include <cstdint>

#include "scene/scene.h"

namespace molray {

/// For the `count` pixels of row y from column x0, whose nearest spheres
/// are `hits` (object -1 for none), the pixels where a stick is the nearest
/// object of all: its hit into sticks[j] (object_hit's, with its exact
/// normal and its atom's material), and hits[j] becomes a miss, so that the
/// spheres' shading passes over it; sticks[j].object is -1 elsewhere.
/// Tests, with the pixel's primary ray, only the sticks whose box holds the
/// pixel; the others miss it. Returns the number of sticks found. A stick
/// and a sphere of equal values: the stick, of the higher index.
/// With `normal_error`, a stick's hit may instead carry a normal in plain
/// doubles within normal_error[j] (above 0, below 2^-21 of its length) of
/// the exact one, with the exact hit's point, object and material;
/// exact_stick_hit gives the exact hit. normal_error[j] is 0 for every
/// other pixel.
int nearer_sticks(std::int16_t y, int x0, int count, Hit* hits, Hit* sticks, double* normal_error = nullptr);

/// Starts a new image for the sticks' constants each thread keeps; call it
/// after prepare_stick_tiles, before the first row.
void prepare_stick_search();

/// Makes room for the calling thread's constants of the sticks it meets
/// (a fixed number of them), before its first row; end_stick_thread frees
/// it. A thread without it works them out at each use.
void prepare_stick_thread();
void end_stick_thread();

/// The exact hit of the primary ray of pixel (x, y) on stick `object`
/// (object_hit's), for a hit that nearer_sticks gave with a plain normal.
Hit exact_stick_hit(std::int16_t y, int x, std::int32_t object);

}  // namespace molray
