// The colour groups of --colour and --colour-select, atom by atom of a
// gemmi structure, and the kinds of residue they go by.
#pragma once

#include <gemmi/model.hpp>
#include <gemmi/select.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tools/molconv/colouring.h"

namespace molconv {

/// Water as gemmi names it (HOH, WAT, DOD, H2O) and as the simulation
/// programs do (SOL of GROMACS, the TIP and SPC models).
bool water(const gemmi::Residue& residue);

/// A ligand for --colour=ligand: neither water nor a residue of a chain.
/// ATOM records are a chain's; of HETATM records (and of formats without
/// them) a residue named as an amino acid or nucleotide is one of a chain
/// when it has the backbone atom that links it (CA, C1'): a modified residue
/// (MSE) has, a ligand named UNK, as some programs write it, has not.
bool ligand(const gemmi::Residue& residue);

// The colour group of each atom of a record, as --colour and
// --colour-select ask: groups numbered from 1 in the order they first
// appear, the palette taken in turn by the groups of --colour.
class ColourGroups {
  public:
    ColourGroups(const Colouring& colouring, std::vector<ColourGroup>& groups);

    /// The group of an atom of atomic number `code`; 0 for its element's
    /// own colour.
    int group_of(const gemmi::Model& model, const gemmi::Chain& chain, const gemmi::Residue& residue,
                 const gemmi::Atom& atom, int code);

    /// A --colour-select that takes in no atom is said: its selection is
    /// often meant otherwise (/*/*/478 is residue number 478, /*/*/(478) the
    /// residue named so).
    void add_notes(std::vector<std::string>& notes) const;

  private:
    int group(const std::string& name, const Rgb& colour);
    int by_palette(const std::string& name);

    const Colouring& colouring_;
    std::vector<ColourGroup>& groups_;
    std::vector<gemmi::Selection> selections_;
    std::map<std::string, int> numbers_;
    std::size_t taken_ = 0;
    std::vector<std::size_t> matched_;  // atoms, by selection
};

}  // namespace molconv
