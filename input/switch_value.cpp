/*
 * Drops an argument's first two characters without checking what they are.
 */
#include "input/switch_value.h"

namespace molray {

std::string switch_value(const std::string& arg) { return arg.size() > 2 ? arg.substr(2) : std::string(); }

}  // namespace molray
