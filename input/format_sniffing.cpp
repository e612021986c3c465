#include "input/format_sniffing.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "input/text_matching.h"

namespace molray {

namespace {

// Every format below shows itself in its first lines; a long file is not read
// further.
constexpr std::size_t head_size = 64 * 1024;
constexpr std::size_t head_lines = 300;

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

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

bool is_real(std::string_view word) {
    const std::string text(word);
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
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

}  // namespace

std::string foreign_format(std::string_view head) {
    if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1f &&
        static_cast<unsigned char>(head[1]) == 0x8b) {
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

std::string foreign_format_of_file(const std::string& filename) { return foreign_format(read_head(filename)); }

}  // namespace molray
