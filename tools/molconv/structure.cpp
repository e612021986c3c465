#include "tools/molconv/structure.h"

#include <gemmi/cif.hpp>
#include <gemmi/mmcif.hpp>
#include <gemmi/modify.hpp>
#include <gemmi/pdb.hpp>
#include <gemmi/polyheur.hpp>
#include <gemmi/resinfo.hpp>
#include <gemmi/select.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "tools/molconv/colour_groups.h"
#include "tools/molconv/pdb_lines.h"
#include "tools/molconv/small_cif.h"

namespace molconv {

namespace {

Record failure(std::string reason) { return molconv::failure(0, std::move(reason)); }

// gemmi's errors name their line in words of their own (counted within
// the model it was given), or not at all; molconv's messages put the
// file's line, the one last read, before the reason, as for the other
// formats, and leave out the copy of the line some of gemmi's add.
ReadError pdb_error(const std::string& what, int line) {
    std::string reason = what;
    const std::string prefix = "Problem in line ";
    if (reason.rfind(prefix, 0) == 0) {
        const std::size_t colon = reason.find(": ", prefix.size());
        if (colon != std::string::npos) reason.erase(0, colon + 2);
    }
    reason = reason.substr(0, reason.find('\n'));
    if (!reason.empty() && reason.back() == ':') reason.pop_back();
    return {line, reason};
}

// Columns of _atom_site that gemmi needs and some programs leave out (the
// author's residue number, the chain by its label): made from what the
// table holds, as other readers take them.
void complete_atom_sites(gemmi::cif::Document& document) {
    for (gemmi::cif::Block& block : document.blocks) {
        for (gemmi::cif::Item& item : block.items) {
            if (item.type != gemmi::cif::ItemType::Loop || item.loop.find_tag_lc("_atom_site.cartn_x") == -1) continue;
            gemmi::cif::Loop& loop = item.loop;
            const auto column = [&](const char* tag) { return loop.find_tag_lc(std::string("_atom_site.") + tag); };
            const std::pair<const char*, const char*> needed[] = {
                {"id", nullptr},
                {"type_symbol", nullptr},
                {"label_alt_id", nullptr},
                {"label_asym_id", "auth_asym_id"},
                {"occupancy", nullptr},
                {"b_iso_or_equiv", nullptr},
                {"auth_seq_id", "label_seq_id"},
            };
            for (const auto& [tag, from] : needed) {
                if (column(tag) != -1) continue;
                const int source = from != nullptr ? column(from) : -1;
                const std::size_t width = loop.width(), rows = loop.length();
                std::vector<std::string> values;
                values.reserve(rows * (width + 1));
                for (std::size_t row = 0; row < rows; ++row) {
                    values.insert(values.end(), loop.values.begin() + static_cast<std::ptrdiff_t>(row * width),
                                  loop.values.begin() + static_cast<std::ptrdiff_t>((row + 1) * width));
                    if (source != -1) {
                        values.push_back(loop.values[row * width + static_cast<std::size_t>(source)]);
                    } else if (std::string_view(tag) == "id") {
                        values.push_back(std::to_string(row + 1));
                    } else if (std::string_view(tag) == "occupancy") {
                        values.push_back("1");
                    } else if (std::string_view(tag) == "b_iso_or_equiv") {
                        values.push_back("0");
                    } else {
                        values.push_back(std::string_view(tag) == "type_symbol" ? "?" : ".");
                    }
                }
                loop.tags.push_back(std::string("_atom_site.") + tag);
                loop.values = std::move(values);
            }
        }
    }
}

// gemmi 0.5.7 reads these columns of _atom_site as int with arithmetic
// that overflows past the range (undefined behaviour, in practice a number
// wrapped round), and orders residue numbers by 256 times the number plus
// the insertion code, which overflows past 2^23; the digits it would read
// are checked before it reads them, and a number beyond its range refuses
// the file.
void check_integer_columns(const gemmi::cif::Document& document) {
    struct Column {
        const char* tag;
        long long lowest, highest;
        const char* what;
    };
    constexpr long long int_low = -2147483648LL, int_high = 2147483647LL;
    static constexpr Column columns[] = {
        {"id", int_low, int_high, "whole number from -2147483648 to 2147483647"},
        {"label_seq_id", -8388608, 8388607, "residue number from -8388608 to 8388607"},
        {"auth_seq_id", -8388608, 8388607, "residue number from -8388608 to 8388607"},
        {"pdbx_formal_charge", int_low, int_high, "whole number from -2147483648 to 2147483647"},
    };
    for (const gemmi::cif::Block& block : document.blocks) {
        for (const gemmi::cif::Item& item : block.items) {
            if (item.type != gemmi::cif::ItemType::Loop || item.loop.find_tag_lc("_atom_site.cartn_x") == -1) continue;
            const gemmi::cif::Loop& loop = item.loop;
            for (const auto& [tag, lowest, highest, what] : columns) {
                const int column = loop.find_tag_lc(std::string("_atom_site.") + tag);
                if (column == -1) continue;
                const std::size_t width = loop.width();
                for (std::size_t row = 0; row < loop.length(); ++row) {
                    const std::string& value = loop.values[row * width + static_cast<std::size_t>(column)];
                    std::size_t at = 0;
                    while (at < value.size() && std::isspace(static_cast<unsigned char>(value[at]))) ++at;
                    const bool negative = at < value.size() && value[at] == '-';
                    if (at < value.size() && (value[at] == '-' || value[at] == '+')) ++at;
                    long long magnitude = 0;
                    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
                        magnitude = magnitude * 10 + (value[at] - '0');
                        if (magnitude > 2147483648LL) break;
                    }
                    if (negative ? -magnitude < lowest : magnitude > highest) {
                        throw InputError(0, "_atom_site." + std::string(tag) + " '" + value + "' of atom " +
                                                std::to_string(row + 1) + " is no " + what);
                    }
                }
            }
        }
    }
}

// A CIF text that begins without its block header ("data_NAME"), as some
// programs write it, is read as one unnamed block: the header goes on the
// first line, so that gemmi's line numbers stay the file's.
bool starts_with_block(const std::string& text) {
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i < text.size() && text[i] == '#') {
            i = text.find('\n', i);
            if (i == std::string::npos) return true;
            continue;
        }
        break;
    }
    std::string head = text.substr(i, 5);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return i == text.size() || head == "data_" || head == "globa";
}

