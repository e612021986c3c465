// molray's standard element table (its --elements without a file), as the
// decimal text of examples/elements.dat, so that the tables molconv writes
// give molray the very same doubles.
#pragma once

#include <array>
#include <string_view>

namespace molconv {

/// Entry c - 1 for atomic number c: "symbol radius red green blue".
extern const std::array<std::string_view, 118> standard_element_lines;

}  // namespace molconv
