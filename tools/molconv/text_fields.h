// The small text tools the readers share: fields by blanks or by columns,
// numbers that must fill their field, and quoting for messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace molconv {

/// Equal but for letter case.
bool same_letters(std::string_view a, std::string_view b);

/// Without the blanks (space, tab, CR, LF) at either end.
std::string_view trim(std::string_view s);

/// Columns first..last (counted from 1, as the formats' own documents count
/// them) of a line, or less where the line is shorter.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last);

/// The fields of a line between blanks.
std::vector<std::string_view> words(std::string_view line);

/// A whole field as a finite real number, with blanks around it allowed.
std::optional<double> to_real(std::string_view text);

/// A whole field as an int, with blanks around it allowed.
std::optional<int> to_int(std::string_view text);

/// The text in single quotes, for messages.
std::string quoted(std::string_view text);

}  // namespace molconv
