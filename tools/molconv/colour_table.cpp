/*
 * Gives each atom of a record its output code and writes the element table that explains those
 * codes. One pass over the atoms keeps the element's number for ungrouped atoms and numbers each
 * new pair of element and group; the table is then written from what that pass noted, plain
 * elements first and pairs after them.
 */
#include "tools/molconv/colour_table.h"

#include <charconv>
#include <map>
#include <utility>

#include "tools/molconv/elements.h"
#include "tools/molconv/standard_elements.h"
#include "tools/molconv/text_fields.h"

namespace molconv {

namespace {

// The shortest text that reads back as the same double, as molray reads it.
std::string shortest(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

std::vector<std::string_view> standard_fields(int code) {
    return words(standard_element_lines[static_cast<std::size_t>(code - 1)]);
}

}  // namespace

std::optional<ColourCoding> colour_coding(const Record& record) {
    ColourCoding out;
    out.codes.reserve(record.atoms.size());
    std::map<std::pair<int, int>, int> pair_codes;  // (element, group) -> code
    std::vector<std::pair<int, int>> pairs;         // by code - 119
    std::vector<bool> plain(119, false);
    for (const Atom& atom : record.atoms) {
        if (atom.group == 0) {
            plain[static_cast<std::size_t>(atom.code)] = true;
            out.codes.push_back(atom.code);
            continue;
        }
        // The code offered is 119 plus the pairs so far, which keeps pairs[code - 119] true. The
        // first pair gets 119, the next new one 120, and a repeat of the first gets 119 back.
        const auto [at, added] =
            pair_codes.emplace(std::pair{atom.code, atom.group}, 119 + static_cast<int>(pairs.size()));
        if (added) {
            // Codes 119 to 32766 leave room for 32648 pairs; one more gives up the whole coding.
            if (at->second > last_colour_code) return std::nullopt;
            pairs.emplace_back(atom.code, atom.group);
        }
        out.codes.push_back(at->second);
    }
    std::string& t = out.table;
    t += "# The element table of a molecule file molconv wrote with --colour, for\n"
         "# molray --elements=FILE: code (or element), radius, red, green, blue and,\n"
         "# for the codes of groups, the covalent radius.\n"
         "# Codes from 119 stand for an element in the colour of a group.\n";
    // Starts at 1: an ungrouped atom of code 0 keeps its code but gets no row.
    for (int code = 1; code <= 118; ++code) {
        if (!plain[static_cast<std::size_t>(code)]) continue;
        const auto f = standard_fields(code);
        t.append(f[0]).append(" ").append(f[1]).append(" ").append(f[2]).append(" ").append(f[3]).append(" ");
        t.append(f[4]).append("\n");
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto [element, group] = pairs[i];
        // Group numbers count from 1, since 0 means no group.
        const ColourGroup& g = record.groups[static_cast<std::size_t>(group - 1)];
        const auto f = standard_fields(element);
        t.append(std::to_string(119 + i)).append(" ").append(f[1]).append(" ");
        t.append(shortest(g.colour.r)).append(" ").append(shortest(g.colour.g)).append(" ");
        t.append(shortest(g.colour.b));
        // The element's covalent radius, so that molray's --style finds the
        // bonds of a code that stands for it.
        if (f.size() > 5) t.append(" ").append(f[5]);
        t.append("  # ").append(element_symbol(element)).append(", ");
        t.append(g.name).append("\n");
    }
    return out;
}

}  // namespace molconv
