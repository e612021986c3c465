#include "tools/molconv/structure.h"

#include <gemmi/cif.hpp>
#include <gemmi/mmcif.hpp>
#include <gemmi/modify.hpp>
#include <gemmi/pdb.hpp>
#include <gemmi/polyheur.hpp>
#include <gemmi/select.hpp>

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <utility>

namespace molconv {

namespace {

Record failure(std::string reason) { return {{}, {}, ReadError{0, std::move(reason)}}; }

gemmi::Structure parse(std::string_view text, Format format, const std::string& name) {
    if (format == Format::cif) {
        gemmi::cif::Document document = gemmi::cif::read_memory(text.data(), text.size(), name.c_str());
        return gemmi::make_structure(std::move(document));
    }
    return gemmi::read_pdb_from_memory(text.data(), text.size(), name);
}

// Alternate locations as gemmi's remove_alternative_conformations reduces
// them (per residue the first atom of each name; a residue repeated for
// microheterogeneity goes), with one difference: an atom without an
// alternate location label always stays. Docking programs and converters
// name many atoms of a ligand alike ("C", "C", "N"), and gemmi's function
// would leave one atom of each name.
void keep_first_conformation(gemmi::Structure& structure) {
    const auto alternate = [](const gemmi::Atom& atom) { return atom.altloc != '\0' && atom.altloc != ' '; };
    for (gemmi::Model& model : structure.models) {
        for (gemmi::Chain& chain : model.chains) {
            std::set<gemmi::SeqId> seen;
            gemmi::vector_remove_if(chain.residues, [&](const gemmi::Residue& residue) {
                const bool again = !seen.insert(residue.seqid).second;
                return again && !residue.atoms.empty() && std::all_of(residue.atoms.begin(), residue.atoms.end(), alternate);
            });
            for (gemmi::Residue& residue : chain.residues) {
                std::set<std::string> names;
                gemmi::vector_remove_if(residue.atoms, [&](gemmi::Atom& atom) {
                    if (!alternate(atom)) return false;
                    return !names.insert(atom.name).second;
                });
                for (gemmi::Atom& atom : residue.atoms) atom.altloc = '\0';
            }
        }
    }
}

void keep_ligands(gemmi::Structure& structure, const std::vector<std::string>& names) {
    for (gemmi::Model& model : structure.models) {
        for (gemmi::Chain& chain : model.chains) {
            gemmi::vector_remove_if(chain.residues, [&](const gemmi::Residue& residue) {
                return std::find(names.begin(), names.end(), residue.name) == names.end();
            });
        }
    }
}

// What is left of the filters, said in the user's own words.
std::string filter_words(const Filter& filter) {
    std::string out;
    const auto add = [&](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
    if (filter.select) add("--select '" + *filter.select + "'");
    for (const std::string& ligand : filter.ligands) add("--ligand " + ligand);
    if (filter.no_water) add("--no-water");
    if (filter.no_hydrogens) add("--no-hydrogens");
    return out;
}

bool filtered(const Filter& filter) {
    return filter.select || !filter.ligands.empty() || filter.no_water || filter.no_hydrogens;
}

}  // namespace

std::optional<std::string> selection_problem(const std::string& selection) {
    try {
        gemmi::Selection parsed(selection);
        (void)parsed;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

std::vector<Record> read_structure(std::string_view text, Format format, const std::string& name,
                                   const Filter& filter) {
    gemmi::Structure structure;
    try {
        structure = parse(text, format, name);
    } catch (const std::exception& error) {
        return {failure(error.what())};
    }
    std::size_t read = 0;
    for (const gemmi::Model& model : structure.models) {
        for (const gemmi::Chain& chain : model.chains) {
            for (const gemmi::Residue& residue : chain.residues) read += residue.atoms.size();
        }
    }
    if (read == 0) return {failure(format == Format::cif ? "no atoms (no _atom_site table)" : "no ATOM or HETATM records")};

    keep_first_conformation(structure);
    if (filter.no_hydrogens) gemmi::remove_hydrogens(structure);
    if (filter.no_water) gemmi::remove_waters(structure);
    if (!filter.ligands.empty()) keep_ligands(structure, filter.ligands);
    if (filter.select) structure = gemmi::Selection(*filter.select).copy_selection(structure);

    std::vector<Record> records;
    for (const gemmi::Model& model : structure.models) {
        Record record;
        for (const gemmi::Chain& chain : model.chains) {
            for (const gemmi::Residue& residue : chain.residues) {
                for (const gemmi::Atom& atom : residue.atoms) {
                    const int code = atom.element.atomic_number();
                    if (code < 1 || code > 118) {
                        record.atoms.clear();
                        record.error = ReadError{0, "atom " + atom.name + " of " + residue.name + " " +
                                                        residue.seqid.str() + " in chain " + chain.name +
                                                        " has no element that can be told"};
                        break;
                    }
                    record.atoms.push_back({code, atom.pos.x, atom.pos.y, atom.pos.z});
                }
                if (record.error) break;
            }
            if (record.error) break;
        }
        if (!record.error && record.atoms.empty()) {
            record.error = ReadError{0, filtered(filter) ? "no atoms are left after " + filter_words(filter)
                                                         : std::string("the model has no atoms")};
        }
        records.push_back(std::move(record));
    }
    // A selection that names a model (/2) leaves the models it does not name
    // empty, but they are still there.
    if (filtered(filter)) {
        const bool any = std::any_of(records.begin(), records.end(), [](const Record& r) { return !r.atoms.empty(); });
        if (!any) return {failure("no atoms are left after " + filter_words(filter))};
    }
    return records;
}

}  // namespace molconv
