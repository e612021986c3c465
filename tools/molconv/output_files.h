// The molecule files molconv writes: the one record asked for, to a file or
// standard output, or with --split every record to a file of its own.
#pragma once

#include <string>

#include "tools/molconv/options.h"
#include "tools/molconv/text_input.h"

namespace molconv {

/// Reads the input's records and writes the one the options pick (the first unless --record names
/// another), centred when asked; `shown` names the input in messages.
/// Returns the exit status.
int write_one_record(const Options& options, TextInput& input, const std::string& shown);

/// Writes every record of the input, as it is read, to its own file in the --split folder, made when
/// missing, and each file's name to standard output. Returns the exit status.
int write_every_record(const Options& options, TextInput& input, const std::string& shown);

}  // namespace molconv
