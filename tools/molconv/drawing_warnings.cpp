/*
 * Collects warnings about what molray would leave out or misplace when it draws a molecule. Three
 * independent checks add to one list: the number of atoms, elements outside molray's drawn set,
 * and the distance of the centre from the origin. An empty list means none of them applied.
 */
#include "tools/molconv/drawing_warnings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/molconv/elements.h"

namespace molconv {

std::vector<std::string> drawing_warnings(const std::vector<Atom>& atoms, bool own_table) {
    std::vector<std::string> out;
    if (atoms.size() > molray_atoms_drawn) {
        out.push_back("the molecule has " + std::to_string(atoms.size()) + " atoms; molray draws only the first " +
                      std::to_string(molray_atoms_drawn) + " (molray --atoms=" + std::to_string(atoms.size()) +
                      " draws them all)");
    }
    // Per element, in the order of the periodic table.
    std::array<std::size_t, 119> unknown{};
    for (const Atom& a : atoms) {
        // With its own element table the file does not depend on molray's set, so the counts stay
        // at zero and the next loop reports nothing.
        if (own_table) break;
        if (std::find(molray_elements_drawn.begin(), molray_elements_drawn.end(), a.code) ==
            molray_elements_drawn.end()) {
            ++unknown[static_cast<std::size_t>(a.code)];
        }
    }
    // Atoms of code 0 are counted in slot 0 but not reported, as the loop starts at 1.
    for (std::size_t code = 1; code < unknown.size(); ++code) {
        if (unknown[code] == 0) continue;
        out.push_back(std::to_string(unknown[code]) + (unknown[code] == 1 ? " atom" : " atoms") + " of " +
                      std::string(element_symbol(static_cast<int>(code))) + " (" + std::to_string(code) +
                      "): molray has no radius or colour for it and draws it with radius 0, so it does not show "
                      "(molray --elements gives it one)");
    }
    // Far off the origin: molray would draw it off the image centre, or partly
    // outside the picture.
    if (!atoms.empty()) {
        // Centring works on a copy, so the caller's atoms stay put. The shift is read back from
        // the first atom as its old position minus its new one.
        std::vector<Atom> centred = atoms;
        centre_on_centroid(centred);
        double extent = 0;
        for (const Atom& a : centred) extent = std::max(extent, std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z));
        const Atom& first = atoms.front();
        const Atom& moved = centred.front();
        const double cx = first.x - moved.x, cy = first.y - moved.y, cz = first.z - moved.z;
        const double offset = std::sqrt(cx * cx + cy * cy + cz * cz);
        // The offset is judged against the molecule's size: with an extent of 10, an offset of 2
        // passes and 3 warns. The floor of 0.5 keeps a single atom, whose extent is 0, from
        // warning at a tiny offset.
        if (offset > 0.25 * extent && offset > 0.5) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "the molecule's centre lies %.1f from the origin, which molray scales and turns it "
                          "about, so it is drawn off the image centre; --centre moves it there",
                          offset);
            out.emplace_back(text);
        }
    }
    return out;
}

}  // namespace molconv
