/*
 * Keeps the command line's switches and options in one constant table and answers the questions
 * asked of it: which row an argument names, which row or letter belongs to a setting, and what the
 * usage and help texts say. A row carries its spelling, its value's range, its help words and the
 * function that takes the value; nothing here calls that function, it is only handed out with the
 * row. The lookups scan from the top and return the first match, and the texts list rows in table
 * order, so a new row is found and shown in the help without further code. The table is never
 * written, so pointers, references and spans into it stay valid for the whole run.
 */
#include "driver/switch_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "driver/long_options.h"
#include "driver/switches.h"
#include "scene/view.h"

namespace molray {

namespace {

// The angle switches' range: the 16-bit coordinates' own.
constexpr ValueRange angle_range =
    unsaid_range(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
// The top of the ranges of --atoms and --scale, 2147483647, held in 64 bits.
constexpr std::int64_t most_int32 = std::numeric_limits<std::int32_t>::max();

// One row a line or two, so that the table reads as a table.
// clang-format off
constexpr SwitchRow switch_rows[] = {
    {Spelling::slash_letter, 'I', {}, Takes::value, Setting::input_name, "file.mol", no_number, Usage::required, {},
     "the molecule file to draw",
     [](const std::string& arg) { get_in_filename(arg); return true; }},
    {Spelling::slash_letter, 'T', {}, Takes::value, Setting::output_name, "file.tga", no_number, Usage::required, {},
     "the image file to write: Targa, or PNG with --png",
     [](const std::string& arg) { get_targa_out_filename(arg); return true; }},
    {Spelling::slash_letter, 'W', {}, Takes::value, Setting::image_width, "width", unsaid_range(0, largest_image_side), Usage::optional, "400",
     "image width in pixels",
     [](const std::string& arg) { get_width(arg); return true; }},
    {Spelling::slash_letter, 'H', {}, Takes::value, Setting::image_height, "height", unsaid_range(0, largest_image_side), Usage::optional, "400",
     "image height in pixels",
     [](const std::string& arg) { get_height(arg); return true; }},
    {Spelling::slash_letter, 'X', {}, Takes::value, Setting::x_rotation, "deg", angle_range, Usage::optional, "0",
     "turn about the x axis (left to right), in whole degrees",
     [](const std::string& arg) { get_x_rot(arg); return true; }},
    {Spelling::slash_letter, 'Y', {}, Takes::value, Setting::y_rotation, "deg", angle_range, Usage::optional, "0",
     "turn about the y axis (bottom to top), in whole degrees",
     [](const std::string& arg) { get_y_rot(arg); return true; }},
    {Spelling::slash_letter, 'Z', {}, Takes::value, Setting::z_rotation, "deg", angle_range, Usage::optional, "0",
     "turn about the z axis (toward the viewer), in whole degrees",
     [](const std::string& arg) { get_z_rot(arg); return true; }},
    {Spelling::slash_letter, 'F', {}, Takes::value, Setting::atomic_data, "atoms.dat", no_number, Usage::optional,
     "the built-in values", "read the radius and colour of each element from an atomic data file",
     [](const std::string& arg) { return get_atomic_data(arg); }},
    {Spelling::slash_letter, 'C', {}, Takes::value, Setting::attribute_data, "attributes.dat", no_number, Usage::optional,
     "the built-in values", "read the lights, ambient light, background and depth from an attribute data file",
     [](const std::string& arg) { return get_attribute_data(arg); }},
    // Options change what a run does; the usage line that every failed run
    // prints stays as it was without them, so none is in it. --help shows them.
    {Spelling::long_option, '\0', "atoms", Takes::optional_value, Setting::atom_count, "N", said_range(1, most_int32), Usage::absent, "200",
     "read up to N atoms of the molecule file (every atom when N is left out)", set_max_atoms},
    {Spelling::long_option, '\0', "elements", Takes::optional_value, Setting::element_colours, "FILE", no_number, Usage::absent,
     "the six elements of /F only", "a radius and colour for every element: from the table FILE, or without FILE "
     "from the standard table of all 118 (examples/elements.dat)", choose_element_table},
    {Spelling::long_option, '\0', "scale", Takes::value, Setting::scale, "K", unsaid_range(1, most_int32), Usage::absent, "1",
     "the same view at K times the pixels: K W x K H, the eye, the depth and the lights K times as far",
     set_scale},
    {Spelling::long_option, '\0', "antialias", Takes::value, Setting::antialias, "N", said_range(1, 16), Usage::absent, "1",
     "smooth edges: each pixel the mean of the N x N pixels of --scale=N", set_antialias},
    {Spelling::long_option, '\0', "png", Takes::nothing, Setting::png, {}, no_number, Usage::absent, "Targa",
     "write the image as PNG", set_png},
    {Spelling::long_option, '\0', "style", Takes::value, Setting::drawing_style, "STYLE", no_number, Usage::absent, "spacefill",
     "spacefill: touching spheres; ball-and-stick: small balls joined by sticks at the bonds; sticks: the bonds "
     "alone, as sticks with round ends", set_style},
    {Spelling::long_option, '\0', "shadows", Takes::nothing, Setting::shadows, {}, no_number, Usage::absent, "off",
     "hard shadows: a light that the surface or another sphere hides adds neither diffuse light nor highlight",
     set_shadows},
    {Spelling::long_option, '\0', "ao", Takes::optional_value, Setting::ambient_occlusion, "N", unsaid_range(1, max_ao_samples), Usage::absent, "off",
     "ambient occlusion: the ambient light of each point times the share of N directions (64 without N, N from 1 "
     "to 1024) that leave it unhindered; faint at the default ambient, strong with examples/occlusion.dat",
     set_ambient_occlusion},
    {Spelling::long_option, '\0', "centre", Takes::nothing, Setting::centre, {}, no_number, Usage::absent,
     "the molecule's origin", "turn about the centre of the atoms' bounding box, and put that at the image centre",
     set_centre},
    {Spelling::long_option, '\0', "fit", Takes::nothing, Setting::fit, {}, no_number, Usage::absent,
     "the farthest atom centre", "fill the frame with the atoms' spheres as seen, not with their centres", set_fit},
    {Spelling::long_option, '\0', "zoom", Takes::value, Setting::zoom, "P", said_range(1, 10000), Usage::absent, "100",
     "draw the molecule at P percent of the size that fits", set_zoom},
    {Spelling::long_option, '\0', "ortho", Takes::nothing, Setting::ortho, {}, no_number, Usage::absent, "perspective",
     "parallel projection: the molecule keeps its size, without perspective", set_ortho},
    {Spelling::long_option, '\0', "fog", Takes::optional_value, Setting::fog, "P", said_range(1, 100), Usage::absent,
     "none", "fade toward the background with depth, by up to P percent at the back (alone: 50)", set_fog},
    {Spelling::long_option, '\0', "outline", Takes::optional_value, Setting::outline, "W", said_range(1, 64),
     Usage::absent, "none", "black outlines W pixels wide at the silhouette and where the depth jumps (alone: 1)",
     set_outline},
    {Spelling::long_option, '\0', "transparent", Takes::nothing, Setting::transparent, {}, no_number, Usage::absent,
     "opaque", "a transparent background: Targa of 32 bits, or PNG with alpha", set_transparent},
    {Spelling::long_option, '\0', "help", Takes::nothing, Setting::show_help, {}, no_number, Usage::absent, {},
     "show this help and end", show_help},
    {Spelling::long_option, '\0', "version", Takes::nothing, Setting::show_version, {}, no_number, Usage::absent, {},
     "show the version and end", show_version},
};
// clang-format on

// How a row is written on the command line, with its value's placeholder.
// Appended piece by piece: g++ 12 warns falsely on a literal + string.
std::string spelled(const SwitchRow& row) {
    // The four forms, from the table: "/Wwidth", "--scale=K", "--atoms[=N]" and "--png". The usage
    // line and the help's lists both take their spelling from here, so they cannot disagree.
    std::string text;
    // A slash switch is written without looking at `takes`: each such row takes a value, and it
    // stands directly behind the letter.
    if (row.spelling == Spelling::slash_letter) {
        text.append(1, '/').append(1, row.letter).append(row.value_text);
        return text;
    }
    text.append("--").append(row.name);
    if (row.takes == Takes::value) text.append("=").append(row.value_text);
    if (row.takes == Takes::optional_value) text.append("[=").append(row.value_text).append("]");
    return text;
}

// Help lines: the words from this column on, broken at blanks to stay in 79
// columns.
constexpr std::size_t help_column = 22;
// With the words starting at column 22, a line has 57 columns for them.
constexpr std::size_t help_width = 79;

// `line` comes in holding the label, already padded by the caller, and is then reused for each
// line in turn; finished lines collect in `text`. It must not be empty, because its last character
// is read. With no words at all, the label alone comes back with a line end.
std::string wrapped(std::string line, std::string_view words) {
    std::string text;
    std::size_t at = 0;
    while (at < words.size()) {
        std::size_t end = words.find(' ', at);
        if (end == std::string_view::npos) end = words.size();
        const std::string_view word = words.substr(at, end - at);
        // The 1 is the blank before the word: after 70 columns a word of 8 still fits (79), one of
        // 9 starts a new line. The first test keeps a word on a line that holds nothing beyond the
        // indent, so a word wider than 57 columns stands whole on its own line and no blank line
        // is put before it.
        if (line.size() > help_column && line.size() + 1 + word.size() > help_width) {
            text.append(line).append("\n");
            // The fresh line is exactly the indent, so the word is appended below without another
            // blank.
            line.assign(help_column, ' ');
        } else if (line.size() > help_column || line.back() != ' ') {
            // Parts two words, or a word from a label that ends without a blank. A label padded to
            // exactly column 22 skips this, so its first word lines up with the lines that follow.
            line.append(" ");
        }
        line.append(word);
        // Steps over the blank. After the last word `end` is the size, so `at` passes it and the
        // loop ends.
        at = end + 1;
    }
    return text.append(line).append("\n");
}

}  // namespace

// A view of the table itself, not a copy.
std::span<const SwitchRow> switch_table() { return switch_rows; }

const SwitchRow* switch_of_letter(char c) {
    // The cast matters: std::toupper is undefined for a negative value other than EOF, which a
    // plain char above 127 can be. Either case finds the row, as 'w' becomes 'W'.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const SwitchRow& row : switch_rows) {
        // The spelling is tested too because the long options hold '\0' as their letter, which a
        // NUL character would otherwise match.
        if (row.spelling == Spelling::slash_letter && row.letter == letter) return &row;
    }
    return nullptr;
}

const SwitchRow* option_of(std::string_view arg) {
    // A bare "--" has no name and is turned away here, along with anything that doesn't start with
    // two dashes.
    if (arg.size() < 3 || arg.substr(0, 2) != "--") return nullptr;
    // For "--scale=2" the '=' is at 7, so 5 characters are taken: "scale". Without '=', find gives
    // npos, and npos - 2 is still far beyond the end, so substr stops at the end of the argument.
    // The first two characters are dashes, so the subtraction can't go below zero.
    const std::string_view name = arg.substr(2, arg.find('=') - 2);
    for (const SwitchRow& row : switch_rows) {
        // The name must match whole and in the same case. Whether a value may follow is not judged
        // here: "--png=x" finds the --png row, and its `takes` tells the caller.
        if (row.spelling == Spelling::long_option && row.name == name) return &row;
    }
    return nullptr;
}

char letter_of(Setting setting) {
    for (const SwitchRow& row : switch_rows) {
        if (row.spelling == Spelling::slash_letter && row.sets == setting) return row.letter;
    }
    // The setting belongs to a long option or to no row; callers must be ready for '\0'.
    return '\0';
}

const SwitchRow& row_of(Setting setting) {
    for (const SwitchRow& row : switch_rows) {
        if (row.sets == setting) return row;
    }
    // The result is a reference, so there is no value for "none", unlike in the lookups above.
    std::abort();  // a setting without a row is a fault of the table
}

std::string usage_line() {
    std::string line = "usage: molray";
    for (const SwitchRow& row : switch_rows) {
        // Required switches stand bare and optional ones in brackets; a row marked Usage::absent
        // matches neither test and adds nothing.
        if (row.usage == Usage::required) line.append(" ").append(spelled(row));
        if (row.usage == Usage::optional) line.append(" [").append(spelled(row)).append("]");
    }
    return line.append("\n");
}

std::string help_text() {
    std::string usage = usage_line();
    // Takes off the line end of usage_line so that the options continue the same line; it is put
    // back below.
    usage.pop_back();
    for (const SwitchRow& row : switch_rows) {
        // The long options are Usage::absent, so usage_line has not written them already. --help
        // and --version stay out of this line but do appear in the list of options, which picks
        // rows by spelling alone.
        if (row.spelling == Spelling::long_option && row.sets != Setting::show_help &&
            row.sets != Setting::show_version) {
            usage.append(" [").append(spelled(row)).append("]");
        }
    }
    std::string text = usage + "\n";
    text += "Draws a molecule as shaded spheres into a 24-bit Targa file, or a PNG file.\n";
    const auto list = [&text](Spelling spelling) {
        for (const SwitchRow& row : switch_rows) {
            if (row.spelling != spelling) continue;
            std::string line = "  " + spelled(row);
            // At least two blanks after the label: "  /Wwidth" is padded from 9 columns to 22,
            // while a label of 21 would grow to 23 and push its first words to the right.
            line.resize(std::max<std::size_t>(line.size() + 2, help_column), ' ');
            std::string words(row.help);
            // Adds the bounds in the form ", P from 1 to 10000". The --ao row words its bounds in
            // its own help text, so setting in_help there would state them twice.
            if (row.range.in_help) {
                words.append(", ").append(row.value_text).append(" from ").append(std::to_string(row.range.lowest));
                words.append(" to ").append(std::to_string(row.range.highest));
            }
            // Here the default is only printed, so it has to be kept in step with the value really
            // used. Rows without one, such as /I and --help, get no brackets.
            if (!row.default_text.empty()) words.append(" (default: ").append(row.default_text).append(")");
            // Range and default are joined to the words before wrapping, so they break across
            // lines like the rest.
            text.append(wrapped(line, words));
        }
    };
    text += "\nSwitches: a slash, a letter (either case) and the value directly behind it.\n";
    list(Spelling::slash_letter);
    text += "\nOptions, anywhere on the command line:\n";
    list(Spelling::long_option);
    // This label is padded by hand to 22 columns, since it doesn't pass through `list`; it must
    // change along with help_column.
    text += "\nEnvironment:\n" +
            wrapped("  MOLRAY_THREADS      ",
                    "the number of threads that trace the rows (default: as many as the image's work is "
                    "worth, at most the processors molray may run on)") +
            "\nExample:\n"
            "  molray /Iexamples/gdp.mol /Tgdp.tga /W640 /H480 /Y90 --elements\n"
            "\nThe manual page tells the rest: man molray\n";
    return text;
}

}  // namespace molray
