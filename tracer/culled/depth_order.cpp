#include "tracer/culled/depth_order.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "scene/split_work.h"

namespace molray {

namespace {

// Keys below this are not worth a thread of their own.
constexpr std::size_t thread_share = 4096;

// From here on, the threads of sort_keys take less time than the buckets.
constexpr std::size_t most_in_buckets = std::size_t{1} << 18;

}  // namespace

void sort_keys(std::vector<DepthKey>& keys, int threads) {
    std::size_t parts = threads > 1 ? std::size_t(threads) : 1;
    if (keys.size() / thread_share < parts) parts = keys.size() / thread_share;
    if (parts <= 1) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    std::vector<std::size_t> bounds(parts + 1);
    for (std::size_t p = 0; p <= parts; ++p) bounds[p] = keys.size() * p / parts;
    split_work(parts, threads, 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end; ++p) {
            std::sort(keys.begin() + std::ptrdiff_t(bounds[p]), keys.begin() + std::ptrdiff_t(bounds[p + 1]));
        }
    });
    std::vector<DepthKey> merged(keys.size());
    while (parts > 1) {
        const std::size_t pairs = (parts + 1) / 2;
        split_work(pairs, threads, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t q = begin; q < end; ++q) {
                const auto from = keys.begin();
                const std::size_t lo = bounds[2 * q], mid = bounds[std::min(2 * q + 1, parts)],
                                  hi = bounds[std::min(2 * q + 2, parts)];
                std::merge(from + std::ptrdiff_t(lo), from + std::ptrdiff_t(mid), from + std::ptrdiff_t(mid),
                           from + std::ptrdiff_t(hi), merged.begin() + std::ptrdiff_t(lo));
            }
        });
        keys.swap(merged);
        std::vector<std::size_t> joined(pairs + 1);
        for (std::size_t q = 0; q <= pairs; ++q) joined[q] = bounds[std::min(2 * q, parts)];
        bounds.swap(joined);
        parts = pairs;
    }
}

void order_keys(std::vector<DepthKey>& keys, int threads) {
    const std::size_t count = keys.size();
    if (count < 2) return;
    if (count > most_in_buckets) {
        sort_keys(keys, threads);
        return;
    }
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const DepthKey& key : keys) {
        if (!std::isfinite(key.nearest)) continue;
        lo = std::min(lo, key.nearest);
        hi = std::max(hi, key.nearest);
    }
    // A bucket's number never decreases as the bound grows, each rounding
    // of the subtraction and the product being monotonic and the scale
    // positive or 0, so buckets in turn, each sorted, are in order. An
    // infinite bound lands in the first or last one, and a range too wide
    // for its width puts all in one.
    const std::size_t buckets = count;
    const double last = double(buckets - 1);
    const double scale = hi > lo ? last / (hi - lo) : 0.0;
    const auto bucket_of = [&](double nearest) {
        const double v = (nearest - lo) * scale;
        return !(v > 0) ? std::size_t{0} : v >= last ? buckets - 1 : std::size_t(v);
    };
    std::vector<std::uint32_t> first(buckets + 1, 0);
    for (const DepthKey& key : keys) ++first[bucket_of(key.nearest) + 1];
    for (std::size_t b = 0; b < buckets; ++b) first[b + 1] += first[b];
    std::vector<DepthKey> ordered(count);
    std::vector<std::uint32_t> filled(first.begin(), first.end() - 1);
    for (const DepthKey& key : keys) ordered[filled[bucket_of(key.nearest)]++] = key;
    for (std::size_t b = 0; b < buckets; ++b) {
        if (first[b + 1] - first[b] > 1) {
            std::sort(ordered.begin() + std::ptrdiff_t(first[b]), ordered.begin() + std::ptrdiff_t(first[b + 1]));
        }
    }
    keys.swap(ordered);
}

}  // namespace molray
