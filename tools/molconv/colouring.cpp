/*
 * Holds the one table of named colours and turns option text into colours and colouring modes. The
 * palette is a view of the front of that table, so both come from the same entries. Text that
 * cannot be read gives an empty optional, which leaves the error to the caller.
 */
#include "tools/molconv/colouring.h"

#include <array>
#include <cctype>

#include "tools/molconv/text_fields.h"

namespace molconv {

namespace {

// Clear of the element colours of carbon (grey), nitrogen (blue), oxygen
// (red) and sulfur (yellow), and of each other: the first four are told
// apart also by those who do not see red and green well.
constexpr std::array<NamedColour, 18> colours = {{
    {"green", {0.2, 0.8, 0.2}},
    {"cyan", {0.0, 0.75, 0.9}},
    {"magenta", {0.85, 0.3, 0.85}},
    {"orange", {1.0, 0.6, 0.1}},
    {"slate", {0.5, 0.5, 1.0}},
    {"salmon", {1.0, 0.6, 0.55}},
    {"lime", {0.7, 1.0, 0.3}},
    {"teal", {0.1, 0.55, 0.55}},
    {"pink", {1.0, 0.7, 0.85}},
    {"wheat", {0.95, 0.85, 0.65}},
    {"violet", {0.6, 0.35, 0.9}},
    {"olive", {0.6, 0.6, 0.2}},
    // Named for --colour-select only.
    {"red", {1.0, 0.0, 0.0}},
    {"blue", {0.0, 0.0, 1.0}},
    {"yellow", {1.0, 1.0, 0.0}},
    {"white", {1.0, 1.0, 1.0}},
    {"grey", {0.5, 0.5, 0.5}},
    {"black", {0.0, 0.0, 0.0}},
}};
// The palette is the first twelve entries, so the order of the table matters: an entry put in
// among them pushes "olive" out of the palette and shifts the colours groups receive.
constexpr std::size_t palette_size = 12;

// Each digit moves the value up by sixteen: "1f" gives 1, then 1 * 16 + 15 = 31. One bad character
// rejects the pair.
std::optional<int> hex_byte(std::string_view two) {
    int value = 0;
    for (const char c : two) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                      : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

std::span<const NamedColour> palette() { return std::span(colours).first(palette_size); }

std::span<const NamedColour> named_colours() { return colours; }

std::optional<Rgb> colour_from_text(std::string_view text) {
    for (const NamedColour& colour : colours) {
        if (same_letters(colour.name, text)) return colour.rgb;
    }
    if (text.size() == 7 && text[0] == '#') {
        // "#ff8000" reads as 255, 128 and 0, giving 1, about 0.502 and 0.
        const auto r = hex_byte(text.substr(1, 2)), g = hex_byte(text.substr(3, 2)), b = hex_byte(text.substr(5, 2));
        if (!r || !g || !b) return std::nullopt;
        return Rgb{*r / 255.0, *g / 255.0, *b / 255.0};
    }
    double parts[3] = {};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        // The first two parts must end at a comma; the third takes all the remaining text. For
        // "0.2,0.8,0.2" the commas are at 3 and 7, so the parts start at 0, 4 and 8.
        const std::size_t comma = i < 2 ? text.find(',', at) : text.size();
        if (comma == std::string_view::npos) return std::nullopt;
        const auto value = to_real(text.substr(at, comma - at));
        if (!value || *value < 0 || *value > 1) return std::nullopt;
        parts[i] = *value;
        at = comma + 1;
    }
    return Rgb{parts[0], parts[1], parts[2]};
}

std::optional<ColourBy> colour_by_from_word(std::string_view word) {
    // The word must match exactly, so "Chain" gives nothing.
    if (word == "element") return ColourBy::element;
    if (word == "chain") return ColourBy::chain;
    if (word == "residue") return ColourBy::residue;
    if (word == "ligand") return ColourBy::ligand;
    return std::nullopt;
}

}  // namespace molconv
