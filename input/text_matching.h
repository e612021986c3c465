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

/// The blanks between words of a line of text, its line end aside.
inline constexpr std::string_view line_blanks = " \t\r\v\f";

/// `text` without the `blanks` at its start and end.
std::string_view trim(std::string_view text, std::string_view blanks = line_blanks);

/// The words of `line`: the runs of characters between `blanks`.
std::vector<std::string_view> words_of(std::string_view line, std::string_view blanks = line_blanks);

/// Whether `text` is one or more plain digits (no sign, blank or fraction);
/// `out` is then their number, or `cap` where that is larger.
bool read_plain_digits(std::string_view text, std::int64_t cap, std::int64_t& out);

}  // namespace molray
