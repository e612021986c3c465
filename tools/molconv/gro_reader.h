// GROMACS .gro files: per frame a title line, the atom count, one line per
// atom in fixed columns (residue number and name, atom name and number, x,
// y and z in nanometres, velocities), and the box.
#pragma once

#include <optional>

#include "tools/molconv/formats.h"

namespace molconv {

/// Every frame is a record, in Angstrom, filtered as PDB models are. The
/// virtual sites of water models (MW, LP1, LP2) have no element and are
/// left out.
std::optional<ReadError> read_gro(TextInput& in, const ReadRequest& request, const RecordSink& sink);

}  // namespace molconv
