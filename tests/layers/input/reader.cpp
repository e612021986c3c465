// A reader that includes its sibling beside it.
#include "input/molecule_file.h"
#include "output/targa.h"
