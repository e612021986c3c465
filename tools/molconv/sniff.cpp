/*
 * Guesses a format from the text alone by trying one sign after another and returning at the first
 * that fits. The head is cut into whole lines, which are tested for section marks, then for counts
 * at fixed line numbers, and last for atom records, where PDBQT and PQR must be ruled out before
 * plain PDB is accepted. The order matters, since the later signs are weaker or shared by several
 * formats. Nothing is stored between calls, and the lines are views into the caller's text.
 */
#include "tools/molconv/sniff.h"

#include <cctype>
#include <string>
#include <vector>

#include "tools/molconv/elements.h"
#include "tools/molconv/pdb_lines.h"
#include "tools/molconv/text_fields.h"

namespace molconv {

namespace {

// The views point into text, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // The last line may be cut by the end of the head: it is not looked at.
        if (end == std::string_view::npos) break;
        std::string_view line = text.substr(0, end);
        // Drops the carriage return of Windows line ends, which would otherwise count as a
        // character in the column tests.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        text.remove_prefix(end + 1);
    }
    return out;
}

// The character after the word must not be a letter or digit, so "ATOMS" is not taken for "ATOM".
bool starts_with_word(std::string_view line, std::string_view word) {
    return line.size() >= word.size() && same_letters(line.substr(0, word.size()), word) &&
           (line.size() == word.size() || !std::isalnum(static_cast<unsigned char>(line[word.size()])));
}

bool atom_line(std::string_view line) { return starts_with_word(line, "ATOM") || starts_with_word(line, "HETATM"); }

std::size_t decimals(std::string_view number) {
    const std::size_t point = number.find('.');
    // "0.1414" has 6 characters and its point at index 1, which gives 4; "1.00" gives 2.
    return point == std::string_view::npos ? 0 : number.size() - point - 1;
}

// A PQR atom: ten or eleven fields, the last five numbers, and a charge or
// radius with more decimals than PDB's occupancy and B-factor (%6.2f) have.
bool pqr_atom(std::string_view line) {
    const auto fields = words(line);
    const std::size_t n = fields.size();
    // The chain is the optional field. Counting the numbers from the end makes the test the same
    // with or without it.
    if (n != 10 && n != 11) return false;
    for (std::size_t i = n - 5; i < n; ++i) {
        if (!to_real(fields[i])) return false;
    }
    return decimals(fields[n - 2]) >= 3 || decimals(fields[n - 1]) >= 3;
}

// A PDBQT atom: a partial charge in columns 71-76 and an AutoDock type in
// 78-79, where PDB has the segment, element and charge.
bool pdbqt_atom(std::string_view line) {
    // Index 76 is column 77, which must be blank between the charge and the type. A line of
    // exactly 78 characters still holds a type of one letter.
    if (line.size() < 78 || line[76] != ' ') return false;
    const std::string_view type = trim(line.substr(77, 2));
    const std::string_view charge = columns(line, 71, 76);
    return charge.find('.') != std::string_view::npos && to_real(charge).has_value() && !type.empty() &&
           autodock_element(type) != 0;
}

// The number must stand alone on its line, so a title that merely begins with one is no count.
bool whole_number(std::string_view line) {
    const auto fields = words(line);
    return fields.size() == 1 && to_int(fields[0]).has_value() && *to_int(fields[0]) >= 0;
}

bool xyz_atom(std::string_view line) {
    const auto fields = words(line);
    if (fields.size() < 4) return false;
    std::size_t letters = 0;
    while (letters < fields[0].size() && std::isalpha(static_cast<unsigned char>(fields[0][letters]))) ++letters;
    // Only the leading letters are looked up, so a numbered label such as "C12" passes as C; an
    // atomic number in place of the symbol passes too.
    const bool element = element_number(fields[0].substr(0, letters)) != 0 || to_int(fields[0]).has_value();
    return element && to_real(fields[1]) && to_real(fields[2]) && to_real(fields[3]);
}

// Residue number in 1-5, names in 6-15, atom number in 16-20, then x, y, z.
bool gro_atom(std::string_view line) {
    if (line.size() < 44 || !to_int(columns(line, 1, 5))) return false;
    const std::size_t first = line.find('.', 20),
                      second = first == std::string_view::npos ? first : line.find('.', first + 1);
    if (second == std::string_view::npos) return false;
    // The distance between two decimal points is the width of a coordinate field, whatever
    // precision was written. With points at indices 24 and 32 the width is 8, and x, y and z are
    // read from columns 21-28, 29-36 and 37-44.
    const std::size_t width = second - first;
    return to_real(columns(line, 21, 20 + width)) && to_real(columns(line, 21 + width, 20 + 2 * width)) &&
           to_real(columns(line, 21 + 2 * width, 20 + 3 * width));
}

}  // namespace

std::optional<Format> format_from_content(std::string_view head) {
    const auto lines = lines_of(head);
    for (const std::string_view line : lines) {
        if (trim(line).substr(0, 9) == "@<TRIPOS>") return Format::mol2;
    }
    for (const std::string_view line : lines) {
        const std::string_view text = trim(line);
        if (text.empty() || text.front() == '#') continue;
        if (starts_with_word(text, "data_") || text.substr(0, 5) == "data_" || text.substr(0, 5) == "loop_") {
            return Format::cif;
        }
        // Only the first line that is neither blank nor a # comment can show a CIF file; a data_
        // further down does not count.
        break;
    }
    if (lines.size() >= 4 &&
        (lines[3].find("V2000") != std::string_view::npos || lines[3].find("V3000") != std::string_view::npos)) {
        return Format::mol;
    }
    if (lines.size() >= 3 && whole_number(lines[0]) && xyz_atom(lines[2])) return Format::xyz;
    if (lines.size() >= 3 && whole_number(lines[1]) && gro_atom(lines[2])) return Format::gro;
    bool any_atoms = false;
    for (const std::string_view line : lines) {
        for (const char* docking : {"ROOT", "ENDROOT", "BRANCH", "ENDBRANCH", "TORSDOF"}) {
            if (starts_with_word(line, docking)) return Format::pdbqt;
        }
        if (!atom_line(line)) continue;
        if (pdbqt_atom(line)) return Format::pdbqt;
        if (pqr_atom(line)) return Format::pqr;
        // PDB is not settled yet, as a later line may still show PDBQT or PQR.
        any_atoms = true;
    }
    if (any_atoms) return Format::pdb;
    // Reached only when no atom line was found, for instance when a long header fills the whole
    // head.
    for (const std::string_view line : lines) {
        for (const char* record : {"HEADER", "CRYST1", "MODEL", "COMPND", "TITLE"}) {
            if (starts_with_word(line, record)) return Format::pdb;
        }
    }
    return std::nullopt;
}

std::string_view format_signs(Format format) {
    switch (format) {
        case Format::xyz: return "an atom count, a comment line, then symbol x y z";
        case Format::pdb: return "ATOM and HETATM records in fixed columns";
        case Format::cif: return "a CIF data block";
        case Format::mol: return "a molfile counts line with V2000 or V3000";
        case Format::pqr: return "blank-separated fields with a charge and a radius after x, y and z";
        case Format::pdbqt: return "AutoDock's partial charges and atom types in columns 71-79";
        case Format::mol2: return "@<TRIPOS> sections";
        case Format::gro: return "the atom count on line 2, then atoms in GROMACS' fixed columns";
    }
    // Reached only by a value that has no case above.
    return "";
}

}  // namespace molconv
