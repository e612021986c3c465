#include "driver/hints.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace molray {

namespace {

// The letters process_commandline acts on, in the order the manual lists them.
constexpr std::string_view switch_letters = "ITWHXYZFC";

// Every format below shows itself in its first lines; a long file is not read
// further.
constexpr std::size_t head_size = 64 * 1024;
constexpr std::size_t head_lines = 300;

void say(const std::string& text) {
    // Standard output is buffered: flushed first, the hint follows the
    // message it explains on a terminal that shows both.
    std::fflush(stdout);
    std::fprintf(stderr, "molray: %s\n", text.c_str());
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool ends_with_nocase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (lower(text[i]) != lower(suffix[i])) return false;
    }
    return true;
}

// A picture name that promises another format than the Targa molray writes.
bool named_as_other_image(std::string_view name) {
    for (std::string_view ext : {".png", ".jpg", ".jpeg", ".gif"}) {
        if (ends_with_nocase(name, ext)) return true;
    }
    return false;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty() && lines.size() < head_lines) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    for (;;) {
        line = trim(line);
        if (line.empty()) return words;
        std::size_t end = 0;
        while (end < line.size() && !is_blank(line[end])) ++end;
        words.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
}

bool is_real(std::string_view word) {
    const std::string text(word);
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

bool is_integer(std::string_view word) {
    if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
    if (word.empty()) return false;
    for (char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool is_pdb(std::string_view first_line) {
    // Record names stand in columns 1-6, padded with blanks.
    static constexpr std::array<std::string_view, 16> records = {
        "HEADER", "TITLE ", "COMPND", "SOURCE", "KEYWDS", "EXPDTA", "AUTHOR", "REVDAT",
        "REMARK", "SEQRES", "CRYST1", "MODEL ", "ATOM  ", "HETATM", "OBSLTE", "CAVEAT"};
    std::string name(first_line.substr(0, 6));
    name.resize(6, ' ');
    for (std::string_view r : records) {
        if (name == r) return true;
    }
    return false;
}

// An atom count alone on the first line, a comment, then "symbol x y z".
// Either the symbol or a word of the comment is where molray's reading stops.
bool is_xyz(const std::vector<std::string_view>& lines) {
    if (lines.size() < 3) return false;
    const auto count = words_of(lines[0]);
    if (count.size() != 1 || !is_integer(count[0]) || count[0].front() == '-' || count[0] == "0") return false;
    const auto atom = words_of(lines[2]);
    if (atom.size() < 4 || !is_real(atom[1]) || !is_real(atom[2]) || !is_real(atom[3])) return false;
    if (std::isalpha(static_cast<unsigned char>(atom[0].front()))) return true;
    for (std::string_view w : words_of(lines[1])) {
        if (!is_real(w)) return true;
    }
    return false;
}

std::string read_head(const std::string& filename) {
    // A pipe or a device was read by the run already; reading it again
    // would wait or take what is not ours.
    struct stat info {};
    if (stat(filename.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    std::FILE* file = std::fopen(filename.c_str(), "rb");
    if (file == nullptr) return {};
    std::string head(head_size, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
    return head;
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

std::string foreign_format(std::string_view head) {
    if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1f && static_cast<unsigned char>(head[1]) == 0x8b) {
        return "compressed with gzip";
    }
    const auto lines = lines_of(head);
    std::string_view first, first_of_cif;
    for (std::string_view line : lines) {
        if (trim(line).empty()) continue;
        if (first.empty()) first = line;
        if (trim(line).front() != '#') {
            first_of_cif = trim(line);
            break;
        }
    }
    // Each of these has a word where molray expects the first numbers, or a
    // few lines further at most, so molray's reading stopped early on it.
    if (starts_with(first_of_cif, "data_")) return "an mmCIF file";
    if (!first.empty() && is_pdb(first)) return "a PDB file";
    if (lines.size() >= 4) {
        const std::string_view counts = trim(lines[3]);
        if (ends_with_nocase(counts, "V2000") || ends_with_nocase(counts, "V3000")) {
            return head.find("\n$$$$") != std::string_view::npos ? "an SDF file" : "an MDL molfile";
        }
    }
    if (is_xyz(lines)) return "an XYZ file";
    return {};
}

void explain_not_a_switch(const std::string& arg) {
    std::string meant;
    if (is_integer(arg)) {
        meant = "/W" + arg + " for a width, /X" + arg + " for an angle";
    } else if (arg.empty() || arg.front() == '-') {
        say("not a switch: '" + arg + "' (a switch is a slash, a letter and its value, such as /Imolecule.mol; " +
            "man molray lists them)");
        return;
    } else if (ends_with_nocase(arg, ".dat")) {
        meant = "/F" + arg + " or /C" + arg;
    } else if (ends_with_nocase(arg, ".tga") || named_as_other_image(arg)) {
        meant = "/T" + arg;
    } else {
        meant = "/I" + arg;
    }
    say("not a switch: '" + arg + "' (a switch is a slash, a letter and its value: " + meant + ")");
}

void explain_unknown_switch(const std::string& arg) {
    if (arg.empty() || arg.front() != '/') return;
    if (arg.size() == 1) {
        say("a lone slash is not a switch (a switch is a slash, a letter and its value: /Imolecule.mol)");
        return;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1])));
    if (letter != '\0' && switch_letters.find(letter) != std::string_view::npos) return;
    say("unknown switch: '" + arg + "' (the letters are I, T, W, H, X, Y, Z, F and C, " +
        "each with its value directly behind it)");
}

void explain_molecule_format(const std::string& filename) {
    const std::string format = foreign_format(read_head(filename));
    if (format.empty()) return;
    std::string text = filename + " is " + format + ", which molray does not read; convert it first: molconv " +
                       shell_word(filename) + " " + shell_word(converted_name(filename));
    if (format == "an SDF file") {
        text += " (or every record to a file of its own: molconv --split DIR " + shell_word(filename) + ")";
    }
    say(text);
}

void explain_image_name(const std::string& filename) {
    if (!named_as_other_image(filename)) return;
    const std::string stem = without_extension(filename);
    say(filename + " holds a Targa image whatever its name says; to make a PNG of it: mv " + shell_word(filename) +
        " " + shell_word(stem + ".tga") + " && convert " + shell_word(stem + ".tga") + " -auto-orient " +
        shell_word(stem + ".png"));
}

}  // namespace molray
