// PQR files as PDB2PQR and APBS write them: ATOM and HETATM lines whose
// fields are separated by blanks (a name may run into the next column), with
// a charge and a radius after x, y and z, and no element.
#pragma once

#include <optional>

#include "tools/molconv/formats.h"

namespace molconv {

/// Every model (MODEL ... ENDMDL, or the whole file) is a record, filtered
/// as PDB models are.
std::optional<ReadError> read_pqr(TextInput& in, const ReadRequest& request, const RecordSink& sink);

}  // namespace molconv
