// The molecule file molconv was given, read whole before any output file is
// touched, so that a file that cannot be read leaves the output as it was.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/molconv/options.h"
#include "tools/molconv/readers.h"

namespace molconv {

/// The name is that of an existing directory (also through a link).
bool is_directory(const std::string& name);

/// The input's bytes into `text`, uncompressed when gzip's; `shown` names it
/// in messages. Returns the exit status when it cannot be read, said on
/// standard error.
std::optional<int> read_input_file(const Options& options, const std::string& shown, std::string& text);

/// The records of the text in the format of the options, after their
/// filters; never empty.
std::vector<Record> read_filtered_records(const std::string& text, const Options& options, const std::string& shown);

}  // namespace molconv
