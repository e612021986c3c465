// Every switch the command line takes, one row each. The switch loop, the
// usage line, the console's advice and the tests read this table, so a new
// switch is one row here. Options spelled with two dashes and a name
// ("--scale=2") are rows of the same table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace molray {

/// What a row's value sets.
enum class Setting {
    input_name,
    output_name,
    image_width,
    image_height,
    x_rotation,
    y_rotation,
    z_rotation,
    atomic_data,
    attribute_data,
    atom_count,
    element_colours,
    show_help,
    show_version,
    scale,
    antialias,
    png,
    drawing_style,
    shadows,
    ambient_occlusion,
    centre,
    fit,
    zoom,
    ortho,
    fog,
    outline,
    transparent,
};

/// How an argument names its row: a slash and the row's letter, either
/// case, with the value directly behind it ("/W640"), or two dashes and the
/// row's name ("--scale=2").
enum class Spelling { slash_letter, long_option };

/// Whether a row takes a value. A switch always does, though it may be
/// empty ("/T"); an option takes it behind "=".
enum class Takes { value, optional_value, nothing };

/// How the usage line shows a row.
enum class Usage { required, optional, absent };

/// The whole numbers a row's value may be, from `lowest` to `highest`; both
/// 0 for a value that is no number. `in_help` says the range in --help
/// ("N from 1 to 16"); a row whose real bound is narrower, as --scale's is
/// by the image size, leaves it unsaid.
struct ValueRange {
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
    bool in_help = false;
};
constexpr ValueRange said_range(std::int64_t lowest, std::int64_t highest) { return {lowest, highest, true}; }
constexpr ValueRange unsaid_range(std::int64_t lowest, std::int64_t highest) { return {lowest, highest, false}; }
constexpr ValueRange no_number{};

struct SwitchRow {
    Spelling spelling;
    char letter;            // a switch's letter, upper case; '\0' for an option
    std::string_view name;  // an option's name without its dashes; empty for a switch
    Takes takes;
    Setting sets;
    std::string_view value_text;  // what the value is in the usage line: "file.mol"
    ValueRange range;             // the numbers the value may be
    Usage usage;
    std::string_view default_text;  // what holds when the row is not given, for help; empty if nothing does
    std::string_view help;          // one line of help
    // Applies the whole argument; false when a file it names failed to read,
    // which ends the run.
    bool (*apply)(const std::string& arg);
};

/// Every row, in the order the usage line and the manual list them.
std::span<const SwitchRow> switch_table();

/// The switch whose letter `c` is, in either case; null when none is.
const SwitchRow* switch_of_letter(char c);

/// The option that `arg` spells, "--name" or "--name=value"; null when it
/// is none, which leaves it to the switch loop as any other argument.
const SwitchRow* option_of(std::string_view arg);

/// The letter of the switch that sets `setting`.
char letter_of(Setting setting);

/// The row that sets `setting`; every setting has one.
const SwitchRow& row_of(Setting setting);

/// How to call the program, with its line end: "usage: molray /Ifile.mol ...".
std::string usage_line();

/// What --help prints: the usage, every switch and option with its default,
/// the environment, an example and where the manual is.
std::string help_text();

}  // namespace molray
