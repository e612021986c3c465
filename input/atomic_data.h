// The reader of the atomic data file (/F): the six elements' radii and colours.
#pragma once

#include <string>

namespace molray {

/// Reads the radius and colour of the six elements from the file named by the
/// switch argument `arg` (from its third character on). False when a read of
/// the file failed with an error, which ends the run; the message is printed.
[[nodiscard]] bool read_atom_data(const std::string& arg);

}  // namespace molray
