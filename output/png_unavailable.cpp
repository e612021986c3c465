// A build without zlib or libdeflate: the program is whole, only PNG cannot be asked for.
#include "output/png.h"

namespace molray {

bool png_available() { return false; }

bool begin_png(int, int, int, bool) { return false; }

bool write_png_row(const std::uint8_t*) { return false; }

bool finish_png() { return false; }

void discard_png() {}

}  // namespace molray
