// A switch argument's value, as it was typed.
#pragma once

#include <string>

namespace molray {

/// The value of a switch argument: what follows its slash and letter, as it
/// was typed ("/Imol.mol" gives "mol.mol"); empty for a slash and letter alone.
std::string switch_value(const std::string& arg);

}  // namespace molray
