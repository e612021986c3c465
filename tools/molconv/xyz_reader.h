// XYZ files: per frame an atom count, a comment line, then one
// "symbol x y z" line per atom.
#pragma once

#include "tools/molconv/record.h"
#include "tools/molconv/text_input.h"

namespace molconv {

/// Every frame is a record; a frame that cannot be read ends the file there,
/// unless only its atom lines were wrong, since then the next frame is still
/// found by counting lines.
void read_xyz(TextInput& in, const RecordSink& sink);

}  // namespace molconv
