// The output file's whole life: opened so that an earlier image survives every
// run that does not make a new one, checked row by row, and closed or discarded.
#pragma once

#include <string>

namespace molray {

/// Opens filename3 for the image as file3, with a stream buffer large enough
/// that pixels cost no system call each. False when it cannot, as "w+b" would
/// fail: an existing file this user may not write, a missing directory, a
/// directory that takes no new file; and false, with output_open_failure
/// saying why, when the new file beside it cannot be made for a cause that
/// may pass (no space, no free inode, too many open files).
///
/// - A regular file with one link, or a new name: the image goes to a new
///   file "<name>.XXXXXX" beside it (the stem cut where the name would be too
///   long), which replaces the named file (the target, where the name is a
///   symbolic link) only when the image is complete; the permission bits of
///   the file replaced carry over, the set-ID bits only with its owner and
///   group; a new file gets 0666 less the umask.
/// - A regular file with several hard links, or in a directory that takes no
///   new file: written in place, as replacing it would split its links, and
///   held locked (flock) until closed, so that a second run onto it waits.
/// - Anything else (a device, a FIFO): opened "wb" and written directly, never
///   read, never removed.
///
/// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE are caught from here on, so
/// that an interrupted run removes what it wrote.
[[nodiscard]] bool open_output();

/// Why the last open_output failed where it would not have written in place:
/// a text such as "no free inode on its file system"; empty after any other
/// failure, whose cause the open for writing would give as before.
[[nodiscard]] const std::string& output_open_failure();

/// False once writing to file3 has failed; asked after each row, so that a
/// full disk ends the run at once, not after the last pixel.
[[nodiscard]] bool output_row_written();

/// Flushes and closes file3. With `keep` and no write error the image takes
/// the output's name and true is returned. Otherwise nothing of the run is
/// left: its new file is removed and the earlier file stays as it was; a file
/// written in place is emptied and removed (left empty where it cannot be
/// removed); a device is only closed. False on any write error.
bool close_output(bool keep);

}  // namespace molray
