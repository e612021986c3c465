#include "output/interruption.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>

#include "scene/threads.h"

namespace molray {

namespace {

// The handler may run on any thread at any moment, so it reads only what
// was stored before `doomed` was published, and calls only functions that
// are safe in a signal handler: ftruncate, stat, unlink, sigaction, raise.
std::string prepared;
dev_t doomed_device;
ino_t doomed_inode;
std::atomic<int> doomed_fd{-1};
std::atomic<const char*> doomed{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void on_interruption(int sig) {
    const char* name = doomed.exchange(nullptr);
    if (name != nullptr) {
        const int fd = doomed_fd.load();
        if (fd >= 0 && ftruncate(fd, 0) != 0) {
            // Nothing more can be done in a handler; removal may still work.
        }
        struct stat st {};
        if (stat(name, &st) == 0 && st.st_dev == doomed_device && st.st_ino == doomed_inode) unlink(name);
    }
    // The shell and make must see the run die of the signal, not exit.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    // Blocked while this handler runs, the signal acts as soon as it returns.
    raise(sig);
}

}  // namespace

void catch_interruptions() {
    struct sigaction action {};
    action.sa_handler = on_interruption;
    action.sa_mask = caught_signal_set();  // one cleanup at a time
    for (int sig : caught_signals) {
        struct sigaction before {};
        if (sigaction(sig, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

void remove_on_interruption(const char* name, dev_t device, ino_t inode, int empty_fd) {
    doomed.store(nullptr);
    prepared = name;
    doomed_device = device;
    doomed_inode = inode;
    doomed_fd.store(empty_fd);
    doomed.store(prepared.c_str());
}

void forget_on_interruption() {
    doomed.store(nullptr);
    doomed_fd.store(-1);
}

}  // namespace molray
