// PDB and mmCIF through gemmi, the library the field uses for them. Only
// structure.cpp and pdb_lines.cpp include gemmi's large headers: they take
// long to compile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/molconv/filter.h"
#include "tools/molconv/formats.h"
#include "tools/molconv/record.h"
#include "tools/molconv/text_input.h"

namespace molconv {

/// Why gemmi cannot read this selection, or nothing when it can.
std::optional<std::string> selection_problem(const std::string& selection);

/// The most of an mmCIF file read (after gzip): gemmi's CIF parser needs the
/// whole text, and the largest entries of the archive are far below this.
constexpr std::uint64_t default_max_cif_size = std::uint64_t{2} << 30;

/// Every model of a PDB or mmCIF input as one record, in the order of the
/// file, after the filters, handed to `sink` as it is parsed (at least one:
/// a file without atoms, or whose filters leave none, gives one record with
/// the error); alternate locations are reduced to the first atom of each
/// name in each residue. `name` is used in gemmi's messages. A PDB file is
/// read line by line and parsed model by model; an mmCIF file whole, up to
/// `max_cif_size` bytes. Returns what ended the reading when the file could
/// not be read or parsed.
std::optional<ReadError> read_structure(TextInput& in, Format format, const std::string& name, const Filter& filter,
                                        std::uint64_t max_cif_size, const RecordSink& sink);

/// The same from a text in memory, all of them (what ended the reading as
/// the one record).
std::vector<Record> read_structure(const std::string& text, Format format, const std::string& name,
                                   const Filter& filter);

}  // namespace molconv
