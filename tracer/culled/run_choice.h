// How the pixels of a batch get their bytes, chosen without branches.
// Neighbouring pixels with the same point key form a run; each run takes the
// bytes of one of: the pixel before the batch (run 0), the background, a
// point shaded before, or one to be shaded now. Which way each pixel goes
// follows the picture, so branches on it are mispredicted often and cost
// more than the work; the runs are chosen without them, and the bytes
// written once they are all known.
#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "tracer/culled/shaded_points.h"
#include "tracer/shading.h"

namespace molray {

struct BatchRuns {
    std::uint32_t pixels[shade_batch + 1];  // packed bytes of each run of equal keys
    int run_of[shade_batch];                // the run each pixel of the batch is in
    int unshaded[shade_batch];              // pixels whose point is shaded nowhere yet
    int unshaded_count;
    int last_run;  // the run of the batch's last pixel
};

/// The runs of the first `size` hits of a batch, with `last_key` and
/// `last_pixel` those of the pixel before it; leaves in `last_key` the key of
/// the batch's last pixel. A run whose point is not known yet holds some
/// other value until its pixel is shaded (see unshaded).
inline void choose_runs(const Hit* hits, int size, const ShadedPoints& shaded, PointKey& last_key,
                        std::uint32_t last_pixel, std::uint32_t background_pixel, BatchRuns& runs) {
    int run_count = 1, unshaded_count = 0, run = 0;
    runs.pixels[0] = last_pixel;
    for (int j = 0; j < size; ++j) {
        const PointKey key = point_key(hits[j]);
        const ShadedPoints::Entry& known = shaded.slot(key);
        const bool same = same_key(key, last_key);
        const bool miss = hits[j].object == -1;
        const bool found = same_key(known.key, key);
        runs.pixels[run_count] = miss ? background_pixel : known.pixel;
        runs.unshaded[unshaded_count] = j;
        unshaded_count += int(!(same | miss | found));
        run = same ? run : run_count;
        runs.run_of[j] = run;
        run_count += int(!same);
        last_key = key;
    }
    runs.unshaded_count = unshaded_count;
    runs.last_run = run;
}

}  // namespace molray
