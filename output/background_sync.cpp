#include "output/background_sync.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "scene/threads.h"

namespace molray {

namespace {

// A disk flushes its cache only when asked, and its time for that grows with
// what was written since it last did. Asked now and then while the image is
// still being traced, it spends that time alongside the tracing.
std::mutex lock;
std::condition_variable asked;
// A process that ends with the thread still there (every run stops it; a
// test might not) waits for it rather than end in std::terminate.
struct Syncer {
    std::thread thread;
    ~Syncer() {
        if (thread.joinable() && !stop_background_sync()) {
            // Nobody is left to tell.
        }
    }
};
Syncer syncer;
int sync_fd = -1;
bool pending = false;  // a sync asked for and not yet taken up by the thread
bool stopping = false;
bool failed = false;

void serve() {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        asked.wait(held, [] { return stopping || pending; });
        if (!pending) return;
        pending = false;
        const int fd = sync_fd;
        held.unlock();
        const bool synced = fdatasync(fd) == 0 || errno == EINVAL;
        held.lock();
        failed = failed || !synced;
    }
}

}  // namespace

void sync_soon(int fd) {
    std::lock_guard<std::mutex> held(lock);
    if (!syncer.thread.joinable()) {
        sync_fd = fd;
        stopping = false;
        failed = false;
        syncer.thread = started_thread(serve);
        if (!syncer.thread.joinable()) return;  // no thread: the sync at the end does it all
    }
    pending = true;
    asked.notify_one();
}

bool stop_background_sync() {
    {
        std::lock_guard<std::mutex> held(lock);
        if (!syncer.thread.joinable()) return true;
        stopping = true;
    }
    asked.notify_one();
    syncer.thread.join();
    std::lock_guard<std::mutex> held(lock);
    sync_fd = -1;
    return !failed;
}

}  // namespace molray
