// PDB and mmCIF through gemmi, the library the field uses for them. Only
// structure.cpp and pdb_lines.cpp include gemmi's large headers: they take
// long to compile.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/molconv/filter.h"
#include "tools/molconv/formats.h"
#include "tools/molconv/record.h"
#include "tools/molconv/text_input.h"

namespace gemmi {
struct Structure;
}

namespace molconv {

struct UntoldAtom;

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

/// Structures that molconv's own readers build (PQR, GROMACS .gro, and
/// small-molecule CIF in effect), handed on as records the way PDB models
/// are: after the filters, each model a record.
struct BuiltStructures {
    std::string untold_where;  // where an atom's element was looked for: "its name"
    std::string nothing;       // said when the file holds no atoms
    /// Fills the next structure of the file, and the file's first atom whose
    /// element cannot be told; false when there is none. Throws InputError
    /// for a line that cannot be read.
    std::function<bool(gemmi::Structure&, std::vector<UntoldAtom>&)> next;
};

/// Reads every structure `built` gives. Returns what ended the reading.
std::optional<ReadError> read_built_structures(const BuiltStructures& built, const Filter& filter,
                                               const RecordSink& sink);

}  // namespace molconv
