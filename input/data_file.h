#pragma once

#include <cstdio>
#include <string>

namespace molray {

/// The data file's name in a /F or /C switch argument.
std::string data_file_name(const std::string& arg);

/// Opens the data file that a /F or /C switch argument names (from its third
/// character on) and says so, or prints why not and returns null. `kind` is
/// the file's name in capitals ("ATOMIC"), `purpose` what it is opened for
/// and `defaults` what stays in force when it cannot be.
std::FILE* open_data_file(const std::string& arg, const char* kind, const char* purpose, const char* defaults);

}  // namespace molray
