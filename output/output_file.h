#pragma once

namespace molray {

/// Opens filename3 as file3 ("w+b": created, or emptied) with a stream buffer
/// large enough that pixels cost no system call each. False when it cannot.
[[nodiscard]] bool open_output();

/// Flushes and closes file3. Returns false on any write error; then, or when
/// `keep` is false, the file is removed, but only when it is the regular file
/// this run opened: a device such as /dev/full is never removed.
bool close_output(bool keep);

}  // namespace molray
