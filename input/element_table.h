// The element table of --elements: a radius and a colour for any element,
// which the binding takes before the six elements' own values.
#pragma once

#include <cstddef>
#include <string>

namespace molray {

/// Reads the table file `name` into element_table, one record a line: an
/// element (symbol in any case, or code up to max_table_code; the table
/// grows to the largest code named), its radius and its red, green and
/// blue, and optionally its covalent radius, separated by blanks or tabs;
/// "#" begins a comment, blank
/// lines are skipped, and a later record of an element replaces an earlier
/// one. False after one line on standard error when the file cannot be read
/// or a line is wrong ("molray: FILE:LINE: what is wrong"); what was read
/// before it then stays, but the run is meant to end.
[[nodiscard]] bool read_element_table(const std::string& name);

/// The covalent radius of the standard table for the element of `code`, or
/// no_covalent_radius for a code it does not hold.
double standard_covalent_radius(std::size_t code);

/// Lists every element with its standard radius, colour and covalent radius.
void load_standard_elements();

}  // namespace molray
