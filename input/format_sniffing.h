// Telling a molecule file of another format from its first lines, so that the
// console can say what the file is and how to convert it.
#pragma once

#include <string>
#include <string_view>

namespace molray {

/// The format whose beginning `head` is, in the words of the hint ("a PDB
/// file"), or empty when it is none that molconv reads.
std::string foreign_format(std::string_view head);

/// foreign_format of the first bytes of the file `filename`. Empty, and the
/// file not opened, unless it is a regular file: a pipe or a device was read
/// by the run already.
std::string foreign_format_of_file(const std::string& filename);

}  // namespace molray
