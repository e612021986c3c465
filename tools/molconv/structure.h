// PDB and mmCIF through gemmi, the library the field uses for them. This is
// the only file that includes gemmi's headers: they take long to compile.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/molconv/readers.h"

namespace molconv {

// Which atoms of a structure to keep. Every filter given applies (they
// combine as "and").
struct Filter {
    std::optional<std::string> select;  // gemmi's selection syntax: /1/A/10-20, [C,N,O]
    std::vector<std::string> ligands;   // residue names; a residue is kept when it has one of them
    bool no_water = false;
    bool no_hydrogens = false;
};

/// Why gemmi cannot read this selection, or nothing when it can.
std::optional<std::string> selection_problem(const std::string& selection);

/// Every model of a PDB or mmCIF text as one record, in the order of the
/// file, after the filters; alternate locations are reduced to the first atom
/// of each name in each residue. `name` is used in gemmi's messages. Never
/// empty: a file that cannot be read gives one record with the error.
std::vector<Record> read_structure(std::string_view text, Format format, const std::string& name,
                                   const Filter& filter);

}  // namespace molconv
