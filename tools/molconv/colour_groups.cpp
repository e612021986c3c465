/*
 * Sorts the atoms of a structure into numbered colour groups and fills the caller's list of groups
 * as new ones turn up. For each atom the selections are tried first, then the --colour rule; both
 * end in group(), which hands out the numbers. The match counts gathered on the way feed
 * add_notes, so that is called after the atoms have gone through group_of.
 */
#include "tools/molconv/colour_groups.h"

#include <gemmi/resinfo.hpp>

#include <algorithm>
#include <optional>
#include <set>

namespace molconv {

bool water(const gemmi::Residue& residue) {
    static const std::set<std::string> models = {"SOL", "TIP", "TIP3", "TIP4", "TIP5", "T3P", "T4P", "T5P", "SPC"};
    return residue.is_water() || models.count(residue.name) > 0;
}

bool ligand(const gemmi::Residue& residue) {
    if (water(residue) || residue.het_flag == 'A') return false;
    const gemmi::ResidueInfo info = gemmi::find_tabulated_residue(residue.name);
    const auto has = [&](const char* name) {
        return std::any_of(residue.atoms.begin(), residue.atoms.end(),
                           [&](const gemmi::Atom& atom) { return atom.name == name; });
    };
    if (info.is_amino_acid()) return !has("CA");
    if (info.is_nucleic_acid()) return !has("C1'");
    return !info.is_water();
}

// Both references are kept, so the colouring and the group list must outlive this object.
// selections_ and matched_ run parallel to colouring.selects, index by index.
ColourGroups::ColourGroups(const Colouring& colouring, std::vector<ColourGroup>& groups)
    : colouring_(colouring), groups_(groups) {
    for (const ColourSelect& select : colouring.selects) selections_.emplace_back(select.selection);
    matched_.resize(selections_.size());
}

int ColourGroups::group_of(const gemmi::Model& model, const gemmi::Chain& chain, const gemmi::Residue& residue,
                           const gemmi::Atom& atom, int code) {
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < selections_.size(); ++i) {
        const gemmi::Selection& selection = selections_[i];
        if (selection.matches(model) && selection.matches(chain) && selection.matches(residue) &&
            selection.matches(atom)) {
            // Counted before the carbon test below, so a selection that holds only oxygens is not
            // reported as empty even when none of them is coloured. The loop runs on after a match
            // so that each selection gets its count and the last match wins.
            ++matched_[i];
            chosen = i;
        }
    }
    if (!colouring_.every_atom && code != 6) return 0;
    if (chosen) return group("selection " + colouring_.selects[*chosen].selection, colouring_.selects[*chosen].colour);
    if (!colouring_.by) return 0;
    switch (*colouring_.by) {
        case ColourBy::element: return 0;
        case ColourBy::chain: return by_palette(chain.name.empty() ? "no chain name" : "chain " + chain.name);
        case ColourBy::residue: return by_palette("residue " + residue.name);
        case ColourBy::ligand: return ligand(residue) ? by_palette("ligand " + residue.name) : 0;
    }
    return 0;
}

void ColourGroups::add_notes(std::vector<std::string>& notes) const {
    for (std::size_t i = 0; i < matched_.size(); ++i) {
        if (matched_[i] == 0) {
            notes.push_back("--colour-select '" + colouring_.selects[i].selection +
                            "' takes in no atom (a residue by name is /*/*/(NAME))");
        }
    }
}

int ColourGroups::group(const std::string& name, const Rgb& colour) {
    // The number is one more than the current size, so with two groups present a new name gets 3
    // and lands at index 2. For a known name emplace changes nothing and the colour passed in is
    // ignored.
    const auto [at, added] = numbers_.emplace(name, static_cast<int>(groups_.size()) + 1);
    if (added) groups_.push_back({name, colour});
    return at->second;
}

int ColourGroups::by_palette(const std::string& name) {
    // Looked up first so that a group seen again does not use up a colour. With twelve colours the
    // thirteenth new group has taken_ at 12 and starts over at the first.
    if (const auto known = numbers_.find(name); known != numbers_.end()) return known->second;
    const auto colours = palette();
    return group(name, colours[taken_++ % colours.size()].rgb);
}

}  // namespace molconv
