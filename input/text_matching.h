// Small readings of words of text: the format sniffing, the element table,
// the options and the console's advice share them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace molray {

/// Whether `text` ends in `suffix`, letters of either case alike (".PNG" is ".png").
bool ends_with_nocase(std::string_view text, std::string_view suffix);

/// Whether `word` is a whole decimal integer, with a sign or none.
bool is_integer(std::string_view word);

/// Whether `text` is one or more plain digits (no sign, blank or fraction);
/// `out` is then their number, or `cap` where that is larger.
bool read_plain_digits(std::string_view text, std::int64_t cap, std::int64_t& out);

}  // namespace molray
