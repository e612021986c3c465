// Colour by chain, residue name or ligand: each atom of a structure may
// belong to a colour group, and the molecule file then gives it a code above
// 118 that stands for its element in its group's colour, with an element
// table for molray's --elements=FILE beside it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace molconv {

struct Rgb {
    double r, g, b;  // 0 to 1, as molray's element table has them
};

enum class ColourBy { element, chain, residue, ligand };

// One --colour-select: the atoms of a gemmi selection in one colour.
struct ColourSelect {
    std::string selection;
    Rgb colour;
};

struct Colouring {
    std::optional<ColourBy> by;         // --colour
    std::vector<ColourSelect> selects;  // --colour-select, later ones over earlier ones
    bool every_atom = false;            // also the atoms other than carbon take the group's colour
    bool asked() const { return by.has_value() || !selects.empty(); }
};

// A group, as the atoms of a record refer to it (group 1 is the first).
struct ColourGroup {
    std::string name;  // "chain A", "ligand GDP", for the table's comments
    Rgb colour;
};

struct NamedColour {
    std::string_view name;
    Rgb rgb;
};

/// The palette the groups take in turn, in the order they first appear.
std::span<const NamedColour> palette();

/// The palette and the other colours that have a name.
std::span<const NamedColour> named_colours();

/// A colour by its name, as "R,G,B" (each 0 to 1) or as "#rrggbb".
std::optional<Rgb> colour_from_text(std::string_view text);

/// The word of --colour, or nothing.
std::optional<ColourBy> colour_by_from_word(std::string_view word);

}  // namespace molconv