gemmi::cif::Document read_cif(TextInput& in, const std::string& name, std::uint64_t max_cif_size) {
    // gemmi's CIF parser takes the text whole.
    std::string text = in.rest(max_cif_size);
    if (!starts_with_block(text)) text.insert(0, "data_unnamed ");
    return gemmi::cif::read_memory(text.data(), text.size(), name.c_str());
}

gemmi::Structure parse_cif(gemmi::cif::Document document) {
    complete_atom_sites(document);
    check_integer_columns(document);
    return gemmi::make_structure(std::move(document));
}

// Alternate locations as gemmi's remove_alternative_conformations reduces
// them (per residue the first atom of each name; a residue repeated for
// microheterogeneity goes), with one difference: an atom without an
// alternate location label always stays. Docking programs and converters
// name many atoms of a ligand alike ("C", "C", "N"), and gemmi's function
// would leave one atom of each name.
// Returns how many atoms each model (by its name) loses.
std::map<std::string, std::size_t> keep_first_conformation(gemmi::Structure& structure) {
    const auto alternate = [](const gemmi::Atom& atom) { return atom.altloc != '\0' && atom.altloc != ' '; };
    std::map<std::string, std::size_t> removed;
    const auto atoms_of = [](const gemmi::Model& model) {
        std::size_t n = 0;
        for (const gemmi::Chain& chain : model.chains) {
            for (const gemmi::Residue& residue : chain.residues) n += residue.atoms.size();
        }
        return n;
    };
    for (gemmi::Model& model : structure.models) {
        const std::size_t before = atoms_of(model);
        for (gemmi::Chain& chain : model.chains) {
            std::set<gemmi::SeqId> seen;
            gemmi::vector_remove_if(chain.residues, [&](const gemmi::Residue& residue) {
                const bool again = !seen.insert(residue.seqid).second;
                return again && !residue.atoms.empty() &&
                       std::all_of(residue.atoms.begin(), residue.atoms.end(), alternate);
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
        if (const std::size_t after = atoms_of(model); after < before) removed[model.name] += before - after;
    }
    return removed;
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
    if (filter.around) {
        char radius[32];
        std::snprintf(radius, sizeof radius, "%g", *filter.around);
        add(std::string("--around=") + radius);
    }
    return out;
}

bool filtered(const Filter& filter) {
    return filter.select || !filter.ligands.empty() || filter.no_water || filter.no_hydrogens || filter.around;
}

// "atom CH3 of ACE 1 in chain A", as the user finds it in the file.
std::string atom_words(const std::string& atom, const std::string& residue, const std::string& number,
                       const std::string& chain) {
    return "atom " + atom + " of " + residue + " " + number + (chain.empty() ? std::string() : " in chain " + chain);
}

std::string atom_words(const std::string& atom, const gemmi::Residue& residue, const std::string& chain) {
    return atom_words(atom, residue.name, residue.seqid.str(), chain);
}

std::string atom_words(const UntoldAtom& atom) { return atom_words(atom.name, atom.residue, atom.number, atom.chain); }

std::string listed(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

// Residues that are neither amino acids, nucleotides nor water: the
// ligands, ions and other molecules of a structure.
bool other_molecule(const gemmi::Residue& residue) {
    if (residue.is_water()) return false;
    const gemmi::ResidueInfo info = gemmi::find_tabulated_residue(residue.name);
    return !(info.is_amino_acid() || info.is_nucleic_acid() || info.is_water());
}

// What a structure holds that a selection can name, added to what the
// file's earlier models held: its chains, and its residues other than amino
// acids, nucleotides and water.
void add_contents(const gemmi::Structure& structure, std::vector<std::string>& chains,
                  std::vector<std::string>& others) {
    for (const gemmi::Model& model : structure.models) {
        for (const gemmi::Chain& chain : model.chains) {
            if (!chain.name.empty() && std::find(chains.begin(), chains.end(), chain.name) == chains.end()) {
                chains.push_back(chain.name);
            }
            for (const gemmi::Residue& residue : chain.residues) {
                if (other_molecule(residue) && std::find(others.begin(), others.end(), residue.name) == others.end()) {
                    others.push_back(residue.name);
                }
            }
        }
    }
}

// The residues of `all` with an atom within `radius` of an atom of `kept`,
// model by model, whole. Kept atoms go into cells of the radius' size, so
// that each atom is held against the atoms of 27 cells, not all of them.
// Cells are never smaller than a thousandth of an Angstrom, the files'
// precision, and their numbers stop at 2^50 either way: two atoms within
// the radius then still lie in the same cell or in neighbouring ones, as
// cutting the numbers short only joins cells.
gemmi::Structure surroundings(const gemmi::Structure& all, const gemmi::Structure& kept, double radius) {
    gemmi::Structure out = all;
    const double r2 = radius * radius;
    const double side = std::max(radius, 1e-3);
    const auto cell_of = [side](double v) {
        constexpr double last = 0x1p50;
        const double k = std::floor(v / side);
        if (!(k > -last)) return static_cast<long long>(-last);
        return static_cast<long long>(k < last ? k : last);
    };
    for (gemmi::Model& model : out.models) {
        const gemmi::Model* chosen = nullptr;
        for (const gemmi::Model& m : kept.models) {
            if (m.name == model.name) chosen = &m;
        }
        std::map<std::array<long long, 3>, std::vector<gemmi::Position>> cells;
        if (chosen != nullptr) {
            for (const gemmi::Chain& chain : chosen->chains) {
                for (const gemmi::Residue& residue : chain.residues) {
                    for (const gemmi::Atom& atom : residue.atoms) {
                        cells[{cell_of(atom.pos.x), cell_of(atom.pos.y), cell_of(atom.pos.z)}].push_back(atom.pos);
                    }
                }
            }
        }
        const auto near = [&](const gemmi::Position& p) {
            const long long cx = cell_of(p.x), cy = cell_of(p.y), cz = cell_of(p.z);
            for (long long dx = -1; dx <= 1; ++dx) {
                for (long long dy = -1; dy <= 1; ++dy) {
                    for (long long dz = -1; dz <= 1; ++dz) {
                        const auto cell = cells.find({cx + dx, cy + dy, cz + dz});
                        if (cell == cells.end()) continue;
                        for (const gemmi::Position& q : cell->second) {
                            if (p.dist_sq(q) <= r2) return true;
                        }
                    }
                }
            }
            return false;
        };
        for (gemmi::Chain& chain : model.chains) {
            gemmi::vector_remove_if(chain.residues, [&](const gemmi::Residue& residue) {
                return std::none_of(residue.atoms.begin(), residue.atoms.end(),
                                    [&](const gemmi::Atom& atom) { return near(atom.pos); });
            });
        }
        gemmi::vector_remove_if(model.chains, [](const gemmi::Chain& chain) { return chain.residues.empty(); });
    }
    return out;
}

// A ligand kept in several copies (one a chain, as often) is centred between
// them: say so, and how to keep one.
std::optional<std::string> copies_note(const gemmi::Model& model, const Filter& filter) {
    std::size_t copies = 0;
    std::vector<std::string> chains;
    for (const gemmi::Chain& chain : model.chains) {
        for (const gemmi::Residue& residue : chain.residues) {
            if (std::find(filter.ligands.begin(), filter.ligands.end(), residue.name) == filter.ligands.end()) continue;
            ++copies;
            if (std::find(chains.begin(), chains.end(), chain.name) == chains.end()) chains.push_back(chain.name);
        }
    }
    if (copies < 2) return std::nullopt;
    std::string note = std::to_string(copies) + " residues named " + listed(filter.ligands) + " are kept";
    std::erase(chains, std::string());
    if (chains.size() > 1) {
        note += ", in chains " + listed(chains) + "; --select /*/" + chains.front() + " keeps the one in chain " +
                chains.front() + " only";
    } else {
        note += "; --select with a residue number (/*/*/N) keeps one of them";
    }
    return note;
}

}  // namespace

namespace {

// gemmi reads a selection's model and residue numbers with strtol into an
// int, so that a number past the range comes out wrapped round (1-2147483648
// selects nothing, 1-99999999999 everything): such a number is refused
// instead. The fields are found as gemmi's parse_cid finds them.
std::optional<std::string> number_beyond_int(const std::string& cid) {
    if (cid.empty()) return std::nullopt;
    const auto digit = [&](std::size_t at) { return at < cid.size() && cid[at] >= '0' && cid[at] <= '9'; };
    const auto beyond = [&](std::size_t at, const char* what) -> std::optional<std::string> {
        std::size_t end = at;
        while (digit(end)) ++end;
        std::size_t first = at;
        while (first + 1 < end && cid[first] == '0') ++first;
        const std::string number = cid.substr(first, end - first);
        if (number.size() < 10 || (number.size() == 10 && number <= "2147483647")) return std::nullopt;
        return std::string(what) + " " + number + " is larger than 2147483647";
    };
    const int omit = gemmi::impl::determine_omitted_cid_fields(cid);
    const std::size_t semi = cid.find(';');
    std::size_t sep = 0;
    if (omit == 0) {
        sep = std::min(cid.find('/', 1), semi);
        std::size_t at = 1;
        if (at < cid.size() && (cid[at] == '-' || cid[at] == '+')) ++at;
        if (sep != 1 && digit(at)) {
            if (auto problem = beyond(at, "the model number")) return problem;
        }
    }
    if (omit <= 1 && sep < semi) {
        const std::size_t at = sep == 0 ? 0 : sep + 1;
        sep = std::min(cid.find('/', at), semi);
    }
    if (omit <= 2 && sep < semi) {
        const std::size_t at = sep == 0 ? 0 : sep + 1;
        const std::size_t end = std::min(cid.find('/', at), semi);
        if (digit(at)) {
            if (auto problem = beyond(at, "the residue number")) return problem;
        }
        const std::size_t dash = cid.find('-', at);
        if (dash < end && digit(dash + 1)) {
            if (auto problem = beyond(dash + 1, "the residue number")) return problem;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> selection_problem(const std::string& selection) {
    if (auto problem = number_beyond_int(selection)) return problem;
    try {
        gemmi::Selection parsed(selection);
        (void)parsed;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

std::vector<Record> read_structure(const std::string& text, Format format, const std::string& name,
                                   const Filter& filter) {
    TextInput in;
    in.use_text(text);
    std::vector<Record> records;
    if (const auto problem = read_structure(in, format, name, filter, default_max_cif_size,
                                            [&](Record&& r) { records.push_back(std::move(r)); })) {
        records = {{{}, {}, *problem}};
    }
    return records;
}

namespace {

// The records of a file's structures (one a model for PDB, parsed model by
// model; one for mmCIF), handed on as each is parsed. Empty records wait
// until one with atoms comes: when none does, a filter left nothing, and
// that alone is said.
class StructureRecords {
  public:
    // `untold_where` says where an element is looked for, for an atom
    // whose element cannot be told.
    StructureRecords(const Filter& filter, const std::vector<UntoldAtom>& untold, const RecordSink& sink,
                     std::string untold_where = "columns 77-78 or the atom name")
        : filter_(filter), untold_(untold), sink_(sink), untold_where_(std::move(untold_where)) {}

    // `disordered`: of each model (by name), the atoms the reader left out as
    // alternates already; `notes` go with every record.
    void add(gemmi::Structure& structure, const std::map<std::string, std::size_t>& disordered = {},
             const std::vector<std::string>& notes = {});
    void set_untold_where(std::string where) { untold_where_ = std::move(where); }
    // `nothing` is said when the file held no atoms at all.
    void finish(const std::string& nothing);

  private:
    void hand_on(Record&& record);
    std::string holdings() const;

    const Filter& filter_;
    const std::vector<UntoldAtom>& untold_;
    const RecordSink& sink_;
    std::string untold_where_;
    std::size_t read_ = 0;
    bool any_ = false;
    std::vector<Record> waiting_;
    std::vector<std::string> chains_, others_;  // what the file holds
};

std::string StructureRecords::holdings() const {
    std::string out =
        chains_.empty() ? std::string("the file names no chains")
                        : (chains_.size() == 1 ? "the file holds chain " : "the file holds chains ") + listed(chains_);
    out += others_.empty() ? "; no residues other than amino acids, nucleotides and water"
                           : "; residues other than amino acids, nucleotides and water: " + listed(others_);
    return out;
}

void StructureRecords::hand_on(Record&& record) {
    if (!any_ && record.atoms.empty()) {
        waiting_.push_back(std::move(record));
        return;
    }
    any_ = true;
    for (Record& waiting : waiting_) sink_(std::move(waiting));
    waiting_.clear();
    sink_(std::move(record));
}

void StructureRecords::add(gemmi::Structure& structure, const std::map<std::string, std::size_t>& disordered,
                           const std::vector<std::string>& notes) {
    for (const gemmi::Model& model : structure.models) {
        for (const gemmi::Chain& chain : model.chains) {
            for (const gemmi::Residue& residue : chain.residues) read_ += residue.atoms.size();
        }
    }
    auto alternates = keep_first_conformation(structure);
    for (const auto& [model, count] : disordered) alternates[model] += count;
    if (filter_.no_hydrogens) gemmi::remove_hydrogens(structure);
    if (filter_.no_water) {
        for (gemmi::Model& model : structure.models) {
            for (gemmi::Chain& chain : model.chains) gemmi::vector_remove_if(chain.residues, water);
        }
    }
    // What the file holds, for when the selections leave nothing.
    add_contents(structure, chains_, others_);
    gemmi::Structure kept = structure;
    if (!filter_.ligands.empty()) keep_ligands(kept, filter_.ligands);
    if (filter_.select) kept = gemmi::Selection(*filter_.select).copy_selection(kept);
    if (filter_.around) kept = surroundings(structure, kept, *filter_.around);

    for (const gemmi::Model& model : kept.models) {
        Record record;
        std::size_t left_out = 0;
        std::string first_left_out;
        ColourGroups groups(filter_.colour, record.groups);
        for (const gemmi::Chain& chain : model.chains) {
            for (const gemmi::Residue& residue : chain.residues) {
                for (const gemmi::Atom& atom : residue.atoms) {
                    int code = atom.element.atomic_number();
                    if (code < 1 || code > 118) code = element_from_first_letter(atom.name);
                    if (code < 1 || code > 118) {
                        if (left_out++ == 0) first_left_out = atom_words(atom.name, residue, chain.name);
                        continue;
                    }
                    record.atoms.push_back(
                        {code, atom.pos.x, atom.pos.y, atom.pos.z, groups.group_of(model, chain, residue, atom, code)});
                }
            }
        }
        if (const auto removed = alternates.find(model.name); removed != alternates.end()) {
            record.notes.push_back(std::to_string(removed->second) + (removed->second == 1 ? " atom" : " atoms") +
                                   " at alternate locations left out: of each atom the first location is kept");
        }
        record.notes.insert(record.notes.end(), notes.begin(), notes.end());
        groups.add_notes(record.notes);
        if (left_out > 0) {
            // The line is known for the file's first such atom.
            const int line =
                !untold_.empty() && atom_words(untold_.front()) == first_left_out ? untold_.front().line : 0;
            record.left_out =
                ReadError{line, first_left_out + " has no element that can be told (" + untold_where_ + ")"};
            record.left_out_count = left_out;
        }
        if (record.atoms.empty()) {
            record.error =
                ReadError{0, filtered(filter_) ? "no atoms are left after " + filter_words(filter_) + "; " + holdings()
                                               : std::string("the model has no atoms")};
        } else if (!filter_.ligands.empty()) {
            if (const auto note = copies_note(model, filter_)) record.notes.push_back(*note);
        }
        hand_on(std::move(record));
    }
}

void StructureRecords::finish(const std::string& nothing) {
    if (read_ == 0) {
        sink_(failure(nothing));
        return;
    }
    // A selection that names a model (/2) leaves the models it does not name
    // empty, but they are still there.
    if (!any_ && filtered(filter_)) {
        sink_(failure("no atoms are left after " + filter_words(filter_) + "; " + holdings()));
        return;
    }
    for (Record& waiting : waiting_) sink_(std::move(waiting));
    waiting_.clear();
}

}  // namespace

std::optional<ReadError> read_structure(TextInput& in, Format format, const std::string& name, const Filter& filter,
                                        std::uint64_t max_cif_size, const RecordSink& sink) {
    std::vector<UntoldAtom> untold;
    StructureRecords records(filter, untold, sink);
    PdbLines lines(in, untold, format == Format::pdbqt);
    std::size_t models = 0;
    try {
        if (format == Format::cif) {
            gemmi::cif::Document document = read_cif(in, name, max_cif_size);
            if (holds_small_molecules(document)) {
                SmallMolecules small = read_small_molecules(document, filter.asymmetric_unit);
                records.set_untold_where("_atom_site_type_symbol or the label");
                records.add(small.structure, small.disordered, small.notes);
            } else {
                gemmi::Structure structure = parse_cif(std::move(document));
                records.add(structure);
            }
        } else {
            do {
                lines.next_model();
                gemmi::Structure structure =
                    gemmi::pdb_impl::read_pdb_from_stream(lines, name, gemmi::PdbReadOptions());
                // gemmi gives a text without models one empty model: after
                // the last ENDMDL that is no model of the file's.
                if (!lines.model_record() && structure.models.size() == 1 && structure.models[0].chains.empty()) {
                    structure.models.clear();
                }
                // Without MODEL records gemmi counts the models of what it
                // parsed; they are counted over the file here.
                for (gemmi::Model& model : structure.models) {
                    ++models;
                    if (!lines.model_record()) model.name = std::to_string(models);
                }
                records.add(structure);
            } while (!lines.finished());
        }
    } catch (const InputError& error) {
        return ReadError{error.line, error.what()};
    } catch (const std::bad_alloc&) {
        throw;  // the run's to report
    } catch (const std::exception& error) {
        if (format != Format::cif) return pdb_error(error.what(), in.number());
        return ReadError{0, error.what()};
    }
    records.finish(format == Format::cif ? "no atoms (no _atom_site table)" : "no ATOM or HETATM records");
    return std::nullopt;
}

std::optional<ReadError> read_built_structures(const BuiltStructures& built, const Filter& filter,
                                               const RecordSink& sink) {
    std::vector<UntoldAtom> untold;
    StructureRecords records(filter, untold, sink, built.untold_where);
    try {
        gemmi::Structure structure;
        while (built.next(structure, untold)) {
            records.add(structure);
            structure = gemmi::Structure();
        }
    } catch (const InputError& error) {
        return ReadError{error.line, error.what()};
    }
    records.finish(built.nothing);
    return std::nullopt;
}

}  // namespace molconv
