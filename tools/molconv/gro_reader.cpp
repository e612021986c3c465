#include "tools/molconv/gro_reader.h"

#include <cctype>
#include <string>

#include "tools/molconv/atom_names.h"
#include "tools/molconv/model_builder.h"
#include "tools/molconv/pdb_lines.h"
#include "tools/molconv/structure.h"
#include "tools/molconv/text_fields.h"

namespace molconv {

namespace {

// A coordinate in nanometres as the same decimal text in Angstrom, the point
// moved one place: "1.614" reads as 16.14 itself, not as the double nearest
// 1.614 times 10.
std::optional<double> angstrom(std::string_view nanometres) {
    std::string text(trim(nanometres));
    const std::size_t point = text.find('.');
    if (point == std::string::npos || point + 1 == text.size()) return std::nullopt;
    std::swap(text[point], text[point + 1]);
    if (text.back() == '.') text.pop_back();
    return to_real(text);
}

// The element of a .gro atom name: as the PQR and PDB names are read, with
// GROMOS's united-atom methyl "Me1" a carbon and the virtual sites of the
// water models none.
int gro_element(std::string_view name, const std::string& residue) {
    if (name.substr(0, 2) == "Me") return 6;
    if (name.substr(0, 2) == "MW" || name.substr(0, 2) == "LP") return 0;
    return element_of_name(name, residue);
}

}  // namespace

std::optional<ReadError> read_gro(TextInput& in, const ReadRequest& request, const RecordSink& sink) {
    BuiltStructures built;
    built.untold_where = "its name; the virtual sites MW and LP of water models have none";
    built.nothing = "no atoms";
    std::size_t frames = 0;
    built.next = [&](gemmi::Structure& structure, std::vector<UntoldAtom>& untold) {
        std::string line;
        // Blank lines after a frame are tolerated, and the file may end there.
        do {
            if (!in.line(line)) {
                if (frames == 0) throw InputError(1, "the file is empty");
                return false;
            }
        } while (frames > 0 && trim(line).empty());
        const int title_line = in.number();
        if (!in.line(line)) throw InputError(title_line + 1, "the file ends before the atom count");
        const auto count = to_int(line);
        if (!count || *count < 0) {
            throw InputError(in.number(), "expected the number of atoms, found " + quoted(trim(line)));
        }
        ++frames;
        structure.models.emplace_back(std::to_string(frames));
        ModelBuilder builder(structure.models.back());
        for (int i = 0; i < *count; ++i) {
            if (!in.line(line)) {
                throw InputError(in.number() + 1, "the file ends after " + std::to_string(i) + " of " +
                                                      std::to_string(*count) + " atoms");
            }
            // Fixed columns: %5d%-5s%5s%5d, then x, y and z each as wide as
            // the distance between their decimal points (%8.3f unless the
            // program chose more digits).
            const std::size_t first = line.find('.', 20);
            const std::size_t second = first == std::string::npos ? first : line.find('.', first + 1);
            if (line.size() < 20 || second == std::string::npos) {
                throw InputError(in.number(), "expected an atom line: residue, atom and x, y, z from column 21");
            }
            const std::size_t width = second - first;
            const auto x = angstrom(columns(line, 21, 20 + width));
            const auto y = angstrom(columns(line, 21 + width, 20 + 2 * width));
            const auto z = angstrom(columns(line, 21 + 2 * width, 20 + 3 * width));
            const auto number = to_int(columns(line, 1, 5));
            if (!x || !y || !z) throw InputError(in.number(), "x, y and z are not all numbers");
            if (!number) throw InputError(in.number(), "the residue number in columns 1-5 is not a number");
            BuiltAtom atom{"",
                           std::string(trim(columns(line, 6, 10))),
                           *number,
                           ' ',
                           std::string(trim(columns(line, 11, 15))),
                           0,
                           *x,
                           *y,
                           *z};
            atom.element = gro_element(atom.name, atom.residue);
            if (atom.element == 0 && untold.empty()) {
                untold.push_back({in.number(), atom.name, atom.residue, std::to_string(atom.number), ""});
            }
            builder.add(atom);
        }
        if (!in.line(line)) throw InputError(in.number() + 1, "the file ends before the box line");
        return true;
    };
    (void)request;
    return read_built_structures(built, request.filter, sink);
}

}  // namespace molconv
