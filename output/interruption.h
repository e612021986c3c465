// What a signal that ends the run removes before the run dies of it.
#pragma once

#include <sys/types.h>

namespace molray {

/// Catches caught_signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE;
/// scene/threads.h, whose HeldSignals holds them off), except those that
/// were ignored when the program started (nohup, background jobs), which
/// stay ignored. The handler removes the file named by remove_on_interruption,
/// if any, then ends the process by the same signal.
void catch_interruptions();

/// From now on an interruption removes the file `name` (copied here), but only
/// while that name is still the file `device`/`inode`. With `empty_fd` >= 0
/// the file is first emptied through that descriptor, which also empties it
/// where it cannot be removed and under its other hard links.
void remove_on_interruption(const char* name, dev_t device, ino_t inode, int empty_fd);

/// An interruption removes nothing any more.
void forget_on_interruption();

}  // namespace molray
