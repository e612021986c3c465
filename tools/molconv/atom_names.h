// The element of an atom told by its name and its residue's, for the
// formats that carry no element of their own (PQR, GROMACS .gro).
#pragma once

#include <string>
#include <string_view>

namespace molconv {

/// In amino acids, nucleotides and water the name's first letter (H, C, N,
/// O, P or S); elsewhere an ion named as its residue ("ZN" of ZN), Cl and
/// Br by their two letters ("CL1"), else the element of the name's first
/// letter. 0 when none is told.
int element_of_name(std::string_view name, const std::string& residue);

}  // namespace molconv
