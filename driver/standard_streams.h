// Standard input, output and error as the run relies on them.
#pragma once

#include <string>

namespace molray {

/// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so that
/// no file the run opens can take its place (with standard output closed the
/// image would otherwise receive the console text). False when one cannot be.
[[nodiscard]] bool open_closed_standard_streams();

/// Says `text` on standard error as "molray: text" and a line end, after
/// flushing standard output, so that on a terminal that shows both it
/// follows the message it explains.
void say(const std::string& text);

/// Flushes standard output; false when anything written to it was lost.
[[nodiscard]] bool console_written();

}  // namespace molray
