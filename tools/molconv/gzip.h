// Input compressed with gzip, told by its first two bytes rather than by its
// name, so that standard input and oddly named files are read too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace molconv {

/// The bytes begin with gzip's magic number.
bool is_gzip(std::string_view bytes);

/// The uncompressed text of every gzip member in `bytes`, one after the
/// other, into `text`; the reason when the data is damaged or cut short.
std::optional<std::string> gunzip(std::string_view bytes, std::string& text);

}  // namespace molconv
