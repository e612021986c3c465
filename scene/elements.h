// The elements the program knows: the code a molecule file gives each and its
// entries in the element tables, in the order of the atomic data file's
// records.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "scene/scene.h"

namespace molray {

struct Element {
    std::int16_t code;
    double& radius;
    Color& color;
};

inline constexpr std::array<Element, 6> elements = {{
    {1, hydrogen_radius, h_color},
    {6, carbon_radius, c_color},
    {7, nitrogen_radius, n_color},
    {8, oxygen_radius, o_color},
    {15, phosphorus_radius, p_color},
    {16, sulfur_radius, s_color},
}};

// The symbol of every element the element table of --elements can name:
// entry c for the element of code c (its atomic number); entry 0 is none.
inline constexpr std::array<std::string_view, max_element_code + 1> element_symbols = {
    "",   "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",
    "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As",
    "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",
    "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho",
    "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po",
    "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md",
    "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og",
};

}  // namespace molray
