// How many threads a run may trace with: MOLRAY_THREADS, or the cores it may use.
#pragma once

namespace molray {

/// The threads to trace with: MOLRAY_THREADS when it is set, else the number
/// of cores this process may run on. 0 when MOLRAY_THREADS is set but is not
/// a positive integer; the message has then been written to stderr.
int get_thread_count();

/// Whether MOLRAY_THREADS is set: its count is then used as it is, whatever
/// the image's work.
bool thread_count_forced();

}  // namespace molray
