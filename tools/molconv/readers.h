// Everything molconv's readers give, in one include for the program and
// its tests: records, elements, the table of formats and their readers, and
// the warnings for molray.
#pragma once

#include "tools/molconv/drawing_warnings.h"
#include "tools/molconv/elements.h"
#include "tools/molconv/formats.h"
#include "tools/molconv/molfile_reader.h"
#include "tools/molconv/record.h"
#include "tools/molconv/xyz_reader.h"
