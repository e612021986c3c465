#include "tools/molconv/elements.h"

#include <gemmi/elem.hpp>

#include <cctype>
#include <string>

#include "tools/molconv/text_fields.h"

namespace molconv {

int element_number(std::string_view symbol) {
    // gemmi reads " C" and "C\n" as carbon and knows D but not T: only one
    // or two letters are a symbol here.
    if (symbol.empty() || symbol.size() > 2) return 0;
    for (const char c : symbol) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return 0;
    }
    if (same_letters(symbol, "T")) return 1;
    const gemmi::Element element{std::string(symbol)};
    return element.elem == gemmi::El::X ? 0 : element.atomic_number();
}

std::string_view element_symbol(int code) {
    if (code < 1 || code > 118) return "?";
    return gemmi::element_name(static_cast<gemmi::El>(code));
}

}  // namespace molconv
