// Tests on words of text that both the format sniffing and the console's
// advice make.
#pragma once

#include <string_view>

namespace molray {

/// Whether `text` ends in `suffix`, letters of either case alike (".PNG" is ".png").
bool ends_with_nocase(std::string_view text, std::string_view suffix);

/// Whether `word` is a whole decimal integer, with a sign or none.
bool is_integer(std::string_view word);

}  // namespace molray
