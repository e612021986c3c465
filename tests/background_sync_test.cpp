// The background sync against a disk whose syncs fail when told to: this
// program's own fdatasync takes the C library's place, so that a failure can
// come at a chosen sync and a later one succeed on the same descriptor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "output/background_sync.h"

namespace {

// The results the next syncs give, in order; once used up, success.
std::vector<int> scripted_errors;  // 0 for success, else the errno
std::atomic<int> syncs{0};

}  // namespace

extern "C" int fdatasync(int) {
    const int k = syncs.load();
    const int error = std::size_t(k) < scripted_errors.size() ? scripted_errors[std::size_t(k)] : 0;
    syncs.store(k + 1);
    if (error == 0) return 0;
    errno = error;
    return -1;
}

namespace {

using molray::stop_background_sync;
using molray::sync_soon;

// Waits until the thread has taken up `count` syncs in all, so that a sync
// asked for next is one of its own, not merged with one still pending.
bool wait_for_syncs(int count) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (syncs.load() < count) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// Whichever of several syncs fails, the end hears of it, even when later
// ones succeed; a file system that cannot sync (EINVAL) is no failure.
TEST(BackgroundSync, AnyFailedSyncFailsTheEnd) {
    struct Case {
        const char* name;
        std::vector<int> errors;
        bool fine;
    };
    const Case cases[] = {
        {"all_succeed", {0, 0, 0}, true},
        {"first_fails_later_succeed", {EIO, 0, 0}, false},
        {"middle_fails", {0, ENOSPC, 0}, false},
        {"last_fails", {0, 0, EIO}, false},
        {"cannot_sync_at_all", {EINVAL, EINVAL, EINVAL}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        syncs.store(0);
        scripted_errors = c.errors;
        for (int k = 0; k < int(c.errors.size()); ++k) {
            sync_soon(STDOUT_FILENO);
            ASSERT_TRUE(wait_for_syncs(k + 1));
        }
        EXPECT_EQ(stop_background_sync(), c.fine);
    }
}

}  // namespace
