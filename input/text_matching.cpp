/*
 * Tests and splits text through views, copying no characters, so the pieces handed back are valid
 * only as long as the caller's text.
 */
#include "input/text_matching.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace molray {

namespace {

// std::tolower is undefined for negative values other than EOF, which a plain char above 127 may
// be.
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
    // A sign alone ends here.
    if (word.empty()) return false;
    for (char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string_view trim(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string_view> words_of(std::string_view line, std::string_view blanks) {
    std::vector<std::string_view> words;
    for (std::size_t at = line.find_first_not_of(blanks); at != std::string_view::npos;
         at = line.find_first_not_of(blanks, at)) {
        // The last word has no blank after it: npos becomes the line's size, from where the next
        // search ends the loop.
        const std::size_t end = std::min(line.find_first_of(blanks, at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool read_plain_digits(std::string_view text, std::int64_t cap, std::int64_t& out) {
    if (text.empty()) return false;
    std::int64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
        // Held at every digit, so long input cannot overflow while cap * 10 + 9 fits: with cap
        // 500, "12345" goes 123, 500, 500. Later characters are still checked.
        if (number > cap) number = cap;
    }
    out = number;
    return true;
}

}  // namespace molray
