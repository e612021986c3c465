// Work over a range of items shared among threads, each taking one
// contiguous part: for set-up steps whose items do not depend on each other,
// so that the result is the same for any number of threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <thread>
#include <vector>

#include "scene/threads.h"

namespace molray {

/// Calls work(begin, end) for parts of [0, count) that cover it once, on up
/// to `threads` threads (the calling one among them); returns when all are
/// done. Parts below `smallest` items are not worth a thread. Where the
/// system gives no more threads, the calling one does the rest. Memory that
/// runs out on any of them is std::bad_alloc on the calling thread, once
/// all are done.
template <class Work>
void split_work(std::size_t count, int threads, std::size_t smallest, const Work& work) {
    std::size_t parts = threads > 1 ? std::size_t(threads) : 1;
    if (smallest > 0 && count / smallest < parts) parts = count / smallest;
    if (parts <= 1) {
        work(std::size_t{0}, count);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    std::atomic<bool> out_of_memory{false};
    std::size_t started = 1;
    for (; started < parts; ++started) {
        const std::size_t p = started;
        std::thread helper = started_thread([&work, &out_of_memory, p, parts, count] {
            try {
                work(count * p / parts, count * (p + 1) / parts);
            } catch (const std::bad_alloc&) {
                out_of_memory = true;
            }
        });
        if (!helper.joinable()) break;  // no more threads: this one takes the rest
        helpers.push_back(std::move(helper));
    }
    try {
        work(0, count / parts);
        if (started < parts) work(count * started / parts, count);
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    }
    for (std::thread& helper : helpers) helper.join();
    if (out_of_memory) throw std::bad_alloc();
}

}  // namespace molray
