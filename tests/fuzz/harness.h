// One check per fuzz target, shared by the libFuzzer programs and by the
// replay test of the normal suite. Each drives the program's own reading code
// on one input and returns what went wrong, or an empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace molray::fuzz {

std::string check_molecule_file(const std::uint8_t* data, std::size_t size);
std::string check_atomic_data(const std::uint8_t* data, std::size_t size);
std::string check_attribute_data(const std::uint8_t* data, std::size_t size);
std::string check_element_table(const std::uint8_t* data, std::size_t size);
std::string check_argument(const std::uint8_t* data, std::size_t size);

}  // namespace molray::fuzz
