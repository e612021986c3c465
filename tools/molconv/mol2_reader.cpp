/*
 * Reads MOL2 text in one pass, holding only the molecule at hand. Section lines switch what the
 * following lines mean, atom_line takes in the atoms, and finished checks the totals once the next
 * molecule or the end of the input closes this one. An error stays in its own record, so reading
 * goes on with the next molecule.
 */
#include "tools/molconv/mol2_reader.h"

#include <string>
#include <utility>

#include "tools/molconv/elements.h"
#include "tools/molconv/text_fields.h"

namespace molconv {

namespace {

constexpr std::string_view section_mark = "@<TRIPOS>";

// The length is compared too, so "@<TRIPOS>ATOMS" is not taken for ATOM. The mark must match
// exactly, the name in any letter case.
bool section(std::string_view line, std::string_view name) {
    line = trim(line);
    return line.size() == section_mark.size() + name.size() && line.substr(0, section_mark.size()) == section_mark &&
           same_letters(line.substr(section_mark.size()), name);
}

// What a molecule's sections give, read line by line.
struct Molecule {
    Record record;
    int header_line = 0;
    std::optional<int> count;  // the atoms its counts line says
    // Counts dummy atoms and lone pairs as well, because the counts line includes them;
    // record.atoms.size() may be smaller.
    int atom_lines = 0;
    bool in_atoms = false, had_atoms = false, counted = false;
    // 0 awaits the name, 1 the counts line, and 2 means that the header is done.
    int name_lines = 0;  // of the MOLECULE section: its name, then the counts
};

void atom_line(Molecule& m, std::string_view line, int number) {
    // The first error of a molecule is the one kept.
    if (m.record.error) return;
    const auto fields = words(line);
    if (fields.empty() || fields[0].front() == '#') return;
    ++m.atom_lines;
    if (fields.size() < 6) {
        m.record.error = ReadError{number, "expected an atom: its number, name, x, y, z and SYBYL type"};
        return;
    }
    const auto x = to_real(fields[2]), y = to_real(fields[3]), z = to_real(fields[4]);
    if (!x || !y || !z) {
        m.record.error = ReadError{number, "x, y and z are not all numbers"};
        return;
    }
    const std::string_view type = fields[5];
    // "C.ar" gives "C"; without a dot, find returns npos and the whole type is taken, as for "Cl".
    const std::string_view symbol = type.substr(0, type.find('.'));
    const int code = element_number(symbol);
    if (code == 0) {
        // A dummy atom, a lone pair, or a type that stands for several
        // elements (Any, Hal, Het, Hev): nothing to draw.
        if (m.record.left_out_count++ == 0) {
            m.record.left_out = ReadError{
                number, "atom " + std::string(fields[1]) + " of type " + std::string(type) + " is no element"};
        }
        return;
    }
    m.record.atoms.push_back({code, *x, *y, *z});
}

// With a count of 3 and three atom lines, one of them Du, the totals agree and two atoms remain.
// If all three were Du, the totals would still agree but the record would fail for having no
// atoms.
Record finished(Molecule&& m, int end_line) {
    Record& r = m.record;
    if (!r.error) {
        if (!m.count) {
            r.error = ReadError{m.header_line, "the molecule has no counts line"};
        } else if (!m.had_atoms) {
            r.error = ReadError{end_line, "no @<TRIPOS>ATOM section"};
        } else if (m.atom_lines != *m.count) {
            r.error = ReadError{end_line, "the atom section holds " + std::to_string(m.atom_lines) +
                                              " atoms, the counts line says " + std::to_string(*m.count)};
        } else if (r.atoms.empty()) {
            r.error = ReadError{end_line, "the molecule has no atoms"};
        }
    }
    if (r.error) r.atoms.clear();
    // `r` is a reference, so without the move the record would be copied.
    return std::move(r);
}

}  // namespace

void read_mol2(TextInput& in, const RecordSink& sink) {
    Molecule m;
    bool open = false;
    std::size_t records = 0;
    std::string line;
    const auto close = [&](int end_line) {
        if (!open) return;
        ++records;
        sink(finished(std::move(m), end_line));
        // The molecule was moved from, so it is made anew before the next one fills it.
        m = Molecule();
        open = false;
    };
    while (in.line(line)) {
        const int number = in.number();
        if (section(line, "MOLECULE")) {
            close(number - 1);
            open = true;
            m.header_line = number;
            continue;
        }
        if (!open) continue;
        if (trim(line).substr(0, section_mark.size()) == section_mark) {
            m.in_atoms = section(line, "ATOM");
            if (m.in_atoms) m.had_atoms = true;
            // Any other section ends the header, so a molecule cut off after its name keeps an
            // empty count, which finished reports.
            m.name_lines = 2;
            continue;
        }
        if (m.in_atoms) {
            atom_line(m, line, number);
        } else if (m.name_lines == 0) {
            // A blank line here still counts as the name, which keeps the counts line in its
            // place.
            m.record.title = std::string(trim(line));
            m.name_lines = 1;
        } else if (m.name_lines == 1) {
            const auto fields = words(line);
            m.count = fields.empty() ? std::nullopt : to_int(fields[0]);
            if ((!m.count || *m.count < 0) && !m.record.error) {
                m.record.error = ReadError{number, "the atom count of the counts line is not a number"};
            }
            m.name_lines = 2;
        }
    }
    // No header follows the last molecule, so the end of the input closes it.
    close(in.number());
    if (records == 0) sink(failure(0, "no molecule (no @<TRIPOS>MOLECULE section)"));
}

}  // namespace molconv
