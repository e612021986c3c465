// The format a file's first bytes look like, whatever its name says.
#pragma once

#include <optional>
#include <string_view>

#include "tools/molconv/formats.h"

namespace molconv {

/// How much of a file is looked at.
constexpr std::size_t sniffed_bytes = 64 * 1024;

/// The format of a text's first lines, when they show one: MOL2 sections,
/// a CIF data block, a molfile's counts line, XYZ's or GROMACS' atom count,
/// and among files of ATOM and HETATM records those of PQR (blank-separated,
/// a charge and a radius with three or more decimals after x, y and z) and
/// of PDBQT (AutoDock's ROOT and BRANCH records, or a charge in columns
/// 71-76 and an AutoDock type in 78-79) apart from PDB's.
std::optional<Format> format_from_content(std::string_view head);

/// What shows a file to be in this format, for the note that says so.
std::string_view format_signs(Format format);

}  // namespace molconv
