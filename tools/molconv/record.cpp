/*
 * Small helpers between reading a molecule and writing it: they mark a record unusable, judge its
 * title as a file name, centre its atoms and print an atom as text. They share no state and none
 * calls another. Centring changes the atoms in place, so it must precede formatting to show in the
 * text.
 */
#include "tools/molconv/record.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include "tools/molconv/text_fields.h"

namespace molconv {

Record failure(int line, std::string reason) { return {{}, {}, ReadError{line, std::move(reason)}}; }

std::optional<std::string> safe_file_name(std::string_view title) {
    title = trim(title);
    // Trimmed first, so a title of blanks counts as empty; barring a leading dot also rules out
    // "." and "..".
    if (title.empty() || title.size() > 100 || title.front() == '.' || title.front() == '-') return std::nullopt;
    const bool safe = std::all_of(title.begin(), title.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '+' || c == '-';
    });
    if (!safe) return std::nullopt;
    return std::string(title);
}

void centre_on_centroid(std::vector<Atom>& atoms) {
    // Without atoms the mean below would be 0/0.
    if (atoms.empty()) return;
    double sx = 0, sy = 0, sz = 0;
    for (const Atom& a : atoms) {
        sx += a.x;
        sy += a.y;
        sz += a.z;
    }
    const auto count = static_cast<double>(atoms.size());
    const double cx = sx / count, cy = sy / count, cz = sz / count;
    // Rounded to a millionth of the unit, far below a pixel, so that the file
    // reads 1.5 rather than 1.5000000000000002; adding 0.0 turns -0 into 0.
    const auto place = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
    // Atoms at x = 1 and 4 have their mean at 2.5 and end at -1.5 and 1.5.
    for (Atom& a : atoms) {
        a.x = place(a.x - cx);
        a.y = place(a.y - cy);
        a.z = place(a.z - cz);
    }
}

std::string format_record(const Atom& atom) {
    std::string out = std::to_string(atom.code);
    for (const double v : {atom.x, atom.y, atom.z}) {
        // The shortest form of a double needs at most 24 characters.
        char buffer[32];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
        out += ' ';
        out.append(buffer, ec == std::errc() ? end : buffer);
    }
    out += '\n';
    return out;
}

}  // namespace molconv
