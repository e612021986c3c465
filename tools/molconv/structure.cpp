#include "tools/molconv/structure.h"

#include <gemmi/cif.hpp>
#include <gemmi/mmcif.hpp>
#include <gemmi/modify.hpp>
#include <gemmi/pdb.hpp>
#include <gemmi/polyheur.hpp>
#include <gemmi/select.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <utility>

namespace molconv {

namespace {

Record failure(std::string reason) { return {{}, {}, ReadError{0, std::move(reason)}}; }

// gemmi's PDB reader takes any stream with fgets' and fgetc's manners; this
// one hands it the lines of the input one at a time, so that a PDB file is
// read as it comes rather than held whole.
class PdbLines {
public:
    explicit PdbLines(TextInput& in) : in_(in) {}

    char* gets(char* out, int size) {
        if (position_ >= line_.size()) {
            bool ended = false;
            if (!in_.raw_line(line_, ended)) return nullptr;
            if (ended) line_ += '\n';
            position_ = 0;
        }
        const std::size_t n = std::min(static_cast<std::size_t>(size - 1), line_.size() - position_);
        std::memcpy(out, line_.data() + position_, n);
        out[n] = '\0';
        position_ += n;
        return out;
    }

    // gemmi passes over the rest of a line longer than it reads with this.
    int getc() { return position_ < line_.size() ? static_cast<unsigned char>(line_[position_++]) : EOF; }

private:
    TextInput& in_;
    std::string line_;
    std::size_t position_ = 0;
};

// gemmi's errors name their line in words of their own, or not at all;
// molconv's messages put it before the reason, as for the other formats,
// and leave out the copy of the line some of gemmi's add.
ReadError pdb_error(const std::string& what, int line) {
    std::string reason = what;
    const std::string prefix = "Problem in line ";
    if (reason.rfind(prefix, 0) == 0) {
        const std::size_t colon = reason.find(": ", prefix.size());
        if (colon != std::string::npos) {
            line = std::atoi(reason.c_str() + prefix.size());
            reason.erase(0, colon + 2);
        }
    }
    reason = reason.substr(0, reason.find('\n'));
    if (!reason.empty() && reason.back() == ':') reason.pop_back();
    return {line, reason};
}

gemmi::Structure parse(TextInput& in, Format format, const std::string& name, std::uint64_t max_cif_size) {
    if (format == Format::cif) {
        // gemmi's CIF parser takes the text whole.
        const std::string text = in.rest(max_cif_size);
        gemmi::cif::Document document = gemmi::cif::read_memory(text.data(), text.size(), name.c_str());
        return gemmi::make_structure(std::move(document));
    }
    return gemmi::pdb_impl::read_pdb_from_stream(PdbLines(in), name, gemmi::PdbReadOptions());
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

std::vector<Record> read_structure(const std::string& text, Format format, const std::string& name,
                                   const Filter& filter) {
    TextInput in;
    in.use_text(text);
    return read_structure(in, format, name, filter);
}

std::vector<Record> read_structure(TextInput& in, Format format, const std::string& name, const Filter& filter,
                                   std::uint64_t max_cif_size) {
    gemmi::Structure structure;
    try {
        structure = parse(in, format, name, max_cif_size);
    } catch (const InputError& error) {
        return {{{}, {}, ReadError{error.line, error.what()}}};
    } catch (const std::exception& error) {
        if (format == Format::pdb) return {{{}, {}, pdb_error(error.what(), in.number())}};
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
