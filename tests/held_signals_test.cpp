// The one way the program starts threads, and the scoped hold of the
// signals that end a run.
#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <iterator>
#include <thread>

#include "scene/threads.h"

namespace molray {
namespace {

// Which of the caught signals the calling thread holds: all, none, or some.
enum class Held { all, none, some };

Held held_here() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    int count = 0;
    for (int sig : caught_signals) count += sigismember(&mask, sig) == 1 ? 1 : 0;
    if (count == 0) return Held::none;
    return count == int(std::size(caught_signals)) ? Held::all : Held::some;
}

TEST(HeldSignals, HoldsWhileItLivesAndGivesBackTheMaskItFound) {
    ASSERT_EQ(held_here(), Held::none);
    {
        const HeldSignals outer;
        EXPECT_EQ(held_here(), Held::all);
        {
            const HeldSignals inner;
            EXPECT_EQ(held_here(), Held::all);
        }
        // The inner hold found them held and leaves them so.
        EXPECT_EQ(held_here(), Held::all);
    }
    EXPECT_EQ(held_here(), Held::none);

    // One signal held before stays held, the others are let go again.
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &one, nullptr);
    { const HeldSignals held; }
    EXPECT_EQ(held_here(), Held::some);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    EXPECT_EQ(held_here(), Held::none);
}

TEST(StartedThread, BeginsWithTheSignalsHeldAndLeavesTheCallerAsItWas) {
    Held in_thread = Held::some;
    std::thread thread = started_thread([&in_thread] { in_thread = held_here(); });
    ASSERT_TRUE(thread.joinable());
    EXPECT_EQ(held_here(), Held::none);
    thread.join();
    EXPECT_EQ(in_thread, Held::all);
}

}  // namespace
}  // namespace molray
