// Output files that are either complete or not there: the text goes to a
// temporary file beside the target, which is renamed over it only once every
// byte is written. A reader (molray, a script that waits for the file) never
// sees half a molecule, and a failed write leaves what was there before.
#pragma once

#include <optional>
#include <string>

namespace molconv {

/// Catches SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE (those not ignored
/// at start): the temporary file being written is removed, then the process
/// ends by the same signal.
void catch_interruptions();

/// Writes `text` to the file `name`. A name that is no regular file (a
/// device such as /dev/full, a pipe) is written directly, since it cannot be
/// replaced; a symbolic link keeps pointing at the file it names, which is
/// the one replaced. Returns the reason when the file could not be written.
std::optional<std::string> write_file_safely(const std::string& name, const std::string& text);

}  // namespace molconv
