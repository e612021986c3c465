#include "driver/switch_table.h"

#include <array>
#include <cctype>

#include "driver/switches.h"

namespace molray {

namespace {

constexpr SwitchRow switch_rows[] = {
    {Spelling::slash_letter, 'I', {}, Takes::value, Setting::input_name, "file.mol", Usage::required, {},
     "the molecule file to draw",
     [](const std::string& arg) { get_in_filename(arg); return true; }},
    {Spelling::slash_letter, 'T', {}, Takes::value, Setting::output_name, "file.tga", Usage::required, {},
     "the Targa file to write",
     [](const std::string& arg) { get_targa_out_filename(arg); return true; }},
    {Spelling::slash_letter, 'W', {}, Takes::value, Setting::image_width, "width", Usage::optional, "400",
     "image width in pixels",
     [](const std::string& arg) { get_width(arg); return true; }},
    {Spelling::slash_letter, 'H', {}, Takes::value, Setting::image_height, "height", Usage::optional, "400",
     "image height in pixels",
     [](const std::string& arg) { get_height(arg); return true; }},
    {Spelling::slash_letter, 'X', {}, Takes::value, Setting::x_rotation, "deg", Usage::optional, "0",
     "turn about the x axis (left to right), in whole degrees",
     [](const std::string& arg) { get_x_rot(arg); return true; }},
    {Spelling::slash_letter, 'Y', {}, Takes::value, Setting::y_rotation, "deg", Usage::optional, "0",
     "turn about the y axis (bottom to top), in whole degrees",
     [](const std::string& arg) { get_y_rot(arg); return true; }},
    {Spelling::slash_letter, 'Z', {}, Takes::value, Setting::z_rotation, "deg", Usage::optional, "0",
     "turn about the z axis (toward the viewer), in whole degrees",
     [](const std::string& arg) { get_z_rot(arg); return true; }},
    {Spelling::slash_letter, 'F', {}, Takes::value, Setting::atomic_data, "atoms.dat", Usage::optional,
     "the built-in values", "read the radius and colour of each element from an atomic data file",
     [](const std::string& arg) { return get_atomic_data(arg); }},
    {Spelling::slash_letter, 'C', {}, Takes::value, Setting::attribute_data, "attributes.dat", Usage::optional,
     "the built-in values", "read the lights, ambient light, background and depth from an attribute data file",
     [](const std::string& arg) { return get_attribute_data(arg); }},
};

// How a row is written on the command line, with its value's placeholder.
// Appended piece by piece: g++ 12 warns falsely on a literal + string.
std::string spelled(const SwitchRow& row) {
    std::string text;
    if (row.spelling == Spelling::slash_letter) {
        text.append(1, '/').append(1, row.letter).append(row.value_text);
        return text;
    }
    text.append("--").append(row.name);
    if (row.takes == Takes::value) text.append("=").append(row.value_text);
    if (row.takes == Takes::optional_value) text.append("[=").append(row.value_text).append("]");
    return text;
}

}  // namespace

std::span<const SwitchRow> switch_table() { return switch_rows; }

const SwitchRow* switch_of_letter(char c) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const SwitchRow& row : switch_rows) {
        if (row.spelling == Spelling::slash_letter && row.letter == letter) return &row;
    }
    return nullptr;
}

char letter_of(Setting setting) {
    for (const SwitchRow& row : switch_rows) {
        if (row.spelling == Spelling::slash_letter && row.sets == setting) return row.letter;
    }
    return '\0';
}

std::string usage_line() {
    std::string line = "usage: molray";
    for (const SwitchRow& row : switch_rows) {
        if (row.usage == Usage::required) line.append(" ").append(spelled(row));
        if (row.usage == Usage::optional) line.append(" [").append(spelled(row)).append("]");
    }
    return line.append("\n");
}

}  // namespace molray
