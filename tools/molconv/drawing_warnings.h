// What molray makes of a molecule without its options, and the warnings
// molconv gives for it before the user runs molray.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "tools/molconv/record.h"

namespace molconv {

/// The atoms molray draws without --atoms, the first of the file.
constexpr std::size_t molray_atoms_drawn = 200;

/// The elements molray has a radius and colour for without --elements:
/// hydrogen, carbon, nitrogen, oxygen, phosphorus and sulfur.
constexpr std::array<int, 6> molray_elements_drawn = {1, 6, 7, 8, 15, 16};

/// What the user should know before drawing these atoms with molray: more
/// atoms than it draws, elements it has no radius or colour for, a molecule
/// far from the origin it is scaled and turned about. One message a line,
/// without the line end. With `own_table`, an element table of molconv's
/// gives every element its radius and colour.
std::vector<std::string> drawing_warnings(const std::vector<Atom>& atoms, bool own_table = false);

}  // namespace molconv
