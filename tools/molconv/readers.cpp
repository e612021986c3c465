#include "tools/molconv/readers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace molconv {

namespace {

// What molray draws: the first 200 atoms, and these six elements with a radius
// and colour (hydrogen, carbon, nitrogen, oxygen, phosphorus, sulfur).
constexpr std::size_t max_drawn = 200;
constexpr std::array<int, 6> drawn_elements = {1, 6, 7, 8, 15, 16};

constexpr std::array<std::string_view, 119> symbols = {
    "?",  "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si",
    "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu",
    "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru",
    "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr",
    "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",
    "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac",
    "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf",
    "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh", "Fl", "Mc", "Lv", "Ts", "Og",
};

bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char p, char q) {
               return std::tolower(static_cast<unsigned char>(p)) == std::tolower(static_cast<unsigned char>(q));
           });
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Columns first..last (counted from 1, as the formats' own documents count
// them) of a line, or less where the line is shorter.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
    if (line.size() < first) return {};
    return line.substr(first - 1, last - first + 1);
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A whole field as a finite real number, with blanks around it allowed.
std::optional<double> to_real(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> to_int(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Lines without their line end (LF or CR LF), counted from 1.
class Lines {
public:
    explicit Lines(std::istream& in) : in_(in) {}
    bool next(std::string& line) {
        if (!std::getline(in_, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++number_;
        return true;
    }
    int number() const { return number_; }

private:
    std::istream& in_;
    int number_ = 0;
};

ReadResult failure(int line, std::string reason) { return {{}, ReadError{line, std::move(reason)}}; }

// Built by appending: g++ 12 gives a false -Wrestrict warning for "'" + s + "'".
std::string quoted(std::string_view text) {
    std::string out(1, '\'');
    out.append(text);
    out += '\'';
    return out;
}

// The element of an XYZ atom line: a symbol, a symbol with a number behind it
// as some programs write labels ("C12"), or an atomic number.
int xyz_element(std::string_view word) {
    if (const auto number = to_int(word)) return *number >= 1 && *number <= 118 ? *number : 0;
    std::size_t letters = 0;
    while (letters < word.size() && std::isalpha(static_cast<unsigned char>(word[letters]))) ++letters;
    const std::string_view rest = word.substr(letters);
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return 0;
    return element_number(word.substr(0, letters));
}

// The element of a PDB atom whose columns 77-78 are blank, from its name
// (columns 13-16). The name's first two columns hold the symbol right-aligned
// (" CA " is a carbon, "CA  " calcium); a four-letter name that starts with H
// is a hydrogen ("HG21" of a threonine is not mercury).
int element_from_atom_name(std::string_view name) {
    std::string padded(name);
    padded.resize(4, ' ');
    if (padded[0] == 'H' && std::none_of(padded.begin(), padded.end(), is_blank)) return 1;
    std::string symbol;
    for (const char c : std::string_view(padded).substr(0, 2)) {
        if (std::isalpha(static_cast<unsigned char>(c))) symbol += c;
    }
    if (symbol.empty()) return 0;
    if (const int code = element_number(symbol)) return code;
    // A left-aligned name such as "HB2 " in a file that ignores the columns.
    return element_number(symbol.substr(0, 1));
}

}  // namespace

int element_number(std::string_view symbol) {
    if (same_letters(symbol, "D") || same_letters(symbol, "T")) return 1;
    for (std::size_t i = 1; i < symbols.size(); ++i) {
        if (same_letters(symbol, symbols[i])) return static_cast<int>(i);
    }
    return 0;
}

std::string_view element_symbol(int code) {
    return code >= 1 && code <= 118 ? symbols[static_cast<std::size_t>(code)] : symbols[0];
}

std::optional<Format> format_from_word(std::string_view word) {
    if (same_letters(word, "xyz")) return Format::xyz;
    if (same_letters(word, "pdb") || same_letters(word, "ent")) return Format::pdb;
    if (same_letters(word, "mol") || same_letters(word, "sdf") || same_letters(word, "sd")) return Format::mol;
    return std::nullopt;
}

std::optional<Format> format_from_name(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view extension = base.substr(dot + 1);
    if (same_letters(extension, "sd")) return std::nullopt;
    return format_from_word(extension);
}

ReadResult read_xyz(std::istream& in) {
    Lines lines(in);
    std::string line;
    if (!lines.next(line)) return failure(1, "the file is empty");
    const auto head = words(line);
    const auto count = head.empty() ? std::nullopt : to_int(head[0]);
    if (!count || *count < 0) return failure(1, "expected the number of atoms, found " + quoted(trim(line)));
    if (*count == 0) return failure(1, "the atom count is 0");
    if (!lines.next(line)) return failure(2, "the file ends before the comment line");

    ReadResult result;
    for (int i = 0; i < *count; ++i) {
        if (!lines.next(line)) {
            return failure(lines.number() + 1, "the file ends after " + std::to_string(i) + " of " +
                                                   std::to_string(*count) + " atoms");
        }
        const auto fields = words(line);
        if (fields.empty()) return failure(lines.number(), "expected an atom, found an empty line");
        const int code = xyz_element(fields[0]);
        if (code == 0) return failure(lines.number(), "unknown element " + quoted(fields[0]));
        if (fields.size() < 4) return failure(lines.number(), "expected x, y and z after the element");
        const auto x = to_real(fields[1]), y = to_real(fields[2]), z = to_real(fields[3]);
        if (!x || !y || !z) return failure(lines.number(), "x, y and z are not all numbers");
        result.atoms.push_back({code, *x, *y, *z});
    }
    return result;
}

ReadResult read_pdb(std::istream& in) {
    Lines lines(in);
    std::string text;
    ReadResult result;
    char kept_location = ' ';
    while (lines.next(text)) {
        const std::string_view line = text;
        const std::string_view record = columns(line, 1, 6);
        // The first model ends at its ENDMDL; END closes the entry.
        if (trim(record) == "ENDMDL" || trim(record) == "END") {
            if (!result.atoms.empty()) break;
            continue;
        }
        // Columns 5-6 of an ATOM record may already hold a serial number above 99999.
        if (columns(line, 1, 4) != "ATOM" && record != "HETATM") continue;
        if (line.size() < 54) return failure(lines.number(), "the record ends before its coordinates (columns 31-54)");

        // Alternate locations: the first label seen is kept, the others dropped.
        const char location = line[16];
        if (location != ' ') {
            if (kept_location == ' ') kept_location = location;
            if (location != kept_location) continue;
        }

        const auto x = to_real(columns(line, 31, 38));
        const auto y = to_real(columns(line, 39, 46));
        const auto z = to_real(columns(line, 47, 54));
        if (!x || !y || !z) return failure(lines.number(), "the coordinates in columns 31-54 are not numbers");

        int code = 0;
        // Files in the layout before element columns existed keep a line
        // number in columns 73-80 ("1AKE1839"); digits there are no symbol.
        const std::string_view element = trim(columns(line, 77, 78));
        const bool has_element =
            !element.empty() && std::all_of(element.begin(), element.end(), [](char c) {
                return std::isalpha(static_cast<unsigned char>(c));
            });
        if (has_element) {
            code = element_number(element);
            if (code == 0) return failure(lines.number(), "unknown element " + quoted(element) + " in columns 77-78");
        } else {
            const std::string_view name = columns(line, 13, 16);
            code = element_from_atom_name(name);
            if (code == 0) {
                return failure(lines.number(),
                               "no element in columns 77-78 and none in the atom name " + quoted(name));
            }
        }
        result.atoms.push_back({code, *x, *y, *z});
    }
    if (result.atoms.empty()) return failure(0, "no ATOM or HETATM records");
    return result;
}

ReadResult read_molfile(std::istream& in) {
    Lines lines(in);
    std::string line;
    // Three header lines: name, program, comment.
    for (int i = 0; i < 3; ++i) {
        if (!lines.next(line)) return failure(lines.number() + 1, "the file ends within the three header lines");
    }
    if (!lines.next(line)) return failure(4, "the file ends before the counts line");
    if (line.find("V3000") != std::string::npos) return failure(4, "V3000 molfiles are not supported, only V2000");
    const auto count = to_int(columns(line, 1, 3));
    if (!count || *count < 0) return failure(4, "the atom count in columns 1-3 of the counts line is not a number");
    if (*count == 0) return failure(4, "the atom count is 0");

    ReadResult result;
    for (int i = 0; i < *count; ++i) {
        if (!lines.next(line)) {
            return failure(lines.number() + 1, "the file ends after " + std::to_string(i) + " of " +
                                                   std::to_string(*count) + " atoms");
        }
        // Fixed columns: a coordinate of -1000 or less fills its ten columns
        // and touches the one before it, so splitting at blanks would fail.
        const std::string_view atom = line;
        if (atom.size() < 32) {
            return failure(lines.number(), "the atom line ends before its element symbol (columns 32-34)");
        }
        const auto x = to_real(columns(atom, 1, 10));
        const auto y = to_real(columns(atom, 11, 20));
        const auto z = to_real(columns(atom, 21, 30));
        if (!x || !y || !z) return failure(lines.number(), "the coordinates in columns 1-30 are not numbers");
        const std::string_view symbol = trim(columns(atom, 32, 34));
        const int code = element_number(symbol);
        if (code == 0) return failure(lines.number(), "unknown element " + quoted(symbol) + " in columns 32-34");
        result.atoms.push_back({code, *x, *y, *z});
    }
    return result;
}

ReadResult read_molecule(std::istream& in, Format format) {
    switch (format) {
        case Format::xyz: return read_xyz(in);
        case Format::pdb: return read_pdb(in);
        case Format::mol: return read_molfile(in);
    }
    return failure(0, "unknown format");
}

void centre_on_centroid(std::vector<Atom>& atoms) {
    if (atoms.empty()) return;
    double sx = 0, sy = 0, sz = 0;
    for (const Atom& a : atoms) {
        sx += a.x;
        sy += a.y;
        sz += a.z;
    }
    const auto count = static_cast<double>(atoms.size());
    const double cx = sx / count, cy = sy / count, cz = sz / count;
    // Rounded to a millionth of the unit, far below a pixel, so that the file
    // reads 1.5 rather than 1.5000000000000002; adding 0.0 turns -0 into 0.
    const auto place = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
    for (Atom& a : atoms) {
        a.x = place(a.x - cx);
        a.y = place(a.y - cy);
        a.z = place(a.z - cz);
    }
}

std::vector<std::string> drawing_warnings(const std::vector<Atom>& atoms) {
    std::vector<std::string> out;
    if (atoms.size() > max_drawn) {
        out.push_back("the molecule has " + std::to_string(atoms.size()) + " atoms; molray draws only the first " +
                      std::to_string(max_drawn));
    }
    // Per element, in the order of the periodic table.
    std::array<std::size_t, symbols.size()> unknown{};
    for (const Atom& a : atoms) {
        if (std::find(drawn_elements.begin(), drawn_elements.end(), a.code) == drawn_elements.end()) {
            ++unknown[static_cast<std::size_t>(a.code)];
        }
    }
    for (std::size_t code = 1; code < unknown.size(); ++code) {
        if (unknown[code] == 0) continue;
        out.push_back(std::to_string(unknown[code]) + (unknown[code] == 1 ? " atom" : " atoms") + " of " +
                      std::string(symbols[code]) + " (" + std::to_string(code) +
                      "): molray has no radius or colour for it and draws it with radius 0, so it does not show");
    }
    // Far off the origin: molray would draw it off the image centre, or partly
    // outside the picture.
    if (!atoms.empty()) {
        std::vector<Atom> centred = atoms;
        centre_on_centroid(centred);
        double extent = 0;
        for (const Atom& a : centred) extent = std::max(extent, std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z));
        const Atom& first = atoms.front();
        const Atom& moved = centred.front();
        const double cx = first.x - moved.x, cy = first.y - moved.y, cz = first.z - moved.z;
        const double offset = std::sqrt(cx * cx + cy * cy + cz * cz);
        if (offset > 0.25 * extent && offset > 0.5) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "the molecule's centre lies %.1f from the origin, which molray scales and turns it "
                          "about, so it is drawn off the image centre; --centre moves it there",
                          offset);
            out.emplace_back(text);
        }
    }
    return out;
}

std::string format_record(const Atom& atom) {
    std::string out = std::to_string(atom.code);
    for (const double v : {atom.x, atom.y, atom.z}) {
        char buffer[32];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
        out += ' ';
        out.append(buffer, ec == std::errc() ? end : buffer);
    }
    out += '\n';
    return out;
}

}  // namespace molconv
