/*
 * Turns each data block with fractional atom sites into one model of a single chain and residue,
 * its atoms in Cartesian Angstrom. A caller first asks holds_small_molecules, which only reads,
 * then calls read_small_molecules, which rewrites tags in the document it is given. In each block
 * the tags are brought to one spelling before the sites are read, unwanted sites are dropped, and
 * the rest are kept as listed or spread over the cell by the symmetry operations. The resulting
 * count is held against the file's own multiplicities, and a mismatch becomes a note, not an
 * error.
 */
#include "tools/molconv/small_cif.h"

#include <gemmi/smcif.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/util.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace molconv {

namespace {

bool has_tag(gemmi::cif::Block& block, const std::string& tag) { return block.find_values(tag).item() != nullptr; }

// Both spellings are asked for because this runs before core_tags has rewritten the block.
bool small_block(gemmi::cif::Block& block) {
    return has_tag(block, "_atom_site_fract_x") || has_tag(block, "_atom_site.fract_x");
}

// The block's own list of symmetry operations, as the file writes them.
std::vector<gemmi::FTransform> block_operations(gemmi::cif::Block& block) {
    std::vector<gemmi::FTransform> out;
    for (const char* tag : {"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz"}) {
        const gemmi::cif::Column column = block.find_values(tag);
        if (column.item() == nullptr) continue;
        for (const std::string& value : column) {
            const gemmi::Op op = gemmi::parse_triplet(gemmi::cif::as_string(value));
            // The identity is left out because unit_cell_sites adds the untransformed site itself
            // before it goes through the images.
            if (op == gemmi::Op::identity()) continue;
            out.emplace_back(gemmi::Transform{gemmi::rot_as_mat33(op), gemmi::tran_as_vec3(op)});
        }
        // The first tag present wins. A file that gives both lists would otherwise have its
        // operations taken twice.
        break;
    }
    return out;
}

// Every site of the unit cell, each in the cell ([0, 1) in each fraction).
std::vector<gemmi::SmallStructure::Site> unit_cell_sites(const gemmi::SmallStructure& small) {
    constexpr double tolerance = 0.1;  // Angstrom
    std::vector<gemmi::SmallStructure::Site> all;
    for (const gemmi::SmallStructure::Site& site : small.sites) {
        // Duplicates are sought only among the images of this one site, from start onwards. Two
        // different sites that share a position, such as two elements mixed on it, are therefore
        // both kept.
        const std::size_t start = all.size();
        const auto add = [&](const gemmi::Fractional& fract) {
            const gemmi::Fractional in_cell = fract.wrap_to_unit();
            for (std::size_t i = start; i < all.size(); ++i) {
                gemmi::Fractional d(in_cell.x - all[i].fract.x, in_cell.y - all[i].fract.y, in_cell.z - all[i].fract.z);
                // Takes the shortest way across the cell border: 0.98 and 0.01 differ by 0.97,
                // which becomes -0.03. Without this, two images of one atom on either side of a
                // face would both be kept.
                d = gemmi::Fractional(d.x - std::round(d.x), d.y - std::round(d.y), d.z - std::round(d.z));
                if (small.cell.orthogonalize_difference(d).length() < tolerance) return;
            }
            all.push_back(site);
            all.back().fract = in_cell;
        };
        add(site.fract);
        // A site on a symmetry element is mapped onto itself by some operations, and add drops
        // those copies: an atom at the origin gives one site under -x,-y,-z, not two.
        for (const gemmi::FTransform& image : small.cell.images) add(image.apply(site.fract));
    }
    return all;
}

// The labels of dummy sites (_atom_site_calc_flag dum), whose coordinates
// mean nothing.
std::vector<std::string> dummy_sites(gemmi::cif::Block& block) {
    std::vector<std::string> out;
    gemmi::cif::Table table = block.find("_atom_site_", {"label", "calc_flag"});
    // The table is ok only when both columns exist, so a file without calc flags has no dummies.
    if (!table.ok()) return out;
    for (auto row : table) {
        if (gemmi::cif::as_string(row[1]) == "dum") out.push_back(gemmi::cif::as_string(row[0]));
    }
    return out;
}

// The sum of the sites' multiplicities, when the file gives them: what the
// unit cell should hold.
std::optional<long long> multiplicities(gemmi::cif::Block& block, const std::vector<std::string>& left_out) {
    gemmi::cif::Table table = block.find("_atom_site_", {"label", "symmetry_multiplicity"});
    if (!table.ok()) return std::nullopt;
    long long sum = 0;
    for (auto row : table) {
        // Rows left out are skipped before their multiplicity is looked at, so an unknown value on
        // a dummy site does not spoil the sum.
        if (std::find(left_out.begin(), left_out.end(), gemmi::cif::as_string(row[0])) != left_out.end()) continue;
        // One unknown multiplicity (? or .) makes the whole sum unknown, and the caller then makes
        // no comparison.
        if (gemmi::cif::is_null(row[1])) return std::nullopt;
        sum += gemmi::cif::as_int(row[1]);
    }
    return sum;
}

// DDLm writes "_atom_site.fract_x" where the core dictionary writes
// "_atom_site_fract_x", which gemmi's small-structure reader looks for.
void core_tags(gemmi::cif::Block& block) {
    const auto core = [](std::string& tag) {
        for (const char* category :
             {"_atom_site.", "_cell.", "_space_group.", "_space_group_symop.", "_symmetry.", "_symmetry_equiv."}) {
            const std::size_t n = std::char_traits<char>::length(category);
            // The category's last character is its dot, at n - 1: "_cell." has n = 6, so
            // "_cell.length_a" changes at index 5 to "_cell_length_a". The length stays the same,
            // and a tag already in core form does not match.
            if (tag.size() > n && gemmi::iequal(tag.substr(0, n), category)) tag[n - 1] = '_';
        }
    };
    for (gemmi::cif::Item& item : block.items) {
        if (item.type == gemmi::cif::ItemType::Pair) core(item.pair[0]);
        if (item.type == gemmi::cif::ItemType::Loop) {
            for (std::string& tag : item.loop.tags) core(tag);
        }
    }
}

}  // namespace

