// The order of spheres by a bound below their roots, nearest first, the
// lower index first of equal bounds: the culled search's ranks and the
// parallel search's tiles both list spheres in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace molray {

/// A sphere's place in the depth order.
struct DepthKey {
    double nearest;
    std::int32_t sphere;
    bool operator<(const DepthKey& o) const {
        return nearest < o.nearest || (nearest == o.nearest && sphere < o.sphere);
    }
};

/// Sorts the keys on up to `threads` threads: parts side by side, then
/// merged two by two. No two keys are equal (each names its own sphere), so
/// the order is the one a single sort gives, for any number of threads.
void sort_keys(std::vector<DepthKey>& keys, int threads);

/// The same order, for keys of which no bound is not a number: by buckets
/// of equal width over the finite bounds' range, each then sorted on its
/// own, in about linear time on the calling thread; many keys go to
/// sort_keys on `threads` threads.
void order_keys(std::vector<DepthKey>& keys, int threads);

}  // namespace molray
