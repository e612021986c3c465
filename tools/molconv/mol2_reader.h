// Tripos MOL2 files: a molecule from each @<TRIPOS>MOLECULE section, its
// atoms from the @<TRIPOS>ATOM section after it.
#pragma once

#include "tools/molconv/record.h"
#include "tools/molconv/text_input.h"

namespace molconv {

/// Every molecule is a record, titled by its name. The element is the
/// SYBYL atom type's before its dot ("C.ar", "Cl"); dummy atoms and lone
/// pairs (Du, LP) are left out. A molecule that cannot be read does not stop
/// the next.
void read_mol2(TextInput& in, const RecordSink& sink);

}  // namespace molconv
