#include "driver/hints.h"

#include <cstdio>

#include "driver/switch_table.h"
#include "input/format_sniffing.h"
#include "input/text_matching.h"

namespace molray {

namespace {

void say(const std::string& text) {
    // Standard output is buffered: flushed first, the hint follows the
    // message it explains on a terminal that shows both.
    std::fflush(stdout);
    std::fprintf(stderr, "molray: %s\n", text.c_str());
}

// The switch that sets `setting`, with `value` behind it: "/W640".
std::string switch_with(Setting setting, const std::string& value) {
    return std::string("/") + letter_of(setting) + value;
}

// The letters of the switches, as a list in words: "I, T and W".
std::string letters_in_words() {
    std::string letters;
    for (const SwitchRow& row : switch_table()) {
        if (row.spelling == Spelling::slash_letter) letters += row.letter;
    }
    std::string words;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i > 0) words += i + 1 == letters.size() ? " and " : ", ";
        words += letters[i];
    }
    return words;
}

// A picture name that promises another format than the Targa molray writes.
bool named_as_other_image(std::string_view name) {
    for (std::string_view ext : {".png", ".jpg", ".jpeg", ".gif"}) {
        if (ends_with_nocase(name, ext)) return true;
    }
    return false;
}

// A word the shell takes as it is; quoted only when it must be.
std::string shell_word(const std::string& s) {
    static constexpr std::string_view plain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-/+=:,@%";
    if (!s.empty() && s.find_first_not_of(plain) == std::string::npos) return s;
    std::string quoted = "'";
    for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of the converted molecule: in the current directory, which is
// where molray was just run, with the format's extension replaced.
std::string converted_name(const std::string& filename) {
    std::string name = base_name(filename);
    if (ends_with_nocase(name, ".gz")) name.resize(name.size() - 3);
    for (std::string_view ext : {".pdb", ".ent", ".cif", ".mmcif", ".xyz", ".sdf", ".sd"}) {
        if (ends_with_nocase(name, ext) && name.size() > ext.size()) {
            name.resize(name.size() - ext.size());
            break;
        }
    }
    return name + ".mol";
}

std::string without_extension(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

}  // namespace

void explain_not_a_switch(const std::string& arg) {
    std::string meant;
    if (is_integer(arg)) {
        meant = switch_with(Setting::image_width, arg) + " for a width, " + switch_with(Setting::x_rotation, arg) +
                " for an angle";
    } else if (arg.empty() || arg.front() == '-') {
        say("not a switch: '" + arg + "' (a switch is a slash, a letter and its value, such as " +
            switch_with(Setting::input_name, "molecule.mol") + "; man molray lists them)");
        return;
    } else if (ends_with_nocase(arg, ".dat")) {
        meant = switch_with(Setting::atomic_data, arg) + " or " + switch_with(Setting::attribute_data, arg);
    } else if (ends_with_nocase(arg, ".tga") || named_as_other_image(arg)) {
        meant = switch_with(Setting::output_name, arg);
    } else {
        meant = switch_with(Setting::input_name, arg);
    }
    say("not a switch: '" + arg + "' (a switch is a slash, a letter and its value: " + meant + ")");
}

void explain_unknown_switch(const std::string& arg) {
    if (arg.empty() || arg.front() != '/') return;
    if (arg.size() == 1) {
        say("a lone slash is not a switch (a switch is a slash, a letter and its value: " +
            switch_with(Setting::input_name, "molecule.mol") + ")");
        return;
    }
    if (switch_of_letter(arg[1]) != nullptr) return;
    say("unknown switch: '" + arg + "' (the letters are " + letters_in_words() +
        ", each with its value directly behind it)");
}

void explain_molecule_format(const std::string& filename) {
    const std::string format = foreign_format_of_file(filename);
    if (format.empty()) return;
    std::string text = filename + " is " + format + ", which molray does not read; convert it first: molconv " +
                       shell_word(filename) + " " + shell_word(converted_name(filename));
    if (format == "an SDF file") {
        text += " (or every record to a file of its own: molconv --split DIR " + shell_word(filename) + ")";
    }
    say(text);
}

void explain_image_name(const std::string& filename, bool png) {
    if (png) {
        if (ends_with_nocase(filename, ".tga")) {
            say(filename + " holds a PNG image whatever its name says; without --png molray writes a Targa image");
        }
        return;
    }
    if (ends_with_nocase(filename, ".png")) {
        say(filename + " holds a Targa image whatever its name says; add --png to write a PNG image");
        return;
    }
    if (!named_as_other_image(filename)) return;
    const std::string stem = without_extension(filename);
    say(filename + " holds a Targa image whatever its name says; to make a PNG of it: mv " + shell_word(filename) +
        " " + shell_word(stem + ".tga") + " && convert " + shell_word(stem + ".tga") + " -auto-orient " +
        shell_word(stem + ".png"));
}

}  // namespace molray
