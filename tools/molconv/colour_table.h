// The molecule file and element table of --colour: an atom of a colour group
// gets a code above 118 that stands for its element in its group's colour,
// and the table gives every code the file uses a radius and a colour.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/molconv/record.h"

namespace molconv {

/// The last code molconv gives: molray reads 16-bit codes, and takes a code
/// beyond them as 32767.
constexpr int last_colour_code = 32766;

struct ColourCoding {
    std::vector<int> codes;  // one an atom
    std::string table;       // for molray's --elements=FILE
};

/// The codes of a record's atoms, from 119 in the order their pair of
/// element and group first appears, and the table: for each code its
/// element's standard radius and its group's colour, for each element
/// without a group its standard radius and colour. Nothing when the pairs
/// need more codes than there are.
std::optional<ColourCoding> colour_coding(const Record& record);

}  // namespace molconv
