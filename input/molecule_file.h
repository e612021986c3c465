// The reader of the molecule file (/I).
#pragma once

namespace molray {

/// Reads up to max_atoms atoms (200 unless --atoms) of filename1 into spherray (code and centre); on a
/// file that cannot be opened or whose reading fails with an error, says so
/// and sets filehere to 0; a file that cannot be opened also gets its
/// reason on standard error.
void get_sphere_vals();

}  // namespace molray
