// Opening the data files of /F and /C, with the notices the console shows.
#pragma once

#include <cstdio>
#include <string>

namespace molray {

/// Opens the data file that a /F or /C switch argument names (from its third
/// character on) and says so, or prints why not and returns null. `kind` is
/// the file's name in capitals ("ATOMIC"), `purpose` what it is opened for
/// and `defaults` what stays in force when it cannot be.
std::FILE* open_data_file(const std::string& arg, const char* kind, const char* purpose, const char* defaults);

/// Whether the last open_data_file opened its file, for the advice that
/// follows the messages of one that did not.
bool last_data_file_opened();

}  // namespace molray
