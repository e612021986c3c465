// Element symbols and atomic numbers, from gemmi's element table.
#pragma once

#include <string_view>

namespace molconv {

/// The atomic number of an element symbol, in any letter case ("CL", "cl" and
/// "Cl" are chlorine); D and T are read as hydrogen. 0 for anything else.
int element_number(std::string_view symbol);

/// The symbol of atomic number 1 to 118, "?" outside.
std::string_view element_symbol(int code);

}  // namespace molconv
