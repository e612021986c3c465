#include "input/text_matching.h"

#include <cctype>
#include <cstddef>

namespace molray {

namespace {

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

bool ends_with_nocase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (lower(text[i]) != lower(suffix[i])) return false;
    }
    return true;
}

bool is_integer(std::string_view word) {
    if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
    if (word.empty()) return false;
    for (char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool read_plain_digits(std::string_view text, std::int64_t cap, std::int64_t& out) {
    if (text.empty()) return false;
    std::int64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
        if (number > cap) number = cap;
    }
    out = number;
    return true;
}

}  // namespace molray
