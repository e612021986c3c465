/*
 * Appends atoms one by one to a gemmi model, comparing each with the last chain and residue only.
 * Atoms must therefore come grouped: chains A, B, A give three chains, not two.
 */
#include "tools/molconv/model_builder.h"

namespace molconv {

void ModelBuilder::add(const BuiltAtom& atom) {
    if (model_.chains.empty() || model_.chains.back().name != atom.chain) model_.chains.emplace_back(atom.chain);
    gemmi::Chain& chain = model_.chains.back();
    const gemmi::SeqId seqid(atom.number, atom.icode);
    // A new chain has no residues yet, so its first atom opens one.
    if (chain.residues.empty() || chain.residues.back().seqid != seqid || chain.residues.back().name != atom.residue) {
        gemmi::Residue residue;
        residue.name = atom.residue;
        residue.seqid = seqid;
        chain.residues.push_back(std::move(residue));
    }
    gemmi::Atom out;
    out.name = atom.name;
    out.element = gemmi::Element(atom.element);
    out.pos = gemmi::Position(atom.x, atom.y, atom.z);
    chain.residues.back().atoms.push_back(std::move(out));
}

}  // namespace molconv
