// The molecule file molconv was given, read as a stream of records, so
// that memory follows the record read rather than the file. Every record
// is read before the one output is written, so that a file that cannot be
// read leaves the output as it was.
#pragma once

#include <optional>
#include <string>

#include "tools/molconv/options.h"
#include "tools/molconv/readers.h"
#include "tools/molconv/text_input.h"

namespace molconv {

/// The name is that of an existing directory (also through a link).
bool is_directory(const std::string& name);

/// Opens the input of the options into `input`. Returns the exit status when
/// it cannot be opened, said on standard error.
std::optional<int> open_input_file(const Options& options, TextInput& input);

/// Each record of the input in the format of the options, after their
/// filters, handed to `sink` as it is read (at least one). Returns what ended
/// the reading when the input itself could not be read to its end.
std::optional<ReadError> read_filtered_records(TextInput& input, const Options& options, const std::string& shown,
                                               const RecordSink& sink);

}  // namespace molconv
