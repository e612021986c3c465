// Small-molecule and inorganic CIF files, whose atom sites are given in
// fractions of the unit cell, read with gemmi's small-structure reader.
#pragma once

#include <gemmi/cifdoc.hpp>
#include <gemmi/model.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace molconv {

/// The document gives atom sites in fractions of the cell (_atom_site_fract_x)
/// and none in Cartesian coordinates as mmCIF does.
bool holds_small_molecules(const gemmi::cif::Document& document);

/// What a small-molecule CIF file becomes: one model a data block with atom
/// sites, each site an atom in Angstrom, of one residue named as the block.
struct SmallMolecules {
    gemmi::Structure structure;
    std::map<std::string, std::size_t> disordered;  // sites of a second disorder group left out, by model
    std::vector<std::string> notes;
};

/// The sites as the file lists them (the asymmetric unit), or every site of
/// the unit cell: each moved by each symmetry operation of the block (its
/// _space_group_symop_operation_xyz or _symmetry_equiv_pos_as_xyz, else
/// those of its space group's name) into the cell, those that land within
/// 0.4 Angstrom of one already there taken once. Throws std::runtime_error
/// for a block without a unit cell.
SmallMolecules read_small_molecules(gemmi::cif::Document& document, bool asymmetric_unit);

}  // namespace molconv
