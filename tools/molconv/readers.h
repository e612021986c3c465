// Readers for the molecule formats people already have (XYZ, PDB, MDL
// molfile/SDF V2000), turning them into what molray draws: an atomic number
// and a centre per atom.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace molconv {

struct Atom {
    int code;  // atomic number, 1 to 118
    double x, y, z;
};

enum class Format { xyz, pdb, mol };

// The first line that could not be read, and why. Line 0 means the file as a
// whole (no atoms at all).
struct ReadError {
    int line;
    std::string reason;
};

struct ReadResult {
    std::vector<Atom> atoms;
    std::optional<ReadError> error;  // set when nothing usable was read
};

/// The atomic number of an element symbol, in any letter case ("CL", "cl" and
/// "Cl" are chlorine); D and T are read as hydrogen. 0 for anything else.
int element_number(std::string_view symbol);

/// The symbol of atomic number 1 to 118, "?" outside.
std::string_view element_symbol(int code);

/// The format a file name's extension stands for: .xyz, .pdb/.ent, .mol/.sdf
/// (letter case ignored).
std::optional<Format> format_from_name(std::string_view name);

/// A format named by the user: xyz, pdb, ent, mol, sdf, sd (letter case ignored).
std::optional<Format> format_from_word(std::string_view word);

/// XYZ: an atom count, a comment line, then one "symbol x y z" line per atom.
/// Only the first frame of a multi-frame file is read.
ReadResult read_xyz(std::istream& in);

/// PDB: the ATOM and HETATM records of the first model; where a record has
/// alternate locations, the first one named in the file is kept.
ReadResult read_pdb(std::istream& in);

/// MDL molfile, or the first record of an SD file, in the V2000 form.
ReadResult read_molfile(std::istream& in);

ReadResult read_molecule(std::istream& in, Format format);

/// Moves the atoms so that the mean of their centres lies at the origin,
/// which is the point molray scales and turns the molecule about.
void centre_on_centroid(std::vector<Atom>& atoms);

/// What the user should know before drawing these atoms with molray: more
/// atoms than it draws, elements it has no radius or colour for, a molecule
/// far from the origin it is scaled and turned about. One message a line,
/// without the line end.
std::vector<std::string> drawing_warnings(const std::vector<Atom>& atoms);

/// One record of molray's molecule file, with its line end: "code x y z".
/// Coordinates are written in the shortest form that reads back as the same
/// double.
std::string format_record(const Atom& atom);

}  // namespace molconv
