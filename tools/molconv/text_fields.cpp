/*
 * Cuts text into fields and turns a field into a number, or into nothing when it isn't one. The
 * fields are views into the caller's text, so they hold only while that text lives unchanged. Both
 * number readers trim first and then require the parse to reach the field's last character: "1.5x"
 * gives no value, not 1.5.
 */
#include "tools/molconv/text_fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace molconv {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool same_letters(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal takes no end for `b` and would
    // read past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
               // std::tolower is undefined for negative values, which a plain char can hold for
               // bytes above 127.
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// `first` must be at least 1. Columns 7 to 14 of a line of 10 characters become substr(6, 8),
// which stops at the line's end and gives 4.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
    if (line.size() < first) return {};
    return line.substr(first - 1, last - first + 1);
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<double> to_real(std::string_view text) {
    text = trim(text);
    // std::from_chars takes a minus sign but no plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // std::from_chars also reads "inf" and "nan", hence the test for a finite value.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> to_int(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12.0" stops at the point and is refused; a number too large for int sets `ec`.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Built by appending: g++ 12 gives a false -Wrestrict warning for "'" + s + "'".
std::string quoted(std::string_view text) {
    std::string out(1, '\'');
    out.append(text);
    out += '\'';
    return out;
}

}  // namespace molconv
