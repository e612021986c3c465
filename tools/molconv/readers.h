// What molconv makes of a molecule file: records (SDF records, XYZ frames,
// PDB or mmCIF models), each a title and atoms with an atomic number and a
// centre. The XYZ and MDL molfile/SDF readers are here; PDB and mmCIF are read
// through gemmi in structure.h.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/molconv/text_input.h"

namespace molconv {

struct Atom {
    int code;  // atomic number, 1 to 118
    double x, y, z;
};

enum class Format { xyz, pdb, cif, mol };

// The first line that could not be read, and why. Line 0 means the record or
// file as a whole (no atoms at all).
struct ReadError {
    int line;
    std::string reason;
};

struct Record {
    std::string title;  // SDF: the first header line; XYZ: the comment line; PDB/mmCIF: none
    std::vector<Atom> atoms;
    std::optional<ReadError> error;    // set when the record cannot be used
    std::vector<std::string> notes{};  // what the user should know, one a line
    // The first atom left out as its element cannot be told, and how many.
    std::optional<ReadError> left_out{};
    std::size_t left_out_count = 0;
};

/// The atomic number of an element symbol, in any letter case ("CL", "cl" and
/// "Cl" are chlorine); D and T are read as hydrogen. 0 for anything else.
int element_number(std::string_view symbol);

/// The symbol of atomic number 1 to 118, "?" outside.
std::string_view element_symbol(int code);

/// The format a file name's extension stands for: .xyz, .pdb/.ent,
/// .cif/.mmcif, .mol/.sdf (letter case ignored), behind which a .gz may follow.
std::optional<Format> format_from_name(std::string_view name);

/// A format named by the user: xyz, pdb, ent, cif, mmcif, mol, sdf, sd
/// (letter case ignored).
std::optional<Format> format_from_word(std::string_view word);

/// Each record of a file, handed on as soon as it is read.
using RecordSink = std::function<void(Record&&)>;

/// XYZ: per frame an atom count, a comment line, then one "symbol x y z" line
/// per atom. Every frame is a record; a frame that cannot be read ends the
/// file there, unless only its atom lines were wrong, since then the next
/// frame is still found by counting lines.
void read_xyz(TextInput& in, const RecordSink& sink);

/// MDL molfile or SD file, V2000 or V3000: every record up to a "$$$$" line
/// is one record; a record that cannot be read does not stop the next.
void read_molfiles(TextInput& in, const RecordSink& sink);

/// The records of an XYZ or MDL file, one by one; at least one (a file
/// without any gives one record with the error). InputError, from the
/// input, ends the reading.
void read_records(TextInput& in, Format format, const RecordSink& sink);

/// The same, all of them.
std::vector<Record> read_records(TextInput& in, Format format);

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

/// A record's title when it can stand as a file name as it is: letters,
/// digits and ._+- only, not starting with a dot or a hyphen, at most 100
/// characters. Blanks at either end are dropped first.
std::optional<std::string> safe_file_name(std::string_view title);

}  // namespace molconv
