#include "input/format_sniffing.h"

#include <sys/stat.h>

#include <algorithm>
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

// The name under a .gz, if the name has one.
std::string_view without_gz(std::string_view name) {
    return ends_with_nocase(name, ".gz") ? name.substr(0, name.size() - 3) : name;
}

// PDB records whose name says they hold other columns: the molconv reader
// of such a file is not the PDB one.
ForeignFormat pdb_like_by_name(std::string_view name) {
    if (ends_with_nocase(name, ".pqr")) return ForeignFormat::pqr;
    if (ends_with_nocase(name, ".pdbqt")) return ForeignFormat::pdbqt;
    return ForeignFormat::pdb;
}

// The format a compressed file's name promises: only the content of the
// uncompressed file could say more, and molray reads no gzip.
ForeignFormat format_by_name(std::string_view name) {
    struct Extension {
        std::string_view ext;
        ForeignFormat format;
    };
    static constexpr Extension extensions[] = {
        {".pdb", ForeignFormat::pdb},     {".ent", ForeignFormat::pdb},   {".pqr", ForeignFormat::pqr},
        {".pdbqt", ForeignFormat::pdbqt}, {".cif", ForeignFormat::mmcif}, {".mmcif", ForeignFormat::mmcif},
        {".sdf", ForeignFormat::sdf},     {".sd", ForeignFormat::sdf},    {".xyz", ForeignFormat::xyz},
        {".mol2", ForeignFormat::mol2},   {".gro", ForeignFormat::gro},
    };
    for (const Extension& e : extensions) {
        if (ends_with_nocase(name, e.ext)) return e.format;
    }
    return ForeignFormat::none;
}

// A title, the atom count alone on the second line, then atoms in fixed
// columns: residue, atom name, number, x, y, z.
bool is_gro(const std::vector<std::string_view>& lines, std::string_view name) {
    if (!ends_with_nocase(name, ".gro") || lines.size() < 3) return false;
    const auto count = words_of(lines[1]);
    return count.size() == 1 && is_integer(count[0]) && count[0].front() != '-';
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

// The first `count` lines that are not blank, split into words; fewer when
// the text has fewer.
std::vector<std::vector<std::string_view>> first_records(std::string_view head, std::size_t count) {
    std::vector<std::vector<std::string_view>> records;
    for (std::string_view line : lines_of(head)) {
        if (records.size() == count) break;
        auto words = words_of(line);
        if (!words.empty()) records.push_back(std::move(words));
    }
    return records;
}

// A label that is not a number, then exactly `numbers` numbers.
bool labelled(const std::vector<std::string_view>& words, std::size_t numbers) {
    if (words.size() != numbers + 1 || is_real(words[0])) return false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (!is_real(words[i])) return false;
    }
    return true;
}

bool is_symbol(std::string_view word) {
    return (word.size() == 1 || word.size() == 2) &&
           std::all_of(word.begin(), word.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

}  // namespace

SniffedFormat sniff_format(std::string_view head, std::string_view name) {
    if (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0x1f &&
        static_cast<unsigned char>(head[1]) == 0x8b) {
        return {format_by_name(without_gz(name)), true};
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
    if (starts_with(first_of_cif, "data_")) {
        // The small-molecule dictionary writes its names with underscores
        // where mmCIF has a category and a dot.
        const bool small = head.find("_atom_site_fract_") != std::string_view::npos ||
                           head.find("_cell_length_a") != std::string_view::npos;
        return {small ? ForeignFormat::cif : ForeignFormat::mmcif};
    }
    if (!first.empty() && is_pdb(first)) return {pdb_like_by_name(name)};
    if (starts_with(first_of_cif, "@<TRIPOS>")) return {ForeignFormat::mol2};
    if (lines.size() >= 4) {
        const std::string_view counts = trim(lines[3]);
        if (ends_with_nocase(counts, "V2000") || ends_with_nocase(counts, "V3000")) {
            return {head.find("\n$$$$") != std::string_view::npos ? ForeignFormat::sdf : ForeignFormat::molfile};
        }
    }
    if (is_gro(lines, name)) return {ForeignFormat::gro};
    if (is_xyz(lines)) return {ForeignFormat::xyz};
    return {};
}

SniffedFormat sniff_format_of_file(const std::string& filename) { return sniff_format(read_head(filename), filename); }

DataFileKind sniff_data_file(std::string_view head) {
    // Both are read by position, so their first records show which they
    // are: the ambient light's three numbers then a light's seven, or an
    // element's letter and its radius and colour.
    const auto records = first_records(head, 3);
    if (records.size() < 3) return DataFileKind::unknown;
    if (labelled(records[0], 3) && labelled(records[1], 3) && labelled(records[2], 7)) return DataFileKind::attribute;
    if (std::all_of(records.begin(), records.end(),
                    [](const auto& words) { return labelled(words, 4) && is_symbol(words[0]); })) {
        return DataFileKind::atomic;
    }
    return DataFileKind::unknown;
}

DataFileKind sniff_data_file_of_file(const std::string& filename) { return sniff_data_file(read_head(filename)); }

}  // namespace molray
