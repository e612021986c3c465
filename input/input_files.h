// The files a run reads, so that the output file can never be one of them.
#pragma once

#include <cstdio>
#include <string>

namespace molray {

/// Opens an input file for reading, as text, and notes it in input_files.
/// Null when it cannot be opened, and also when the name is a directory: a
/// directory opens on Linux but every read of it fails, so it is treated as a
/// file that cannot be opened, with the same messages.
std::FILE* open_input_file(const std::string& name);

/// Whether `name` is an existing directory, which no switch's file may be.
[[nodiscard]] bool is_directory(const std::string& name);

/// True when filename3 names an existing file of any kind (a regular file, a
/// FIFO, a device) that is the molecule file (filename1) or a data file opened
/// during the switches. Files are compared,
/// not names, so "./a.mol", "a.mol" and a hard link are one file.
[[nodiscard]] bool output_is_input();

/// Closes an input file after its reader is done. A read that failed with an
/// error looks like the end of the file to the reader, so the file's error
/// state decides: false, after "error reading file %s \n" with the name, when
/// any read failed, and the values read cannot be trusted.
[[nodiscard]] bool close_input_file(std::FILE* file, const std::string& name);

}  // namespace molray
