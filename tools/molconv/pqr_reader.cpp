#include "tools/molconv/pqr_reader.h"

#include <cctype>
#include <optional>
#include <string>

#include "tools/molconv/atom_names.h"
#include "tools/molconv/model_builder.h"
#include "tools/molconv/pdb_lines.h"
#include "tools/molconv/structure.h"
#include "tools/molconv/text_fields.h"

namespace molconv {

namespace {

std::string upper(std::string_view word) {
    std::string out(word);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A residue number with its insertion code, if any: "52" or "52A".
bool residue_number(std::string_view field, int& number, char& icode) {
    icode = ' ';
    if (!field.empty() && std::isalpha(static_cast<unsigned char>(field.back()))) {
        icode = field.back();
        field.remove_suffix(1);
    }
    const auto value = to_int(field);
    if (!value) return false;
    number = *value;
    return true;
}

// One ATOM or HETATM line: record, serial, name, residue, chain (which
// PDB2PQR leaves out unless asked), residue number, x, y, z, charge, radius.
// An atom in PDB2PQR's columns (PDB's, with the charge and radius after
// z), when they hold one.
std::optional<BuiltAtom> fixed_columns(std::string_view text) {
    if (text.size() < 54) return std::nullopt;
    const auto x = to_real(columns(text, 31, 38)), y = to_real(columns(text, 39, 46)),
               z = to_real(columns(text, 47, 54));
    int number = 0;
    char icode = ' ';
    if (!x || !y || !z || !residue_number(trim(columns(text, 23, 27)), number, icode)) return std::nullopt;
    BuiltAtom atom{std::string(trim(columns(text, 22, 22))),
                   std::string(trim(columns(text, 18, 21))),
                   number,
                   icode,
                   std::string(trim(columns(text, 13, 16))),
                   0,
                   *x,
                   *y,
                   *z};
    atom.element = element_of_name(atom.name, atom.residue);
    return atom;
}

// One ATOM or HETATM line by its fields: record, serial, name, residue,
// chain (which PDB2PQR leaves out unless asked), residue number, x, y, z,
// charge, radius. What is wrong with it, when it cannot be read so.
std::string free_format(const std::vector<std::string_view>& fields, BuiltAtom& atom) {
    const std::size_t n = fields.size();
    if (n != 10 && n != 11) {
        return "expected 10 or 11 fields (record, serial, atom, residue, chain if any, residue number, x, y, z, "
               "charge, radius), found " +
               std::to_string(n);
    }
    atom = BuiltAtom{n == 11 ? std::string(fields[4]) : std::string(),
                     std::string(fields[3]),
                     0,
                     ' ',
                     std::string(fields[2]),
                     0,
                     0,
                     0,
                     0};
    // Without a chain field, a chain of one letter may stand glued to the
    // residue number ("A0"), as fixed columns 22-26 put them.
    std::string_view number = fields[n - 6];
    if (n == 10 && number.size() > 1 && std::isalpha(static_cast<unsigned char>(number[0])) &&
        (std::isdigit(static_cast<unsigned char>(number[1])) || number[1] == '-')) {
        atom.chain = std::string(number.substr(0, 1));
        number.remove_prefix(1);
    }
    if (!residue_number(number, atom.number, atom.icode))
        return "the residue number " + quoted(number) + " is not a number";
    const auto x = to_real(fields[n - 5]), y = to_real(fields[n - 4]), z = to_real(fields[n - 3]);
    if (!x || !y || !z) return "x, y and z are not all numbers";
    if (!to_real(fields[n - 2]) || !to_real(fields[n - 1])) {
        return "the charge and the radius after x, y and z are not both numbers";
    }
    atom.x = *x;
    atom.y = *y;
    atom.z = *z;
    atom.element = element_of_name(atom.name, atom.residue);
    return {};
}

BuiltAtom pqr_atom(std::string_view text, const std::vector<std::string_view>& fields, int line) {
    BuiltAtom atom{};
    const std::string wrong = free_format(fields, atom);
    if (wrong.empty()) return atom;
    // Coordinates of -100 or less fill their %8.3f and touch the one before,
    // so that fields run together: PDB2PQR's columns still hold them.
    if (const auto fixed = fixed_columns(text)) return *fixed;
    throw InputError(line, wrong);
}

}  // namespace

std::optional<ReadError> read_pqr(TextInput& in, const ReadRequest& request, const RecordSink& sink) {
    BuiltStructures built;
    built.untold_where = "its name";
    built.nothing = "no ATOM or HETATM records";
    bool ended = false;
    built.next = [&](gemmi::Structure& structure, std::vector<UntoldAtom>& untold) {
        if (ended) return false;
        std::string line;
        gemmi::Model* model = nullptr;
        std::optional<ModelBuilder> builder;
        const auto begin_model = [&] {
            structure.models.emplace_back(std::to_string(structure.models.size() + 1));
            model = &structure.models.back();
            builder.emplace(*model);
        };
        while (in.line(line)) {
            const auto fields = words(line);
            if (fields.empty()) continue;
            const std::string record = upper(fields[0]);
            if (record == "MODEL") {
                begin_model();
            } else if (record == "ENDMDL") {
                model = nullptr;
            } else if (record == "END") {
                break;
            } else if (record == "ATOM" || record == "HETATM") {
                if (model == nullptr) begin_model();
                const BuiltAtom atom = pqr_atom(line, fields, in.number());
                if (atom.element == 0 && untold.empty()) {
                    untold.push_back(
                        {in.number(), atom.name, atom.residue,
                         std::to_string(atom.number) + (atom.icode == ' ' ? "" : std::string(1, atom.icode)),
                         atom.chain});
                }
                builder->add(atom);
            }
        }
        ended = true;
        return true;
    };
    (void)request;
    return read_built_structures(built, request.filter, sink);
}

}  // namespace molconv
