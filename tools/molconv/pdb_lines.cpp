#include "tools/molconv/pdb_lines.h"

#include <gemmi/elem.hpp>
#include <gemmi/resinfo.hpp>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <set>

namespace molconv {

namespace {

// A record's first four letters in capitals: gemmi tells records by them,
// in any case.
std::string upper_head(const std::string& line) {
    std::string head = line.substr(0, 4);
    for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return head;
}

bool atom_record(const std::string& line) {
    const std::string head = upper_head(line);
    return head == "ATOM" || head == "HETA";
}

bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Columns 77-80 as the format has them: an element symbol, right-justified in
// 77-78 (left-justified is common too), and a charge such as "2+" or "+2" in
// 79-80, either blank. Old files carry a sequence number there ("1HPV 186").
bool element_and_charge(std::string_view columns) {
    const std::string_view symbol = columns.substr(0, 2);
    if (!blank(symbol)) {
        std::string padded(symbol);
        if (padded.size() < 2 || padded[0] == ' ' || padded[1] == ' ') {
            padded.erase(std::remove(padded.begin(), padded.end(), ' '), padded.end());
        }
        if (gemmi::Element(padded).elem == gemmi::El::X) return false;
    }
    std::string charge(columns.size() > 2 ? columns.substr(2) : std::string_view());
    charge.resize(2, ' ');
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto sign = [](char c) { return c == '+' || c == '-'; };
    return blank(charge) || (digit(charge[0]) && (sign(charge[1]) || charge[1] == ' ')) ||
           (sign(charge[0]) && digit(charge[1]));
}

// The element gemmi's PDB reader takes from the atom name in columns 13-16
// of an atom line with blank columns 77-78 (gemmi 0.5.7's rules, with its
// own functions).
gemmi::El element_gemmi_reads(const std::string& line) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if ((line[12] & ~0x20) == 'H' && line[15] != ' ') return gemmi::El::H;
    if (digit(line[12])) return gemmi::impl::find_single_letter_element(line[13]);
    if (digit(line[13])) return gemmi::impl::find_single_letter_element(line[12]);
    return gemmi::Element(line.c_str() + 12).elem;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

gemmi::El first_letter_element(std::string_view name) {
    for (const char c : name) {
        if (c == ' ' || (c >= '0' && c <= '9')) continue;
        switch (c & ~0x20) {
            case 'H': return gemmi::El::H;
            case 'C': return gemmi::El::C;
            case 'N': return gemmi::El::N;
            case 'O': return gemmi::El::O;
            case 'P': return gemmi::El::P;
            case 'S': return gemmi::El::S;
            default: return gemmi::El::X;
        }
    }
    return gemmi::El::X;
}

}  // namespace

int autodock_element(std::string_view type) {
    struct Type {
        std::string_view name;
        int code;
    };
    static constexpr Type types[] = {{"HD", 1}, {"HS", 1},  {"A", 6}, {"NA", 7}, {"NS", 7}, {"OA", 8},
                                     {"OS", 8}, {"SA", 16}, {"W", 8}, {"G", 6},  {"J", 6},  {"Q", 6}};
    for (const Type& t : types) {
        if (type == t.name) return t.code;
    }
    // The glue atoms G0..G9 and the macrocycle carbons CG0..CG9.
    if (type.size() == 2 && type[0] == 'G' && std::isdigit(static_cast<unsigned char>(type[1]))) return 6;
    if (type.size() == 3 && type.substr(0, 2) == "CG" && std::isdigit(static_cast<unsigned char>(type[2]))) return 6;
    const gemmi::Element element{std::string(type)};
    return type.size() <= 2 && element.elem != gemmi::El::X ? element.atomic_number() : 0;
}

bool polymer_or_water(const std::string& residue) {
    static const std::set<std::string> force_field = {"ACE", "NME", "NHE", "HID", "HIE", "HIP", "CYX",
                                                      "CYM", "ASH", "GLH", "LYN", "WAT", "TIP", "SOL"};
    const gemmi::ResidueInfo info = gemmi::find_tabulated_residue(residue);
    return (info.found() && info.is_standard()) || info.is_water() || force_field.count(residue) > 0;
}

int element_from_first_letter(std::string_view name) {
    return gemmi::Element(first_letter_element(name)).atomic_number();
}

char* PdbLines::gets(char* out, int size) {
    if (position_ >= line_.size()) {
        if (model_ended_ || finished_) return nullptr;
        bool ended = false;
        if (!in_.raw_line(line_, ended)) {
            finished_ = true;
            return nullptr;
        }
        prepare();
        // gemmi stops at END, and the file is read no further, as before.
        const std::string head = upper_head(line_);
        if (head == "MODE") model_record_ = true;
        if (head == "ENDM") model_ended_ = true;
        if (head.substr(0, 3) == "END" &&
            (line_.size() == 3 || line_[3] == ' ' || line_[3] == '\r' || line_[3] == '\t')) {
            finished_ = true;
        }
        if (ended) line_ += '\n';
        position_ = 0;
    }
    const std::size_t n = std::min(static_cast<std::size_t>(size - 1), line_.size() - position_);
    std::memcpy(out, line_.data() + position_, n);
    out[n] = '\0';
    position_ += n;
    return out;
}

// An atom line's columns 77-80 are read only when they hold an element
// and a charge. Without an element there, the atom name tells it: in
// the residues of proteins and nucleic acids, which hold no element of
// two letters, by its first letter (force-field programs start "HE2",
// "CD1" and "CH3" in column 13); else by the PDB convention as gemmi
// reads it, else again by the first letter ("OLIN").
void PdbLines::prepare() {
    if (line_.size() < 54 || !atom_record(line_)) return;
    std::size_t end = line_.size();
    if (line_[end - 1] == '\r') --end;
    // PDBQT: the partial charge in 71-76, the AutoDock type in 78-79; its
    // element goes to 77-78, where the rules below find it.
    if (autodock_types_ && end > 77) {
        const int code =
            autodock_element(trimmed(std::string_view(line_).substr(77, std::min<std::size_t>(end - 77, 2))));
        const char* symbol = code == 0 ? "  " : gemmi::element_uppercase_name(gemmi::Element(code).elem);
        std::string rest = line_.substr(end);
        line_.resize(76);
        line_ += symbol[1] == '\0' ? ' ' : symbol[0];
        line_ += symbol[1] == '\0' ? symbol[0] : symbol[1];
        line_ += rest;
        end = 78;
    }
    const auto columns_77_80 = [&] { return std::string_view(line_).substr(76, std::min<std::size_t>(end - 76, 4)); };
    if (end > 76 && !element_and_charge(columns_77_80())) {
        std::fill(line_.begin() + 76, line_.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(end, 80)), ' ');
    }
    if (end > 76 && !blank(columns_77_80().substr(0, std::min<std::size_t>(end - 76, 2)))) return;

    const std::string content = line_.substr(0, end);
    const std::string_view name = std::string_view(content).substr(12, 4);
    gemmi::El element = gemmi::El::X;
    if (polymer_or_water(trimmed(content.substr(17, 3)))) element = first_letter_element(name);
    if (element == gemmi::El::X) element = element_gemmi_reads(content);
    if (element == gemmi::El::X) element = first_letter_element(name);
    if (element == gemmi::El::X) {
        if (untold_.empty()) {
            untold_.push_back({in_.number(), trimmed(name), trimmed(content.substr(17, 3)),
                               trimmed(content.substr(22, 5)), trimmed(content.substr(20, 2))});
        }
        return;
    }
    // The element written where gemmi reads it, right-justified; the
    // charge and anything after column 80 kept.
    const char* symbol = gemmi::element_uppercase_name(element);
    std::string rest = line_.substr(std::min(end, std::size_t{78}));
    line_.resize(std::min(end, std::size_t{76}));
    line_.resize(76, ' ');
    line_ += symbol[1] == '\0' ? ' ' : symbol[0];
    line_ += symbol[1] == '\0' ? symbol[0] : symbol[1];
    line_ += rest;
}

}  // namespace molconv
