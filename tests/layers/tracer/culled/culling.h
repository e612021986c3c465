// A shortcut that reaches up into the rows that choose it.
#include "tracer/ray_trace.h"
#include "tracer/rows/row_workers.h"
