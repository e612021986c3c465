// A PDB file's lines as gemmi's PDB reader takes them (any stream with
// fgets' and fgetc's manners), one at a time, so that the file is read as
// it comes rather than held whole; on the way the element columns are read
// as the established readers read them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/molconv/text_input.h"

namespace molconv {

// An atom of a PDB file whose element neither its columns nor its name tell.
struct UntoldAtom {
    int line;
    std::string name, residue, number, chain;
};

/// The element of an AutoDock atom type (PDBQT): HD and HS hydrogen, A
/// aromatic carbon, NA and NS nitrogen, OA and OS oxygen, SA sulfur, the
/// glue and macrocycle carbons G, CG and the others; W (hydrated docking's
/// water) oxygen; else the type as an element symbol ("Cl", "ZN"). 0 for
/// none.
int autodock_element(std::string_view type);

/// Residues that hold only H, C, N, O, S and P: the standard amino acids
/// and nucleotides, water, and the names force-field programs give to some
/// of them and to the caps of a chain.
bool polymer_or_water(const std::string& residue);

/// The element of names that follow no convention, as force-field programs
/// write them ("CH3 " of an acetyl cap, "OLIN"): the atomic number of the
/// name's first letter when that is H, C, N, O, P or S (a name such as "UN"
/// tells no uranium), else 0.
int element_from_first_letter(std::string_view name);

/// The lines of one model at a time: after an ENDMDL record the stream
/// ends for gemmi until next_model(), so that a file of many models (an NMR
/// ensemble, a trajectory) is parsed model by model.
class PdbLines {
  public:
    /// The first atom whose element cannot be told goes to `untold`.
    /// With `autodock_types` (PDBQT) the element is the AutoDock atom type of
    /// columns 78-79 ("OA", "HD", "A").
    PdbLines(TextInput& in, std::vector<UntoldAtom>& untold, bool autodock_types = false)
        : in_(in), untold_(untold), autodock_types_(autodock_types) {}

    char* gets(char* out, int size);

    /// Goes on past the ENDMDL that ended the stream.
    void next_model() {
        model_ended_ = false;
        model_record_ = false;
    }
    /// The input ended, or its END record was read: nothing more to parse.
    bool finished() const { return finished_; }
    /// Since the last next_model(), a MODEL record named the model.
    bool model_record() const { return model_record_; }

    // gemmi passes over the rest of a line longer than it reads with this.
    int getc() { return position_ < line_.size() ? static_cast<unsigned char>(line_[position_++]) : EOF; }

  private:
    void prepare();

    TextInput& in_;
    std::vector<UntoldAtom>& untold_;
    bool autodock_types_;
    std::string line_;
    std::size_t position_ = 0;
    bool model_ended_ = false, model_record_ = false, finished_ = false;
};

}  // namespace molconv