bool holds_small_molecules(const gemmi::cif::Document& document) {
    bool small = false;
    for (const gemmi::cif::Block& constant : document.blocks) {
        // The cast is needed because gemmi's find_values is not const; the block is only read
        // here.
        auto& block = const_cast<gemmi::cif::Block&>(constant);
        // Cartesian sites in one block decide for the whole document, even when other blocks hold
        // fractions.
        if (has_tag(block, "_atom_site.cartn_x") || has_tag(block, "_atom_site.Cartn_x")) return false;
        small = small || small_block(block);
    }
    return small;
}

SmallMolecules read_small_molecules(gemmi::cif::Document& document, bool asymmetric_unit) {
    SmallMolecules out;
    bool without_operations = false;
    for (gemmi::cif::Block& block : document.blocks) {
        if (!small_block(block)) continue;
        // Must come before the reader and the lookups below, which ask for the core spelling only.
        core_tags(block);
        gemmi::SmallStructure small = gemmi::make_small_structure_from_block(block);
        if (!small.cell.is_crystal()) {
            throw std::runtime_error("data block " + block.name + " has atom sites but no unit cell (_cell_length_a)");
        }
        // Models are numbered from 1 over the blocks that have sites, so skipped blocks leave no
        // gap. The same name is the key in out.disordered, by which the caller matches the count
        // to its model.
        const std::string name = std::to_string(out.structure.models.size() + 1);
        out.structure.models.emplace_back(name);
        gemmi::Model& model = out.structure.models.back();
        model.chains.emplace_back("");
        gemmi::Residue residue;
        residue.name = block.name;
        residue.seqid = gemmi::SeqId(1, ' ');
        // Of sites in disorder groups, the first group's are kept; dummy
        // sites go.
        std::size_t disordered = 0;
        // Dummies go before the disorder groups are looked at, so that they are not counted as
        // disordered.
        const std::vector<std::string> dummies = dummy_sites(block);
        gemmi::vector_remove_if(small.sites, [&](const gemmi::SmallStructure::Site& site) {
            return std::find(dummies.begin(), dummies.end(), site.label) != dummies.end();
        });
        std::vector<std::string> second_group;
        gemmi::vector_remove_if(small.sites, [&](const gemmi::SmallStructure::Site& site) {
            // Sites without a group (0) and those with a negative group stay along with group 1.
            // The count is of listed sites, not of their images in the cell.
            if (site.disorder_group <= 1) return false;
            second_group.push_back(site.label);
            ++disordered;
            return true;
        });
        if (disordered > 0) out.disordered[name] = disordered;
        if (!asymmetric_unit) {
            // The operations written in the file come before those of the space group's name,
            // which are set up only when the list yields none.
            small.cell.images = block_operations(block);
            if (small.cell.images.empty()) small.setup_cell_images();
            if (small.cell.images.empty() && small.find_spacegroup() == nullptr) without_operations = true;
        }
        const auto sites = asymmetric_unit ? small.sites : unit_cell_sites(small);
        // The sites dropped above must also be missing from the sum of multiplicities, or each
        // block with disorder would seem to lack atoms.
        std::vector<std::string> unlisted = dummies;
        unlisted.insert(unlisted.end(), second_group.begin(), second_group.end());
        if (const auto expected = multiplicities(block, unlisted);
            !asymmetric_unit && expected && *expected != static_cast<long long>(sites.size())) {
            out.notes.push_back("data block " + block.name + ": the unit cell drawn holds " +
                                std::to_string(sites.size()) +
                                " atoms, where the multiplicities of its sites add "
                                "up to " +
                                std::to_string(*expected) + "; --asymmetric-unit draws the sites as listed");
        }
        for (const gemmi::SmallStructure::Site& site : sites) {
            gemmi::Atom atom;
            atom.name = site.label;
            atom.element = site.element;
            atom.pos = site.orth(small.cell);
            residue.atoms.push_back(std::move(atom));
        }
        model.chains.back().residues.push_back(std::move(residue));
    }
    // The flag is shared by all blocks, so this note is given once at most.
    if (without_operations) {
        out.notes.emplace_back(
            "the file gives no symmetry operations and no space group gemmi knows: the sites are drawn as listed");
    }
    return out;
}

}  // namespace molconv
