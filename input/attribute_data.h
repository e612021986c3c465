#pragma once

#include <string>

namespace molray {

/// Reads the rendering attributes from the file named by the switch argument
/// `arg` (from its third character on), then calls load_n_ks.
void load_attribute_data(const std::string& arg);

/// Copies n[0] and ks[0] into entries 1 .. 199.
void load_n_ks();

}  // namespace molray
