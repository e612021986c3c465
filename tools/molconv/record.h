// What molconv makes of a molecule file: records (SDF records, XYZ frames,
// PDB or mmCIF models), each a title and atoms with an atomic number and a
// centre, and how one is written for molray.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/molconv/colouring.h"

namespace molconv {

struct Atom {
    int code;  // atomic number, 1 to 118
    double x, y, z;
    int group = 0;  // its colour group in the record's groups, from 1; 0 for its element's own colour
};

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
    std::vector<ColourGroup> groups{};  // the colour groups of --colour, group 1 first
};

/// A record that cannot be used, for this line and reason.
Record failure(int line, std::string reason);

/// Each record of a file, handed on as soon as it is read.
using RecordSink = std::function<void(Record&&)>;

/// Moves the atoms so that the mean of their centres lies at the origin,
/// which is the point molray scales and turns the molecule about.
void centre_on_centroid(std::vector<Atom>& atoms);

/// One record of molray's molecule file, with its line end: "code x y z".
/// Coordinates are written in the shortest form that reads back as the same
/// double.
std::string format_record(const Atom& atom);

/// A record's title when it can stand as a file name as it is: letters,
/// digits and ._+- only, not starting with a dot or a hyphen, at most 100
/// characters. Blanks at either end are dropped first.
std::optional<std::string> safe_file_name(std::string_view title);

}  // namespace molconv
