/*
 * Tells an atom's element from its name, the residue deciding how many letters count. Polymer and
 * water residues leave by a first-letter rule; other names lose leading digits, are tried as a
 * two-letter symbol, then fall back to one letter.
 */
#include "tools/molconv/atom_names.h"

#include <gemmi/elem.hpp>

#include <cctype>

#include "tools/molconv/elements.h"
#include "tools/molconv/pdb_lines.h"
#include "tools/molconv/text_fields.h"

namespace molconv {

int element_of_name(std::string_view name, const std::string& residue) {
    if (polymer_or_water(residue)) return element_from_first_letter(name);
    // Some programs put a digit first, as in "1HB".
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
    std::size_t letters = 0;
    while (letters < name.size() && std::isalpha(static_cast<unsigned char>(name[letters]))) ++letters;
    if (letters == 0) return 0;
    if (letters >= 2) {
        const std::string_view two = name.substr(0, 2);
        // In residue "CA" the name "CA" is tried as calcium; in another ligand it falls through to
        // carbon. "CAA" has a run of three letters, so it is not an ion.
        const bool ion = letters == 2 && same_letters(two, residue);
        if (ion || same_letters(two, "CL") || same_letters(two, "BR")) {
            if (const int code = element_number(two); code != 0) return code;
        }
    }
    const gemmi::El first =
        gemmi::impl::find_single_letter_element(static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))));
    return first == gemmi::El::X ? 0 : gemmi::Element(first).atomic_number();
}

}  // namespace molconv
