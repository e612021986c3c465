// Syncs written data to the disk on a thread of its own while later rows are
// traced, so that the sync before the rename has little left to do.
#pragma once

namespace molray {

/// Asks for the data written to `fd` so far to reach the disk, by fdatasync
/// on a thread of its own (started at the first call); never waits for it.
/// Calls must name the same descriptor until stop_background_sync.
void sync_soon(int fd);

/// Waits for every sync asked for and ends the thread. False when one of its
/// syncs failed (a file system that cannot sync aside): the failure may have
/// been reported only to it, so the caller must treat the file as not
/// written. True when none was asked for.
[[nodiscard]] bool stop_background_sync();

}  // namespace molray
