// Which atoms of a structure to keep, and their colour groups, as the
// command line asks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/molconv/colouring.h"

namespace molconv {

// Every filter given applies (they combine as "and").
struct Filter {
    std::optional<std::string> select;  // gemmi's selection syntax: /1/A/10-20, [C,N,O]
    std::vector<std::string> ligands;   // residue names; a residue is kept when it has one of them
    bool no_water = false;
    bool no_hydrogens = false;
    std::optional<double> around{};  // Angstrom: also the residues this near the atoms kept
    bool strict = false;             // an atom whose element cannot be told is an error, not left out
    bool asymmetric_unit = false;    // small-molecule CIF: the sites as listed, not the unit cell's
    Colouring colour{};              // and how the atoms kept are coloured
};

}  // namespace molconv
