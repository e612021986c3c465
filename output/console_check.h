// Whether the output would write into the console text.
#pragma once

namespace molray {

/// True when filename3 names the file that standard output goes to (same
/// device and inode, of any file type: /dev/stdout, /proc/self/fd/1, the
/// file that output is redirected to, the terminal). Pixels and console text
/// would corrupt each other there. The null device is not counted: it keeps
/// neither.
[[nodiscard]] bool output_is_console();

}  // namespace molray
