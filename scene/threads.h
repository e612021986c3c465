// Starting a thread, and holding off the signals that end a run: every
// thread the program starts begins with them held, so that only the thread
// that writes the output file ever runs their handler. One that ran on
// another thread could remove the file while the writer writes into it, or
// find the cleanup taken by a first signal's handler and end the run before
// that one has removed it.
#pragma once

#include <pthread.h>

#include <csignal>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace molray {

/// The signals that end a run, which the output's handler catches to remove
/// an unfinished image first.
inline constexpr int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

/// The caught signals as a set.
inline sigset_t caught_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : caught_signals) sigaddset(&set, sig);
    return set;
}

/// Holds off the caught signals in the calling thread while it lives, and
/// then gives back the mask it found: any signal that came meanwhile acts
/// then, unless they were held already.
class HeldSignals {
  public:
    HeldSignals() {
        const sigset_t set = caught_signal_set();
        pthread_sigmask(SIG_BLOCK, &set, &before_);
    }
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    sigset_t before_;
};

/// A thread running `work`, begun with the caught signals held; one that is
/// not joinable when the system gives no more threads, or no memory to start
/// one, for the caller to do the work itself or with fewer.
template <class Work>
std::thread started_thread(Work&& work) {
    const HeldSignals held;
    try {
        return std::thread(std::forward<Work>(work));
    } catch (const std::system_error&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};  // no memory for one more thread's start is no thread
    }
}

}  // namespace molray
