// The reader of the attribute data file (/C): the lights, ambient light,
// background and depth.
#pragma once

#include <string>

namespace molray {

/// Reads the rendering attributes from the file named by the switch argument
/// `arg` (from its third character on), then calls load_n_ks. False when a
/// read of the file failed with an error, which ends the run; the message is
/// printed and load_n_ks is not called.
[[nodiscard]] bool load_attribute_data(const std::string& arg);

/// Copies n[0] and ks[0] into entries 1 .. 199.
void load_n_ks();

}  // namespace molray
