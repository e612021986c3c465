#include "driver/hints.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "driver/standard_streams.h"
#include "driver/switch_table.h"
#include "input/format_sniffing.h"
#include "input/input_files.h"
#include "input/switch_value.h"
#include "input/text_matching.h"
#include "scene/elements.h"
#include "scene/scene.h"

namespace molray {

namespace {

// The switch that sets `setting`, with `value` behind it: "/W640".
std::string switch_with(Setting setting, const std::string& value) {
    return std::string("/") + letter_of(setting) + value;
}

// A list in words: "I, T and W".
std::string in_words(const std::vector<std::string_view>& names) {
    std::string words;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) words += i + 1 == names.size() ? " and " : ", ";
        words += names[i];
    }
    return words;
}

// The letters of the switches, as a list in words.
std::string letters_in_words() {
    std::vector<std::string_view> letters;
    for (const SwitchRow& row : switch_table()) {
        if (row.spelling == Spelling::slash_letter) letters.emplace_back(&row.letter, 1);
    }
    return in_words(letters);
}

// A picture name that promises another format than the Targa molray writes:
// the raster formats people name pictures after, and the page formats.
bool named_as_other_image(std::string_view name) {
    static constexpr std::string_view other_images[] = {
        ".png", ".jpg", ".jpeg", ".jpe", ".jfif", ".gif",  ".tif",  ".tiff", ".bmp", ".dib", ".ppm",
        ".pgm", ".pbm", ".pnm",  ".pam", ".webp", ".heic", ".heif", ".avif", ".jxl", ".jp2", ".ico",
        ".xpm", ".pcx", ".psd",  ".exr", ".hdr",  ".qoi",  ".eps",  ".ps",   ".pdf", ".svg", ".svgz",
    };
    for (std::string_view ext : other_images) {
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
    for (std::string_view ext :
         {".pdbqt", ".pdb", ".ent", ".pqr", ".cif", ".mmcif", ".xyz", ".sdf", ".sd", ".mol2", ".gro"}) {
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

// The switch a bare file name was probably meant for, written with it; empty
// when the name could be either data file.
std::string switch_for_name(const std::string& name) {
    if (ends_with_nocase(name, ".dat")) return "";
    if (ends_with_nocase(name, ".tga") || named_as_other_image(name)) return switch_with(Setting::output_name, name);
    return switch_with(Setting::input_name, name);
}

// A switch letter alone, whose value is empty: "/T".
bool empty_switch(const std::string& arg) {
    return arg.size() == 2 && arg[0] == '/' && switch_of_letter(arg[1]) != nullptr;
}

// A path from the root whose first folder exists ("/tmp/x.tga"): as a switch
// it is a slash, a letter and the rest. "/T/tmp/x.tga" and
// "/Iexamples/x.mol" begin with no folder of the root.
bool bare_absolute_path(const std::string& arg) {
    if (arg.size() < 3 || arg[0] != '/') return false;
    const std::string first = arg.substr(0, arg.find('/', 1));
    return first.size() >= 3 && is_directory(first);
}

// "-Iexamples/x.mol": a dash for the slash. A size or angle must be a whole
// number and a file name must look like one, so that "-help" is not taken
// for a height.
bool meant_with_a_slash(const std::string& arg) {
    if (arg.size() < 3 || arg[0] != '-') return false;
    const SwitchRow* row = switch_of_letter(arg[1]);
    if (row == nullptr) return false;
    const std::string value = arg.substr(2);
    switch (row->sets) {
        case Setting::image_width:
        case Setting::image_height:
        case Setting::x_rotation:
        case Setting::y_rotation:
        case Setting::z_rotation: return is_integer(value);
        default: return value.find_first_of("./") != std::string::npos;
    }
}

// What may follow a switch whose value was left empty, as that value.
bool value_after_empty_switch(const std::string& arg) {
    return bare_absolute_path(arg) || (!arg.empty() && arg[0] != '/');
}

// The command line with every value put back behind its switch; empty when
// a bare path could be for either data file.
std::string command_meant(const std::vector<std::string>& args) {
    std::string command = "molray";
    for (std::size_t j = 0; j < args.size(); ++j) {
        std::string word = args[j];
        if (empty_switch(word) && j + 1 < args.size() && value_after_empty_switch(args[j + 1])) {
            word += args[++j];
        } else if (bare_absolute_path(word)) {
            word = switch_for_name(word);
            if (word.empty()) return "";
        }
        command.append(" ").append(shell_word(word));
    }
    return command;
}

// How the trap's words were read: "'/tmp/x.tga' is read as the letter 't'
// with the value 'mp/x.tga'".
std::string read_as_switch(const std::string& arg) {
    return "'" + arg + "' is read as the switch letter '" + arg.substr(1, 1) + "' with the value '" +
           switch_value(arg) + "'";
}

// A format as the hint names it: "a PDB file".
std::string format_in_words(ForeignFormat format) {
    switch (format) {
        case ForeignFormat::pdb: return "a PDB file";
        case ForeignFormat::pqr: return "a PQR file";
        case ForeignFormat::pdbqt: return "a PDBQT file";
        case ForeignFormat::mmcif: return "an mmCIF file";
        case ForeignFormat::cif: return "a small-molecule CIF file";
        case ForeignFormat::molfile: return "an MDL molfile";
        case ForeignFormat::sdf: return "an SDF file";
        case ForeignFormat::xyz: return "an XYZ file";
        case ForeignFormat::mol2: return "a MOL2 file";
        case ForeignFormat::gro: return "a GROMACS .gro file";
        case ForeignFormat::none: break;
    }
    return "a file of another format";
}

// A structure of the protein files, and a simulation box, lies where the
// crystal or the box put it, far from the origin that molray scales and
// turns about.
bool lies_far_off(ForeignFormat format) {
    switch (format) {
        case ForeignFormat::pdb:
        case ForeignFormat::pqr:
        case ForeignFormat::pdbqt:
        case ForeignFormat::mmcif:
        case ForeignFormat::cif:
        case ForeignFormat::gro: return true;
        default: return false;
    }
}

}  // namespace

bool explain_value_apart(const std::vector<std::string>& args, std::size_t i) {
    if (i >= args.size()) return false;
    const std::string& arg = args[i];
    std::string text;
    if (i > 0 && empty_switch(args[i - 1]) && value_after_empty_switch(arg)) {
        text = "'" + args[i - 1] + "' has an empty value, and " +
               (arg[0] == '/' ? read_as_switch(arg) : "'" + arg + "' after it is not a switch") +
               "; a value goes straight after its letter, with no blank";
    } else if (bare_absolute_path(arg)) {
        text = read_as_switch(arg) + ", not as a path; a path goes straight after its switch's letter";
        if (switch_for_name(arg).empty()) {
            text += ", as in " + switch_with(Setting::atomic_data, arg) + " or " +
                    switch_with(Setting::attribute_data, arg);
        }
    } else {
        return false;
    }
    const std::string command = command_meant(args);
    say(text + (command.empty() ? "" : ": " + command));
    return true;
}

void explain_not_a_whole_number(const std::string& arg, Setting setting, long long kept) {
    const char* what = "";
    switch (setting) {
        case Setting::image_width: what = "the width"; break;
        case Setting::image_height: what = "the height"; break;
        case Setting::x_rotation: what = "the x angle"; break;
        case Setting::y_rotation: what = "the y angle"; break;
        case Setting::z_rotation: what = "the z angle"; break;
        default: return;
    }
    std::string text =
        "'" + arg + "' has no whole number straight after its letter, so " + what + " stays " + std::to_string(kept);
    // "/W=640": the number is there, behind a sign of another syntax.
    const std::string value = switch_value(arg);
    const std::size_t start = value.find_first_not_of("=: ");
    if (start != 0 && start != std::string::npos && is_integer(value.substr(start))) {
        text += " (meant: " + switch_with(setting, value.substr(start)) + ")";
    }
    say(text);
}

void explain_unopened_data_file(const std::string& arg, const std::string& earlier) {
    const std::string name = switch_value(arg);
    const std::string used =
        earlier.empty() ? "the built-in values are used" : "the values read from " + earlier + " are used";
    say((name.empty() ? "'" + arg + "' names no file" : "cannot open " + name) + "; " + used);
}

void explain_data_file_kind(const std::string& arg, Setting setting) {
    const DataFileKind kind = sniff_data_file_of_file(switch_value(arg));
    const char* looks = nullptr;
    Setting meant = setting;
    if (setting == Setting::atomic_data && kind == DataFileKind::attribute) {
        looks = "an attribute data file (records like 'light')";
        meant = Setting::attribute_data;
    } else if (setting == Setting::attribute_data && kind == DataFileKind::atomic) {
        looks = "an atomic data file (records like 'H 0.5 0 1 0')";
        meant = Setting::atomic_data;
    } else {
        return;
    }
    say(arg + " looks like " + looks + "; did you mean " + switch_with(meant, switch_value(arg)) + "?");
}

void explain_first_command() {
    // The example molecules are installed beside the program's folder, or lie
    // in the source tree of the build the program is in.
    std::string molecule = "molecule.mol";
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        for (const char* folder : {"../share/molray/examples", "../../examples"}) {
            const std::filesystem::path candidate = (exe.parent_path() / folder / "methionine.mol").lexically_normal();
            if (std::filesystem::is_regular_file(candidate, error)) {
                molecule = candidate.string();
                break;
            }
        }
    }
    say("for example: molray " + shell_word(switch_with(Setting::input_name, molecule)) + " " +
        shell_word(switch_with(Setting::output_name, "methionine.tga")) + " " +
        switch_with(Setting::image_width, "640") + " " + switch_with(Setting::image_height, "480") +
        " (man molray says more)");
}

void explain_not_a_switch(const std::string& arg) {
    if (arg.size() > 2 && arg.starts_with("--")) {
        say("not an option: '" + arg + "' (molray --help lists the options and switches)");
        return;
    }
    std::string meant;
    if (is_integer(arg)) {
        meant = switch_with(Setting::image_width, arg) + " for a width, " + switch_with(Setting::x_rotation, arg) +
                " for an angle";
    } else if (meant_with_a_slash(arg)) {
        meant = std::string(1, '/').append(arg, 1);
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

void explain_overruled_atomic_data() {
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto code = static_cast<std::size_t>(elements[i].code);
        if (set_by_atomic_data[i] && element_table[code].listed) names.push_back(element_symbols[code]);
    }
    if (names.empty()) return;
    std::string text(1, '/');
    text.append(1, letter_of(Setting::atomic_data)).append(" has no effect on ").append(in_words(names));
    text.append(": the --elements table gives ").append(names.size() == 1 ? "it its" : "them their");
    say(text.append(" radius and colour"));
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
    const SniffedFormat sniffed = sniff_format_of_file(filename);
    if (sniffed.format == ForeignFormat::none && !sniffed.gzip) return;
    std::string text = filename + " is " + (sniffed.gzip ? "compressed with gzip" : format_in_words(sniffed.format)) +
                       ", which molray does not read; convert it first: molconv " +
                       (lies_far_off(sniffed.format) ? "--centre " : "") + shell_word(filename) + " " +
                       shell_word(converted_name(filename));
    if (sniffed.format == ForeignFormat::sdf && !sniffed.gzip) {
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
