// MDL molfiles and SD files, V2000 or V3000.
#pragma once

#include "tools/molconv/record.h"
#include "tools/molconv/text_input.h"

namespace molconv {

/// Every record up to a "$$$$" line is one record; a record that cannot be
/// read does not stop the next.
void read_molfiles(TextInput& in, const RecordSink& sink);

}  // namespace molconv
