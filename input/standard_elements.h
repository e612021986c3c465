// The standard element table, every element from H (1) to Og (118): what
// --elements gives without a file. examples/elements.dat is the same table
// as a file; examples/SOURCES.md says where its numbers come from.
#pragma once

#include <array>

#include "scene/scene.h"

namespace molray {

struct StandardElement {
    double radius;  // van der Waals, in Angstrom
    Color color;
    double covalent;  // in Angstrom, which bonds are found by
};

/// Entry c - 1 for the element of code c.
extern const std::array<StandardElement, max_element_code> standard_elements;

}  // namespace molray
