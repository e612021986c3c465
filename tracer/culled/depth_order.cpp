#include "tracer/culled/depth_order.h"

#include <algorithm>

#include "scene/split_work.h"

namespace molray {

namespace {

// Keys below this are not worth a thread of their own.
constexpr std::size_t thread_share = 4096;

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

}  // namespace molray
